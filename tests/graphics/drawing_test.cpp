// Painting on the display, standing-image opacity, the bar and number displays, the BMP writer's bytes and
// the authoring commands that write pictures, seen in screenshots and in the files they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/bmp_writer.h"
#include "graphics/mul_table.h"
#include "graphics/screen_surfaces.h"
#include "graphics/surface.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::Screenshot;

EngineRun RunGame(const GameFolder& game, const std::string& body, const std::string& define = "") {
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.screenshot = true;
    options.maxTimeMs = 20000;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return run;
}

Screenshot RunAndShoot(const std::string& body, const std::string& define = "") {
    GameFolder game;
    return testing::ReadScreenshot(RunGame(game, body, define).screenshotPath);
}

struct Pixel {
    int x;
    int y;
    uint32_t rgb;
};

TEST(DrawingRun, DisplayPaintingShowsWithDraw) {
    struct Case {
        const char* body;
        std::vector<Pixel> pixels;
    } cases[] = {
        // Nothing reaches the window before draw.
        {"bg #336699,1\ndrawfill 255,0,0", {{0, 0, 0x336699}}},
        {"bg #336699,1\ndrawfill 255,0,0\ndraw", {{0, 0, 0xFF0000}, {639, 479, 0xFF0000}}},
        {"bg #336699,1\ndrawfill 256,511,-1\ndraw", {{5, 5, 0x00FFFF}}},
        {"bg white,1\ndrawclear\ndraw", {{320, 240, 0x000000}}},
        {"bg #336699,1\ndrawclear\ndrawbg\ndraw", {{320, 240, 0x336699}}},
        // ofscpy takes back what the window shows, after the display was painted over.
        {"bg #336699,1\ndrawclear\nofscpy\ndraw", {{100, 100, 0x336699}}},
        // The next transition puts the composed scene back.
        // (an empty dirty rectangle still recomposes its corner pixel)
        {"bg #336699,1\ndrawfill 255,0,0\ndraw\nprint 1", {{5, 5, 0xFF0000}}},
        {"bg #336699,1\ndrawfill 255,0,0\ndraw\nrepaint", {{0, 0, 0x336699}}},
    };
    for (const Case& c : cases) {
        const Screenshot shot = RunAndShoot(c.body);
        ASSERT_TRUE(shot.Loaded()) << c.body;
        for (const Pixel& p : c.pixels) EXPECT_EQ(shot.Rgb(p.x, p.y), p.rgb) << c.body << " at " << p.x << "," << p.y;
    }
}

TEST(DrawingRun, Drawbg2TurnsTheBackgroundAboutItsCentre) {
    GameFolder game;
    // Left half red, right half blue; turned 180° about the screen's centre, the halves change places.
    testing::WriteBmp(game, "half.bmp", 640, 480, [](int x, int) { return x < 320 ? 0xFF0000u : 0x0000FFu; });
    const Screenshot shot =
        testing::ReadScreenshot(RunGame(game, "bg \"half.bmp\",1\ndrawclear\ndrawbg2 320,240,100,100,180\ndraw").screenshotPath);
    EXPECT_EQ(shot.Rgb(100, 240), 0x0000FFu);
    EXPECT_EQ(shot.Rgb(540, 240), 0xFF0000u);
    // Half the size: the corners stay black.
    const Screenshot half =
        testing::ReadScreenshot(RunGame(game, "bg \"half.bmp\",1\ndrawclear\ndrawbg2 320,240,50,50,0\ndraw").screenshotPath);
    EXPECT_EQ(half.Rgb(10, 10), 0u);
    EXPECT_EQ(half.Rgb(200, 240), 0xFF0000u);
    EXPECT_EQ(half.Rgb(440, 240), 0x0000FFu);
}

TEST(DrawingRun, DrawspClampsTheCellAndTheOpacity) {
    GameFolder game;
    // Two cells of 10 × 10: red, then green.
    testing::WriteBmp(game, "cells.bmp", 20, 10, [](int x, int) { return x < 10 ? 0xFF0000u : 0x00FF00u; });
    const Screenshot shot = testing::ReadScreenshot(
        RunGame(game, "bg black,1\nlsph 5,\":c/2,0,3;cells.bmp\",0,0\ndrawsp 5,2,300,100,100\n"
                      "drawsp 5,-5,128,200,100\ndrawsp 5,1,0,300,100\ndraw").screenshotPath);
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(105, 105), 0x00FF00u);                  // one past the last cell: the last, opaque
    EXPECT_EQ(shot.Rgb(205, 105), uint32_t(Mul(255, 128)) << 16);  // below 0: cell 0, half covered
    EXPECT_EQ(shot.Rgb(305, 105), 0u);                         // opacity 0
    EXPECT_EQ(shot.Rgb(0, 0), 0u);                             // the hidden sprite itself is not composed

    testing::InProcessEngine engine;
    EXPECT_FALSE(engine.RunGame("", "drawsp 1000,0,255,0,0"));
    EXPECT_EQ(engine.ErrorMessage(), "スプライト番号1000が範囲（0～999）外です。");
}

TEST(DrawingRun, Drawsp2TurnsTheSpriteAboutItsCentre) {
    GameFolder game;
    // 40 × 20: left half red, right half blue.
    testing::WriteBmp(game, "s.bmp", 40, 20, [](int x, int) { return x < 20 ? 0xFF0000u : 0x0000FFu; });
    const Screenshot shot = testing::ReadScreenshot(
        RunGame(game, "bg black,1\nlsph 0,\":c;s.bmp\",0,0\ndrawsp2 0,0,255,320,240,100,100,90\ndraw").screenshotPath);
    ASSERT_TRUE(shot.Loaded());
    // A quarter turn counter-clockwise: the right half points up, the picture stands 20 wide and 40 high.
    EXPECT_EQ(shot.Rgb(320, 225), 0x0000FFu);
    EXPECT_EQ(shot.Rgb(320, 255), 0xFF0000u);
    EXPECT_EQ(shot.Rgb(305, 240), 0u);
    EXPECT_EQ(shot.Rgb(335, 240), 0u);
    EXPECT_EQ(shot.Rgb(320, 262), 0u);
    // Twice the width at no angle.
    const Screenshot wide = testing::ReadScreenshot(
        RunGame(game, "bg black,1\nlsph 0,\":c;s.bmp\",0,0\ndrawsp2 0,0,255,320,240,200,100,0\ndraw").screenshotPath);
    EXPECT_EQ(wide.Rgb(285, 240), 0xFF0000u);
    EXPECT_EQ(wide.Rgb(355, 240), 0x0000FFu);
    EXPECT_EQ(wide.Rgb(365, 240), 0u);
    EXPECT_EQ(wide.Rgb(275, 240), 0u);
}

TEST(DrawingRun, BltStretchesTheButtonPictureOntoTheWindow) {
    testing::InProcessEngine engine;
    EngineState& state = engine.state();
    CreateScreenSurfaces(state);
    Surface& image = state.buttons.image;
    ASSERT_TRUE(image.CreateBlank(20, 20, 24));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) image.Row(y)[x * 3] = uint8_t(x * 10 + y);
    ASSERT_TRUE(engine.RunGame("", "blt 100,100,40,40,0,0,20,20:blt 0,0,5,5,18,18:blt 300,300,-5,5,0,0"));
    const Surface& window = state.surfaces.window;
    const auto blue = [&](int x, int y) { return int(window.Row(y)[x * 3]); };
    EXPECT_EQ(blue(100, 100), 0);
    EXPECT_EQ(blue(139, 139), 19 * 10 + 19);
    EXPECT_EQ(blue(121, 103), 10 * 10 + 1);
    // Without a source size the sizes are equal; what lies beyond the picture is not drawn.
    EXPECT_EQ(blue(1, 1), 19 * 10 + 19);
    EXPECT_EQ(blue(2, 2), 0);
    EXPECT_EQ(blue(300, 300), 0);
    // The display surface is not touched.
    EXPECT_EQ(state.surfaces.display.Row(100)[300], 0);
}

TEST(DrawingRun, TalSetsTheStandingImageOpacity) {
    GameFolder game;
    testing::WriteSolidBmp(game, "c.bmp", 100, 100, 0xFFFFFF);
    const Screenshot shot =
        testing::ReadScreenshot(RunGame(game, "bg black,1\nld c,\":c;c.bmp\",1\ntal c,128,1").screenshotPath);
    const uint32_t v = Mul(255, 128);
    EXPECT_EQ(shot.Rgb(320, 470), (v << 16) | (v << 8) | v);
    const Screenshot over = testing::ReadScreenshot(RunGame(game, "bg black,1\nld c,\":c;c.bmp\",1\ntal c,300,1").screenshotPath);
    EXPECT_EQ(over.Rgb(320, 470), 0xFFFFFFu);
}

TEST(DrawingRun, BarsFillTheirShareOfTheWidth) {
    struct Case {
        const char* bars;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"bar 0,50,10,20,200,10,100,#FF0000",
         {{10, 20, 0xFF0000}, {109, 29, 0xFF0000}, {110, 20, 0x000080}, {9, 20, 0x000080}, {10, 30, 0x000080}}},
        {"bar 3,1,0,0,10,10,3,\"#00FF00\"", {{0, 0, 0x00FF00}, {2, 9, 0x00FF00}, {3, 0, 0x000080}}},
        // A value of 0, a maximum of 0 and a maximum too large for one pixel draw nothing.
        {"bar 0,0,0,0,100,10,100,#FF0000:bar 1,5,0,20,100,10,0,#FF0000:bar 2,1,0,40,100,10,1000,#FF0000",
         {{0, 0, 0x000080}, {0, 20, 0x000080}, {0, 40, 0x000080}}},
        // A second bar command moves the bar; the old place is recomposed.
        {"bar 0,100,0,0,50,10,100,#FF0000\nprint 1\nbar 0,100,0,100,50,10,100,#FF0000",
         {{0, 0, 0x000080}, {0, 100, 0xFF0000}}},
        // After barclear the bar stays until its place is recomposed.
        {"bar 0,100,0,0,50,10,100,#FF0000\nprint 1\nbarclear", {{20, 5, 0xFF0000}}},
        {"bar 0,100,0,0,50,10,100,#FF0000\nprint 1\nbarclear\nbg #000080,1", {{0, 0, 0x000080}}},
        // Huge positions and sizes neither overflow nor draw outside the screen.
        {"bar 0,2147483647,2147483600,2147483600,2147483647,2147483647,1,#FF0000:bar 1,1,-2147483647,0,"
         "2147483647,10,1,#00FF00",
         {{639, 479, 0x000080}, {0, 0, 0x000080}}},
    };
    for (const Case& c : cases) {
        const Screenshot shot = RunAndShoot(std::string("bg #000080,1\n") + c.bars + "\nprint 1");
        ASSERT_TRUE(shot.Loaded()) << c.bars;
        for (const Pixel& p : c.pixels) EXPECT_EQ(shot.Rgb(p.x, p.y), p.rgb) << c.bars << " at " << p.x << "," << p.y;
    }
}

// The brightest channel byte in the box x0 ≤ x < x1, y0 ≤ y < y1.
int Brightest(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    int best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (uint8_t v : shot.At(x, y)) best = std::max(best, int(v));
    return best;
}

TEST(DrawingRun, NumbersAreRightAlignedInThreeCells) {
    // Character cells 20 × 40 at (100, 100): value 5 is "  5", in the third cell only, in its colour.
    const Screenshot five = RunAndShoot("bg black,1\nprnum 0,5,100,100,20,40,#FFFFFF\nprint 1");
    ASSERT_TRUE(five.Loaded());
    EXPECT_EQ(Brightest(five, 100, 100, 140, 140), 0);
    EXPECT_GT(Brightest(five, 140, 100, 160, 140), 200);
    EXPECT_EQ(Brightest(five, 160, 100, 200, 140), 0);
    // Red ink: no green or blue anywhere.
    const Screenshot red = RunAndShoot("bg black,1\nprnum 7,5,100,100,20,40,#FF0000\nprint 1");
    int green = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 140; x < 160; ++x) green = std::max(green, int(red.At(x, y)[1]));
    EXPECT_EQ(green, 0);
    EXPECT_GT(Brightest(red, 140, 100, 160, 140), 200);
    // 1234: four digits laid out, the first three cells copied; nothing beyond them.
    const Screenshot four = RunAndShoot("bg black,1\nprnum 0,1234,100,100,20,40,#FFFFFF\nprint 1");
    EXPECT_GT(Brightest(four, 100, 100, 120, 140), 200);
    EXPECT_EQ(Brightest(four, 160, 100, 200, 140), 0);
    // prnumclear: gone once the place is recomposed.
    const Screenshot cleared = RunAndShoot("bg black,1\nprnum 0,5,100,100,20,40,#FFFFFF\nprint 1\nprnumclear\nbg black,1");
    EXPECT_EQ(Brightest(cleared, 100, 100, 160, 140), 0);
}

TEST(DrawingRun, HugePositionsAndSizesDrawNothingAndEndCleanly) {
    GameFolder game;
    testing::WriteSolidBmp(game, "s.bmp", 8, 8, 0xFF0000);
    const char* body =
        "bg #000080,1\nlsph 0,\":c;s.bmp\",0,0\n"
        "prnum 0,5,2147483647,2147483647,2147483647,2147483647,#FFFFFF\n"
        "prnum 1,-2147483647,-2147483647,0,2147483647,3,#FFFFFF\n"
        "prnum 2,5,600,0,715827883,715827883,#FFFFFF\n"
        "print 1\n"
        "drawsp 0,0,255,2147483647,-2147483647\n"
        "drawsp2 0,0,255,2147483647,-2147483647,2147483647,2147483647,2147483647\n"
        "drawsp2 0,0,255,320,240,-2147483647,1,-2147483647\n"
        "drawbg2 -2147483647,2147483647,2147483647,-2147483647,2147483647\n"
        "quake 2147483647,150\nquakex 2147483647,0\nquakey -5,100\n"
        "draw";
    const Screenshot shot = testing::ReadScreenshot(RunGame(game, body).screenshotPath);
    ASSERT_TRUE(shot.Loaded());
}

TEST(DrawingRun, GaugeNumbersOutOfRangeAreErrors) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"bar 100,1,0,0,1,1,1,#FFFFFF", "bar番号100が範囲（0～99）外です。"},
        {"bar -1,1,0,0,1,1,1,#FFFFFF", "bar番号-1が範囲（0～99）外です。"},
        {"prnum 100,1,0,0,1,1,#FFFFFF", "prnum番号100が範囲（0～99）外です。"},
    };
    for (const Case& c : cases) {
        testing::InProcessEngine engine;
        EXPECT_FALSE(engine.RunGame("", c.body)) << c.body;
        EXPECT_EQ(engine.ErrorCaption(), "エラー") << c.body;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.body;
    }
}

// ---- the BMP writer

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

TEST(BmpWriter, TwentyFourBitFileAsFixture) {
    Surface s;
    ASSERT_TRUE(s.CreateBlank(2, 2, 24));
    s.infoHeader.xPelsPerMeter = 2835;
    s.infoHeader.yPelsPerMeter = 2834;
    // Top row red, blue; bottom row green, white.
    const uint8_t top[] = {0, 0, 255, 255, 0, 0}, bottom[] = {0, 255, 0, 255, 255, 255};
    std::copy(top, top + 6, s.Row(0));
    std::copy(bottom, bottom + 6, s.Row(1));
    const std::vector<uint8_t> expected = Bytes({
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,       // size, width, height, planes, bits, compression
        0, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x12, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // image size, resolutions, colours
        0, 255, 0, 255, 255, 255, 0, 0,                                     // bottom row first, padded to 8
        0, 0, 255, 255, 0, 0, 0, 0,
    });
    EXPECT_EQ(EncodeBmp(s), expected);
}

TEST(BmpWriter, PalettePicturesWriteTheirColourCount) {
    Surface s;
    ASSERT_TRUE(s.CreateBlank(3, 1, 8));
    s.palette = {PaletteEntry{1, 2, 3, 0}, PaletteEntry{4, 5, 6, 0}};
    s.paletteEntries = 2;
    s.infoHeader.coloursUsed = 2;
    s.pixels = {1, 0, 1, 0};
    const std::vector<uint8_t> bytes = EncodeBmp(s);
    ASSERT_EQ(bytes.size(), 54u + 8u + 4u);
    EXPECT_EQ(bytes[2], 66);   // file size
    EXPECT_EQ(bytes[10], 62);  // pixels after two palette entries
    EXPECT_EQ(bytes[28], 8);
    EXPECT_EQ(bytes[46], 2);   // colours used
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.end()), Bytes({1, 2, 3, 0, 4, 5, 6, 0, 1, 0, 1, 0}));
    // No colour count: the full 256 entries, those the picture lacks written as zero.
    s.infoHeader.coloursUsed = 0;
    const std::vector<uint8_t> full = EncodeBmp(s);
    ASSERT_EQ(full.size(), 54u + 1024u + 4u);
    EXPECT_EQ(full[10], 0x36);
    EXPECT_EQ(full[11], 0x04);
    EXPECT_EQ(full[46], 0);
    EXPECT_EQ(full[54 + 4], 4);
    EXPECT_EQ(full[54 + 8], 0);
    // What the reader takes back is the same picture.
    Surface back;
    ASSERT_TRUE(back.LoadBmpMemory(full));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.pixels, s.pixels);
    EXPECT_TRUE(EncodeBmp(Surface{}).empty());
}

TEST(BmpWriter, AFailedWriteKeepsTheOldFile) {
    GameFolder game;
    testing::InProcessEngine engine;
    EngineState& state = engine.state();
    state.gameFolder = game.Path();
    Surface s;
    ASSERT_TRUE(s.CreateBlank(4, 4, 24));
    ASSERT_TRUE(WriteBmp(state, s, "pic.bmp"));
    const std::string before = game.ReadBytes("pic.bmp");
    s.Fill(0xFFFFFF);
    state.platform->Faults().shortNextWrite = true;
    EXPECT_FALSE(WriteBmp(state, s, "pic.bmp"));
    EXPECT_EQ(game.ReadBytes("pic.bmp"), before);
}

// ---- authoring commands

Surface ReadBmp(const GameFolder& game, const std::string& name) {
    Surface s;
    s.LoadBmpFile(game.Path(), name);
    return s;
}

uint32_t PixelOf(const Surface& s, int x, int y) {
    const uint8_t* p = s.Row(y) + size_t(x) * 3;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

TEST(AuthoringRun, ChainbmpAppendsToTheRight) {
    GameFolder game;
    testing::WriteSolidBmp(game, "a.bmp", 100, 20, 0xFF0000);
    testing::WriteSolidBmp(game, "b.bmp", 100, 20, 0x00FF00);
    testing::WriteSolidBmp(game, "c.bmp", 100, 20, 0x0000FF);
    RunGame(game, "chainbmp \"a.bmp\"\nchainbmp \"b.bmp\"\nchainbmp \"c.bmp\"");
    const Surface out = ReadBmp(game, "out.bmp");
    ASSERT_EQ(out.width, 300);
    ASSERT_EQ(out.height, 20);
    EXPECT_EQ(PixelOf(out, 99, 0), 0xFF0000u);
    EXPECT_EQ(PixelOf(out, 100, 19), 0x00FF00u);
    EXPECT_EQ(PixelOf(out, 299, 10), 0x0000FFu);
}

TEST(AuthoringRun, BmpcutWritesEachPieceRowByRow) {
    GameFolder game;
    testing::WriteBmp(game, "p.bmp", 4, 2, [](int x, int y) { return uint32_t(y * 4 + x + 1); });
    RunGame(game, "bmpcut \"p.bmp\",2,2");
    // Piece (c, r) is "_p.bmp" + c + r + ".bmp", 2 × 1, from (2c, r).
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const Surface piece = ReadBmp(game, "_p.bmp" + std::to_string(c) + std::to_string(r) + ".bmp");
            ASSERT_EQ(piece.width, 2) << c << r;
            ASSERT_EQ(piece.height, 1) << c << r;
            EXPECT_EQ(PixelOf(piece, 0, 0), uint32_t(r * 4 + 2 * c + 1)) << c << r;
            EXPECT_EQ(PixelOf(piece, 1, 0), uint32_t(r * 4 + 2 * c + 2)) << c << r;
        }
    testing::InProcessEngine engine;
    EXPECT_FALSE(engine.RunGame("", "bmpcut \"p.bmp\",0,2"));
    EXPECT_EQ(engine.ErrorMessage(), "bmpcutの分割数は1以上です。");
}

TEST(AuthoringRun, CreatedummyAndFont2bmpDrawWithTheGothicFace) {
    GameFolder game;
    RunGame(game, "font2bmp \"ＭＳ ゴシック\",16,16", "createdummy \"dummy.bmp\"");
    const Surface dummy = ReadBmp(game, "dummy.bmp");
    ASSERT_EQ(dummy.width, 640);
    ASSERT_EQ(dummy.height, 480);
    EXPECT_EQ(PixelOf(dummy, 639, 0), 0xFFFFFFu);
    int darkest = 255;
    for (int y = 180; y < 280; ++y)
        for (int x = 0; x < 50; ++x) darkest = std::min(darkest, int(dummy.Row(y)[size_t(x) * 3]));
    EXPECT_LT(darkest, 50);

    const Surface table = ReadBmp(game, "testfont.bmp");
    ASSERT_EQ(table.width, 188 * 16);
    ASSERT_EQ(table.height, 60 * 16);
    // "あ" is 0x82 0xA0: row 1, column 0x60.
    int brightest = 0;
    for (int y = 16; y < 32; ++y)
        for (int x = 96 * 16; x < 97 * 16; ++x) brightest = std::max(brightest, int(table.Row(y)[size_t(x) * 3]));
    EXPECT_GT(brightest, 200);
    EXPECT_EQ(PixelOf(table, 0, 0), 0u);
}

TEST(AuthoringRun, Font2bmpTooLargeIsAnError) {
    testing::InProcessEngine engine;
    EXPECT_FALSE(engine.RunGame("", "font2bmp \"ＭＳ ゴシック\",2000000000,2000000000"));
    EXPECT_EQ(engine.ErrorCaption(), "エラー");
}

// A 2 × 1 GIF: a red pixel and a blue one (global colour table of two entries, LZW codes clear, 0, 1, end).
std::string TinyGif() {
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
                                   0xFF, 0, 0, 0, 0, 0xFF,
                                   0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,
                                   2, 2, 0x44, 0x0A, 0, 0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A 3 × 1 screen whose 2 × 1 frame stands at x = 1, its second pixel transparent (graphic control block).
std::string PlacedTransparentGif() {
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0x80, 0, 0,
                                   0xFF, 0, 0, 0, 0, 0xFF,
                                   0x21, 0xF9, 4, 1, 0, 0, 1, 0,
                                   0x2C, 1, 0, 0, 0, 2, 0, 1, 0, 0,
                                   2, 2, 0x44, 0x0A, 0, 0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A 1 × 1 screen announcing a 65535 × 65535 frame: refused before any pixel memory is taken.
std::string HugeFrameGif() {
    std::string gif = TinyGif();
    gif[6] = 1;
    gif[24] = gif[25] = gif[26] = gif[27] = char(0xFF);  // the frame's width and height
    return gif;
}

TEST(AuthoringRun, ConvgifDecodesIntoTheBackground) {
    GameFolder game;
    game.WriteBytes("p.gif", TinyGif());
    const Screenshot shot = testing::ReadScreenshot(RunGame(game, "bg #336699,1\nconvgif \"p.gif\"\nprint 1\nrepaint").screenshotPath);
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(shot.Rgb(1, 0), 0x0000FFu);
    EXPECT_EQ(shot.Rgb(2, 0), 0x336699u);
    game.WriteBytes("placed.gif", PlacedTransparentGif());
    const Screenshot placed =
        testing::ReadScreenshot(RunGame(game, "bg #336699,1\nconvgif \"placed.gif\"\nrepaint").screenshotPath);
    EXPECT_EQ(placed.Rgb(0, 0), 0u);
    EXPECT_EQ(placed.Rgb(1, 0), 0xFF0000u);
    EXPECT_EQ(placed.Rgb(2, 0), 0u);
    EXPECT_EQ(placed.Rgb(3, 0), 0x336699u);

    struct Case {
        const char* file;
        std::string bytes;
        const char* message;
    } bad[] = {
        {"missing.gif", "", "ファイルmissing.gifを開けません。"},
        {"cut.gif", TinyGif().substr(0, 24), "GIFファイルcut.gifがロード出来ません。"},
        {"text.gif", "not a picture", "GIFファイルtext.gifがロード出来ません。"},
        {"huge.gif", HugeFrameGif(), "GIFファイルhuge.gifがロード出来ません。"},
    };
    for (const Case& c : bad) {
        GameFolder folder;
        if (!c.bytes.empty()) folder.WriteBytes(c.file, c.bytes);
        testing::InProcessEngine engine;
        engine.state().gameFolder = folder.Path();
        EXPECT_FALSE(engine.RunGame("", std::string("convgif \"") + c.file + "\"")) << c.file;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.file;
    }
}

}  // namespace
}  // namespace vantrelle
