// The font service: Windows face names resolve to a Japanese face, cells lay out as TextOutA lays two bytes
// (full-width, half-width pairs, bad bytes), and the "@" faces turn full-width characters for vertical text.
#include "platform/font_rasterizer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

class FontRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts.HasJapaneseFace()) {
            GTEST_SKIP() << "no Japanese font is installed (scripts/setup installs fonts-ipafont-gothic)";
        }
    }

    CoverageBitmap Draw(const std::string& utf8Face, const std::string& cellBytes, int cellHeight, int halfWidth,
                        int boxWidth, int boxHeight, bool bold = false) {
        std::string face = Utf8ToSjis(utf8Face);
        CoverageBitmap box;
        EXPECT_TRUE(fonts.DrawCell({face, cellHeight, halfWidth, bold, boxWidth, boxHeight}, cellBytes, box));
        return box;
    }
    CoverageBitmap Draw78(const std::string& utf8Face, const std::string& utf8Cell) {
        return Draw(utf8Face, Utf8ToSjis(utf8Cell), 78, 39, 78, 78);
    }

    FontRasterizer fonts;
};

bool HasInk(const CoverageBitmap& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (b.At(x, y) != 0) return true;
        }
    }
    return false;
}

bool SameColumns(const CoverageBitmap& a, const CoverageBitmap& b, int x0, int x1) {
    for (int y = 0; y < a.height; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (a.At(x, y) != b.At(x, y)) return false;
        }
    }
    return true;
}

// A picture turned a quarter counter-clockwise.
CoverageBitmap TurnedCounterClockwise(const CoverageBitmap& upright) {
    CoverageBitmap out{upright.height, upright.width, {}};
    out.pixels.resize(upright.pixels.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = upright.At(upright.width - 1 - y, x);
        }
    }
    return out;
}

TEST_F(FontRasterizerTest, WindowsFaceNamesResolveToJapaneseFaces) {
    const ResolvedFace gothic = fonts.Resolve(Utf8ToSjis("ＭＳ ゴシック"), false);
    ASSERT_TRUE(gothic.found);
    EXPECT_TRUE(gothic.japanese) << gothic.family;
    const char* names[] = {"MS Gothic", "MSゴシック", "ＭＳ　ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝",
                           "MS UI Gothic", "メイリオ", "@ＭＳ ゴシック"};
    for (const char* name : names) {
        ResolvedFace face = fonts.Resolve(Utf8ToSjis(name), false);
        EXPECT_TRUE(face.found && face.japanese) << name << " -> " << face.family;
    }
    // Spellings of the same name are the same face.
    EXPECT_EQ(fonts.Resolve(Utf8ToSjis("MS Gothic"), false).file, gothic.file);
    EXPECT_EQ(fonts.Resolve(Utf8ToSjis("ＭＳ　ゴシック"), false).file, gothic.file);
    // With the proportional IPA face installed, the proportional Windows face gets it.
    if (fonts.Resolve("IPAPGothic", false).family == "IPAPGothic") {
        EXPECT_EQ(fonts.Resolve(Utf8ToSjis("ＭＳ Ｐゴシック"), false).family, "IPAPGothic");
        EXPECT_NE(fonts.Resolve(Utf8ToSjis("ＭＳ Ｐゴシック"), false).file, gothic.file);
    }
}

TEST_F(FontRasterizerTest, UnknownNamesFallBackToTheDefaultFaceAndInstalledFamiliesAreUsed) {
    const ResolvedFace gothic = fonts.Resolve(Utf8ToSjis("ＭＳ ゴシック"), false);
    for (const char* name : {"No Such Face", "", "ふぉんと"}) {
        EXPECT_EQ(fonts.Resolve(Utf8ToSjis(name), false).file, gothic.file) << name;
    }
    // A family that is installed is taken by its own name, Japanese or not.
    const ResolvedFace dejavu = fonts.Resolve("DejaVu Sans", false);
    if (dejavu.found && dejavu.family == "DejaVu Sans") {
        EXPECT_FALSE(dejavu.japanese);
    }
}

// A face without a glyph for a half-width character draws it with a stand-in that holds it: a Latin face
// for English text in a Japanese-only face, and here, the other way round, the half-width katakana ｱ in a
// Latin-only face.
TEST_F(FontRasterizerTest, HalfWidthCharacterTheFaceLacksIsDrawnWithAStandIn) {
    const ResolvedFace dejavu = fonts.Resolve("DejaVu Sans", false);
    if (!dejavu.found || dejavu.family != "DejaVu Sans") GTEST_SKIP() << "DejaVu Sans is not installed";
    const ResolvedFace standIn = fonts.ResolveLatinStandIn("DejaVu Sans", false, 0xFF71);
    ASSERT_TRUE(standIn.found);
    EXPECT_NE(standIn.family, "DejaVu Sans");
    EXPECT_FALSE(fonts.ResolveLatinStandIn(Utf8ToSjis("ＭＳ ゴシック"), false, 0x10FFFF).found);
    const CoverageBitmap cell = Draw("DejaVu Sans", "\xB1", 78, 39, 78, 78);
    EXPECT_TRUE(HasInk(cell, 0, 0, 39, 78)) << "drawn in its half cell";
    EXPECT_FALSE(HasInk(cell, 45, 0, 78, 78));
}

TEST_F(FontRasterizerTest, BoldWithoutABoldFontIsSynthetic) {
    const ResolvedFace regular = fonts.Resolve(Utf8ToSjis("ＭＳ ゴシック"), false);
    const ResolvedFace bold = fonts.Resolve(Utf8ToSjis("ＭＳ ゴシック"), true);
    ASSERT_TRUE(bold.found);
    EXPECT_FALSE(regular.syntheticBold);
    if (bold.file == regular.file) {
        EXPECT_TRUE(bold.syntheticBold);
    }
    const CoverageBitmap thin = Draw("ＭＳ ゴシック", Utf8ToSjis("漢"), 78, 39, 78, 78, false);
    const CoverageBitmap thick = Draw("ＭＳ ゴシック", Utf8ToSjis("漢"), 78, 39, 78, 78, true);
    long thinInk = 0, thickInk = 0;
    for (size_t i = 0; i < thin.pixels.size(); ++i) thinInk += thin.pixels[i], thickInk += thick.pixels[i];
    EXPECT_GT(thickInk, thinInk * 11 / 10);
}

TEST_F(FontRasterizerTest, HalfWidthPairsShareTheCellSideBySide) {
    struct Case {
        const char* pair;
        const char* left;   // the first character with a blank after it
        const char* right;  // a blank, then the second character
    };
    const Case cases[] = {{"AB", "A ", " B"}, {"ｱｲ", "ｱ ", " ｲ"}, {"9j", "9 ", " j"}};
    for (const Case& c : cases) {
        const CoverageBitmap pair = Draw78("ＭＳ ゴシック", c.pair);
        const CoverageBitmap left = Draw78("ＭＳ ゴシック", c.left);
        const CoverageBitmap right = Draw78("ＭＳ ゴシック", c.right);
        EXPECT_TRUE(HasInk(left, 0, 0, 39, 78)) << c.pair;
        EXPECT_FALSE(HasInk(left, 39, 0, 78, 78)) << c.pair;
        EXPECT_TRUE(SameColumns(pair, left, 0, 39)) << c.pair;
        EXPECT_TRUE(SameColumns(pair, right, 39, 78)) << c.pair;
    }
    // A full-width character fills both halves.
    const CoverageBitmap kanji = Draw78("ＭＳ ゴシック", "漢");
    EXPECT_TRUE(HasInk(kanji, 0, 0, 39, 78));
    EXPECT_TRUE(HasInk(kanji, 39, 0, 78, 78));
}

TEST_F(FontRasterizerTest, BadBytesDrawAQuestionMarkOrNothing) {
    const CoverageBitmap question = Draw("ＭＳ ゴシック", "? ", 78, 39, 78, 78);
    const CoverageBitmap a = Draw("ＭＳ ゴシック", "A ", 78, 39, 78, 78);
    EXPECT_EQ(Draw("ＭＳ ゴシック", std::string("\x81\x20", 2), 78, 39, 78, 78).pixels, question.pixels);
    // A lead byte with nothing after it, NUL and control bytes draw nothing.
    EXPECT_EQ(Draw("ＭＳ ゴシック", std::string("A\x88", 2), 78, 39, 78, 78).pixels, a.pixels);
    EXPECT_EQ(Draw("ＭＳ ゴシック", std::string("A\0", 2), 78, 39, 78, 78).pixels, a.pixels);
    const CoverageBitmap blank = Draw("ＭＳ ゴシック", std::string("\x01\x7F", 2), 78, 39, 78, 78);
    EXPECT_FALSE(HasInk(blank, 0, 0, 78, 78));
}

TEST_F(FontRasterizerTest, RequestsOutOfRangeAreRefused) {
    const std::string face = Utf8ToSjis("ＭＳ ゴシック");
    const CellRequest bad[] = {
        {face, 0, 39, false, 78, 78},
        {face, 78, 0, false, 78, 78},
        {face, 78, 39, false, 0, 78},
        {face, 78, 39, false, 78, -1},
        {face, 78, 39, false, FontRasterizer::kMaxBoxSide + 1, 78},
    };
    for (const CellRequest& request : bad) {
        CoverageBitmap box;
        EXPECT_FALSE(fonts.DrawCell(request, "AB", box));
        EXPECT_TRUE(box.pixels.empty());
    }
}

TEST_F(FontRasterizerTest, VerticalFacesTurnFullWidthCharactersWithTheirSizesExchanged) {
    // Upright, a 60-pixel cell with 45-pixel halves; the vertical face lays the same glyph on its side.
    const std::string kanji = Utf8ToSjis("漢");
    const CoverageBitmap upright = Draw("ＭＳ ゴシック", kanji, 90, 30, 60, 90);
    const CoverageBitmap vertical = Draw("@ＭＳ ゴシック", kanji, 60, 45, 90, 60);
    ASSERT_EQ(vertical.width, 90);
    EXPECT_EQ(vertical.pixels, TurnedCounterClockwise(upright).pixels);
    const CoverageBitmap horizontal = Draw("ＭＳ ゴシック", kanji, 60, 45, 90, 60);
    EXPECT_NE(vertical.pixels, horizontal.pixels);
    // Half-width characters are not turned.
    EXPECT_EQ(Draw78("@ＭＳ ゴシック", "AB").pixels, Draw78("ＭＳ ゴシック", "AB").pixels);
}

TEST_F(FontRasterizerTest, VerticalFacesUseVerticalPunctuation) {
    // The full stop turned with the rest would land at the bottom right of the line; its vertical form
    // (upright at the top right of the cell) lies at the top left before the turn.
    for (const char* mark : {"。", "、"}) {
        const CoverageBitmap across = Draw("ＭＳ ゴシック", Utf8ToSjis(mark), 78, 39, 78, 78);
        const CoverageBitmap turnedMark = TurnedCounterClockwise(across);
        const CoverageBitmap vertical = Draw78("@ＭＳ ゴシック", mark);
        EXPECT_TRUE(HasInk(turnedMark, 39, 39, 78, 78)) << mark;
        EXPECT_TRUE(HasInk(vertical, 0, 0, 39, 39)) << mark;
        EXPECT_FALSE(HasInk(vertical, 39, 39, 78, 78)) << mark;
    }
    // The long vowel mark runs along the line before the turn (down the column after it).
    const CoverageBitmap bar = Draw78("@ＭＳ ゴシック", "ー");
    EXPECT_TRUE(HasInk(bar, 5, 30, 10, 48) && HasInk(bar, 60, 30, 65, 48));
    EXPECT_FALSE(HasInk(bar, 0, 0, 78, 20));
}

TEST(VerticalForm, PunctuationAndBracketsHaveFormsAndOtherCharactersNone) {
    EXPECT_EQ(VerticalForm(0x3001), 0xFE11u);  // 、
    EXPECT_EQ(VerticalForm(0x300C), 0xFE41u);  // 「
    EXPECT_EQ(VerticalForm(0x2026), 0xFE19u);  // …
    EXPECT_EQ(VerticalForm(0x6F22), 0u);       // 漢
    EXPECT_EQ(VerticalForm('A'), 0u);
}

}  // namespace
}  // namespace vantrelle::platform
