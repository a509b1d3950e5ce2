// Cursor files: pictures of each colour depth with their masks and hot spots, the choice among several
// entries, and every kind of bad file refused without reading outside the bytes.
#include "text/cursor_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

// Builds cursor files in memory and checks what ReadCursorFile makes of them. EncodeBitmap lays
// out header, palette, colour rows and mask rows for one CursorImage, and EncodeCursor puts the
// directory in front. The Put helpers store little-endian values at a given offset and never grow
// the vector, so a buffer must be sized before they are used. The tests for bad files change
// single fields in a copy of a good file, so their offsets depend on this layout. The last test
// goes through the engine's mousecursor command.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
// Lowest byte first: 40 is stored as 40, 0, 0, 0.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// One picture of a cursor file: size, depth, palette (0xRRGGBB), a pixel function giving a palette index or
// 0xAARRGGBB, and a mask function (true: transparent).
struct CursorImage {
    int width = 32;
    int height = 32;
    int bits = 1;
    // Stays empty for 24 and 32 bits, where `pixel` gives the colour directly.
    std::vector<uint32_t> palette;
    // Both functions are called for every pixel without a null check, so each picture must set
    // them. As plain pointers they accept only lambdas without captures.
    uint32_t (*pixel)(int x, int y) = nullptr;
    bool (*masked)(int x, int y) = nullptr;
    int hotX = 0;
    int hotY = 0;
};

// Rows are rounded up to whole 32-bit units: a mask row 16 pixels wide needs 2 bytes but takes 4,
// since (16 + 31) / 32 * 4 = 4.
size_t RowBytes(int width, int bits) { return size_t((width * bits + 31) / 32 * 4); }

std::vector<uint8_t> EncodeBitmap(const CursorImage& c) {
    const size_t colourRow = RowBytes(c.width, c.bits), maskRow = RowBytes(c.width, 1);
    // The zero fill matters: low-depth pixels and mask bits are ORed in below, and header fields
    // not written, such as the compression at 16, must read as 0.
    std::vector<uint8_t> b(40 + c.palette.size() * 4 + (colourRow + maskRow) * size_t(c.height), 0);
    Put32(b, 0, 40);
    Put32(b, 4, uint32_t(c.width));
    // The height in the header counts the colour rows and the mask rows together, hence twice the
    // picture's height.
    Put32(b, 8, uint32_t(c.height * 2));
    Put16(b, 12, 1);
    Put16(b, 14, uint32_t(c.bits));
    Put32(b, 32, uint32_t(c.palette.size()));
    size_t at = 40;
    for (uint32_t rgb : c.palette) {
        b[at++] = uint8_t(rgb);
        b[at++] = uint8_t(rgb >> 8);
        b[at++] = uint8_t(rgb >> 16);
        b[at++] = 0;
    }
    const size_t colourAt = at, maskAt = at + colourRow * size_t(c.height);
    for (int y = 0; y < c.height; ++y) {
        const size_t fileRow = size_t(c.height - 1 - y);  // bottom-up
        for (int x = 0; x < c.width; ++x) {
            const uint32_t v = c.pixel(x, y);
            uint8_t* row = &b[colourAt + fileRow * colourRow];
            if (c.bits >= 24) {
                uint8_t* p = row + size_t(x) * size_t(c.bits / 8);
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v >> 16);
                if (c.bits == 32) p[3] = uint8_t(v >> 24);
            } else {
                const int perByte = 8 / c.bits;
                // The leftmost pixel takes the highest bits. At 4 bits, x 0 is shifted by 4 and x
                // 1 by 0, both in byte 0.
                row[x / perByte] |= uint8_t(v << ((perByte - 1 - x % perByte) * c.bits));
            }
            // Mask rows hold one bit for each pixel, again highest bit first: x 10 sets 0x20 in
            // byte 1.
            if (c.masked(x, y)) b[maskAt + fileRow * maskRow + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return b;
}

std::vector<uint8_t> EncodeCursor(const std::vector<CursorImage>& images) {
    std::vector<uint8_t> file(6 + 16 * images.size(), 0);
    // Type 2 marks a cursor file; type 1 would be an icon, which one of the bad cases uses.
    Put16(file, 2, 2);
    Put16(file, 4, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const std::vector<uint8_t> bitmap = EncodeBitmap(images[i]);
        const size_t entry = 6 + 16 * i;
        file[entry] = uint8_t(images[i].width);
        file[entry + 1] = uint8_t(images[i].height);
        // In a cursor's directory entry these two fields hold the hot spot.
        Put16(file, entry + 4, uint32_t(images[i].hotX));
        Put16(file, entry + 6, uint32_t(images[i].hotY));
        Put32(file, entry + 8, uint32_t(bitmap.size()));
        // Must be taken before the insert below, while the file size is still the offset at which
        // this bitmap will start: 22 for the first picture of a one-entry file.
        Put32(file, entry + 12, uint32_t(file.size()));
        file.insert(file.end(), bitmap.begin(), bitmap.end());
    }
    return file;
}

// White on the top row and the left column, black elsewhere; the right half masked.
CursorImage Monochrome() {
    CursorImage c;
    c.palette = {0x000000, 0xFFFFFF};
    c.pixel = [](int x, int y) -> uint32_t { return x == 0 || y == 0 ? 1 : 0; };
    c.masked = [](int x, int) { return x >= 16; };
    c.hotX = 3;
    c.hotY = 5;
    return c;
}

TEST(CursorFile, MonochromeCursorKeepsRowsMaskAndHotSpot) {
    CursorPicture picture;
    std::string error;
    ASSERT_TRUE(ReadCursorFile(EncodeCursor({Monochrome()}), picture, error)) << error;
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
    EXPECT_EQ(picture.hotX, 3);
    EXPECT_EQ(picture.hotY, 5);
    auto bgr = [&](int x, int y) { return &picture.pixels[(size_t(y) * 32 + size_t(x)) * 3]; };
    EXPECT_EQ(bgr(5, 0)[0], 0xFF) << "the top row is the file's last";
    EXPECT_EQ(bgr(5, 1)[0], 0x00);
    EXPECT_EQ(bgr(0, 31)[2], 0xFF);
    // The first 32 alpha values are the top row: x 5 is unmasked, and x 16 is the first masked
    // column.
    EXPECT_EQ(picture.alpha[5], 255);
    EXPECT_EQ(picture.alpha[16], 0);
    EXPECT_EQ(picture.alpha[31 * 32 + 15], 255);
}

TEST(CursorFile, DeeperPicturesAndAlpha) {
    CursorImage four;
    four.width = four.height = 16;
    four.bits = 4;
    four.palette = {0x000000, 0x112233, 0x445566};
    // x % 3 stays within the three palette entries, although 4 bits could name sixteen.
    four.pixel = [](int x, int) -> uint32_t { return x % 3; };
    four.masked = [](int, int y) { return y == 15; };
    CursorPicture picture;
    std::string error;
    ASSERT_TRUE(ReadCursorFile(EncodeCursor({four}), picture, error)) << error;
    EXPECT_EQ(picture.pixels[(16 * 2 + 1) * 3 + 0], 0x33);  // pixel (1, 2): index 1, blue byte
    EXPECT_EQ(picture.pixels[(16 * 2 + 2) * 3 + 2], 0x44);  // pixel (2, 2): index 2, red byte
    EXPECT_EQ(picture.alpha[16 * 15], 0);
    EXPECT_EQ(picture.alpha[16 * 14], 255);

    CursorImage argb;
    argb.width = 8;
    argb.height = 4;
    argb.bits = 32;
    // Alpha rises by 30 for each column, so x 3 gives 90 and the last column 210, still within a
    // byte.
    argb.pixel = [](int x, int) -> uint32_t { return (uint32_t(x * 30) << 24) | 0x00ABCDEF; };
    argb.masked = [](int, int) { return true; };  // ignored: the alpha says more
    ASSERT_TRUE(ReadCursorFile(EncodeCursor({argb}), picture, error)) << error;
    EXPECT_EQ(picture.alpha[3], 90);
    // Pixel (0,0) has alpha 0 and still keeps its colour bytes.
    EXPECT_EQ(picture.pixels[0], 0xEF);
    EXPECT_EQ(picture.pixels[2], 0xAB);

    // The copied pixel function still returns an alpha byte, but at 24 bits the encoder writes
    // three bytes only, so the mask decides again.
    CursorImage rgb = argb;
    rgb.bits = 24;
    rgb.masked = [](int x, int) { return x == 7; };
    ASSERT_TRUE(ReadCursorFile(EncodeCursor({rgb}), picture, error)) << error;
    EXPECT_EQ(picture.alpha[6], 255);
    EXPECT_EQ(picture.alpha[7], 0);
}

TEST(CursorFile, TakesTheEntryNearestThePointerSize) {
    // The matching size stands last, after a smaller and a larger one, so taking the first or the
    // largest entry would fail.
    CursorImage small = Monochrome(), large = Monochrome(), right = Monochrome();
    small.width = small.height = 16;
    large.width = large.height = 64;
    right.width = right.height = 32;
    right.hotX = 9;
    CursorPicture picture;
    std::string error;
    ASSERT_TRUE(ReadCursorFile(EncodeCursor({small, large, right}), picture, error)) << error;
    EXPECT_EQ(picture.width, 32);
    // Only the 32-pixel entry has hot spot x 9, which shows that the hot spot comes from the
    // chosen entry too.
    EXPECT_EQ(picture.hotX, 9);
}

TEST(CursorFile, BadFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = EncodeCursor({Monochrome()});
    // The bitmap of a one-entry file starts at 22.
    struct BadCase {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
    };
    // Offsets from 6 lie in the directory entry (size at +8, position at +12), those from 22 in
    // the bitmap header (width +4, height +8, depth +14, compression +16, palette count +32). The
    // good bitmap is 304 bytes: 40 header, 8 palette, 128 colour and 128 mask. Claiming 24 bits
    // would need 3072 bytes of colour alone.
    const BadCase cases[] = {
        {"an icon, not a cursor", [](std::vector<uint8_t>& b) { Put16(b, 2, 1); }},
        {"no entries", [](std::vector<uint8_t>& b) { Put16(b, 4, 0); }},
        {"more entries than the file holds", [](std::vector<uint8_t>& b) { Put16(b, 4, 500); }},
        {"picture past the end", [](std::vector<uint8_t>& b) { Put32(b, 6 + 8, 0xFFFFFFF0u); }},
        {"offset past the end", [](std::vector<uint8_t>& b) { Put32(b, 6 + 12, 0x7FFFFFFFu); }},
        {"header size beyond the picture", [](std::vector<uint8_t>& b) { Put32(b, 22, 100000); }},
        {"zero width", [](std::vector<uint8_t>& b) { Put32(b, 22 + 4, 0); }},
        {"negative height", [](std::vector<uint8_t>& b) { Put32(b, 22 + 8, uint32_t(-64)); }},
        {"too wide", [](std::vector<uint8_t>& b) { Put32(b, 22 + 4, 4000); }},
        {"16-bit", [](std::vector<uint8_t>& b) { Put16(b, 22 + 14, 16); }},
        {"compressed", [](std::vector<uint8_t>& b) { Put32(b, 22 + 16, 1); }},
        {"palette larger than the depth", [](std::vector<uint8_t>& b) { Put32(b, 22 + 32, 3); }},
        {"PNG picture", [](std::vector<uint8_t>& b) {
             b[22] = 0x89;
             b[23] = 'P';
             b[24] = 'N';
             b[25] = 'G';
         }},
        {"24 bits claimed for 1-bit data", [](std::vector<uint8_t>& b) { Put16(b, 22 + 14, 24); }},
        {"mask cut off", [](std::vector<uint8_t>& b) {
             b.resize(b.size() - 4);
             // The directory size is corrected to the shorter length, so the refusal has to come
             // from the missing mask bytes and not from a picture past the end.
             Put32(b, 6 + 8, uint32_t(b.size() - 22));
         }},
    };
    for (const BadCase& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        CursorPicture picture;
        // A marker value: if it is still 7 after the refusal, the reader did not write a width
        // before it had checked the file.
        picture.width = 7;
        std::string error;
        EXPECT_FALSE(ReadCursorFile(bytes, picture, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(picture.width, 7) << c.what << ": the output is untouched";
    }
    // Every cut of a good file is refused, whatever the point of the cut.
    for (size_t n = 0; n < good.size(); ++n) {
        CursorPicture picture;
        std::string error;
        EXPECT_FALSE(ReadCursorFile(std::span(good.data(), n), picture, error)) << n;
    }
}

TEST(CursorFile, MousecursorLoadsFromTheGameFolderAndRefusesBadFiles) {
    testing::InProcessEngine engine;
    testing::GameFolder game;
    EngineState& s = engine.state();
    s.gameFolder = game.Path();
    const std::vector<uint8_t> good = EncodeCursor({Monochrome()});
    // Built from iterators, as the file is full of zero bytes that a C string would end at.
    game.WriteBytes("hand.cur", std::string(good.begin(), good.end()));
    game.WriteBytes("bad.cur", "not a cursor");
    auto run = [&](const std::string& statement) {
        engine.SetScriptUtf8("mousecursor " + statement);
        // \"mousecursor \" is 12 characters, so reading starts at the argument. The handler is
        // called directly, without the step that would have read the command name.
        s.scriptPos = 12;
        return !engine.FailsWithError([&] { s.commands.Find("mousecursor")->handler(s); });
    };
    EXPECT_TRUE(run("\"hand.cur\""));
    // OFF is accepted without naming a file.
    EXPECT_TRUE(run("OFF"));
    EXPECT_FALSE(run("\"bad.cur\""));
    EXPECT_EQ(engine.ErrorCaption(), "エラー");
    EXPECT_EQ(engine.ErrorMessage(), "カーソルファイルbad.curを読み込めません。");
}

}  // namespace
}  // namespace vantrelle
