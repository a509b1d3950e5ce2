// Cells of the text window: the 3 × 3 reduction, over-strike, both shadows and the text layer on hand-made
// coverage; then real glyphs: vertical writing, and the cache agreeing with fresh rasterisation.
#include "text/glyph_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/mul_table.h"
#include "tests/text/pixel_fixtures.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

using testing::Bgr;
using testing::PixelAt;

// The surface is 24-bit, three bytes a pixel in blue, green, red order. Each row is reached
// through Row(), so the fill makes no assumption about how far apart rows lie in memory.
Surface FilledSurface(int w, int h, Bgr colour) {
    Surface s;
    s.CreateBlank(w, h, 24);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = s.Row(y) + size_t(x) * 3;
            p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
        }
    }
    return s;
}

// ---- the 3 × 3 rule

TEST(ReduceGlyph, WeighsEachBlockOneTwoOneOverSixteen) {
    // The nine weights add up to 16, which is why the shift by 4 keeps a fully lit block at its
    // own value: 255 × 16 >> 4 is 255. With a single lit pixel the shift rounds down: v = 17 gives
    // 17 >> 4 = 1 in a corner and 68 >> 4 = 4 in the centre.
    const int weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    // One lit pixel of value v anywhere in the block gives weight × v >> 4.
    for (int v : {255, 200, 17}) {
        for (int by = 0; by < 3; ++by) {
            for (int bx = 0; bx < 3; ++bx) {
                platform::CoverageBitmap glyph{3, 3, std::vector<uint8_t>(9, 0)};
                glyph.pixels[size_t(by * 3 + bx)] = uint8_t(v);
                GlyphCoverage out;
                ReduceGlyph(glyph, 1, 1, out);
                EXPECT_EQ(out.At(0, 0), (weights[by][bx] * v) >> 4) << bx << "," << by << " v" << v;
            }
        }
    }
    // Blocks are separate, a full block stays full, and a grey block keeps its grey.
    platform::CoverageBitmap glyph{6, 6, std::vector<uint8_t>(36, 0)};
    // Two of the four blocks are filled, diagonally opposite, so a block that read a pixel of its
    // neighbour would leave a value in one of the two that must be 0. The grey block sums to 128 ×
    // 16, and the shift brings it back to 128.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) glyph.pixels[size_t(y * 6 + x)] = 255;           // block (0, 0)
        for (int x = 3; x < 6; ++x) glyph.pixels[size_t((y + 3) * 6 + x)] = 128;     // block (1, 1)
    }
    GlyphCoverage out;
    ReduceGlyph(glyph, 2, 2, out);
    EXPECT_EQ(out.values, (std::vector<uint8_t>{255, 0, 0, 128}));
}

// Two cells across need 6 source pixels and the glyph has 5, though its height of 6 is enough. The
// result still has its full size of 2 × 2, all zero: the one column of blocks that would fit is
// not reduced either.
TEST(ReduceGlyph, AGlyphSurfaceTooSmallGivesNoCoverage) {
    platform::CoverageBitmap glyph{5, 6, std::vector<uint8_t>(30, 255)};
    GlyphCoverage out;
    ReduceGlyph(glyph, 2, 2, out);
    EXPECT_EQ(out.values, std::vector<uint8_t>(4, 0));
}

// The left neighbour is taken as it was before the pass. In the first row 100, 40, 0 becomes 100,
// 100, 40: the last pixel gets the old 40, not the 100 just written beside it. A pass from left to
// right that read its own output would smear a bright pixel across the rest of the row.
TEST(OverStrike, KeepsTheBrighterOfEachPixelAndItsLeftNeighbour) {
    platform::CoverageBitmap glyph{6, 2, {0, 255, 0, 100, 40, 0, /**/ 9, 0, 0, 0, 0, 200}};
    OverStrike(glyph);
    EXPECT_EQ(glyph.pixels, (std::vector<uint8_t>{0, 255, 255, 100, 100, 40, /**/ 9, 9, 0, 0, 0, 200}));
}

// ---- blending and the shadows

struct BlendCase {
    const char* name;
    bool shadow;
    // The offset counts only while shadow is also true; set without it, nothing is drawn at dx,
    // dy. With shadow true and offsetSet false, the shadow goes one pixel to the right and dx, dy
    // play no part.
    bool offsetSet;
    int dx, dy;
    // Expected display pixels at (x, y) relative to the cell origin; the cell is two pixels, a = 255, 128.
    std::vector<std::pair<std::pair<int, int>, Bgr>> expected;
};

TEST(BlendGlyph, TextAndShadowsFollowTheBlendFormulas) {
    // The three channels differ in both the picture and the text, so a blend that swapped red and
    // blue would fail. Bgr lists blue first while TextColour lists red first, hence the reversed
    // numbers in `text`.
    const Bgr p{200, 100, 50};              // what the display holds
    const TextColour c{30, 20, 10};        // red, green, blue
    const Bgr text{10, 20, 30};            // c in pixel byte order
    // What a shadow leaves of a pixel, k being 255 less the coverage that casts it: coverage 255
    // keeps 0 and gives black, coverage 128 keeps 127.
    auto keep = [](Bgr q, int k) { return Bgr{Mul(q.b, k), Mul(q.g, k), Mul(q.r, k)}; };
    // The two products go through Mul separately and are then added. Working out the mix in one
    // division instead could differ by one in the last place, and the comparisons below are exact.
    auto over = [](Bgr q, Bgr t, int a) {
        return Bgr{uint8_t(Mul(q.b, 255 - a) + Mul(t.b, a)), uint8_t(Mul(q.g, 255 - a) + Mul(t.g, a)),
                   uint8_t(Mul(q.r, 255 - a) + Mul(t.r, a))};
    };
    const Bgr full = over(p, text, 255), half = over(p, text, 128);
    // In the default shadow case, pixel 0 (a = 255) blackens pixel 1, pixel 1 is then drawn at 128
    // over that black, and it in turn leaves pixel 2, past the cell, at 127. An offset of (1, 0)
    // must come to the same three pixels although it draws the whole shadow first.
    const BlendCase cases[] = {
        {"no shadow", false, false, 0, 0, {{{0, 0}, full}, {{1, 0}, half}, {{2, 0}, p}, {{0, 1}, p}}},
        // The default shadow: each pixel darkens its right neighbour before that one is drawn.
        {"shadow right", true, false, 0, 0,
         {{{0, 0}, full}, {{1, 0}, over(keep(p, 0), text, 128)}, {{2, 0}, keep(p, 127)}, {{0, 1}, p}}},
        // The offset shadow is drawn first, whole, and the text over it.
        {"offset shadow", true, true, 3, 2,
         {{{0, 0}, full}, {{1, 0}, half}, {{2, 0}, p}, {{3, 2}, keep(p, 0)}, {{4, 2}, keep(p, 127)}, {{5, 2}, p}}},
        {"offset under the text", true, true, 1, 0,
         {{{0, 0}, full}, {{1, 0}, over(keep(p, 0), text, 128)}, {{2, 0}, keep(p, 127)}}},
        {"offset without shadow", false, true, 3, 2, {{{0, 0}, full}, {{3, 2}, p}, {{4, 2}, p}}},
    };
    const GlyphCoverage glyph{2, 1, {255, 128}};
    for (const BlendCase& k : cases) {
        // Display and layer are made anew for each case, since a shadow left by one would change
        // the background of the next. The cell at (5, 3) leaves room for the furthest pixel
        // checked, (10, 5), so clipping has no part in this test.
        Surface display = FilledSurface(16, 8, p);
        TextLayer layer;
        ASSERT_TRUE(layer.Create(16, 8));
        GlyphStyle style;
        style.shadow = k.shadow;
        style.shadowOffsetSet = k.offsetSet;
        style.shadowDx = k.dx;
        style.shadowDy = k.dy;
        BlendGlyph(glyph, style, 5, 3, c, display, layer);
        for (const auto& [at, colour] : k.expected) {
            EXPECT_EQ(PixelAt(display, 5 + at.first, 3 + at.second), colour)
                << k.name << " at " << at.first << "," << at.second;
        }
        // The layer holds the text alone, never the shadow.
        EXPECT_EQ(layer.coverage.At(5, 3), 255) << k.name;
        EXPECT_EQ(layer.coverage.At(6, 3), 128) << k.name;
        EXPECT_EQ(PixelAt(layer.colour, 5, 3), text) << k.name;
        // The layer's colour is stored already multiplied by the coverage, so a half-covered pixel
        // holds about half of the text colour. Code that puts the layer over a picture must not
        // multiply by the coverage a second time.
        EXPECT_EQ(PixelAt(layer.colour, 6, 3), (Bgr{Mul(10, 128), Mul(20, 128), Mul(30, 128)})) << k.name;
        // In three of the cases the shadow darkens the display at this pixel, yet the layer stays
        // empty here.
        EXPECT_EQ(PixelAt(layer.colour, 7, 3), (Bgr{0, 0, 0})) << k.name;
    }
}

TEST(BlendGlyph, ACellOverlappingTheEdgesDrawsOnlyInside) {
    const GlyphCoverage glyph{3, 3, std::vector<uint8_t>(9, 255)};
    GlyphStyle style;  // shadow to the right, so the last column reaches one pixel further
    // At (-2, -2) just the cell's last pixel lands on the surface, at (0, 0); at (6, 6) the first
    // two rows and columns do. The other two places lie wholly outside, one to the left and one
    // below.
    for (auto [x, y] : {std::pair{-2, -2}, std::pair{6, 6}, std::pair{-10, 3}, std::pair{3, 100}}) {
        Surface display = FilledSurface(8, 8, {90, 90, 90});
        TextLayer layer;
        ASSERT_TRUE(layer.Create(8, 8));
        BlendGlyph(glyph, style, x, y, {}, display, layer);
        for (int ty = 0; ty < 8; ++ty) {
            for (int tx = 0; tx < 8; ++tx) {
                const bool inside = tx >= x && tx < x + 3 && ty >= y && ty < y + 3;
                EXPECT_EQ(layer.coverage.At(tx, ty), inside ? 255 : 0) << x << "," << y << " at " << tx << "," << ty;
                // The display is compared inside the cell alone, because the shadow may also have
                // darkened the column to its right. Inside, full coverage hides the shadow, and
                // the default text colour shows as plain white.
                if (inside) {
                    EXPECT_EQ(PixelAt(display, tx, ty), (Bgr{255, 255, 255}));
                }
            }
        }
    }
    // A layer that was never created and a display of another depth are left alone.
    Surface eightBit;
    // One call covers both refusals: an 8-bit display cannot take three-byte pixels, and the layer
    // has no pixels at all.
    eightBit.CreateBlank(8, 8, 8);
    TextLayer none;
    BlendGlyph(glyph, style, 0, 0, {}, eightBit, none);
    EXPECT_EQ(eightBit.pixels, std::vector<uint8_t>(eightBit.pixels.size(), 0));
}

// The fast blend against the reference on random glyphs over random pictures: every size class (narrow
// cells, whole chunks, a chunk and a few pixels, a pixel short of two chunks), every shadow (none, to the
// right, offset in each direction), white, grey and coloured text, coverage runs of 0 and 255 between
// random values, cells inside, across every edge and outside, and a display smaller than the layer.
TEST(BlendGlyph, IsByteForByteTheReference) {
    // A fixed seed makes each run draw the same glyphs and pictures, so a reported mismatch can be
    // reproduced. Adding or removing a call to random() changes everything drawn after it.
    std::mt19937 random(26);
    struct Place {
        int x, y;
    };
    struct Shadow {
        bool on, offset;
        int dx, dy;
    };
    const std::pair<int, int> sizes[] = {{1, 1},  {5, 7},  {15, 3},  {16, 16}, {17, 2},
                                         {26, 26}, {31, 4}, {32, 5}, {33, 3},  {40, 33}};
    // Places are relative to the 64 × 48 layer. (64, 0) starts on the first column past its right
    // edge, and (3, 15) puts the tallest glyph, 33 rows, exactly against the bottom: 15 + 33 = 48.
    const Place places[] = {{10, 10}, {-3, 4}, {4, -5}, {60, 20}, {62, 40}, {-40, 10}, {64, 0}, {100, 100},
                            {0, 0},   {3, 15}};
    const Shadow shadows[] = {{false, false, 0, 0}, {true, false, 0, 0}, {true, true, 2, 1},
                              {true, true, -1, -2}, {false, true, 3, 3}};
    for (const auto& [w, h] : sizes) {
        for (const Place& at : places) {
            for (const Shadow& shade : shadows) {
                // At width 30 some cells, such as those at x = 60, miss the display yet still
                // reach the layer, so one set of clipped bounds shared by both targets would not
                // do.
                for (const int displayWidth : {64, 30}) {
                    GlyphCoverage glyph{w, h, std::vector<uint8_t>(size_t(w * h))};
                    for (uint8_t& a : glyph.values) {
                        const unsigned r = random() % 8;
                        // Of eight draws, three give 0, two give 255 and three a random byte.
                        // Purely random bytes would seldom hit the two extremes, where a blend can
                        // take a shortcut.
                        a = r < 3 ? 0 : r < 5 ? 255 : uint8_t(random());
                    }
                    Surface display;
                    ASSERT_TRUE(display.CreateBlank(displayWidth, 48, 24));
                    for (uint8_t& b : display.pixels) b = uint8_t(random());
                    TextLayer layer;
                    ASSERT_TRUE(layer.Create(64, 48));
                    // The layer starts out full of noise, as if text were already there, so the
                    // mixing with its old contents is compared too. A blank layer would hide a
                    // mistake in that term.
                    for (uint8_t& b : layer.colour.pixels) b = uint8_t(random());
                    for (uint8_t& b : layer.coverage.values) b = uint8_t(random());
                    // The copies have to be taken after the noise is in and before the first
                    // blend; only then do both versions start from the same bytes.
                    Surface plainDisplay = display;
                    TextLayer plainLayer = layer;
                    GlyphStyle style;
                    style.shadow = shade.on;
                    style.shadowOffsetSet = shade.offset;
                    style.shadowDx = shade.dx;
                    style.shadowDy = shade.dy;
                    const uint8_t grey = uint8_t(random());
                    // All four colours are built whichever is picked, and braces are evaluated
                    // from left to right, so the number and order of random draws stay the same.
                    const TextColour colours[] = {{255, 255, 255},
                                                  {0, 0, 0},
                                                  {grey, grey, grey},
                                                  {uint8_t(random()), uint8_t(random()), uint8_t(random())}};
                    const TextColour colour = colours[random() % 4];
                    BlendGlyph(glyph, style, at.x, at.y, colour, display, layer);
                    BlendGlyphPlain(glyph, style, at.x, at.y, colour, plainDisplay, plainLayer);
                    const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at " +
                                              std::to_string(at.x) + "," + std::to_string(at.y) + " shadow " +
                                              std::to_string(shade.on) + std::to_string(shade.offset) + " " +
                                              std::to_string(shade.dx) + "," + std::to_string(shade.dy) +
                                              " colour " + std::to_string(colour.r) + "," +
                                              std::to_string(colour.g) + "," + std::to_string(colour.b) +
                                              " display " + std::to_string(displayWidth);
                    // Whole buffers are compared, not just the cell, so a stray write anywhere in
                    // them shows up. ASSERT stops at the first mismatch; the loops make 10 × 10 ×
                    // 5 × 2 = 1000 combinations, and one bug could otherwise print hundreds of
                    // failures.
                    ASSERT_EQ(display.pixels, plainDisplay.pixels) << where;
                    ASSERT_EQ(layer.colour.pixels, plainLayer.colour.pixels) << where;
                    ASSERT_EQ(layer.coverage.values, plainLayer.coverage.values) << where;
                }
            }
        }
    }
}

// Whole rows of one coverage value (nothing, full, a half) over black, white and random pictures: the
// chunks the fast blend skips or fills must match the reference as the mixed ones do.
TEST(BlendGlyph, UniformCoverageIsByteForByteTheReference) {
    std::mt19937 random(3);
    for (const int w : {12, 16, 26, 48}) {
        for (const uint8_t value : {uint8_t(0), uint8_t(255), uint8_t(128)}) {
            // A picture of -1 stands for random bytes; 0 and 255 fill the display evenly.
            for (const int picture : {0, 255, -1}) {
                for (const bool shadow : {false, true}) {
                    GlyphCoverage glyph{w, 9, std::vector<uint8_t>(size_t(w) * 9, value)};
                    Surface display;
                    ASSERT_TRUE(display.CreateBlank(80, 20, 24));
                    for (uint8_t& b : display.pixels) b = picture >= 0 ? uint8_t(picture) : uint8_t(random());
                    TextLayer layer;
                    ASSERT_TRUE(layer.Create(80, 20));
                    Surface plainDisplay = display;
                    TextLayer plainLayer = layer;
                    GlyphStyle style;
                    style.shadow = shadow;
                    const TextColour colour{200, 40, 255};
                    // The widest cell ends at 7 + 48 = 55 and the lowest row is 13, well inside 80
                    // × 20 even with the shadow's extra column. No clipping happens, so rows keep
                    // their full width.
                    BlendGlyph(glyph, style, 7, 5, colour, display, layer);
                    BlendGlyphPlain(glyph, style, 7, 5, colour, plainDisplay, plainLayer);
                    const std::string where = std::to_string(w) + " value " + std::to_string(value) +
                                              " picture " + std::to_string(picture) + (shadow ? " shadow" : "");
                    ASSERT_EQ(display.pixels, plainDisplay.pixels) << where;
                    ASSERT_EQ(layer.colour.pixels, plainLayer.colour.pixels) << where;
                    ASSERT_EQ(layer.coverage.values, plainLayer.coverage.values) << where;
                }
            }
        }
    }
}

// The layer's cell at (1, 1) holds four different coverages, none of them 0. After Clear, all 10 ×
// 4 = 40 coverage values must be zero while the width is still 10. Creating a layer of width 0 is
// refused with false.
TEST(TextLayer, ClearEmptiesBothHalvesAndKeepsTheSize) {
    TextLayer layer;
    ASSERT_TRUE(layer.Create(10, 4));
    Surface display = FilledSurface(1, 1, {});
    BlendGlyph(GlyphCoverage{2, 2, {255, 9, 80, 1}}, GlyphStyle{}, 1, 1, {}, display, layer);
    layer.Clear();
    EXPECT_EQ(layer.coverage.values, std::vector<uint8_t>(40, 0));
    EXPECT_EQ(layer.colour.pixels, std::vector<uint8_t>(layer.colour.pixels.size(), 0));
    EXPECT_EQ(layer.colour.width, 10);
    EXPECT_FALSE(layer.Create(0, 4));
}

// ---- the cache on its own

GlyphCoverage Filled(int w, int h, uint8_t v) { return GlyphCoverage{w, h, std::vector<uint8_t>(size_t(w * h), v)}; }

// A 26 × 26 entry holds 676 bytes of coverage, so 64 KB has room for at most 96 of them, fewer
// with any overhead. The loose limits on the count, more than 10 and below 1000, leave that
// overhead open.
TEST(GlyphCache, StaysWithinItsBoundDroppingTheLeastRecentlyUsed) {
    GlyphCache cache(64 * 1024);
    GlyphKey kept{"face", 26, 26, true, false, 0x88, 0x9F};
    cache.Insert(kept, Filled(26, 26, 7));
    for (int i = 0; i < 1000; ++i) {
        // Each i gives a different pair of bytes: 190 second bytes from 0x40 to 0xFD, then the
        // next first byte. They start at 0x89 and so cannot meet `kept`, which has 0x88. The cache
        // treats them as plain numbers; they need not be real characters.
        GlyphKey key{"face", 26, 26, true, false, uint8_t(0x89 + i / 190), uint8_t(0x40 + i % 190)};
        cache.Insert(key, Filled(26, 26, uint8_t(i)));
        EXPECT_LE(cache.Bytes(), cache.MaxBytes());
        // This lookup is what keeps the entry alive: a find counts as a use and makes it the most
        // recent. Being the first inserted, it would otherwise be among the first dropped.
        ASSERT_NE(cache.Find(kept), nullptr) << "the entry used on every step was dropped at " << i;
    }
    EXPECT_LT(cache.Count(), 1000u);
    EXPECT_GT(cache.Count(), 10u);
    // The oldest untouched entries went first; the newest are there with their own coverage.
    EXPECT_EQ(cache.Find({"face", 26, 26, true, false, 0x89, 0x40}), nullptr);
    const GlyphKey newestKey{"face", 26, 26, true, false, uint8_t(0x89 + 999 / 190), uint8_t(0x40 + 999 % 190)};
    const GlyphCoverage* newest = cache.Find(newestKey);
    ASSERT_NE(newest, nullptr);
    // The coverage value wraps as the insertion's did: uint8_t(999) is 231.
    EXPECT_EQ(*newest, Filled(26, 26, uint8_t(999)));
    EXPECT_EQ(cache.Find(kept)->values[0], 7);
}

TEST(GlyphCache, EveryPartOfTheKeyTellsEntriesApart) {
    GlyphCache cache(1 << 20);
    const GlyphKey base{"face", 26, 26, true, false, 0x88, 0x9F};
    std::vector<GlyphKey> keys = {base};
    std::string otherFace = "face2";
    // Each of the seven steps changes one field of the base key. If the cache ignored a field,
    // that key would overwrite the base entry, and both the count of 8 and the base's value of 0
    // would be wrong.
    for (int part = 0; part < 7; ++part) {
        GlyphKey k = base;
        if (part == 0) k.face = otherFace;
        if (part == 1) k.fontWidth = 25;
        if (part == 2) k.fontHeight = 27;
        if (part == 3) k.bold = false;
        if (part == 4) k.vertical = true;
        if (part == 5) k.first = 0x89;
        if (part == 6) k.second = 0xA0;
        keys.push_back(k);
    }
    for (size_t i = 0; i < keys.size(); ++i) cache.Insert(keys[i], Filled(1, 1, uint8_t(i)));
    EXPECT_EQ(cache.Count(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(cache.Find(keys[i])->values[0], i);
    // Inserting a key again replaces its entry; the cache owns its copy of the face.
    cache.Insert(base, Filled(1, 1, 99));
    // The caller's string changes after the insertion, and the entry must still be found under
    // "face2", spelled out afresh below. A cache that kept a mere reference to the caller's text
    // would lose it.
    otherFace = "changed";
    EXPECT_EQ(cache.Count(), keys.size());
    EXPECT_EQ(cache.Find(base)->values[0], 99);
    EXPECT_NE(cache.Find({"face2", 26, 26, true, false, 0x88, 0x9F}), nullptr);
}

TEST(GlyphCache, AnEntryLargerThanTheBoundIsKeptAlone) {
    GlyphCache cache(100);
    cache.Insert({"f", 1, 1, false, false, 'a', 'b'}, Filled(1, 1, 1));
    // Insert returns a reference to the stored entry, so the new one has to survive even though
    // its 1600 values exceed the bound of 100. Everything else is dropped to make room; until the
    // next insertion Bytes() may therefore be above MaxBytes().
    const GlyphCoverage& big = cache.Insert({"f", 40, 40, false, false, 'a', 'b'}, Filled(40, 40, 5));
    EXPECT_EQ(big.values.size(), 1600u);
    EXPECT_EQ(cache.Count(), 1u);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

// ---- real glyphs

class GlyphRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so each test of this fixture may count on
        // real Japanese glyphs.
        if (!renderer.Fonts().HasJapaneseFace()) {
            GTEST_SKIP() << "no Japanese font is installed (scripts/setup installs fonts-ipafont-gothic)";
        }
    }
    GlyphStyle Style(int w, int h, bool bold, bool vertical) {
        GlyphStyle s;
        s.face = face;
        s.fontWidth = w;
        s.fontHeight = h;
        s.bold = bold;
        s.vertical = vertical;
        return s;
    }
    // A cell is two Shift-JIS bytes: one two-byte character such as 漢 (0x8A, 0xBF), or two
    // half-width ones such as AB. A lone half-width character gets 0 as its second byte, and
    // anything after the second byte is ignored.
    static std::pair<uint8_t, uint8_t> Cell(const char* utf8) {
        std::string sjis = platform::Utf8ToSjis(utf8);
        return {uint8_t(sjis[0]), uint8_t(sjis.size() > 1 ? sjis[1] : 0)};
    }
    GlyphCoverage Fresh(const GlyphStyle& style, const char* utf8) {
        auto [a, b] = Cell(utf8);
        return renderer.Rasterize(style, a, b);
    }

    std::string face = platform::Utf8ToSjis("ＭＳ ゴシック");
    GlyphRenderer renderer;
};

// The upper bounds are exclusive. Coverage of 32 or less does not count, so the faint edge of a
// smoothed stroke that crosses into a neighbouring quarter is not taken for ink.
bool InkIn(const GlyphCoverage& c, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (c.At(x, y) > 32) return true;
        }
    }
    return false;
}

TEST_F(GlyphRendererTest, CachedCoverageEqualsFreshRasterisation) {
    const char* cells[] = {"漢", "あ", "AB", "ｱｲ", "。", "「", "ー"};
    const GlyphStyle styles[] = {Style(26, 26, true, false), Style(26, 26, false, false),
                                 Style(13, 20, true, false), Style(26, 26, true, true), Style(20, 13, false, true)};
    for (const GlyphStyle& style : styles) {
        for (const char* cell : cells) {
            auto [a, b] = Cell(cell);
            const GlyphCoverage fresh = renderer.Rasterize(style, a, b);
            ASSERT_EQ(fresh.width, style.fontWidth);
            ASSERT_EQ(fresh.height, style.fontHeight);
            EXPECT_EQ(renderer.Coverage(style, a, b), fresh) << cell;  // a miss, rasterised into the cache
            // The count is read after the first call has stored the entry; if it grew on the
            // second call, the lookup would have missed and drawn the glyph again.
            const size_t count = renderer.Cache().Count();
            EXPECT_EQ(renderer.Coverage(style, a, b), fresh) << cell;  // a hit
            EXPECT_EQ(renderer.Cache().Count(), count);
        }
    }
    // After all the others, the first entries still hold what they held.
    for (const char* cell : cells) {
        // Five styles by seven cells make 35 different keys by now. Had a later style overwritten
        // one of the first, the wrong shape would turn up here.
        auto [a, b] = Cell(cell);
        EXPECT_EQ(renderer.Coverage(styles[0], a, b), renderer.Rasterize(styles[0], a, b)) << cell;
    }
}

TEST_F(GlyphRendererTest, RenderGlyphLeavesTheCoverageInTheLayer) {
    Surface display = FilledSurface(100, 60, {0, 0, 0});
    TextLayer layer;
    ASSERT_TRUE(layer.Create(100, 60));
    const GlyphStyle style = Style(26, 26, true, false);
    auto [a, b] = Cell("漢");
    renderer.RenderGlyph(style, 21, 16, a, b, {255, 255, 64}, display, layer);
    const GlyphCoverage expected = renderer.Rasterize(style, a, b);
    int lit = 0;
    for (int j = 0; j < 26; ++j) {
        for (int i = 0; i < 26; ++i) {
            const uint8_t cov = expected.At(i, j);
            ASSERT_EQ(layer.coverage.At(21 + i, 16 + j), cov);
            // The text colour is red 255, green 255, blue 64, so red and green come out as the
            // coverage itself and blue as its scaled share.
            EXPECT_EQ(PixelAt(layer.colour, 21 + i, 16 + j), (Bgr{Mul(64, cov), cov, cov}));
            lit += cov == 255;
        }
    }
    // A blank glyph would pass all the comparisons above, so at least 41 fully covered pixels are
    // required.
    EXPECT_GT(lit, 40);
    EXPECT_EQ(layer.coverage.At(20, 16), 0);
}

TEST_F(GlyphRendererTest, VerticalWritingStandsKanjiUprightAndLaysHalfWidthOnItsSide) {
    const GlyphStyle across = Style(26, 26, false, false);
    const GlyphStyle down = Style(26, 26, false, true);
    // A kanji stands upright either way.
    EXPECT_EQ(Fresh(down, "漢"), Fresh(across, "漢"));
    // Half-width characters are turned a quarter clockwise: the first one at the top.
    const GlyphCoverage pairAcross = Fresh(across, "AB"), pairDown = Fresh(down, "AB");
    EXPECT_NE(pairDown, pairAcross);
    // A clockwise quarter turn takes (u, v) to (25 - v, u). The upright cell's top left corner (0,
    // 0) goes to the top right (25, 0), and the left half, which holds the A, becomes the top
    // half. The formula needs a square cell.
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 26; ++x) ASSERT_EQ(pairDown.At(x, y), pairAcross.At(y, 25 - x)) << x << "," << y;
    }
}

TEST_F(GlyphRendererTest, VerticalWritingUsesTheVerticalFormsOfMarksAndSmallKana) {
    // Marks move from the bottom left to the top right of the cell.

    for (bool bold : {false, true}) {
        for (const char* mark : {"。", "、"}) {
            const GlyphCoverage across = Fresh(Style(26, 26, bold, false), mark);
            const GlyphCoverage down = Fresh(Style(26, 26, bold, true), mark);
            // The cell is judged by quarters of 13 × 13. Written across, the bottom left must have
            // ink and the top right none; written down, the reverse. Checking the empty quarter as
            // well rules out a mark drawn in both places.
            EXPECT_TRUE(InkIn(across, 0, 13, 13, 26)) << mark;
            EXPECT_FALSE(InkIn(across, 13, 0, 26, 13)) << mark;
            EXPECT_TRUE(InkIn(down, 13, 0, 26, 13)) << mark;
            EXPECT_FALSE(InkIn(down, 0, 13, 13, 26)) << mark;
        }
    }
    // Small kana have vertical forms of their own, nearer the top right.
    const GlyphStyle across = Style(26, 26, false, false), down = Style(26, 26, false, true);
    for (const char* kana : {"ょ", "っ", "ァ"}) EXPECT_NE(Fresh(down, kana), Fresh(across, kana)) << kana;
}

TEST_F(GlyphRendererTest, CellSizesOutOfRangeDrawNothing) {
    // A zero side, a negative one and one just past the maximum are tried. The result has no
    // values at all, unlike a reduction that fails on a small glyph, which returns a cell of
    // zeros; callers must not index into it.
    for (auto [w, h] : {std::pair{0, 26}, std::pair{26, -1}, std::pair{GlyphRenderer::kMaxFontSide + 1, 26}}) {
        GlyphCoverage c = renderer.Rasterize(Style(w, h, true, false), 0x8A, 0xBF);
        EXPECT_TRUE(c.values.empty());
    }
    Surface display = FilledSurface(8, 8, {1, 2, 3});
    TextLayer layer;
    ASSERT_TRUE(layer.Create(8, 8));
    renderer.RenderGlyph(Style(0, 0, true, false), 0, 0, 0x8A, 0xBF, {}, display, layer);
    EXPECT_EQ(PixelAt(display, 0, 0), (Bgr{1, 2, 3}));
}

TEST_F(GlyphRendererTest, TheCacheBoundHoldsWhileRendering) {
    GlyphRenderer small(64 * 1024);
    const GlyphStyle style = Style(26, 26, true, false);
    int drawn = 0;
    // The second bytes 0x9F to 0xFC give 94 characters and the loop below adds 63, from 0x40 to
    // 0x7E, so 157 are drawn. At 676 bytes each that is 106,132 bytes, well over the bound of
    // 65,536, so entries have to be dropped.
    for (uint8_t second = 0x9F; second <= 0xFC && drawn < 200; ++second, ++drawn) {
        small.Coverage(style, 0x88, second);
        EXPECT_LE(small.Cache().Bytes(), small.Cache().MaxBytes());
    }
    for (uint8_t second = 0x40; second <= 0x7E && drawn < 200; ++second, ++drawn) small.Coverage(style, 0x89, second);
    EXPECT_LE(small.Cache().Bytes(), 64u * 1024u);
    EXPECT_LT(small.Cache().Count(), size_t(drawn));
    // This character was drawn first and not used since, so by now it has been dropped and
    // Coverage has to draw it again, with the same result.
    EXPECT_EQ(small.Coverage(style, 0x88, 0x9F), small.Rasterize(style, 0x88, 0x9F));
}

}  // namespace
}  // namespace vantrelle
