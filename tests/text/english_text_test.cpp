// Half-width text in display lines: how half-width characters share cells, English lines between
// back-quotes (word wrap, codes, variables, clickstr on punctuation), and the later dialect's language and
// line-breaking commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "platform/text_encoding.h"
#include "tests/core/in_process_engine.h"
#include "tests/text/text_page_fixture.h"
#include "text/lookback.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

// The default window: cells of 26 × 26 pixels, 26 apart, lines 28 apart, the first at (21, 16).
constexpr int kTextX = 21;
constexpr int kTextY = 16;
constexpr int kPitchX = 26;
constexpr int kPitchY = 28;

class HalfWidthTextTest : public ::testing::Test {
protected:
    void SetUp() override { testing::PrepareTextPage(engine.state()); }
    EngineState& state() { return engine.state(); }
    bool HasJapaneseFace() { return state().glyphs.Fonts().HasJapaneseFace(); }

    bool Run(const std::string& define, const std::string& body) {
        state().life.restartRequested = false;
        return engine.RunGame(define, "autoclick 500\ntextspeed 0\n" + body);
    }
    bool Covered(int left, int top, int right, int bottom) {
        const TextCoverageMap& map = state().textLayer.coverage;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (map.At(x, y) != 0) return true;
        return false;
    }
    // The number of cells of a text line with ink in them.
    int LitCells(int line, int columns = 12) {
        int n = 0;
        for (int c = 0; c < columns; ++c) {
            const int x0 = kTextX + c * kPitchX, y0 = kTextY + line * kPitchY;
            if (Covered(x0, y0, x0 + 25, y0 + 25)) ++n;
        }
        return n;
    }
    // A text line as its cells show it: two marks a cell, its left and its right half, '#' with ink and
    // '.' without, cells separated by spaces; trailing empty cells left out.
    std::string Cells(int line, int columns = 12) {
        std::string out;
        size_t used = 0;
        for (int c = 0; c < columns; ++c) {
            const int x0 = kTextX + c * kPitchX, y0 = kTextY + line * kPitchY;
            if (c > 0) out += ' ';
            // A half-width glyph may reach a pixel or two past its half: each half is judged by its outer part.
            out += Covered(x0, y0, x0 + 9, y0 + 25) ? '#' : '.';
            out += Covered(x0 + 16, y0, x0 + 25, y0 + 25) ? '#' : '.';
            if (out.substr(out.size() - 2) != "..") used = out.size();
        }
        return out.substr(0, used);
    }
    std::string Page() {
        const std::string* page = LookbackPage(state(), 0);
        return page ? platform::SjisToUtf8(*page) : std::string("(none)");
    }
    uint32_t Elapsed() { return state().platform->Ticks(); }
    InProcessEngine engine;
};

struct CellCase {
    const char* name;
    const char* define;
    const char* body;  // after `mov $1,"abc"` and `mov %1,42`
    std::vector<const char*> lines;  // Cells() of lines 0, 1, …
};

class CellLayoutTest : public HalfWidthTextTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CellLayoutTest, CharactersTakeTheirCells) {
    if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    const CellCase& c = GetParam();
    state().textWindow.charsPerLine = 5;  // ten half cells a line
    ASSERT_TRUE(Run(c.define, std::string("mov $1,\"abc\"\nmov %1,42\n") + c.body)) << engine.ErrorMessage();
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(Cells(int(i)), c.lines[i]) << "line " << i;
}

const CellCase kCellCases[] = {
    // Two half-width characters share a cell, so an even run keeps today's layout.
    {"EvenRunSharesCells", "", "あ10行", {"## ## ##"}},
    // An odd run before a two-byte character: the last one has a cell of its own.
    {"OddRunBeforeTwoByteCharacter", "", "あ100行", {"## ## #. ##"}},
    {"VariableOfOddLength", "", "$1あ", {"## #. ##"}},
    {"FinalHalfWidthCharacterIsDrawn", "", "123", {"## #."}},
    // Inline codes after an odd run still act: the wait is no text, and the colour is no text either.
    {"CodesAfterAnOddRun", "", "1!w10b#ff0000c@d", {"#. #. #. #."}},
    // A space inside a half-width run is drawn as a space, in its half cell.
    {"SpaceInsideARun", "", "1 b", {"#. #."}},
    // English between back-quotes: one character a half cell, wrapped at spaces.
    {"EnglishWrapsAtSpaces", "", "`aaa bbb ccc`", {"## #. ## #.", "## #."}},
    {"EnglishWordStartingInARightHalfMovesDown", "", "`aaaaaa bbbb`", {"## ## ##", "## ##"}},
    {"EnglishWordLongerThanALineIsSplit", "", "`abcdefghijklm`", {"## ## ## ## ##", "## #."}},
    {"EnglishBlanksAtALineStartAreDropped", "", "`aaaaaaaa   bb`", {"## ## ## ##", "##"}},
    {"EnglishNumbersAreHalfWidth", "", "`%1 x`", {"## .#"}},
    {"LanguageEnglishLaysOutHalfWidthLines", "language english", "\"aa bbbb cccc", {"## #. ## ##", "## ##"}},
};

INSTANTIATE_TEST_SUITE_P(HalfWidth, CellLayoutTest, ::testing::ValuesIn(kCellCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HalfWidthTextTest, EnglishLineKeepsItsCodesAndVariables) {
    ASSERT_TRUE(Run("", "mov $1,\"Tom\"\n`Hello $1.@ Bye! (see) and/or %1%`")) << engine.ErrorMessage();
    EXPECT_EQ(Page(), "Hello Tom. Bye! (see) and/or 0%\n");
    EXPECT_EQ(Elapsed() / 500, 1u) << "one click wait, at the @";
}

TEST_F(HalfWidthTextTest, EnglishLineJoinsTheNextWithSlash) {
    ASSERT_TRUE(Run("", "`Once upon/\n` a time`")) << engine.ErrorMessage();
    EXPECT_EQ(Page(), "Once upon a time\n");
}

struct EnglishClickstrCase {
    const char* text;
    unsigned waits;
};

class EnglishClickstrTest : public HalfWidthTextTest, public ::testing::WithParamInterface<EnglishClickstrCase> {};

TEST_P(EnglishClickstrTest, BackQuotedPunctuationWaits) {
    const EnglishClickstrCase& c = GetParam();
    ASSERT_TRUE(Run("clickstr `.?!`,2", std::string("`") + c.text + "`")) << engine.ErrorMessage();
    EXPECT_EQ((Elapsed() + 250) / 500, c.waits) << c.text;
}

const EnglishClickstrCase kEnglishClickstrCases[] = {
    {"One. Two? Three", 2},
    {"Pi is 3.14 or so", 0},
    {"Wait... what?!", 2},
    {"At the end.", 1},
    {"No wait here.@", 1},
    {"Not this one_. Go", 0},
};

INSTANTIATE_TEST_SUITE_P(HalfWidth, EnglishClickstrTest, ::testing::ValuesIn(kEnglishClickstrCases));

TEST_F(HalfWidthTextTest, AddkinsokuAddsToTheLineBreakingRules) {
    if (!HasJapaneseFace()) GTEST_SKIP() << "no Japanese font is installed";
    state().textWindow.charsPerLine = 4;
    // ” would start line 1: with addkinsoku it may not, so え moves down with it.
    ASSERT_TRUE(Run("addkinsoku \"”\",\"“\"", "あいうえ”お")) << engine.ErrorMessage();
    EXPECT_EQ(LitCells(0), 3);
    EXPECT_EQ(LitCells(1), 3);
}

TEST_F(HalfWidthTextTest, LanguageRejectsAnUnknownLanguage) {
    EXPECT_FALSE(Run("language klingon", ""));
    EXPECT_EQ(engine.ErrorMessage(), "languageの引数はenglishかjapaneseです。");
}

// The settings of today's define blocks written with back-quotes read as with double quotes.
TEST_F(HalfWidthTextTest, BackQuotedStringsStandForDoubleQuotedOnes) {
    ASSERT_TRUE(Run("savename `Save`,`Load`,`Slot`\nstralias name,`Mina`\nclickstr ``,2",
                    "mov $0,name\nif $0 == `Mina` mov %5,1\nlen %6,`four`"))
        << engine.ErrorMessage();
    EXPECT_EQ(state().saves.saveTitle, "Save");
    EXPECT_EQ(state().saves.slotLabel, "Slot");
    EXPECT_EQ(NumVar(state(), 5), 1);
    EXPECT_EQ(NumVar(state(), 6), 4);
    EXPECT_TRUE(state().textOutput.clickstrChars.empty());
}

TEST_F(HalfWidthTextTest, BgcopyKeepsWhatTheWindowShows) {
    EngineState& s = state();
    ASSERT_TRUE(Run("", "bg #00ff00,1\nbgcopy")) << engine.ErrorMessage();
    const uint8_t* p = s.surfaces.background.Row(10) + 3 * 10;
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_TRUE(s.scene.bgName.empty());
}

TEST_F(HalfWidthTextTest, SaveonAndSaveoffAreAcceptedInTheDefineBlock) {
    ASSERT_TRUE(Run("saveoff", "")) << engine.ErrorMessage();
    EXPECT_FALSE(state().saveSnapshotsOn);
    ASSERT_TRUE(Run("saveon", "")) << engine.ErrorMessage();
    EXPECT_TRUE(state().saveSnapshotsOn);
}

}  // namespace
}  // namespace vantrelle
