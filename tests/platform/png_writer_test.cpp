// The PNG writer and the headless screenshots: pixels read back through the PNG decoder, failures leave no file.
#include "platform/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/png_decoder.h"
#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using vantrelle::testing::GameFolder;

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top-down, packed
    std::array<uint8_t, 3> At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Reads a PNG back; fails the test unless the file is an 8-bit RGB PNG (colour type 2: no alpha, no palette).
bool ReadRgbPng(const std::string& path, RgbPicture& picture) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The header chunk comes first: signature (8), length and type (8), width, height, depth, colour type.
    constexpr size_t kDepthOffset = 24, kColourTypeOffset = 25;
    if (bytes.size() <= kColourTypeOffset) return false;
    EXPECT_EQ(bytes[kDepthOffset], 8);
    EXPECT_EQ(bytes[kColourTypeOffset], 2);
    DecodedPicture decoded;
    if (!DecodePng(bytes, decoded)) return false;
    EXPECT_TRUE(decoded.alpha.empty());
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.rgb.clear();
    // The decoder keeps rows bottom-up as blue, green, red; the picture here is top-down red, green, blue.
    for (int y = decoded.height - 1; y >= 0; --y) {
        const uint8_t* row = decoded.bgr.data() + size_t(y) * size_t(decoded.stride);
        for (int x = 0; x < decoded.width; ++x)
            picture.rgb.insert(picture.rgb.end(), {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]});
    }
    return true;
}

// A 3x2 picture whose every pixel differs, stored with padded rows.
struct TestFrame {
    static constexpr int kWidth = 3, kHeight = 2, kStride = 12;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kStride * kHeight, 0xEE);
    // The colour (r, g, b) of the pixel at memory row `row`, column x.
    static std::array<uint8_t, 3> Colour(int x, int row) {
        return {uint8_t(10 + x), uint8_t(100 + row), uint8_t(200 + x * 10 + row)};
    }
    TestFrame() {
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x) {
                const auto c = Colour(x, row);
                uint8_t* p = &bytes[row * kStride + x * 3];
                p[0] = c[2];  // blue first
                p[1] = c[1];
                p[2] = c[0];
            }
    }
    FrameView View(bool bottomUp) const { return {bytes.data(), kWidth, kHeight, kStride, bottomUp}; }
};

TEST(PngWriter, RoundTripsTopDownAndBottomUpFrames) {
    GameFolder folder;
    TestFrame frame;
    for (bool bottomUp : {false, true}) {
        const std::string path = folder.FullPath(bottomUp ? "up.png" : "down.png");
        ASSERT_TRUE(WritePng(path, frame.View(bottomUp)));
        RgbPicture picture;
        ASSERT_TRUE(ReadRgbPng(path, picture));
        ASSERT_EQ(picture.width, 3);
        ASSERT_EQ(picture.height, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const int memoryRow = bottomUp ? 1 - y : y;
                EXPECT_EQ(picture.At(x, y), TestFrame::Colour(x, memoryRow)) << x << "," << y << " " << bottomUp;
            }
    }
}

TEST(PngWriter, ReplacesAnExistingFile) {
    GameFolder folder;
    folder.WriteBytes("shot.png", "old contents");
    TestFrame frame;
    ASSERT_TRUE(WritePng(folder.FullPath("shot.png"), frame.View(true)));
    RgbPicture picture;
    EXPECT_TRUE(ReadRgbPng(folder.FullPath("shot.png"), picture));
}

TEST(PngWriter, FailuresLeaveNoFileBehind) {
    GameFolder folder;
    TestFrame frame;
    // Cannot be created, and cannot replace a folder: false, and nothing left in the folder.
    EXPECT_FALSE(WritePng(folder.FullPath("missing/shot.png"), frame.View(true)));
    std::filesystem::create_directory(folder.FullPath("taken"));
    EXPECT_FALSE(WritePng(folder.FullPath("taken"), frame.View(true)));
    // Frames that describe no readable picture.
    FrameView unusable[] = {
        {nullptr, 3, 2, 12, true},
        {frame.bytes.data(), 0, 2, 12, true},
        {frame.bytes.data(), 3, -1, 12, true},
        {frame.bytes.data(), 5, 2, 12, true},  // rows shorter than the width
    };
    for (const FrameView& view : unusable) EXPECT_FALSE(WritePng(folder.FullPath("bad.png"), view));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"taken"});
}

TEST(HeadlessScreenshot, IsTheLastPresentedFrameOrBlack) {
    GameFolder folder;
    std::string error;
    auto p = CreateHeadlessPlatform({}, error);
    ASSERT_NE(p, nullptr) << error;
    ASSERT_TRUE(p->CreateMainWindow(3, 2, 0, 0));
    RgbPicture picture;

    ASSERT_TRUE(p->SaveScreenshot(folder.FullPath("black.png")));
    ASSERT_TRUE(ReadRgbPng(folder.FullPath("black.png"), picture));
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.rgb, std::vector<uint8_t>(18, 0));

    TestFrame frame;
    p->Present(frame.View(true));
    ASSERT_TRUE(p->SaveScreenshot(folder.FullPath("frame.png")));
    ASSERT_TRUE(ReadRgbPng(folder.FullPath("frame.png"), picture));
    EXPECT_EQ(picture.At(0, 0), TestFrame::Colour(0, 1));  // bottom-up: the top row is last in memory
    EXPECT_EQ(picture.At(2, 1), TestFrame::Colour(2, 0));

    // A new game size starts from black again.
    p->SetGameSize(4, 4);
    ASSERT_TRUE(p->SaveScreenshot(folder.FullPath("resized.png")));
    ASSERT_TRUE(ReadRgbPng(folder.FullPath("resized.png"), picture));
    EXPECT_EQ(picture.width, 4);
    EXPECT_EQ(picture.rgb, std::vector<uint8_t>(48, 0));
}

}  // namespace
}  // namespace vantrelle::platform
