// Surface::BlitTransformed: placement, scaling, rotation, the kept sample and the per-mode rules.
#include <gtest/gtest.h>

#include <random>

#include "graphics/mul_table.h"
#include "graphics/surface.h"
#include "tests/graphics/surface_fixtures.h"

namespace vantrelle {
namespace {

using testing::Bgr;
using testing::Grey;
using testing::PixelAt;
using testing::SetPixel;
using testing::Solid;

// Draws small pictures with Surface::BlitTransformed, mostly around the middle of a 20×20
// near-black ground, and checks which destination pixels changed and to what. The position names
// the picture's centre, the two scales are percentages and the angle is in degrees. The tests pin
// down placement and size first, then rotation, then the blending and key rules, several of which
// differ from those of Surface::Blit. Most sources set an opacity of 255 so that colours arrive
// unchanged.
constexpr Bgr kGround = {1, 1, 1};

Surface Ground() { return Solid(20, 20, kGround); }

TEST(BlitTransformed, ScaleHundredAtZeroDegreesPlacesTheCentrePixel) {
    Surface src = testing::Numbered(4, 4);
    src.alpha = 255;
    Surface dest = Ground();
    src.BlitTransformed(dest, 10, 10, 100, 100, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            // A 4×4 picture centred on 10 starts at 10 - 4 / 2 = 8 and ends at 11. Every pixel of
            // the ground is checked, so a picture shifted by one or an extra row at the edge
            // fails.
            const bool inside = x >= 8 && x < 12 && y >= 8 && y < 12;
            const Bgr expected = inside ? Bgr{uint8_t(x - 8), uint8_t(y - 8), 100} : kGround;
            ASSERT_EQ(PixelAt(dest, x, y), expected) << x << "," << y;
        }
}

TEST(BlitTransformed, DoubleSizeRepeatsEachPixelTwice) {
    Surface src = testing::Numbered(2, 2);
    src.alpha = 255;
    Surface dest = Ground();
    // At 200 percent the 2×2 picture covers 4×4 pixels from 8 to 11. Columns 8 and 9 take source
    // column 0, and columns 10 and 11 take column 1, while 7 and 12 stay ground.
    src.BlitTransformed(dest, 10, 10, 200, 200, 0);
    EXPECT_EQ(PixelAt(dest, 8, 8), (Bgr{0, 0, 100}));
    EXPECT_EQ(PixelAt(dest, 9, 9), (Bgr{0, 0, 100}));
    EXPECT_EQ(PixelAt(dest, 10, 8), (Bgr{1, 0, 100}));
    EXPECT_EQ(PixelAt(dest, 11, 11), (Bgr{1, 1, 100}));
    EXPECT_EQ(PixelAt(dest, 12, 11), kGround);
    EXPECT_EQ(PixelAt(dest, 7, 8), kGround);
}

TEST(BlitTransformed, HalfSizeTakesEveryOtherPixel) {
    Surface src = testing::Numbered(4, 4);
    src.alpha = 255;
    Surface dest = Ground();
    // The 4×4 picture shrinks to 2×2, at columns and rows 9 and 10. These take source columns and
    // rows 0 and 2, with no averaging of the skipped pixels.
    src.BlitTransformed(dest, 10, 10, 50, 50, 0);
    EXPECT_EQ(PixelAt(dest, 9, 9), (Bgr{0, 0, 100}));
    EXPECT_EQ(PixelAt(dest, 10, 9), (Bgr{2, 0, 100}));
    EXPECT_EQ(PixelAt(dest, 9, 10), (Bgr{0, 2, 100}));
    EXPECT_EQ(PixelAt(dest, 10, 10), (Bgr{2, 2, 100}));
    EXPECT_EQ(PixelAt(dest, 11, 10), kGround);
    EXPECT_EQ(PixelAt(dest, 8, 9), kGround);
}

Surface Turned(int degrees) {
    // A 5×5 grey picture with one red pixel to the right of its centre.
    Surface src = Solid(5, 5, Grey(50));
    // The red pixel lies two columns right of the centre at (2, 2), so without a turn it lands at
    // (12, 10), and the direction in which it moves shows the direction of the turn.
    SetPixel(src, 4, 2, {0, 0, 255});
    src.alpha = 255;
    Surface dest = Ground();
    src.BlitTransformed(dest, 10, 10, 100, 100, degrees);
    return dest;
}

std::pair<int, int> FindRed(const Surface& s) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (PixelAt(s, x, y) == Bgr{0, 0, 255}) return {x, y};
    // No coordinate is negative, so if the red pixel was lost in the turn, this value fails the
    // position checks of the caller instead of passing for a real place.
    return {-1, -1};
}

TEST(BlitTransformed, FullTurnsEqualNoTurn) {
    const Surface none = Turned(0);
    EXPECT_EQ(Turned(360).pixels, none.pixels);
    EXPECT_EQ(Turned(-360).pixels, none.pixels);
    EXPECT_EQ(Turned(720).pixels, none.pixels);
    // 450 is 360 + 90, so an angle beyond a full turn has to give exactly the bytes of its
    // remainder.
    EXPECT_EQ(Turned(450).pixels, Turned(90).pixels);
}

TEST(BlitTransformed, PositiveAnglesTurnCounterClockwiseNegativeOnesClockwise) {
    auto [x0, y0] = FindRed(Turned(0));
    EXPECT_EQ(x0, 12);
    EXPECT_EQ(y0, 10);
    auto [xp, yp] = FindRed(Turned(90));
    // Sampling a turned picture may shift a pixel by one, so the column has a tolerance of one.
    // The row is compared strictly with the centre, which is enough to tell the directions apart.
    // Rows count downwards, so a smaller y is higher up.
    EXPECT_LE(std::abs(xp - 10), 1);
    EXPECT_LT(yp, 10);  // above the centre
    auto [xn, yn] = FindRed(Turned(-90));
    EXPECT_LE(std::abs(xn - 10), 1);
    EXPECT_GT(yn, 10);  // below
}

TEST(BlitTransformed, KeptSampleIsTheBlendOverTheFirstDestinationPixel) {
    // One source pixel at four times its size covers a 2×2 block (rows 10 and 11, columns 10 and 11);
    // all four receive the colour blended over the first of them, across the row change too.
    Surface src = Solid(2, 1, Grey(200));
    SetPixel(src, 1, 0, {128, 0, 0});  // mask 128
    src.transMode = ModeAlpha;
    src.alpha = 255;
    Surface dest = Ground();
    SetPixel(dest, 10, 10, Grey(100));
    SetPixel(dest, 11, 10, Grey(10));
    SetPixel(dest, 10, 11, Grey(20));
    src.BlitTransformed(dest, 10, 10, 400, 400, 0);
    // The share is (255 - 128) * 255 / 255 = 127, which gives 200 * 127 / 255 = 99 plus 100 * 128
    // / 255 = 50, so 149. Blended over its own ground, the pixel that held 10 would be 99 + 5 =
    // 104 and the one that held 20 would be 109. Blending per destination pixel would therefore
    // change the picture.
    const int o = Mul(127, 255);
    const Bgr expected = Grey(uint8_t(Mul(200, o) + Mul(100, 255 - o)));
    EXPECT_EQ(PixelAt(dest, 10, 10), expected);
    EXPECT_EQ(PixelAt(dest, 11, 10), expected);
    EXPECT_EQ(PixelAt(dest, 10, 11), expected);
    EXPECT_EQ(PixelAt(dest, 11, 11), expected);
    EXPECT_EQ(PixelAt(dest, 9, 10), kGround);
}

// At opacity 128 a source of 200 is written as 128 * 200 / 255 = 100. Surface::Blit adds the
// destination's remaining share in copy and key colour modes, so the two methods do not treat
// opacity alike here.
TEST(BlitTransformed, CopyAndKeyedModesScaleTheSourceByTheOpacity) {
    Surface src = Solid(2, 2, Grey(200));
    SetPixel(src, 0, 0, Grey(7));  // the top-left key
    src.transMode = ModeLeftUp;
    src.alpha = 128;
    Surface dest = Ground();
    src.BlitTransformed(dest, 10, 10, 100, 100, 0);
    EXPECT_EQ(PixelAt(dest, 9, 9), kGround);  // the key
    EXPECT_EQ(PixelAt(dest, 10, 9), Grey(Mul(128, 200)));  // replaced, not blended with the ground
    src.transMode = ModeCopy;
    // The same destination can be used again because the keyed call left (9, 9) as ground. In copy
    // mode the former key pixel is drawn, as 128 * 7 / 255 = 3.
    src.BlitTransformed(dest, 10, 10, 100, 100, 0);
    EXPECT_EQ(PixelAt(dest, 9, 9), Grey(Mul(128, 7)));
}

// Cell 1 holds 3, 4 above 1, 200, so the left key is 3 and the right key is 4. Surface::Blit would
// take grey 1 from the whole picture for the left key and leave out the lower left pixel instead.
TEST(BlitTransformed, CornerKeysComeFromTheCurrentCell) {
    // Two 2×2 cells; the picture's top-left is grey 1, cell 1's top-left grey 3 and top-right grey 4.
    Surface src = Solid(4, 2, Grey(200));
    SetPixel(src, 0, 0, Grey(1));
    SetPixel(src, 2, 0, Grey(3));
    SetPixel(src, 3, 0, Grey(4));
    SetPixel(src, 2, 1, Grey(1));
    src.cellCount = 2;
    src.cell = 1;
    src.alpha = 255;
    src.transMode = ModeLeftUp;
    Surface dest = Ground();
    src.BlitTransformed(dest, 10, 10, 100, 100, 0);
    EXPECT_EQ(PixelAt(dest, 9, 9), kGround);   // cell 1's own corner colour
    EXPECT_EQ(PixelAt(dest, 9, 10), Grey(1));  // the picture's corner colour is drawn
    EXPECT_EQ(PixelAt(dest, 10, 9), Grey(4));
    src.transMode = ModeRightUp;
    // The first drawing wrote grey 4 at (10, 9). Without a fresh ground that pixel would still be
    // there when the second mode leaves it out, and the check for ground would fail.
    dest = Ground();
    src.BlitTransformed(dest, 10, 10, 100, 100, 0);
    EXPECT_EQ(PixelAt(dest, 10, 9), kGround);
    EXPECT_EQ(PixelAt(dest, 9, 9), Grey(3));
}

// Entries 1 and 2 hold the same colour, so the undrawn first pixel and the drawn second one show
// that the index is compared before the palette lookup.
TEST(BlitTransformed, EightBitSourcesGoThroughThePaletteAndKeyByIndex) {
    Surface src;
    src.CreateBlank(2, 2, 8);
    src.palette[1] = src.palette[2] = {40, 50, 60, 0};
    src.Row(0)[0] = 1, src.Row(0)[1] = 2;
    src.Row(1)[0] = 2, src.Row(1)[1] = 2;
    src.transMode = ModeKeyColour;
    src.keyIndex = 1;
    src.alpha = 255;
    Surface dest = Ground();
    src.BlitTransformed(dest, 10, 10, 100, 100, 0);
    EXPECT_EQ(PixelAt(dest, 9, 9), kGround);
    EXPECT_EQ(PixelAt(dest, 10, 9), (Bgr{40, 50, 60}));
}

TEST(BlitTransformed, BoxIsCutToTheDestination) {
    // A large picture turned near a corner, and one far away: only pixels of the destination are written.
    Surface src = Solid(64, 64, Grey(200));
    src.alpha = 255;
    Surface dest = Solid(8, 8, kGround);
    // At 300 percent the picture is 192 pixels wide and centred on the destination's corner, so
    // even when turned by 45 degrees it covers all 8×8 pixels. Most of its bounding box lies at
    // negative or too large coordinates and has to be cut away before any row is addressed.
    src.BlitTransformed(dest, 0, 0, 300, 300, 45);
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(200));
    EXPECT_EQ(PixelAt(dest, 7, 7), Grey(200));
    Surface far = Solid(8, 8, kGround);
    src.BlitTransformed(far, -5000, 5000, 100, 100, 10);
    EXPECT_EQ(far.pixels, Solid(8, 8, kGround).pixels);
}

// Finding the source pixel for a destination pixel means dividing by the scale, so a zero in
// either direction has to end the call early. An unknown mode draws nothing here, whereas
// Surface::Blit treats it as a copy.
TEST(BlitTransformed, NothingForZeroScaleUnknownModesOrEmptySurfaces) {
    Surface src = Solid(4, 4, Grey(200));
    src.alpha = 255;
    const Surface untouched = Ground();
    Surface dest = Ground();
    src.BlitTransformed(dest, 10, 10, 0, 100, 0);
    src.BlitTransformed(dest, 10, 10, 100, 0, 0);
    src.transMode = TransMode(9);
    src.BlitTransformed(dest, 10, 10, 100, 100, 0);
    Surface empty;
    empty.BlitTransformed(dest, 10, 10, 100, 100, 0);
    EXPECT_EQ(dest.pixels, untouched.pixels);
}

}  // namespace
}  // namespace vantrelle
