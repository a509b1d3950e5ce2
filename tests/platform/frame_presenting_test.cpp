// The window's picture on its way to the screen: rows converted to the display's 32-bit words, and the
// headless backend keeping exactly the changed part of a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/pixel_rows.h"
#include "platform/platform.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle::platform {
namespace {

TEST(ConvertRow, PlainLoopPutsEachChannelInItsByte) {
    const uint8_t bgr[6] = {0x10, 0x20, 0x30, 0xA1, 0xB2, 0xC3};
    std::vector<uint8_t> out(8, 0);
    ConvertRowPlain(bgr, out.data(), 2, Pixel32Order::Bgrx);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF, 0xA1, 0xB2, 0xC3, 0xFF}));
    ConvertRowPlain(bgr, out.data(), 2, Pixel32Order::Rgbx);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF, 0xC3, 0xB2, 0xA1, 0xFF}));
}

// Every length around the 16-pixel steps and the tail, and a whole 800-pixel row, in both orders; the
// guard bytes after the row must stay untouched.
TEST(ConvertRow, IsByteForByteThePlainLoop) {
    std::mt19937 random(20);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 70; ++n) lengths.push_back(n);
    lengths.push_back(800);
    for (const Pixel32Order order : {Pixel32Order::Bgrx, Pixel32Order::Rgbx}) {
        for (const size_t n : lengths) {
            std::vector<uint8_t> bgr(n * 3);
            for (uint8_t& b : bgr) b = uint8_t(random());
            std::vector<uint8_t> fast(n * 4 + 16, 0x5A), plain(n * 4 + 16, 0x5A);
            ConvertRow(bgr.data(), fast.data(), n, order);
            ConvertRowPlain(bgr.data(), plain.data(), n, order);
            EXPECT_EQ(fast, plain) << n << " pixels, order " << int(order)
                                   << (ConvertRowIsVectorised() ? " (vectorised)" : " (plain)");
        }
    }
}

// A 4 × 3 frame in the engine's layout (bottom-up, rows padded) whose pixel (x, y) from the top is
// blue x, green y, red `tag`.
std::vector<uint8_t> Frame(uint8_t tag) {
    std::vector<uint8_t> bytes(16 * 3, 0xEE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = bytes.data() + size_t(2 - y) * 16 + size_t(x) * 3;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = tag;
        }
    return bytes;
}

TEST(HeadlessPresentChanged, KeepsExactlyTheChangedPartCutToTheGame) {
    vantrelle::testing::GameFolder folder;
    std::string error;
    auto p = CreateHeadlessPlatform({}, error);
    ASSERT_NE(p, nullptr) << error;
    ASSERT_TRUE(p->CreateMainWindow(4, 3, 0, 0));
    const std::vector<uint8_t> first = Frame(0x11), second = Frame(0x22), third = Frame(0x33);
    p->Present({first.data(), 4, 3, 16, true});
    p->PresentChanged({second.data(), 4, 3, 16, true}, FrameRect{1, 1, 2, 1});
    // Reaching past the right and bottom edges, and wholly outside: cut, never read beyond the frame.
    p->PresentChanged({third.data(), 4, 3, 16, true}, FrameRect{3, 2, 10, 10});
    p->PresentChanged({third.data(), 4, 3, 16, true}, FrameRect{-5, 0, 3, 3});
    ASSERT_TRUE(p->SaveScreenshot(folder.FullPath("shot.png")));
    const auto shot = vantrelle::testing::ReadScreenshot(folder.FullPath("shot.png"));
    ASSERT_EQ(shot.width, 4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t tag = (x == 3 && y == 2) ? 0x33 : (y == 1 && (x == 1 || x == 2)) ? 0x22 : 0x11;
            EXPECT_EQ(shot.Rgb(x, y), tag << 16 | uint32_t(y) << 8 | uint32_t(x)) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vantrelle::platform
