// The BMP reader: good pictures of every bit count, and truncated or bogus files refused without a read
// outside the buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>

#include "graphics/surface.h"
#include "tests/graphics/surface_fixtures.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::Bgr;
using testing::BmpSpec;
using testing::BuildBmp;
using testing::PixelAt;

// Builds BMP files in memory from small descriptions, loads them into a Surface and checks the
// fields, the stored rows and, for some, the result of drawing them. Other tests damage a good
// file by overwriting header bytes or cutting its end, and expect a refusal that leaves the
// surface empty. WithLongHeader turns a plain file into one with a longer information header,
// which both the accepting and the refusing tests use. DescribeBmpProblem looks at the same bytes
// as the loader and has to agree with it: a reason for a refused file, an empty text for a good
// one. The last test checks nothing and writes seed files on request.
TEST(BmpReader, ReadsTwentyFourBitPicturesTopRowFirst) {
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(BuildBmp(testing::TwentyFourBitSpec())));
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.bitCount, 24);
    EXPECT_EQ(s.paletteEntries, 0);
    EXPECT_EQ(s.imageSize, 24);
    EXPECT_EQ(s.fileHeader.type, kBmpSignature);
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(PixelAt(s, 2, 0), (Bgr{255, 0, 0}));
    EXPECT_EQ(PixelAt(s, 2, 1), (Bgr{128, 128, 128}));
}

// The file's pixels stay indices in the surface, and the palette is applied when drawing. The
// drawn pixel (1, 1) has the green 250 of entry 5, which ties the stored rows to the right palette
// entries.
TEST(BmpReader, ReadsEightBitPicturesAndDrawsThemThroughThePalette) {
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(BuildBmp(testing::EightBitSpec())));
    EXPECT_EQ(s.paletteEntries, 256);
    ASSERT_EQ(s.palette.size(), 256u);
    EXPECT_EQ(s.palette[5].green, 250);
    EXPECT_EQ(s.Row(0)[0], 1);
    EXPECT_EQ(s.Row(1)[2], 6);
    Surface dest = testing::Solid(3, 2, {0, 0, 0});
    s.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 1, 1), (Bgr{5, 250, 2}));
}

TEST(BmpReader, ReadsOneAndFourBitPictures) {
    BmpSpec four;
    four.width = 3;
    four.height = 1;
    four.bitCount = 4;
    four.palette.resize(16);
    // Two 4-bit pixels share a byte, the left one in the high half, so 0x12, 0x30 holds the
    // indices 1, 2, 3 and an unused half. The rows stay packed like this after loading: 12 bits
    // need two bytes, padded to a stride of four.
    four.rows = {{0x12, 0x30}};
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(BuildBmp(four)));
    EXPECT_EQ(s.paletteEntries, 16);
    EXPECT_EQ(s.Row(0)[0], 0x12);
    EXPECT_EQ(s.Stride(), 4);

    BmpSpec one = four;
    one.width = 9;
    one.bitCount = 1;
    one.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Nine 1-bit pixels need two bytes, and in the second only the top bit belongs to the picture.
    // This load goes into the surface that held the 4-bit picture, so its palette count has to be
    // replaced as well.
    one.rows = {{0xA5, 0x80}};
    ASSERT_TRUE(s.LoadBmpMemory(BuildBmp(one)));
    EXPECT_EQ(s.paletteEntries, 2);
    EXPECT_EQ(s.palette[1].red, 255);
    EXPECT_EQ(s.Row(0)[1], 0x80);
}

// With four colours the palette takes 16 bytes and the pixels start at 54 + 16 = 70. A reader that
// assumed 256 entries for 8-bit pictures would look for them 1008 bytes too late, past the end of
// this file.
TEST(BmpReader, ColourCountFromTheHeaderPlacesThePixels) {
    BmpSpec bmp = testing::EightBitSpec();
    bmp.palette.resize(4);
    bmp.coloursUsed = 4;
    bmp.rows = {{3, 2, 1}, {0, 1, 2}};
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(BuildBmp(bmp)));
    EXPECT_EQ(s.paletteEntries, 4);
    EXPECT_EQ(s.Row(0)[0], 3);
    EXPECT_EQ(s.Row(1)[2], 2);
}

TEST(BmpReader, IgnoresTheFilesPixelOffset) {
    std::vector<uint8_t> bytes = BuildBmp(testing::TwentyFourBitSpec());
    // Byte 10 is the low byte of the offset, and the file is just 54 + 24 = 78 bytes long. With a
    // 40-byte header the pixels are found from the sizes of headers and palette. This differs from
    // the longer headers, where a gap before the pixels has to be respected.
    bytes[10] = 200;  // a pixel offset past the end of the file
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(bytes));
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{0, 0, 255}));
}

// A top-down file has a negative height, and its first row is the top one. Loading reverses the
// rows into the usual order and makes the height positive in both the surface and the kept header,
// so later code needs no case for the sign.
TEST(BmpReader, TopDownRowsAreStoredBottomUp) {
    BmpSpec bmp = testing::TwentyFourBitSpec();
    bmp.topDown = true;
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(BuildBmp(bmp)));
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.infoHeader.height, 2);
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(PixelAt(s, 0, 1), (Bgr{255, 255, 255}));
}

TEST(BmpReader, CompressedPicturesKeepBlackPixels) {
    BmpSpec bmp = testing::EightBitSpec();
    bmp.compression = 1;
    bmp.rows = {{}, {}};
    std::vector<uint8_t> bytes = BuildBmp(bmp);
    // Compression 1 is run-length coding for 8-bit pictures. Such a file is accepted although just
    // three bytes follow the palette, but the data is not decoded: the picture becomes 2 rows of 4
    // zero bytes. For an uncompressed file the same shortage would be a refusal.
    bytes.resize(kBmpHeadersBytes + 256 * 4 + 3);  // run-length data is shorter than the picture
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(bytes));
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.pixels, std::vector<uint8_t>(8, 0));
}

TEST(BmpReader, ThirtyTwoBitPicturesBecomeTwentyFourBitPictures) {
    // Each pixel is blue, green, red and a fourth byte; the blitters read three bytes a pixel, so the fourth
    // byte is dropped at load instead of shifting every following pixel.
    BmpSpec bmp;
    bmp.width = 2;
    bmp.bitCount = 32;
    // If the fourth byte were left in place, a reader of three bytes a pixel would take the second
    // pixel as 40, 50, 60 instead of 50, 60, 70.
    bmp.rows = {{10, 20, 30, 40, 50, 60, 70, 80}};
    Surface s;
    ASSERT_TRUE(s.LoadBmpMemory(BuildBmp(bmp)));
    EXPECT_EQ(s.paletteEntries, 0);
    EXPECT_EQ(s.bitCount, 24);
    Surface dest = testing::Solid(2, 1, {0, 0, 0});
    s.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), (Bgr{10, 20, 30}));
    EXPECT_EQ(PixelAt(dest, 1, 0), (Bgr{50, 60, 70}));
}

TEST(BmpReader, BogusHeadersGiveAnEmptySurface) {
    struct Case {
        const char* what;
        size_t offset;  // byte of the file to overwrite (little-endian 32-bit) ...
        uint32_t value;
        int bytes;      // ... with this many bytes
    };
    // The offsets are those of the header fields: 14 header size, 18 width, 22 height, 28 bit
    // count, 46 colours used. Some values are chosen for the arithmetic: -2^31 has no positive
    // 32-bit counterpart, and 0x40000000 palette entries of four bytes come to 2^32, which is 0 in
    // 32 bits. Header size 108 is a supported one, but it moves the palette to byte 122, and its
    // 1024 bytes would then end at 1146, past the 1086 bytes of the file.
    const Case cases[] = {
        {"header size 108", 14, 108, 4},     {"header size 12", 14, 12, 4},
        {"width 0", 18, 0, 4},               {"negative width", 18, 0xFFFFFFFF, 4},
        {"height 0", 22, 0, 4},              {"height -2^31", 22, 0x80000000, 4},
        {"bit count 7", 28, 7, 2},           {"bit count 0", 28, 0, 2},
        {"huge width", 18, 0x40000000, 4},
        {"palette past the end", 46, 0x40000000, 4}, {"colour count 2^32-1", 46, 0xFFFFFFFF, 4},
        {"more rows than the data", 22, 3, 4},
    };
    const std::vector<uint8_t> good = BuildBmp(testing::EightBitSpec());
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        // The lowest byte goes first. The bit count is a 16-bit field, so its cases write two
        // bytes and leave the compression field behind it alone.
        for (int i = 0; i < c.bytes; ++i) bytes[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
        Surface s;
        // The surface starts with a picture and a name so that a refused load is seen to clear
        // them. Callers can then rely on an empty surface after a failure and do not draw the
        // previous picture.
        s.CreateBlank(2, 2);
        s.name = "old";
        EXPECT_FALSE(s.LoadBmpMemory(bytes)) << c.what;
        EXPECT_TRUE(s.Empty()) << c.what;
        EXPECT_EQ(s.width, 0) << c.what;
        EXPECT_TRUE(s.name.empty()) << c.what;
    }
}

// A 40-byte-header file turned into one with a longer information header, as today's tools write them:
// the header grows to `headerSize` (bit-field masks at its bytes 40..51), and `gap` bytes may lie between the
// palette and the pixels, which the file header's pixel offset then points past.
std::vector<uint8_t> WithLongHeader(std::vector<uint8_t> bytes, uint32_t headerSize, std::array<uint32_t, 3> masks,
                                    uint32_t compression, size_t paletteBytes, size_t gap) {
    // The masks need twelve bytes after the first 40, so headerSize has to be at least 52, or the
    // loop below would write past the end of the vector.
    std::vector<uint8_t> extra(headerSize - kBmpInfoHeaderBytes, 0);
    for (size_t m = 0; m < 3; ++m)
        for (size_t i = 0; i < 4; ++i) extra[4 * m + i] = uint8_t(masks[m] >> (8 * i));
    bytes.insert(bytes.begin() + long(kBmpHeadersBytes), extra.begin(), extra.end());
    // The position counts the header bytes inserted just before, so the two insertions cannot
    // change places. With a 124-byte header, no palette and a gap of 6, the filler starts at byte
    // 138 and the pixels at 144. The filler is not zero, so reading it as pixels would show.
    bytes.insert(bytes.begin() + long(kBmpFileHeaderBytes + headerSize + paletteBytes), gap, uint8_t(0xEE));
    const auto put32 = [&](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    };
    // The three fields lie before byte 54, where the first insertion began, so their positions
    // have not moved. The offset at byte 10 is the one thing that tells a reader about the gap.
    put32(14, headerSize);
    put32(30, compression);
    put32(10, uint32_t(kBmpFileHeaderBytes + headerSize + paletteBytes + gap));
    return bytes;
}

TEST(BmpReader, ReadsTheLongerHeadersOfTodaysTools) {
    const BmpSpec rgb = testing::TwentyFourBitSpec();
    BmpSpec wide = rgb;  // the same pixels as 32-bit blue, green, red, unused
    wide.bitCount = 32;
    wide.rows = {{0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9}, {255, 255, 255, 9, 0, 0, 0, 9, 128, 128, 128, 9}};
    BmpSpec shallow = rgb;  // 5-5-5: red 0x7C00, green 0x03E0, blue 0x001F; white, black and grey 0x4210
    shallow.bitCount = 16;
    // Each pixel is a 16-bit number with its low byte first, so 0x00, 0x7C is 0x7C00, pure red.
    // The grey 0x4210 has 16 of 31 in each channel, which becomes 132 of 255. That is why this
    // case expects a different last pixel from the 8-bit channels with their 128.
    shallow.rows = {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}, {0xFF, 0x7F, 0x00, 0x00, 0x10, 0x42}};
    const std::array<uint32_t, 3> masks32{0xFF0000, 0xFF00, 0xFF}, masks16{0x7C00, 0x03E0, 0x001F};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Bgr grey;  // the bottom right pixel
    };
    // Compression 3 marks pixels described by bit-field masks, and the cases with 0 leave the mask
    // bytes zero. Every case holds the same picture, so one set of checks serves all of them
    // except for the grey.
    const Case cases[] = {
        {"124-byte header, 24-bit", WithLongHeader(BuildBmp(rgb), 124, {}, 0, 0, 0), {128, 128, 128}},
        {"108-byte header, 24-bit", WithLongHeader(BuildBmp(rgb), 108, {}, 0, 0, 0), {128, 128, 128}},
        {"124-byte header, pixels after a gap", WithLongHeader(BuildBmp(rgb), 124, {}, 0, 0, 6), {128, 128, 128}},
        {"124-byte header, 32-bit bit fields", WithLongHeader(BuildBmp(wide), 124, masks32, 3, 0, 0), {128, 128, 128}},
        {"108-byte header, 16-bit bit fields", WithLongHeader(BuildBmp(shallow), 108, masks16, 3, 0, 0), {132, 132, 132}},
    };
    for (const Case& c : cases) {
        Surface s;
        ASSERT_TRUE(s.LoadBmpMemory(c.bytes)) << c.what << ": " << DescribeBmpProblem(c.bytes);
        EXPECT_EQ(s.bitCount, 24) << c.what;
        EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{0, 0, 255})) << c.what;
        EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{0, 255, 0})) << c.what;
        EXPECT_EQ(PixelAt(s, 2, 0), (Bgr{255, 0, 0})) << c.what;
        EXPECT_EQ(PixelAt(s, 0, 1), (Bgr{255, 255, 255})) << c.what;
        EXPECT_EQ(PixelAt(s, 2, 1), c.grey) << c.what;
    }

    // A palette picture: the palette follows the longer header.
    std::vector<uint8_t> eight = WithLongHeader(BuildBmp(testing::EightBitSpec()), 124, {}, 0, 256 * 4, 0);
    Surface s;
    // The palette has to be looked for at 14 + 124 = 138 and the pixels at 138 + 1024 = 1162.
    // Starting the palette at byte 54 would read header bytes as colours.
    ASSERT_TRUE(s.LoadBmpMemory(eight));
    EXPECT_EQ(s.palette[5].green, 250);
    EXPECT_EQ(s.Row(1)[2], 6);
}

TEST(BmpReader, SaysWhatIsWrongWithAFileItRefuses) {
    const std::vector<uint8_t> good = BuildBmp(testing::TwentyFourBitSpec());
    std::vector<uint8_t> size64 = good;
    size64[14] = 64;
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 4);
    BmpSpec shallow = testing::TwentyFourBitSpec();
    shallow.bitCount = 16;
    shallow.rows = {{}, {}};
    // Each text is a part of the Japanese message, in order: not a BMP file, the size of the
    // information header, pixel data cut off partway, and bit fields. The last file uses 5-6-5
    // masks, whose green has six bits. The same header with 5-5-5 masks loads in the test above,
    // so the masks alone can decide.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{'G', 'I', 'F', '8', '9', 'a'}, "BMPファイルではありません"},
        {size64, "情報ヘッダの大きさ"},
        {cut, "画素データが途中で切れています"},
        {WithLongHeader(BuildBmp(shallow), 124, {0xF800, 0x07E0, 0x001F}, 3, 0, 0), "ビットフィールド"},
    };
    for (const auto& [bytes, reason] : cases) {
        Surface s;
        EXPECT_FALSE(s.LoadBmpMemory(bytes)) << reason;
        EXPECT_NE(DescribeBmpProblem(bytes).find(reason), std::string::npos) << DescribeBmpProblem(bytes);
    }
    // An accepted file gives an empty text, so callers can take any other result as a reason to
    // show.
    EXPECT_EQ(DescribeBmpProblem(good), "");
}

TEST(BmpReader, RefusesPicturesTooLargeToHoldEvenWhenCompressed) {
    BmpSpec bmp = testing::EightBitSpec();
    bmp.compression = 1;  // no pixel data is needed, so only the size limit stands in the way
    std::vector<uint8_t> bytes = BuildBmp(bmp);
    // 40000 is 0x9C40, stored low byte first, and the upper two bytes of both fields are already
    // zero. At one byte a pixel this comes to 1,600,000,000 bytes, which still fits a signed
    // 32-bit integer, so a check for overflow alone would let it through.
    for (size_t at : {18, 22}) bytes[at] = 0x40, bytes[at + 1] = 0x9C;  // 40000 × 40000
    Surface s;
    EXPECT_FALSE(s.LoadBmpMemory(bytes));
    EXPECT_TRUE(s.Empty());
}

TEST(BmpReader, EveryTruncationIsRefused) {
    // A 124-byte header whose bit-field masks lie inside it: cut short, the masks are not there to read.
    BmpSpec wide = testing::TwentyFourBitSpec();
    wide.bitCount = 32;
    wide.rows = {{0, 0, 255, 9, 0, 255, 0, 9, 255, 0, 0, 9}, {255, 255, 255, 9, 0, 0, 0, 9, 128, 128, 128, 9}};
    const std::vector<uint8_t> longHeader = WithLongHeader(BuildBmp(wide), 124, {0xFF0000, 0xFF00, 0xFF}, 3, 0, 0);
    for (const std::vector<uint8_t>& good :
         {BuildBmp(testing::EightBitSpec()), BuildBmp(testing::TwentyFourBitSpec()), longHeader}) {
        // Lengths run from an empty file to one byte short of the whole, so each cut falls at some
        // point in the headers, the masks, the palette or the pixels. The complete file is loaded
        // afterwards to show that the missing bytes were the reason for the refusals.
        for (size_t size = 0; size < good.size(); ++size) {
            Surface s;
            // A copy of just the first bytes, so that a read past them is a read past the allocation.
            const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
            EXPECT_FALSE(s.LoadBmpMemory(cut)) << size;
            EXPECT_TRUE(s.Empty());
        }
        Surface whole;
        EXPECT_TRUE(whole.LoadBmpMemory(good));
    }
}

TEST(BmpReader, LoadsFilesByGameNameOrHostPath) {
    testing::GameFolder game;
    const std::vector<uint8_t> bytes = BuildBmp(testing::TwentyFourBitSpec());
    game.WriteBytes("Pic/Face.BMP", std::string(bytes.begin(), bytes.end()));
    Surface s;
    // A game name may use backslashes and another letter case than the file on disk, and is looked
    // up below the game folder. With an empty folder, as below, the name is taken as a path of the
    // host.
    ASSERT_TRUE(s.LoadBmpFile(game.Path(), "pic\\face.bmp"));
    EXPECT_EQ(PixelAt(s, 1, 0), (Bgr{0, 255, 0}));
    Surface byPath;
    EXPECT_TRUE(byPath.LoadBmpFile("", game.FullPath("Pic/Face.BMP")));
    // This comparison has to come before the load of the missing file, because that failure
    // empties the surface.
    EXPECT_EQ(byPath.pixels, s.pixels);
    EXPECT_FALSE(s.LoadBmpFile(game.Path(), "missing.bmp"));
    EXPECT_TRUE(s.Empty());
}

TEST(BmpReader, HeadersRoundTrip) {
    BmpFileHeader file{kBmpSignature, 1234, 1, 2, 54};
    // The values differ from field to field almost throughout, so two swapped fields would be
    // noticed. The height is negative because reading the headers keeps the sign, unlike loading a
    // picture, which turns it positive.
    BmpInfoHeader info{40, 7, -9, 1, 24, 0, 100, 11, 12, 13, 14};
    std::vector<uint8_t> bytes;
    AppendBmpHeaders(file, info, bytes);
    ASSERT_EQ(bytes.size(), kBmpHeadersBytes);
    BmpFileHeader file2{};
    BmpInfoHeader info2{};
    ASSERT_TRUE(ReadBmpHeaders(bytes, file2, info2));
    EXPECT_EQ(file2.fileSize, 1234u);
    EXPECT_EQ(file2.reserved2, 2);
    EXPECT_EQ(info2.height, -9);
    EXPECT_EQ(info2.coloursImportant, 14u);
}

// Writes the seed pictures of the BMP fuzz target when VANTRELLE_WRITE_BMP_CORPUS names a folder.
TEST(BmpReader, WritesFuzzSeedsWhenAsked) {
    const char* folder = std::getenv("VANTRELLE_WRITE_BMP_CORPUS");
    // Without the variable the test counts as skipped, so ordinary runs write no files. The folder
    // has to exist already, since opening a stream for writing does not create it.
    if (folder == nullptr) GTEST_SKIP() << "set VANTRELLE_WRITE_BMP_CORPUS to write the seeds";
    BmpSpec topDown = testing::TwentyFourBitSpec();
    topDown.topDown = true;
    BmpSpec few = testing::EightBitSpec();
    few.palette.resize(4);
    few.coloursUsed = 4;
    few.rows = {{3, 2, 1}, {0, 1, 2}};
    BmpSpec four;
    four.width = 3;
    four.bitCount = 4;
    four.palette.resize(16);
    four.rows = {{0x12, 0x30}};
    BmpSpec wide;
    wide.width = 4;
    wide.height = 2;
    wide.bitCount = 32;
    wide.rows = {std::vector<uint8_t>(16, 9), std::vector<uint8_t>(16, 200)};
    // The seeds cover bit counts 4, 8, 24 and 32, both row orders and a short palette, which gives
    // the fuzzer a starting point on different paths through the reader.
    const std::pair<const char*, BmpSpec> seeds[] = {{"24bit.bmp", testing::TwentyFourBitSpec()},
                                                     {"8bit.bmp", testing::EightBitSpec()},
                                                     {"24bit_topdown.bmp", topDown},
                                                     {"8bit_4colours.bmp", few},
                                                     {"4bit.bmp", four},
                                                     {"32bit.bmp", wide}};
    for (const auto& [name, bmp] : seeds) {
        const std::vector<uint8_t> bytes = BuildBmp(bmp);
        // Binary mode keeps bytes of value 10 from being turned into two-byte line ends on
        // Windows, which would shift the pixels. The stream is a temporary, so the file is written
        // out and closed at the end of this statement.
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
}

}  // namespace
}  // namespace vantrelle
