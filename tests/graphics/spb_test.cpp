// "spb" pictures: the serpentine scan and the group codes on hand-made streams, round trips through the
// encoder, and streams that end early or state impossible sizes.
#include "graphics/spb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/bmp_reader.h"
#include "tests/graphics/bit_fixtures.h"

namespace vantrelle {
namespace {

using Bits = testing::BitFields;

// Channel `c` of pixel (x, y), y counted from the top, in a decoded BMP file image.
int Pixel(const std::vector<uint8_t>& bmp, int x, int y, int c) {
    BmpFileHeader file;
    BmpInfoHeader info;
    EXPECT_TRUE(ReadBmpHeaders(bmp, file, info));
    const int64_t stride = BmpRowBytes(info.width, 24);
    return bmp[size_t(int64_t(file.pixelOffset) + (info.height - 1 - y) * stride + x * 3 + c)];
}

std::vector<uint8_t> DecodeOk(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> bmp;
    EXPECT_EQ(DecodeSpb(stream, bmp), SpbResult::Ok);
    return bmp;
}

TEST(Spb, ThreeByTwoIsFilledInSerpentineOrder) {
    // Every group with width 8 (code 6), so each value read is a pixel: channel c's values are 10c+1..10c+6
    // in stream order, and the second group has three values past the last pixel.
    Bits stream;
    stream.Put(3, 16).Put(2, 16);
    for (int c = 0; c < 3; ++c) {
        stream.Put(uint32_t(10 * c + 1), 8);
        stream.Put(6, 3);
        for (int v = 2; v <= 5; ++v) stream.Put(uint32_t(10 * c + v), 8);
        stream.Put(6, 3).Put(uint32_t(10 * c + 6), 8).Put(0xAA, 8).Put(0xBB, 8).Put(0xCC, 8);
    }
    const std::vector<uint8_t> bmp = DecodeOk(stream.Bytes());
    ASSERT_EQ(bmp.size(), kBmpHeadersBytes + 2 * 12u);  // rows of 9 bytes padded to 12
    const int order[6][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Pixel(bmp, order[i][0], order[i][1], c), 10 * c + i + 1) << "channel " << c << " step " << i;
}

TEST(Spb, GroupCodesChangeTheRunningValue) {
    // A 5×1 picture: the first value, then one group of four changes, per channel.
    struct Case {
        const char* what;
        uint32_t first;
        uint32_t code;       // 3 bits
        int extraBit;        // -1: none
        int width;
        uint32_t m[4];
        int expected[5];
    } cases[] = {
        {"width 0 keeps the value", 77, 0, -1, 0, {}, {77, 77, 77, 77, 77}},
        {"width 1: 1 adds one", 100, 7, 0, 1, {1, 0, 1, 1}, {100, 101, 101, 102, 103}},
        {"width 2: odd adds, even subtracts", 100, 7, 1, 2, {3, 2, 1, 0}, {100, 102, 101, 102, 102}},
        {"width 3 wraps modulo 256", 255, 1, -1, 3, {1, 2, 6, 7}, {255, 0, 255, 252, 0}},
        {"width 7 reaches +64 and -63", 100, 5, -1, 7, {127, 126, 0, 1}, {100, 164, 101, 101, 102}},
        {"width 8 sets the value", 9, 6, -1, 8, {200, 1, 0, 255}, {9, 200, 1, 0, 255}},
    };
    for (const Case& c : cases) {
        Bits stream;
        stream.Put(5, 16).Put(1, 16);
        for (int channel = 0; channel < 3; ++channel) {
            stream.Put(c.first, 8).Put(c.code, 3);
            if (c.extraBit >= 0) stream.Put(uint32_t(c.extraBit), 1);
            for (uint32_t m : c.m) stream.Put(m, c.width);
        }
        const std::vector<uint8_t> bmp = DecodeOk(stream.Bytes());
        if (bmp.empty()) continue;
        for (int x = 0; x < 5; ++x)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(Pixel(bmp, x, 0, channel), c.expected[x]) << c.what << " x=" << x;
    }
}

TEST(Spb, OnePixelWideRunsDownTheColumn) {
    Bits stream;
    stream.Put(1, 16).Put(3, 16);
    for (int c = 0; c < 3; ++c) stream.Put(50, 8).Put(6, 3).Put(60, 8).Put(70, 8).Put(1, 8).Put(2, 8);
    const std::vector<uint8_t> bmp = DecodeOk(stream.Bytes());
    ASSERT_EQ(bmp.size(), kBmpHeadersBytes + 3 * 4u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Pixel(bmp, 0, 0, c), 50);
        EXPECT_EQ(Pixel(bmp, 0, 1, c), 60);
        EXPECT_EQ(Pixel(bmp, 0, 2, c), 70);
    }
    // The row padding stays zero: nothing was written past the pixel.
    for (size_t row = 0; row < 3; ++row)
        for (size_t pad = 3; pad < 4; ++pad) EXPECT_EQ(bmp[kBmpHeadersBytes + row * 4 + pad], 0);
}

std::vector<uint8_t> RandomPicture(int width, int height, int spread, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> noise(-spread, spread);
    std::vector<uint8_t> bgr(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t((i / 3) % 97 + (i % 3) * 40 + noise(generator));
    return bgr;
}

TEST(Spb, EncoderOutputDecodesToThePicture) {
    struct Size {
        int width, height, spread;
    } sizes[] = {{1, 1, 0}, {1, 9, 3}, {9, 1, 3}, {2, 2, 128}, {7, 5, 2}, {64, 48, 20}, {33, 17, 128}};
    for (const Size& s : sizes) {
        const std::vector<uint8_t> bgr = RandomPicture(s.width, s.height, s.spread, unsigned(s.width * 100 + s.height));
        const std::vector<uint8_t> bmp = DecodeOk(EncodeSpbPixels(s.width, s.height, bgr));
        ASSERT_FALSE(bmp.empty());
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Pixel(bmp, x, y, c), bgr[(size_t(y) * size_t(s.width) + size_t(x)) * 3 + size_t(c)])
                        << s.width << "x" << s.height << " at " << x << "," << y;
    }
    // A flat picture costs a few bits per four pixels.
    EXPECT_LT(EncodeSpbPixels(64, 64, std::vector<uint8_t>(64 * 64 * 3, 128)).size(), 64u * 64 * 3 / 10);
}

// A BMP file image of the picture, bottom-up or top-down.
std::vector<uint8_t> MakeBmp(int width, int height, const std::vector<uint8_t>& topDownBgr, bool topDown) {
    const int64_t stride = BmpRowBytes(width, 24);
    BmpFileHeader file;
    file.pixelOffset = uint32_t(kBmpHeadersBytes);
    file.fileSize = uint32_t(kBmpHeadersBytes + size_t(stride) * size_t(height));
    BmpInfoHeader info;
    info.width = width;
    info.height = topDown ? -height : height;
    info.bitCount = 24;
    info.imageSize = uint32_t(stride * height);
    std::vector<uint8_t> out;
    AppendBmpHeaders(file, info, out);
    out.resize(file.fileSize, 0);
    for (int y = 0; y < height; ++y) {
        const int row = topDown ? y : height - 1 - y;
        std::copy_n(topDownBgr.begin() + long(y) * width * 3, width * 3,
                    out.begin() + long(kBmpHeadersBytes) + row * stride);
    }
    return out;
}

TEST(Spb, BmpFilesOfEitherRowOrderEncodeToTheSamePicture) {
    const std::vector<uint8_t> bgr = RandomPicture(5, 3, 10, 7);
    const std::vector<uint8_t> bottomUp = MakeBmp(5, 3, bgr, false);
    for (bool topDown : {false, true}) {
        const auto stream = EncodeSpb(MakeBmp(5, 3, bgr, topDown));
        ASSERT_TRUE(stream.has_value());
        // The decoder writes the same headers and padding as a plain bottom-up BMP.
        EXPECT_EQ(DecodeOk(*stream), bottomUp) << topDown;
    }
}

TEST(Spb, OnlyWholeUncompressed24BitBmpsAreEncoded) {
    std::vector<uint8_t> bmp = MakeBmp(4, 4, RandomPicture(4, 4, 5, 3), false);
    EXPECT_TRUE(EncodeSpb(bmp).has_value());
    std::vector<uint8_t> eightBit = bmp;
    eightBit[28] = 8;
    std::vector<uint8_t> compressed = bmp;
    compressed[30] = 1;
    std::vector<uint8_t> cut(bmp.begin(), bmp.end() - 1);
    std::vector<uint8_t> notBmp = bmp;
    notBmp[0] = 'X';
    for (const auto& bad : {eightBit, compressed, cut, notBmp, std::vector<uint8_t>(10, 0)})
        EXPECT_FALSE(EncodeSpb(bad).has_value());
}

TEST(Spb, ShortStreamsAndImpossibleSizesFail) {
    const std::vector<uint8_t> stream = EncodeSpbPixels(7, 5, RandomPicture(7, 5, 128, 9));
    std::vector<uint8_t> bmp{1, 2, 3};
    for (size_t keep = 0; keep < stream.size(); ++keep) {
        const std::vector<uint8_t> cut(stream.begin(), stream.begin() + long(keep));
        EXPECT_EQ(DecodeSpb(cut, bmp), SpbResult::Truncated) << keep;
        EXPECT_TRUE(bmp.empty());
    }
    // A large stated size with a few bytes of stream is refused before anything is made.
    EXPECT_EQ(DecodeSpb(Bits().Put(8000, 16).Put(8000, 16).Put(0, 32).Put(0, 32).Bytes(), bmp), SpbResult::Truncated);
    EXPECT_EQ(DecodeSpb(Bits().Put(65535, 16).Put(65535, 16).Put(0, 32).Put(0, 32).Bytes(), bmp), SpbResult::BadSize);
    EXPECT_EQ(DecodeSpb(Bits().Put(0, 16).Put(5, 16).Put(0, 32).Put(0, 32).Bytes(), bmp), SpbResult::BadSize);
    EXPECT_EQ(DecodeSpb(Bits().Put(5, 16).Put(0, 16).Put(0, 32).Put(0, 32).Bytes(), bmp), SpbResult::BadSize);
}

}  // namespace
}  // namespace vantrelle
