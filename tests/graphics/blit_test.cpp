// Surface::Blit: the blend rules of every mode, clipping, cells and keys, and the fast form against the
// pixel-by-pixel reference; and the multiplication table the blends use.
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

// Draws small pictures through Surface::Blit and checks the resulting destination bytes against
// values worked out by hand. The multiplication table comes first because the expected blends are
// sums of its truncated products. Small helpers then build pictures with cells, corner keys or a
// palette, and the tests set the mode, key, opacity and cell on the source before drawing it. The
// last test draws random pictures with both Blit and BlitReference onto identical copies and
// compares whole buffers, so a rule changed in one form has to be changed in the other.
TEST(MulTable, HoldsProductsOverTwoHundredFiftyFive) {
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(Mul(i, j), i * j / 255) << i << "," << j;
            // MulDiv255 gets the finished product and has to truncate exactly as the table does,
            // over the whole range from 0 to 255 * 255 = 65025. For example 200 * 128 = 25600
            // gives 100, not a rounded value or one that is off by one.
            ASSERT_EQ(MulDiv255(uint32_t(i * j)), uint32_t(i * j / 255)) << i << "," << j;
        }
        // Multiplying by 255 has to give the value back unchanged, or a blend at full opacity
        // would darken the picture slightly instead of copying it.
        EXPECT_EQ(Mul(255, i), i);
        EXPECT_EQ(Mul(i, 0), 0);
    }
}

// One source pixel over one destination pixel, grey so that every channel takes the same rule.
struct BlendCase {
    const char* what;
    TransMode mode;
    // An alpha of -1 means that no opacity is applied. Values from 0 to 255 are an opacity that
    // scales the source's share.
    int alpha;
    bool premultiplied;
    uint8_t source, mask, dest, expected;
};

TEST(BlitBlend, EachModeFollowsItsRule) {
    // Products are truncated one by one before they are added, which is why the expected values
    // are written as sums. With source 200, mask 128, destination 100 and no opacity, the source's
    // share is 255 - 128 = 127: 200 * 127 / 255 = 99 and 100 * 128 / 255 = 50, together 149. With
    // opacity 128 as well, the share falls to 127 * 128 / 255 = 63 and the destination's rises to
    // 192, which gives 49 + 75 = 124.
    const BlendCase cases[] = {
        {"alpha m=0 copies the source", ModeAlpha, -1, false, 200, 0, 100, 200},
        {"alpha m=255 keeps the destination", ModeAlpha, -1, false, 200, 255, 100, 100},
        {"alpha m=128: T[200][127] + T[100][128]", ModeAlpha, -1, false, 200, 128, 100, 99 + 50},
        {"alpha with opacity: o = T[255][128]", ModeAlpha, 128, false, 200, 0, 100, 100 + 49},
        {"alpha with opacity 255 and m=0 copies", ModeAlpha, 255, false, 200, 0, 100, 200},
        {"alpha with opacity and a mask: o = T[127][128] = 63", ModeAlpha, 128, false, 200, 128, 100, 49 + 75},
        {"premultiplied: T[D][m] + S", ModeAlpha, -1, true, 200, 128, 100, 50 + 200},
        {"premultiplied sum stops at 255", ModeAlpha, -1, true, 250, 128, 100, 255},
        {"premultiplied with opacity: T[D][m] + T[a][S]", ModeAlpha, 128, true, 200, 128, 100, 50 + 100},
        {"copy", ModeCopy, -1, false, 200, 0, 100, 200},
        {"copy with opacity", ModeCopy, 128, false, 200, 0, 100, 100 + 49},
        {"copy with opacity 255 copies", ModeCopy, 255, false, 200, 0, 100, 200},
        {"copy with opacity 0 keeps", ModeCopy, 0, false, 200, 0, 100, 100},
        {"an unknown mode copies", TransMode(9), -1, false, 200, 0, 100, 200},
        {"key colour, not the key", ModeKeyColour, -1, false, 200, 0, 100, 200},
        {"key colour, the key", ModeKeyColour, -1, false, 7, 0, 100, 100},
        {"key colour with opacity", ModeKeyColour, 128, false, 200, 0, 100, 100 + 49},
    };
    for (const BlendCase& c : cases) {
        // In alpha mode a picture is twice as wide as what it draws: the colours are in the left
        // half and the masks in the right. One visible pixel therefore needs a source two pixels
        // wide, with the mask at x = 1.
        Surface src = Solid(c.mode == ModeAlpha ? 2 : 1, 1, Grey(c.source));
        if (c.mode == ModeAlpha) SetPixel(src, 1, 0, {c.mask, 0, 0});  // only the blue byte is the mask
        src.transMode = c.mode;
        src.alpha = c.alpha;
        src.premultiplied = c.premultiplied;
        // The key is set for every case, but the case with source 7 is the one that equals it. The
        // other two key colour cases use 200 and have to be drawn.
        src.keyRed = src.keyGreen = src.keyBlue = 7;
        // Both forms start from a fresh destination, since a second blend over the first result
        // would give a different value.
        for (bool reference : {false, true}) {
            Surface dest = Solid(1, 1, Grey(c.dest));
            if (reference)
                src.BlitReference(dest, std::nullopt, 0, 0, 640, 480);
            else
                src.Blit(dest, std::nullopt, 0, 0, 640, 480);
            EXPECT_EQ(PixelAt(dest, 0, 0), Grey(c.expected)) << c.what << (reference ? " (reference)" : "");
        }
    }
}

// Pixel 0 equals the key in all three bytes and is left out. Pixel 1 differs in red alone and
// pixel 2 in blue alone, so a comparison that skipped either byte would lose one of them.
TEST(BlitBlend, KeyNeedsAllThreeBytes) {
    Surface src = Solid(3, 1, {1, 2, 3});
    SetPixel(src, 1, 0, {1, 2, 4});
    SetPixel(src, 2, 0, {0, 2, 3});
    src.transMode = ModeKeyColour;
    src.keyBlue = 1, src.keyGreen = 2, src.keyRed = 3;
    Surface dest = Solid(3, 1, Grey(50));
    src.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(50));
    EXPECT_EQ(PixelAt(dest, 1, 0), (Bgr{1, 2, 4}));
    EXPECT_EQ(PixelAt(dest, 2, 0), (Bgr{0, 2, 3}));
}

// At (-1, -2) the destination's first pixel takes source column 1, row 2, and Numbered stores the
// column and row in blue and green, giving {1, 2, 100}. That is the source's last row, so
// destination row 1 stays black, and column 3 would need source column 4, which does not exist.
TEST(BlitClip, NegativePositionDrawsTheVisiblePart) {
    Surface src = testing::Numbered(4, 3);
    Surface dest = Solid(4, 4, Grey(0));
    src.Blit(dest, std::nullopt, -1, -2, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), (Bgr{1, 2, 100}));
    EXPECT_EQ(PixelAt(dest, 2, 0), (Bgr{3, 2, 100}));
    EXPECT_EQ(PixelAt(dest, 3, 0), Grey(0));
    EXPECT_EQ(PixelAt(dest, 0, 1), Grey(0));
}

// The clip from -5 to 100 is cut to columns 0 to 5 and rows 0 to 4 by the screen size passed in
// the last two arguments. The destination is 10×10 and would have room for more, so the pixels
// just past column 5 and row 4 show which limit was used.
TEST(BlitClip, ClipIsCutToTheScreenNotTheDestination) {
    Surface src = Solid(10, 10, Grey(255));
    Surface dest = Solid(10, 10, Grey(0));
    src.Blit(dest, ClipRect{-5, -5, 100, 100}, 0, 0, 6, 5);  // the screen is 6×5
    EXPECT_EQ(PixelAt(dest, 5, 4), Grey(255));
    EXPECT_EQ(PixelAt(dest, 6, 4), Grey(0));
    EXPECT_EQ(PixelAt(dest, 5, 5), Grey(0));
}

TEST(BlitClip, InclusiveClipRectangle) {
    Surface src = Solid(5, 5, Grey(255));
    Surface dest = Solid(5, 5, Grey(0));
    // The rectangle is left, top, right, bottom with both ends included: columns 1 to 2 and rows 2
    // to 3, hence four pixels. Read with exclusive ends it would cover a single one.
    src.Blit(dest, ClipRect{1, 2, 2, 3}, 0, 0, 640, 480);
    int drawn = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) drawn += PixelAt(dest, x, y) == Grey(255);
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(PixelAt(dest, 2, 3), Grey(255));
}

TEST(BlitClip, OutsideTheClipDrawsNothing) {
    Surface src = Solid(2, 2, Grey(255));
    Surface dest = Solid(4, 4, Grey(0));
    // The first four positions put the 2×2 picture exactly against an edge of the 4×4 destination,
    // where an error of one would draw a row or column. The last is so far left that the skipped
    // columns, at three bytes each, come to 6,000,000,000 bytes, more than a 32-bit integer holds.
    for (auto [x, y] : {std::pair{4, 0}, {0, 4}, {-2, 0}, {0, -2}, {-2000000000, 0}}) {
        src.Blit(dest, std::nullopt, x, y, 640, 480);
        EXPECT_EQ(PixelAt(dest, 3, 3), Grey(0));
        EXPECT_EQ(PixelAt(dest, 0, 0), Grey(0));
    }
}

// Three cells of 2×1: cell k is grey 10, 20, 30.
Surface ThreeCells() {
    Surface src = Solid(6, 1, Grey(10));
    for (int x = 2; x < 6; ++x) SetPixel(src, x, 0, Grey(uint8_t(x < 4 ? 20 : 30)));
    // A cell's width is the picture's width divided by this count, here 6 / 3 = 2. The choice of
    // cell is left to the caller.
    src.cellCount = 3;
    return src;
}

TEST(BlitCells, DrawsTheCurrentCell) {
    Surface src = ThreeCells();
    src.cell = 1;
    // The destination is one pixel wider than a cell. If the drawn width came from the whole
    // picture, its third pixel would show the grey 30 of the next cell instead of staying black.
    Surface dest = Solid(3, 1, Grey(0));
    src.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(20));
    EXPECT_EQ(PixelAt(dest, 1, 0), Grey(20));
    EXPECT_EQ(PixelAt(dest, 2, 0), Grey(0));
}

// Cell 7 of three becomes cell 2, the grey 30 one. The clamped number is stored back into the
// source, so drawing can change the surface it draws from.
TEST(BlitCells, CellBeyondTheLastIsClampedAndStays) {
    Surface src = ThreeCells();
    src.cell = 7;
    Surface dest = Solid(2, 1, Grey(0));
    src.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(30));
    EXPECT_EQ(src.cell, 2);
}

// Two 2×2 cells. The whole picture's corners are grey 1 (top-left) and grey 2 (top-right); cell 1's own
// top-left is grey 3 and its bottom row holds grey 1 and grey 3.
Surface CornerKeyedCells(TransMode mode) {
    // The finished rows are 1, 200, 3, 2 and 200, 200, 1, 3. Cell 1 is the right half, with 3, 2
    // above 1, 3, so a key taken from the picture and one taken from the cell's top left would
    // leave out different pixels.
    Surface src = Solid(4, 2, Grey(200));
    SetPixel(src, 0, 0, Grey(1));
    SetPixel(src, 3, 0, Grey(2));
    SetPixel(src, 2, 0, Grey(3));
    SetPixel(src, 2, 1, Grey(1));
    SetPixel(src, 3, 1, Grey(3));
    src.cellCount = 2;
    src.cell = 1;
    src.transMode = mode;
    return src;
}

// The key is grey 1 from the picture's first pixel, although that pixel lies in cell 0 and is not
// drawn. BlitTransformed takes its corner keys from the current cell instead, so the two must not
// share one lookup.
TEST(BlitKeys, LeftUpTakesTheWholePicturesCorner) {
    Surface src = CornerKeyedCells(ModeLeftUp);
    Surface dest = Solid(2, 2, Grey(90));
    src.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(3));   // cell 1's own corner is drawn
    EXPECT_EQ(PixelAt(dest, 0, 1), Grey(90));  // the picture's corner colour is transparent
    EXPECT_EQ(PixelAt(dest, 1, 0), Grey(2));
}

TEST(BlitKeys, RightUpTakesTheWholePicturesCorner) {
    Surface src = CornerKeyedCells(ModeRightUp);
    Surface dest = Solid(2, 2, Grey(90));
    src.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 1, 0), Grey(90));
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(3));
}

// A 3×1 8-bit picture with indices 1, 2, 3, where entries 1 and 2 hold the same colour.
Surface EightBitPicture() {
    Surface src;
    src.CreateBlank(3, 1, 8);
    // Palette entries are stored blue, green, red and a fourth byte, the order in which the drawn
    // pixels come out as Bgr.
    src.palette[1] = src.palette[2] = {40, 50, 60, 0};
    src.palette[3] = {70, 80, 90, 0};
    uint8_t* row = src.Row(0);
    row[0] = 1, row[1] = 2, row[2] = 3;
    return src;
}

// Indices 1 and 2 look the same, but the key is index 1, so pixel 0 is left out and pixel 1 is
// drawn. Comparing colours after the palette lookup would drop both.
TEST(BlitEightBit, KeyColourComparesIndicesNotColours) {
    Surface src = EightBitPicture();
    src.transMode = ModeKeyColour;
    src.keyIndex = 1;
    src.keyBlue = 40, src.keyGreen = 50, src.keyRed = 60;  // the colour key is not used on 8-bit pictures
    Surface dest = Solid(3, 1, Grey(0));
    src.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(0));
    EXPECT_EQ(PixelAt(dest, 1, 0), (Bgr{40, 50, 60}));
    EXPECT_EQ(PixelAt(dest, 2, 0), (Bgr{70, 80, 90}));
}

TEST(BlitEightBit, AlphaModeAndOtherPaletteSizesDrawNothing) {
    Surface alphaSource = EightBitPicture();
    alphaSource.transMode = ModeAlpha;
    Surface fourBit;
    fourBit.CreateBlank(3, 1, 4);
    Surface oddPalette = EightBitPicture();
    oddPalette.paletteEntries = 200;
    // Both forms have to refuse the same sources, or the comparison on random pictures would fail
    // for 8-bit alpha cases. The grey 9 left in the middle shows that neither has written there.
    for (Surface* src : {&alphaSource, &fourBit, &oddPalette}) {
        Surface dest = Solid(3, 1, Grey(9));
        src->Blit(dest, std::nullopt, 0, 0, 640, 480);
        src->BlitReference(dest, std::nullopt, 0, 0, 640, 480);
        EXPECT_EQ(PixelAt(dest, 1, 0), Grey(9));
    }
}

TEST(BlitSafety, EmptyAndMismatchedSurfacesDrawNothing) {
    Surface empty;
    Surface dest = Solid(2, 2, Grey(9));
    empty.Blit(dest, std::nullopt, 0, 0, 640, 480);
    Surface src = Solid(2, 2, Grey(1));
    src.Blit(empty, std::nullopt, 0, 0, 640, 480);
    // A cell count of zero leaves no cell width to compute, since the picture's width is divided
    // by it, so the call has to return before that division.
    src.cellCount = 0;
    src.Blit(dest, std::nullopt, 0, 0, 640, 480);
    Surface sixteenBit;  // too few bytes to be read as 24-bit
    sixteenBit.CreateBlank(4, 2, 16);
    sixteenBit.Blit(dest, std::nullopt, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 0, 0), Grey(9));
}

// Clip and screen both allow 640×480, and the source is larger than the 3×2 destination. The drawn
// area has to be limited by the destination's own size as well, and its last pixel, (2, 1), still
// has to be reached.
TEST(BlitSafety, ClipBeyondASmallDestinationStaysInside) {
    Surface src = Solid(8, 8, Grey(255));
    Surface dest = Solid(3, 2, Grey(0));
    src.Blit(dest, ClipRect{0, 0, 639, 479}, 0, 0, 640, 480);
    EXPECT_EQ(PixelAt(dest, 2, 1), Grey(255));
}

// ---- the fast form against the reference on random pictures.

struct RandomCase {
    TransMode mode;
    int alpha;
    bool premultiplied;
    bool eightBit;
};

void Randomise(Surface& s, std::mt19937& random) {
    // The row padding is filled too, so the later comparison of whole buffers also notices a write
    // past the last pixel of a row.
    for (uint8_t& b : s.pixels) b = uint8_t(random());
}

TEST(BlitFast, MatchesTheReferenceByteForByte) {
    // The fixed seed makes a failure repeatable. Adding, removing or reordering a call to the
    // generator changes the pictures that follow it.
    std::mt19937 random(12345);
    std::vector<RandomCase> cases;
    for (TransMode mode : {ModeLeftUp, ModeAlpha, ModeKeyColour, ModeCopy, ModeRightUp, TransMode(7)})
        for (int alpha : {-1, 0, 1, 77, 128, 254, 255})
            for (bool premultiplied : {false, true})
                for (bool eightBit : {false, true}) cases.push_back({mode, alpha, premultiplied, eightBit});

    for (const RandomCase& c : cases) {
        for (int round = 0; round < 6; ++round) {
            const int cells = 1 + int(random() % 3);
            const int visible = 1 + int(random() % 70);
            // The width is built up from the visible cell width, so it divides evenly by the cell
            // count and, in alpha mode, by two for the mask half. With 70 visible pixels, three
            // cells and a mask half it reaches 420.
            const int w = visible * cells * (c.mode == ModeAlpha ? 2 : 1), h = 1 + int(random() % 6);
            Surface src;
            ASSERT_TRUE(src.CreateBlank(w, h, c.eightBit ? 8 : 24));
            // Few distinct colours so that keys are hit often; masks mostly 0 or 255, some in between.
            for (uint8_t& b : src.pixels) b = uint8_t(random() % 4 * 60);
            if (c.mode == ModeAlpha && !c.eightBit) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t r = random() % 4;
                        src.Row(y)[x * 3] = r == 0 ? 0 : r == 1 ? 255 : uint8_t(random());
                    }
            }
            for (PaletteEntry& e : src.palette) e = {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0};
            src.transMode = c.mode;
            src.alpha = c.alpha;
            src.premultiplied = c.premultiplied;
            src.cellCount = cells;
            src.cell = int(random() % uint32_t(cells));
            // Colour bytes are mostly drawn from 0, 60, 120 and 180, so these keys can occur:
            // about one 24-bit pixel in 64 matches all three bytes, and about one 8-bit pixel in
            // four has index 60.
            src.keyBlue = 60, src.keyGreen = 120, src.keyRed = int(random() % 4 * 60);
            src.keyIndex = 60;

            Surface fast;
            fast.CreateBlank(40 + int(random() % 60), 12, 24);
            Randomise(fast, random);
            // The copy has to be made after the random fill and before either drawing, so that
            // both forms blend over the same bytes.
            Surface reference = fast;
            const int x = int(random() % 50) - 20, y = int(random() % 10) - 4;
            std::optional<ClipRect> clip;
            // Half of the rounds use a clip. Its left edge runs from -3 to 6 and its right edge
            // from 0 to 99, so it can start off the screen or be empty, as with left 6 and right
            // 2.
            if (random() % 2) clip = ClipRect{int(random() % 10) - 3, 1, int(random() % 100), 9};
            src.Blit(fast, clip, x, y, 90, 10);
            src.BlitReference(reference, clip, x, y, 90, 10);
            ASSERT_EQ(fast.pixels, reference.pixels)
                << "mode " << int(c.mode) << " alpha " << c.alpha << " premultiplied " << c.premultiplied
                << " 8-bit " << c.eightBit << " round " << round;
        }
    }
}

}  // namespace
}  // namespace vantrelle
