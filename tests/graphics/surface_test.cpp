// The surface life cycle, layout queries, fills and rectangle copies.
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include "tests/graphics/surface_fixtures.h"

namespace vantrelle {
namespace {

using testing::Bgr;
using testing::PixelAt;
using testing::SetPixel;

// The one statement of what a reset surface holds, shared by the tests of construction, Reset and
// Free. It does not look at the bitmap, so callers check Empty() themselves.
void ExpectResetAttributes(const Surface& s) {
    EXPECT_EQ(s.cellStep, 1);
    EXPECT_EQ(s.animStartTime, 0u);
    EXPECT_FALSE(s.premultiplied);
    EXPECT_EQ(s.alpha, -1);
    EXPECT_EQ(s.transMode, ModeCopy);
    EXPECT_EQ(s.cell, 0);
    EXPECT_EQ(s.cellCount, 1);
    EXPECT_EQ(s.cellDuration, 0);
    EXPECT_EQ(s.animMode, 0);
    EXPECT_TRUE(s.cellDurations.empty());
    EXPECT_TRUE(s.name.empty());
}

// Gives each field that ExpectResetAttributes checks a value other than its reset value, so a
// field that a reset misses makes the test fail. A new attribute has to be added to both helpers.
void SetAttributes(Surface& s) {
    s.name = "chara.bmp";
    s.premultiplied = true;
    s.cellStep = -1;
    s.animStartTime = 99;
    s.alpha = 10;
    s.transMode = ModeAlpha;
    s.cell = 2;
    s.cellCount = 3;
    s.cellDuration = -1;
    s.cellDurations = {1, 2, 3};
    s.animMode = 2;
}

TEST(SurfaceLifeCycle, ConstructedEmptyWithResetAttributes) {
    Surface s;
    EXPECT_TRUE(s.Empty());
    ExpectResetAttributes(s);
}

TEST(SurfaceLifeCycle, ReleaseBitmapKeepsAttributesButClearsNameAndPremultiplied) {
    Surface s;
    s.CreateBlank(4, 4);
    SetAttributes(s);
    s.ReleaseBitmap();
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.width, 0);
    EXPECT_TRUE(s.name.empty());
    EXPECT_FALSE(s.premultiplied);
    // These are still the values from SetAttributes, not the reset values -1, ModeCopy and 1; only
    // Reset or Free brings those back.
    EXPECT_EQ(s.alpha, 10);
    EXPECT_EQ(s.transMode, ModeAlpha);
    EXPECT_EQ(s.cellCount, 3);
    EXPECT_EQ(s.cellDurations.size(), 3u);
}

TEST(SurfaceLifeCycle, ResetAndFreeRestoreEveryAttribute) {
    for (bool useFree : {false, true}) {
        Surface s;
        s.CreateBlank(4, 4);
        SetAttributes(s);
        useFree ? s.Free() : s.Reset();
        EXPECT_TRUE(s.Empty());
        ExpectResetAttributes(s);
    }
}

TEST(SurfaceLayout, CreateBlankFollowsTheStrideRule) {
    struct Case {
        int width, bits, stride, entries;
    };
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and become 16, 9
    // pixels of 4 bits take 4.5 and become 8. Depths up to 8 bits get a palette of 2^bits entries,
    // deeper ones get none.
    const Case cases[] = {{1, 24, 4, 0}, {2, 24, 8, 0}, {3, 24, 12, 0}, {5, 24, 16, 0}, {1, 8, 4, 256},
                          {5, 8, 8, 256}, {9, 4, 8, 16}, {33, 1, 8, 2},  {3, 32, 12, 0}, {3, 16, 8, 0}};
    for (const Case& c : cases) {
        Surface s;
        ASSERT_TRUE(s.CreateBlank(c.width, 3, c.bits));
        EXPECT_EQ(s.Stride(), c.stride) << c.width << "x" << c.bits;
        EXPECT_EQ(s.imageSize, c.stride * 3);
        EXPECT_EQ(s.pixels.size(), size_t(c.stride * 3));
        EXPECT_EQ(s.paletteEntries, c.entries);
        EXPECT_EQ(s.palette.size(), size_t(c.entries));
        EXPECT_EQ(s.infoHeader.bitCount, c.bits);
        EXPECT_EQ(s.infoHeader.size, 40u);
    }
}

TEST(SurfaceLayout, CreateBlankRefusesBadSizes) {
    // The last case has a valid depth and positive sides, but its 90000-byte rows times 30000 make
    // 2,700,000,000 bytes, more than a signed 32-bit size can hold.
    for (auto [w, h, bits] : {std::tuple{0, 5, 24}, {5, 0, 24}, {-1, 5, 24}, {5, 5, 7}, {Surface::kMaxSide + 1, 1, 24},
                              {30000, 30000, 24}}) {
        Surface s;
        // Starts from a valid bitmap, so the check below shows that a refused call also drops the
        // old picture.
        s.CreateBlank(2, 2);
        EXPECT_FALSE(s.CreateBlank(w, h, bits)) << w << "x" << h << "x" << bits;
        EXPECT_TRUE(s.Empty());
    }
}

TEST(SurfaceLayout, RowsAreBottomUp) {
    Surface s;
    s.CreateBlank(2, 3);
    EXPECT_EQ(s.RowOffset(0), size_t(2 * 8));  // the top row is last in memory
    EXPECT_EQ(s.RowOffset(2), 0u);
    platform::FrameView view = s.View();
    EXPECT_EQ(view.stride, 8);
    EXPECT_TRUE(view.bottomUp);
    // The view borrows the surface's own storage, starting at the bottom row, so it must not
    // outlive or survive a reallocation of pixels.
    EXPECT_EQ(view.pixels, s.pixels.data());
}

TEST(SurfaceLayout, CellWidthIsHalvedInAlphaMode) {
    Surface s;
    s.CreateBlank(10, 1);
    s.cellCount = 3;
    // 10 / 3 rounds down, which leaves one column outside the cells.
    EXPECT_EQ(s.CellWidth(), 3);
    s.transMode = ModeAlpha;
    // Each cell now holds colour and mask side by side: 10 columns over 3 cells of two halves give
    // 1.
    EXPECT_EQ(s.CellWidth(), 1);
    // A count of zero must yield width 0 instead of a division by zero.
    s.cellCount = 0;
    EXPECT_EQ(s.CellWidth(), 0);
}

TEST(SurfaceName, IsCutTo511Bytes) {
    Surface s;
    s.SetName(std::string(600, 'a'));
    EXPECT_EQ(s.name.size(), 511u);
}

TEST(SurfaceFill, FillRectTakesColorrefAndCutsToTheSurface) {
    Surface s = testing::Solid(4, 3, {1, 2, 3});
    s.name = "bg.bmp";
    // The arguments are left, top, right and bottom; -5 is cut to 0 and 99 to the height 3, so
    // columns 0-1 of rows 1-2 are filled.
    s.FillRect(-5, 1, 2, 99, 0x00332211);  // red 0x11, green 0x22, blue 0x33
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(PixelAt(s, 0, 0), (Bgr{1, 2, 3}));
    EXPECT_EQ(PixelAt(s, 0, 1), (Bgr{0x33, 0x22, 0x11}));
    EXPECT_EQ(PixelAt(s, 1, 2), (Bgr{0x33, 0x22, 0x11}));
    EXPECT_EQ(PixelAt(s, 2, 1), (Bgr{1, 2, 3}));  // right is exclusive
}

TEST(SurfaceFill, FillTakesScriptColour) {
    Surface s = testing::Solid(2, 2, {0, 0, 0});
    s.name = "x";
    // Red is in the high byte here but in the low byte for FillRect, so exchanging the two formats
    // would swap red and blue.
    s.Fill(0x112233);  // red 0x11, green 0x22, blue 0x33
    EXPECT_TRUE(s.name.empty());
    EXPECT_EQ(PixelAt(s, 1, 1), (Bgr{0x33, 0x22, 0x11}));
}

TEST(SurfaceBitBlt, CopiesAndCutsAtBothSurfaces) {
    Surface src = testing::Numbered(4, 4);
    Surface dest = testing::Solid(3, 3, {9, 9, 9});
    // Cutting the left edge also moves the source start: destination (0, 1) receives source (1,
    // 0), and (2, 2) receives (3, 1).
    dest.BitBlt(-1, 1, 10, 10, src, 0, 0);
    EXPECT_EQ(PixelAt(dest, 0, 0), (Bgr{9, 9, 9}));
    EXPECT_EQ(PixelAt(dest, 0, 1), (Bgr{1, 0, 100}));
    EXPECT_EQ(PixelAt(dest, 2, 2), (Bgr{3, 1, 100}));
    dest.BitBlt(0, 0, 2, 1, src, -1, 3);  // source start left of the picture
    // Source column -1 does not exist, so this pixel keeps its old value and source column 0 still
    // lands at destination column 1.
    EXPECT_EQ(PixelAt(dest, 0, 0), (Bgr{9, 9, 9}));
    EXPECT_EQ(PixelAt(dest, 1, 0), (Bgr{0, 3, 100}));
}

TEST(SurfaceBitBlt, EightBitSourceGoesThroughThePalette) {
    Surface src;
    src.CreateBlank(2, 1, 8);
    src.palette[7] = {10, 20, 30, 0};
    // One byte per pixel here: the byte is a palette index, and the entry's blue, green and red
    // are what reach the 24-bit destination.
    src.Row(0)[1] = 7;
    Surface dest = testing::Solid(2, 1, {0, 0, 0});
    dest.BitBlt(0, 0, 2, 1, src, 0, 0);
    EXPECT_EQ(PixelAt(dest, 0, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(dest, 1, 0), (Bgr{10, 20, 30}));
}

}  // namespace
}  // namespace vantrelle
