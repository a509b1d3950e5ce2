// LoadImage on a game folder: tags onto surfaces, the cache by name, filters, the mask join, the lookup order
// through folder and archives, the silent modes, every error box, JPEG, PNG and plug-in decoding.
#include "graphics/image_loader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <optional>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/archives.h"
#include "graphics/lzss.h"
#include "graphics/spb.h"
#include "platform/picture_encoders.h"
#include "tests/core/in_process_engine.h"
#include "tests/graphics/surface_fixtures.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::Bgr;
using testing::BmpSpec;
using testing::BuildBmp;
using testing::GameFolder;
using testing::InProcessEngine;
using testing::PixelAt;
using testing::Sjis;

// The iterator range keeps zero bytes, so binary pictures and archives pass whole through the text
// parameter of GameFolder::WriteBytes.
std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 24-bit BMP whose pixel (x, y) is colour(x, y) as blue, green, red.
template <typename F>
std::vector<uint8_t> Bmp24(int width, int height, F colour) {
    // Rows are pushed from y = 0 downwards, 3 * width bytes each with no padding added here. The
    // mask test reads the colours back through PixelAt at the same x and y.
    BmpSpec bmp;
    bmp.width = width;
    bmp.height = height;
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const Bgr c = colour(x, y);
            row.insert(row.end(), c.begin(), c.end());
        }
        bmp.rows.push_back(row);
    }
    return BuildBmp(bmp);
}
std::vector<uint8_t> SolidBmp(int width, int height, Bgr colour) {
    return Bmp24(width, height, [&](int, int) { return colour; });
}

// Pixels given top-down as red, green, blue (and alpha when `channels` is 4), written as a PNG.
std::vector<uint8_t> MakePng(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
    // The check is an EXPECT because the ASSERT macros return without a value and so need a void
    // function. A failed encode marks the test failed here and still returns the empty bytes.
    std::vector<uint8_t> out = platform::EncodePng(width, height, channels, pixels);
    EXPECT_FALSE(out.empty());
    return out;
}

// Pixels given top-down as red, green, blue (or one grey byte), written as a quality-100 JPEG.
std::vector<uint8_t> MakeJpeg(int width, int height, bool grey, const std::vector<uint8_t>& pixels) {
    // Quality 100 keeps the loss small enough for the tolerances of 8 and 2 that the tests pass to
    // ExpectNear.
    std::vector<uint8_t> out = platform::EncodeJpeg(width, height, grey, pixels, 100);
    EXPECT_FALSE(out.empty());
    return out;
}

// Top half red, bottom half blue, as RGB top-down.
std::vector<uint8_t> RedOverBlue(int width, int height) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer halving decides the split: with height 4, rows 0 and 1 are red and rows 2
            // and 3 are blue.
            const bool top = y < height / 2;
            rgb.insert(rgb.end(), {uint8_t(top ? 255 : 0), 0, uint8_t(top ? 0 : 255)});
        }
    return rgb;
}

// JPEG is lossy, so decoded colours are compared channel by channel within a tolerance. Channel 0
// in a failure message is blue, as in Bgr.
void ExpectNear(Bgr actual, Bgr expected, int tolerance) {
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

// One archive entry for BuildArchive. The bytes in `stored` go into the archive as they are, so
// the caller encodes them first to match `kind`. `fullSize` is the length before compression; the
// SPB entries in these tests leave it 0.
struct ArchiveFile {
    std::string name;
    uint8_t kind = kArchiveStored;
    std::vector<uint8_t> stored;
    uint32_t fullSize = 0;
};

// An "arc.vta" of the given entries, data right after the table.
std::string BuildArchive(const std::vector<ArchiveFile>& files) {
    std::vector<ArchiveTableEntry> entries;
    // Offsets count from the first data byte, not from the start of the archive: entries of 10 and
    // 20 stored bytes get offsets 0 and 10. The table size is handed over separately as `base`.
    uint32_t offset = 0;
    for (const ArchiveFile& f : files) {
        entries.push_back({f.name, f.kind, offset, uint32_t(f.stored.size()), f.fullSize});
        offset += uint32_t(f.stored.size());
    }
    // The table size is worked out from the entries themselves, so this has to wait until all of
    // them are in the list.
    const uint32_t base = uint32_t(ArchiveTableBytes(entries, ArchiveLayout::Vta));
    std::vector<uint8_t> bytes = *SerializeArchiveTable(entries, base, 0, ArchiveLayout::Vta);
    // The data must follow in the order of the first loop, or the offsets recorded there would
    // point at another entry's bytes.
    for (const ArchiveFile& f : files) bytes.insert(bytes.end(), f.stored.begin(), f.stored.end());
    return AsText(bytes);
}

// Gives each test its own folder and engine, so cached names, the file log, default modes and
// plug-in entries do not carry over from one test to the next. `game` is declared before `engine`,
// so the folder is built first and outlives the engine when members are destroyed in reverse
// order.
class ImageLoaderTest : public ::testing::Test {
protected:
    ImageLoaderTest() {
        engine.SetScript("");
        state().gameFolder = game.Path();
    }
    EngineState& state() { return engine.state(); }
    void Write(std::string_view name, const std::vector<uint8_t>& bytes) { game.WriteBytes(name, AsText(bytes)); }
    // Loads `specText` (UTF-8 in the test, Shift-JIS for the engine) into `surface`; false on an error box.
    bool Load(Surface& surface, std::string_view specText) {
        // FailsWithError is true when an error box was shown, so the result is turned round to
        // make true mean a load without one. The specification is converted first because the
        // engine works on Shift-JIS bytes.
        return !engine.FailsWithError([&] { LoadImage(state(), surface, Sjis(specText)); });
    }
    // The caption and message of the error that loading `specText` shows, "" when it shows none.
    std::string ErrorOf(std::string_view specText) {
        // A new surface holds no name from an earlier load, so the cache cannot hide the error
        // being asked for.
        Surface surface;
        if (Load(surface, specText)) return "";
        // The expected strings in the tests follow this form: caption, colon, blank, message.
        return engine.ErrorCaption() + ": " + engine.ErrorMessage();
    }
    // Runs the define-block command `name` with its arguments.
    void Command(std::string_view name, std::string_view argumentsUtf8) {
        // The handler takes its arguments from the script, so the script text has to be replaced
        // before the handler runs. The result of Find is used directly, so `name` must be a
        // registered command.
        engine.SetScriptUtf8(argumentsUtf8);
        state().commands.Find(name)->handler(state());
    }

    GameFolder game;
    InProcessEngine engine;
};

TEST_F(ImageLoaderTest, TagsAndLayoutsBecomeSurfaceAttributes) {
    // A width of 12 divides evenly by every layout below. An alpha cell holds a picture and a mask
    // side by side, so three alpha cells give 12 / (3 * 2) = 2, while three plain cells give 12 /
    // 3 = 4.
    Write("x.bmp", SolidBmp(12, 2, {1, 2, 3}));
    struct Case {
        const char* specText;
        TransMode mode;
        int cellCount;
        int cellDuration;
        std::vector<int32_t> durations;
        int animMode;
        int cellWidth;
    };
    // A duration list sets cellDuration to -1 and fills cellDurations instead. Animation mode 3
    // overrides the given 50 with 0xFFFFFF. The unknown tag q falls back to the default mode
    // without an error.
    const Case cases[] = {
        {"x.bmp", ModeLeftUp, 1, 0, {}, 0, 12},
        {":a/3,100,0;x.bmp", ModeAlpha, 3, 100, {}, 0, 2},
        {":c/2,<100,400>,1;x.bmp", ModeCopy, 2, -1, {100, 400}, 1, 6},
        {":r;x.bmp", ModeRightUp, 1, 0, {}, 0, 12},
        {":l/3,160,2;x.bmp", ModeLeftUp, 3, 160, {}, 2, 4},
        {":c/4,50,3;x.bmp", ModeCopy, 4, 0xFFFFFF, {}, 3, 3},
        {":q;x.bmp", ModeLeftUp, 1, 0, {}, 0, 12},
    };
    for (const Case& c : cases) {
        Surface s;
        ASSERT_TRUE(Load(s, c.specText)) << c.specText << ": " << engine.ErrorMessage();
        EXPECT_EQ(s.transMode, c.mode) << c.specText;
        EXPECT_EQ(s.cellCount, c.cellCount) << c.specText;
        EXPECT_EQ(s.cellDuration, c.cellDuration) << c.specText;
        EXPECT_EQ(s.cellDurations, c.durations) << c.specText;
        EXPECT_EQ(s.animMode, c.animMode) << c.specText;
        EXPECT_EQ(s.CellWidth(), c.cellWidth) << c.specText;
        // The name is the whole specification, tag included, which is why the same file under
        // another tag counts as a different picture.
        EXPECT_EQ(s.name, c.specText) << c.specText;
    }
}

TEST_F(ImageLoaderTest, KeyColoursAndTheIndexTag) {
    Write("x.bmp", SolidBmp(2, 2, {1, 2, 3}));
    Surface s;
    ASSERT_TRUE(Load(s, ":#ff8001;x.bmp"));
    EXPECT_EQ(s.transMode, ModeKeyColour);
    // The tag gives the digits as red, green, blue, so ff8001 splits into 0xFF, 0x80 and 0x01.
    EXPECT_EQ((std::array{s.keyRed, s.keyGreen, s.keyBlue}), (std::array{0xFF, 0x80, 0x01}));
    // The index tag keeps the key colour the surface last held.
    ASSERT_TRUE(Load(s, ":!5;x.bmp"));
    EXPECT_EQ(s.keyIndex, 5);
    EXPECT_EQ(s.keyRed, 0xFF);
}

TEST_F(ImageLoaderTest, TransmodeSetsTheDefaultForUntaggedSpecifications) {
    Write("x.bmp", SolidBmp(2, 2, {1, 2, 3}));
    // The order matters: left-up is also the mode before any command, so testing it after "other"
    // has set alpha proves that the word itself switches the mode back.
    const std::pair<const char*, TransMode> cases[] = {
        {"copy", ModeCopy}, {"alpha", ModeAlpha}, {"other", ModeAlpha}, {"leftup", ModeLeftUp}};
    for (const auto& [word, mode] : cases) {
        Command("transmode", word);
        // A surface kept from the last round would already carry the name "x.bmp", and the load
        // would be taken from the cache.
        Surface s;
        ASSERT_TRUE(Load(s, "x.bmp"));
        EXPECT_EQ(s.transMode, mode) << word;
    }
}

TEST_F(ImageLoaderTest, TheSameSpecificationIsNotReadAgainUntilTheNameIsEmptied) {
    Write("x.bmp", SolidBmp(4, 2, {10, 20, 30}));
    Surface s;
    ASSERT_TRUE(Load(s, ":c/2,10,0;x.bmp"));
    // Moves off the first cell to show that a cached load still goes back to cell 0, even though
    // it leaves the pixels alone.
    s.cell = 1;
    // The file changes under the same name, so the colour found afterwards tells a reused surface
    // from a fresh read.
    Write("x.bmp", SolidBmp(4, 2, {40, 50, 60}));
    ASSERT_TRUE(Load(s, ":c/2,10,0;x.bmp"));
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{10, 20, 30}));  // reused
    EXPECT_EQ(s.cell, 0);

    ASSERT_TRUE(Load(s, ":c/2,11,0;x.bmp"));  // another tag: reloaded
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{40, 50, 60}));

    // The specification stays the same as in the previous load, so only the emptied name can make
    // the loader read this new colour.
    Write("x.bmp", SolidBmp(4, 2, {70, 80, 90}));
    s.FillRect(0, 0, 1, 1, 0);  // painted over: the name goes
    ASSERT_TRUE(Load(s, ":c/2,11,0;x.bmp"));
    EXPECT_EQ(PixelAt(s, 1, 1), (Bgr{70, 80, 90}));
}

TEST_F(ImageLoaderTest, BrightnessAndRgbFiltersOnTheFirstCellsPicture) {
    // Cell 0 picture (x 0), its mask (x 1), cell 1 picture (x 2) and mask (x 3).
    Write("c.bmp", SolidBmp(4, 1, {50, 100, 200}));
    struct Case {
        const char* specText;
        Bgr picture;  // the first pixel after the filter
    };
    // Each channel becomes value * factor / 255, cut to a whole number and capped at 255. For
    // b300, 50 * 300 / 255 gives 58 and 200 * 300 / 255 gives 235; for b600 the 200 would reach
    // 470 and stops at 255. The rgb parameter lists red first, while Bgr lists blue first.
    const Case cases[] = {
        {"<b128>:a/2,10,0;c.bmp", {25, 50, 100}},   // 128/255, rounded down
        {"<b300>:a/2,10,0;c.bmp", {58, 117, 235}},  // brightens, clamped per channel
        {"<b600>:a/2,10,0;c.bmp", {117, 235, 255}},
        {"<rgb255,0,0>:a/2,10,0;c.bmp", {0, 0, 200}},  // keeps only red
        {"<rgb0,128,255 b255>:a/2,10,0;c.bmp", {50, 50, 0}},
    };
    for (const Case& c : cases) {
        Surface s;
        ASSERT_TRUE(Load(s, c.specText)) << c.specText;
        EXPECT_EQ(PixelAt(s, 0, 0), c.picture) << c.specText;
        // The filter touches the picture of cell 0 alone. A filtered mask would change the
        // transparency, so its pixel must keep the colour from the file.
        EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{50, 100, 200})) << c.specText << " (mask)";
        EXPECT_EQ(PixelAt(s, 2, 0), (Bgr{50, 100, 200})) << c.specText << " (second cell)";
    }
}

TEST_F(ImageLoaderTest, FiltersOnPalettePictures) {
    BmpSpec bmp;
    bmp.width = 2;
    bmp.height = 1;
    bmp.bitCount = 8;
    // The palette is filled to 256 entries first so that entry 1 exists when it is set.
    bmp.palette.assign(256, PaletteEntry{});
    bmp.palette[1] = PaletteEntry{10, 20, 30, 0};
    bmp.rows = {{1, 1}};
    Write("p.bmp", BuildBmp(bmp));
    Surface s;
    ASSERT_TRUE(Load(s, "<b128>p.bmp"));  // brightness is skipped on indices
    // Scaling the index like a colour would give 1 * 128 / 255 = 0, another palette entry, so an
    // unchanged 1 shows that the filter was skipped.
    EXPECT_EQ(s.pixels[0], 1);
    // Unlike brightness, the rgb filter on a palette picture is reported as an error.
    EXPECT_EQ(ErrorOf("<rgb1,2,3>p.bmp"), "エラー: フルカラー画像以外ではフィルタはかけられません");
}

TEST_F(ImageLoaderTest, MaskFileJoinsIntoOneAlphaSurface) {
    // Both pictures write their coordinates into their colours, so a pixel copied from the wrong
    // place shows up. The mask is larger than the picture on purpose.
    Write("pic.bmp", Bmp24(2, 2, [](int x, int y) { return Bgr{uint8_t(x), uint8_t(y), 9}; }));
    Write("mask.bmp", Bmp24(3, 3, [](int x, int y) { return Bgr{uint8_t(100 + x), uint8_t(100 + y), 0}; }));
    Surface s;
    ASSERT_TRUE(Load(s, ":mmask.bmp;pic.bmp"));
    EXPECT_EQ(s.transMode, ModeAlpha);
    // The picture sets the size: 2 columns of picture followed by 2 columns of mask, with the
    // third row and column of the mask left out.
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(PixelAt(s, 1, 1), (Bgr{1, 1, 9}));
    EXPECT_EQ(PixelAt(s, 3, 1), (Bgr{101, 101, 0}));  // the mask's top-left part
    EXPECT_TRUE(s.name.empty());                      // so the next load reads the files again

    // The specification below is the same as before, so the new colour appears only because the
    // join left the name empty.
    Write("pic.bmp", SolidBmp(2, 2, {7, 7, 7}));
    ASSERT_TRUE(Load(s, ":mmask.bmp;pic.bmp"));
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{7, 7, 7}));

    // The parser accepts a cell layout after a mask name; it is the loader that refuses the pair.
    EXPECT_EQ(ErrorOf(":mmask.bmp/2,10,0;pic.bmp"),
              "エラー: 画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
}

TEST_F(ImageLoaderTest, GameFolderNamesAreFoldedAndTheFileLogKeepsThem) {
    Write("bg/room.bmp", SolidBmp(2, 2, {1, 1, 1}));
    Surface s;
    // With the log off the load succeeds but leaves no entry, which gives the later checks a clean
    // starting point.
    state().images.fileLogOn = false;
    ASSERT_TRUE(Load(s, "BG/Room.bmp"));
    EXPECT_FALSE(state().fileLog.Contains("bg/room.bmp"));

    state().images.fileLogOn = true;
    // The added tag makes this a new specification. Without a real read the file would not reach
    // the log.
    ASSERT_TRUE(Load(s, ":c;BG\\Room.BMP"));
    EXPECT_FALSE(s.Empty());
    EXPECT_TRUE(state().fileLog.Contains("bg/room.bmp"));
    // The log keeps the name in upper case with backslashes, yet Contains found it above by its
    // lower-case name with a slash.
    EXPECT_EQ(state().fileLog.At(0), "BG\\ROOM.BMP");
    Load(s, ":c;BG\\Room.BMP");  // cached: nothing added
    // This is a real second read because the tag differs, but the file is already listed, so the
    // count stays at 1.
    ASSERT_TRUE(Load(s, ":a;bg/room.bmp"));
    EXPECT_EQ(state().fileLog.Count(), 1);
}

TEST_F(ImageLoaderTest, FolderBeforeArchivesAndArchivePictureKinds) {
    const std::vector<uint8_t> spbSource = SolidBmp(3, 2, {5, 6, 7});
    const std::vector<uint8_t> lzssSource = SolidBmp(2, 2, {8, 9, 10});
    const std::vector<uint8_t> jpeg = MakeJpeg(8, 8, false, RedOverBlue(8, 8));
    const std::vector<uint8_t> png = MakePng(1, 1, 3, {1, 2, 3});
    // The entry both.bmp is black here and grey in the folder, so its colour tells which source
    // was used. The other names exist only in the archive.
    game.WriteBytes("arc.vta", BuildArchive({
                                   {"both.bmp", kArchiveSpb, *EncodeSpb(SolidBmp(1, 1, {0, 0, 0})), 0},
                                   {"bg\\spb.bmp", kArchiveSpb, *EncodeSpb(spbSource), 0},
                                   {"lz.bmp", kArchiveLzss, EncodeLzss(lzssSource), uint32_t(lzssSource.size())},
                                   {"plain.bmp", kArchiveStored, spbSource, uint32_t(spbSource.size())},
                                   {"photo.jpg", kArchiveStored, jpeg, uint32_t(jpeg.size())},
                                   {"small.png", kArchiveStored, png, uint32_t(png.size())},
                                   {"photo.jpeg", kArchiveStored, jpeg, uint32_t(jpeg.size())},
                               }));
    Write("both.bmp", SolidBmp(1, 1, {42, 42, 42}));
    // Archives are searched only while this is on; the last check of the test turns it off and
    // gets the plain message for a file that cannot be opened.
    state().archives.archivesOn = true;

    Surface s;
    ASSERT_TRUE(Load(s, "both.bmp"));
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{42, 42, 42}));  // the folder wins
    // The entry is listed as bg\spb.bmp, so both letter case and the kind of slash are folded for
    // the archive lookup as well.
    ASSERT_TRUE(Load(s, "BG/Spb.bmp"));
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(PixelAt(s, 2, 1), (Bgr{5, 6, 7}));
    ASSERT_TRUE(Load(s, "lz.bmp"));
    EXPECT_EQ(PixelAt(s, 1, 1), (Bgr{8, 9, 10}));
    ASSERT_TRUE(Load(s, "photo.jpg"));
    ExpectNear(PixelAt(s, 0, 0), {0, 0, 255}, 8);
    ASSERT_TRUE(Load(s, "small.png"));  // neither ".bmp" nor ".jpg": extracted, then decoded
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{3, 2, 1}));
    ASSERT_TRUE(Load(s, "photo.jpeg"));  // four letters: extracted too, then decoded as a JPEG
    ExpectNear(PixelAt(s, 0, 7), {255, 0, 0}, 8);
    // Pictures that were extracted before decoding pass through the temporary folder, which has to
    // be empty again once the loads return.
    EXPECT_TRUE(std::filesystem::is_empty(state().tempFolder.Path()));  // the copies are gone

    // A .bmp entry must be compressed: the same bytes that load as SPB are refused when merely
    // stored.
    EXPECT_EQ(ErrorOf("plain.bmp"), "エラー: BMPが圧縮されていません");
    // With archives on, a missing .bmp gets the archive's own message, while a missing .png gets
    // the general one.
    EXPECT_EQ(ErrorOf("none.bmp"), "エラー: VTAアーカイブからファイルnone.bmpがみつかりません");
    EXPECT_EQ(ErrorOf("none.png"), "ロードエラー: ファイルnone.pngを開けません。");
    state().archives.archivesOn = false;
    EXPECT_EQ(ErrorOf("none.bmp"), "ロードエラー: ファイルnone.bmpを開けません。");
}

TEST_F(ImageLoaderTest, SilentModesAndTheOptionalLoad) {
    state().noLoadError = true;
    Surface s;
    // A missing file then shows no error and leaves the surface without a picture, but the
    // specification is still recorded as its name.
    ASSERT_TRUE(Load(s, ":a;missing.bmp"));
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.name, ":a;missing.bmp");
    // Switched off again so that the remaining checks do not pass merely because errors are
    // hidden.
    state().noLoadError = false;

    // No cursor0.bmp is ever written, so the surface ends up 2 by 2 without an error box. The text
    // is plain ASCII and needs no Shift-JIS conversion.
    ASSERT_FALSE(engine.FailsWithError([&] { LoadOptionalImage(state(), s, ":l/3,160,2;cursor0.bmp"); }));
    EXPECT_EQ(s.width, 2);
    EXPECT_EQ(s.height, 2);
    // The flag must not outlast the call, or later ordinary loads would lose their errors. The
    // next line confirms it with the same file name.
    EXPECT_FALSE(state().images.optionalLoad);
    EXPECT_NE(ErrorOf("cursor0.bmp"), "");
}

TEST_F(ImageLoaderTest, JpegModeTriesTheJpgAndNamesItWhenBothAreMissing) {
    Write("photo.jpg", MakeJpeg(4, 4, false, RedOverBlue(4, 4)));
    Command("jpegmode", "");
    Surface s;
    ASSERT_TRUE(Load(s, ":c;photo.bmp"));
    EXPECT_EQ(s.width, 4);
    // The surface is named after the specification that was really loaded, with the .jpg ending
    // and the tag kept.
    EXPECT_EQ(s.name, ":c;photo.jpg");
    EXPECT_EQ(ErrorOf(":c;gone.bmp"), "ロードエラー(JPEGMODE): :c;gone.jpg");
}

TEST_F(ImageLoaderTest, ErrorBoxes) {
    // The signature is right but the header ends after five bytes, so the error comes from the
    // decoder and not from the file lookup.
    Write("bad.bmp", {'B', 'M', 1, 2, 3});
    std::vector<uint8_t> jpeg = MakeJpeg(16, 16, false, RedOverBlue(16, 16));
    Write("bad.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2});
    // The headers at the front survive and the picture data stops halfway. The size is cast
    // because iterator offsets are signed.
    Write("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)));
    std::vector<uint8_t> png = MakePng(2, 2, 3, std::vector<uint8_t>(12, 7));
    // The closing IEND chunk of a PNG takes 12 bytes, so dropping 20 also damages the chunk before
    // it.
    Write("cut.png", std::vector<uint8_t>(png.begin(), png.end() - 20));
    Write("pic.xyz", {1, 2, 3});
    // x.bmp is not written in this test, so the tag and colour errors show that a malformed
    // specification is reported before any file is looked for. The file pic.xyz does exist, yet
    // with no decoder for its extension it is reported as one that cannot be opened.
    const std::pair<const char*, const char*> cases[] = {
        {"nope.bmp", "ロードエラー: ファイルnope.bmpを開けません。"},
        {"bad.bmp", "エラー: ロード失敗!\nbad.bmp: BMPのヘッダが途中で切れています"},
        {"bad.jpg", "エラー: JPEGがロード出来ません。OLEが使えません\nbad.jpg: JPEGとして読めません"},
        {"cut.jpg", "エラー: JPEGがロード出来ません。OLEが使えません\ncut.jpg: JPEGとして読めません"},
        {"cut.png", "エラー: ロード失敗!\ncut.png: PNGとして読めません"},
        {"pic.xyz", "ロードエラー: ファイルpic.xyzを開けません。"},
        {"<x>bad.bmp", "タグエラー: タグの指定がおかしいです。"},
        {":a/2,10;x.bmp", "タグエラー: タグの指定がおかしいです。"},
        {":s文字", "エラー: 画像タグ:sの次は色指定#rrggbbです。"},
        {":s/20,20;#ffffff文字", "タグエラー: タグの指定がおかしいです。"},  // the size part lacks its pitch
        {":#12345g;x.bmp",
         "構文エラー: カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。"},
    };
    for (const auto& [specText, expected] : cases) EXPECT_EQ(ErrorOf(specText), expected) << specText;
}

TEST_F(ImageLoaderTest, LayerPlaceholderLoadsNothing) {
    Surface s;
    // A layer reference names no file; it succeeds with a 1 by 1 surface in the default mode.
    ASSERT_TRUE(Load(s, "*3"));
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.height, 1);
    EXPECT_EQ(s.transMode, ModeLeftUp);
}

TEST_F(ImageLoaderTest, JpegPicturesDecodeTopRowLast) {
    const std::vector<uint8_t> jpeg = MakeJpeg(16, 8, false, RedOverBlue(16, 8));
    Write("c.jpg", jpeg);
    std::vector<uint8_t> grey(8 * 4);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = 200;
    // Covers the four-letter extension in upper case together with a picture of a single channel.
    Write("g.JPEG", MakeJpeg(8, 4, true, grey));
    Surface s;
    ASSERT_TRUE(Load(s, "c.jpg"));
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 8);
    EXPECT_EQ(s.bitCount, 24);
    ExpectNear(PixelAt(s, 3, 0), {0, 0, 255}, 8);   // top: red
    ExpectNear(PixelAt(s, 3, 7), {255, 0, 0}, 8);   // bottom: blue
    // The top row is the last in memory.
    ExpectNear(Bgr{s.pixels[size_t(7 * s.Stride())], s.pixels[size_t(7 * s.Stride()) + 1],
                   s.pixels[size_t(7 * s.Stride()) + 2]},
               {0, 0, 255}, 8);
    ASSERT_TRUE(Load(s, "g.JPEG"));
    // A grey byte comes back as three equal channels. A flat picture loses little in JPEG, so the
    // tolerance can be tighter here.
    ExpectNear(PixelAt(s, 7, 3), {200, 200, 200}, 2);
}

TEST_F(ImageLoaderTest, PngPicturesAndTheirAlphaAsMask) {
    Write("rgb.png", MakePng(2, 1, 3, {10, 20, 30, 40, 50, 60}));
    // Two cells of 2 pixels; alpha 255, 0 | 128, 255.
    Write("rgba.png", MakePng(4, 1, 4, {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 255}));
    Write("opaque.png", MakePng(1, 1, 4, {1, 2, 3, 255}));
    Surface s;
    ASSERT_TRUE(Load(s, "rgb.png"));
    // PNG stores red first and the surface blue first, so 10, 20, 30 comes back reversed.
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{30, 20, 10}));
    EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{60, 50, 40}));

    ASSERT_TRUE(Load(s, "rgba.png"));  // one cell: picture 4 wide, then its mask
    EXPECT_EQ(s.transMode, ModeAlpha);
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(PixelAt(s, 3, 0), (Bgr{12, 11, 10}));
    // The mask is the alpha turned round, 255 - alpha: opaque 255 gives 0, clear 0 gives 255, and
    // 128 gives 127.
    EXPECT_EQ(PixelAt(s, 4, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(s, 5, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(PixelAt(s, 6, 0), (Bgr{127, 127, 127}));

    // Each 2-pixel cell is followed by its own mask: columns 0-1 picture, 2-3 mask, 4-5 picture,
    // 6-7 mask. Column 3 therefore masks source pixel 1, and column 6 masks source pixel 2.
    ASSERT_TRUE(Load(s, ":a/2,100,0;rgba.png"));  // per cell: picture, mask, picture, mask
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(s.CellWidth(), 2);
    EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{6, 5, 4}));
    EXPECT_EQ(PixelAt(s, 3, 0), (Bgr{255, 255, 255}));
    EXPECT_EQ(PixelAt(s, 4, 0), (Bgr{9, 8, 7}));
    EXPECT_EQ(PixelAt(s, 6, 0), (Bgr{127, 127, 127}));

    ASSERT_TRUE(Load(s, ":c;rgba.png"));  // asked opaque: the alpha is dropped
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.transMode, ModeCopy);

    ASSERT_TRUE(Load(s, "opaque.png"));  // an alpha channel that hides nothing is no mask
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.transMode, ModeLeftUp);
}

TEST_F(ImageLoaderTest, SpiPluginsDecodeTheirExtension) {
    // The plug-in lies in the folder as Decoder.so while the command names DECODER.DLL, so the
    // lookup must ignore case and swap the library ending.
    std::filesystem::copy_file(VANTRELLE_TEST_IMAGE_PLUGIN, game.FullPath("Decoder.so"));
    game.WriteBytes("a.tpx", std::string("TPIC\x02\x01", 6) + "\x01\x02\x03\x04\x05\x06");
    game.WriteBytes("bad.tpx", "TBAD\x01\x01");
    game.WriteBytes("no.tpx", "TNO!\x01\x01");
    Command("spi", "\"DECODER.DLL|TPX\"");
    // Registering does not look for the library, so this entry counts as well; its absence shows
    // only when a .zzz picture is loaded.
    Command("spi", "\"missing.dll|zzz\"");
    ASSERT_EQ(state().images.plugins.size(), 2u);
    EXPECT_EQ(state().images.plugins[0].dllName, "decoder.dll");
    EXPECT_EQ(state().images.plugins[0].extension, "tpx");
    Surface s;
    ASSERT_TRUE(Load(s, ":c;a.tpx")) << engine.ErrorMessage();
    EXPECT_EQ(s.width, 2);
    // The plug-in's pixel bytes 1, 2, 3 arrive in reverse, since the surface holds blue first.
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{3, 2, 1}));
    EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{6, 5, 4}));
    game.WriteBytes("b.zzz", "x");
    EXPECT_EQ(ErrorOf("bad.tpx"), "エラー: ロード失敗!\nbad.tpx: 画像プラグインが読めませんでした");
    EXPECT_EQ(ErrorOf("no.tpx"), "エラー: ロード失敗!\nno.tpx: 画像プラグインが読めませんでした");
    EXPECT_EQ(ErrorOf("b.zzz"), "エラー: ロード失敗!\nb.zzz: 画像プラグインが読めませんでした");  // the plug-in is not there
}

TEST_F(ImageLoaderTest, SpiRefusesTheFiftyFirstEntry) {
    // The same entry is repeated because duplicates are not merged: each command takes a place
    // until kMaxImagePlugins are used, and the next one is refused.
    for (int i = 0; i < kMaxImagePlugins; ++i) Command("spi", "\"p.dll|x\"");
    EXPECT_TRUE(engine.FailsWithError([&] { Command("spi", "\"p.dll|x\""); }));
    EXPECT_EQ(engine.ErrorCaption(), "エラー");
    EXPECT_EQ(engine.ErrorMessage(), "SPI設定が多すぎます。");
}

TEST(PictureHeaderSize, ReadsPngAndJpegSizesWithoutDecoding) {
    const std::vector<uint8_t> grey(7 * 3, 128);
    const std::vector<uint8_t> png = platform::EncodePng(7, 3, 1, grey);
    const std::vector<uint8_t> jpeg = platform::EncodeJpeg(7, 3, true, grey, 80);
    std::vector<uint8_t> huge = png;  // a header naming the largest sides a PNG may not even have
    // After the 8-byte signature and the chunk's length and type, bytes 16-19 hold the width and
    // 20-23 the height, high byte first. Both become 0xFFFFFFFF and must be clamped to INT32_MAX.
    // The chunk's checksum is not updated, so the size is read without checking it.
    for (size_t i = 16; i < 24; ++i) huge[i] = 0xFF;
    using Size = std::optional<std::pair<int64_t, int64_t>>;
    // The PNG cut at 20 bytes still has its width but not its height, and the JPEG cut at 4 ends
    // before the frame header that holds its size. Both must give no size rather than a partial
    // one.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        Size size;
    } cases[] = {
        {"png", png, std::pair<int64_t, int64_t>(7, 3)},
        {"jpeg", jpeg, std::pair<int64_t, int64_t>(7, 3)},
        {"png sides clamped", huge, std::pair<int64_t, int64_t>(INT32_MAX, INT32_MAX)},
        {"png cut in its header", std::vector<uint8_t>(png.begin(), png.begin() + 20), std::nullopt},
        {"jpeg cut before its frame", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4), std::nullopt},
        {"bmp", {'B', 'M', 0, 0, 0, 0}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureHeaderSize(c.bytes), c.size) << c.what;
}

}  // namespace
}  // namespace vantrelle
