// Display lines: timing on the virtual clock, waits and their input, automatic waits, the textgosub
// handover, ruby, text buttons, the text commands and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "platform/text_encoding.h"
#include "shell/main_window.h"
#include "shell/menu_bar.h"
#include "tests/core/in_process_engine.h"
#include "tests/text/text_page_fixture.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::InProcessEngine;
using testing::ReadScreenshot;
using testing::RunEngineHeadless;
using testing::Screenshot;

// The default window: cells of 26 × 26 pixels, 26 apart, lines 28 apart, the first at (21, 16). The default
// window tint over the black start-up screen is black, so any lit pixel in a cell's box is text.
constexpr int kTextX = 21;
constexpr int kTextY = 16;
constexpr int kPitchX = 26;
constexpr int kPitchY = 28;

bool CellLit(const Screenshot& shot, int column, int line) {
    const int x0 = kTextX + column * kPitchX, y0 = kTextY + line * kPitchY;
    for (int y = y0; y < y0 + 26; ++y)
        for (int x = x0; x < x0 + 26; ++x)
            if (shot.Rgb(x, y) != 0) return true;
    return false;
}

// The cells lit on a text line, as a pattern of '#' and '.', for the first `columns` cells.
std::string LinePattern(const Screenshot& shot, int line, int columns = 12) {
    std::string pattern;
    for (int c = 0; c < columns; ++c) pattern += CellLit(shot, c, line) ? '#' : '.';
    return pattern;
}

std::string Lit(int n, int columns = 12) { return std::string(size_t(n), '#') + std::string(size_t(columns - n), '.'); }

// ---- whole runs of the engine: what the window shows at given moments of the virtual clock

struct ShotExpectation {
    const char* file;
    int line;
    int lit;  // leading cells lit on that line (the rest of the first 12 dark)
};

struct TimedCase {
    const char* name;
    const char* body;    // the game block after *start
    const char* events;  // headless events; start-up takes 505 ms before the body runs
    std::vector<ShotExpectation> shots;
    const char* define = "";
};

class TimedTextTest : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedTextTest, WindowShowsTheExpectedCells) {
    const TimedCase& c = GetParam();
    GameFolder game;
    // The closing pause keeps the window up for shots taken after the last input.
    game.Write("0.txt", std::string("*define\n") + c.define + "\ngame\n*start\n" + c.body + "\nwait 2000\nend\n");
    EngineRunOptions options;
    options.events = c.events;
    options.maxTimeMs = 20000;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    for (const ShotExpectation& e : c.shots) {
        const Screenshot shot = ReadScreenshot(game.FullPath(e.file));
        ASSERT_TRUE(shot.Loaded()) << e.file;
        EXPECT_EQ(LinePattern(shot, e.line), Lit(e.lit)) << e.file << " line " << e.line;
    }
}

// Text speed 29 gives 30 ms a character (the delay pumps in 3 ms steps until the time is over): the
// characters appear at 505, 535, 565, …
const TimedCase kTimedCases[] = {
    {"SpeedZeroShowsTheWholeLineAtOnce", "textspeed 0\nあいうえおかきくけこ@",
     "+506 shot a.png\n+10 click\n", {{"a.png", 0, 10}}},
    {"CharactersAppearOneByOneOnTheClock", "textspeed 29\nあいうえおかきくけこ@",
     "+610 shot a.png\n+60 shot b.png\n+500 click\n+10 click\n", {{"a.png", 0, 4}, {"b.png", 0, 6}}},
    {"ClickDuringTheDelayShowsTheRestAndTheNextLineIsTimedAgain",
     "textspeed 100\nあいうえおかきくけこ@\nあいうえおかきくけこ@",
     "+560 click\n+20 shot a.png\n+20 click\n+50 shot b.png\n+500 click\n+10 click\n",
     {{"a.png", 0, 10}, {"a.png", 1, 0}, {"b.png", 1, 1}}},
    {"AtWaitsForAClickAndBackslashClearsThePage", "textspeed 0\nあいう@えお\\かき",
     "+600 shot a.png\n+10 click\n+50 shot b.png\n+10 click\n+50 shot c.png\n",
     {{"a.png", 0, 3}, {"b.png", 0, 5}, {"c.png", 0, 2}}},
    {"PauseWIsNotEndedByClicksButByEnter", "textspeed 1\nあ!w5000い@",
     "+600 click\n+50 shot a.png\n+50 key Return\n+50 shot b.png\n+100 click\n",
     {{"a.png", 0, 1}, {"b.png", 0, 2}}},
    {"PauseDIsEndedByAClick", "textspeed 1\nあ!d5000い@", "+600 click\n+50 shot a.png\n+100 click\n",
     {{"a.png", 0, 2}}},
    {"SkipKeyShowsTheRestOfTheLineAtOnce", "textspeed 100\nあいうえおかきくけこ@",
     "+560 keydown Control\n+20 keyup Control\n+20 shot a.png\n", {{"a.png", 0, 10}}},
    {"ClickstrFromTheDefineBlockWaitsInTheGame", "textspeed 0\nあ。い",
     "+600 shot a.png\n+10 click\n+50 shot b.png\n", {{"a.png", 0, 2}, {"b.png", 0, 3}}, "clickstr \"。\",2"},
    // The events file's keys type their characters as the window's keys do: Return and Space are clicks.
    {"ReturnDuringTheDelayShowsTheRest", "textspeed 100\nあいうえおかきくけこ@",
     "+560 key Return\n+20 shot a.png\n+500 click\n", {{"a.png", 0, 10}}},
    {"SpaceAndReturnKeysEndClickWaits", "textspeed 0\nあいう@えお@か",
     "+600 key space\n+50 shot a.png\n+10 key Return\n+50 shot b.png\n", {{"a.png", 0, 5}, {"b.png", 0, 6}}},
    {"PageAtATimeSkipsClickWaitsButNotPageWaits", "textspeed 0\nあ@い@う\\え",
     "+10 menu 40007\n+600 shot a.png\n+10 click\n+50 shot b.png\n", {{"a.png", 0, 3}, {"b.png", 0, 1}}},
};

INSTANTIATE_TEST_SUITE_P(TextOutput, TimedTextTest, ::testing::ValuesIn(kTimedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextOutputTrace, TraceKeepsWritingDisplayLines) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\ntextspeed 0\nあい\nend\n");
    EngineRunOptions options;
    options.trace = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.stderrText.find("0.txt:5 \"あい\""), std::string::npos) << run.stderrText;
}

// ---- in-process runs: the engine state after a game block

class TextOutputRun : public ::testing::Test {
protected:
    void SetUp() override { testing::PrepareTextPage(engine.state()); }
    EngineState& state() { return engine.state(); }
    // Runs a game block; a second run in the same test starts afresh from the `definereset` of the first.
    bool Run(const std::string& define, const std::string& body, const std::string& routines = "") {
        state().life.restartRequested = false;
        return engine.RunGame(define, body, routines);
    }
    std::string Page(int n) {
        const std::string* page = LookbackPage(state(), n);
        return page ? platform::SjisToUtf8(*page) : std::string("(none)");
    }
    // The leftmost pixel with text coverage in rows top..bottom, or −1.
    int LeftmostCoverage(int top, int bottom) {
        const TextCoverageMap& map = state().textLayer.coverage;
        for (int x = 0; x < map.width; ++x)
            for (int y = top; y <= bottom; ++y)
                if (map.At(x, y) != 0) return x;
        return -1;
    }
    bool AnyCoverage(int left, int top, int right, int bottom) {
        const TextCoverageMap& map = state().textLayer.coverage;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (map.At(x, y) != 0) return true;
        return false;
    }
    // The display colour (0xRRGGBB) at the first fully covered pixel of the cell at pixel (x0, y0).
    uint32_t SolidTextColour(int x0, int y0) {
        const TextCoverageMap& map = state().textLayer.coverage;
        const Surface& display = state().surfaces.display;
        for (int y = y0; y < y0 + 26; ++y)
            for (int x = x0; x < x0 + 26; ++x)
                if (map.At(x, y) == 255) {
                    const uint8_t* p = display.Row(y) + 3 * x;
                    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
        return 0xFFFFFFFFu;
    }
    InProcessEngine engine;
};

// Waits are counted by the time they take: autoclick ends each after 500 ms, and instant lines take none.
struct ClickstrCase {
    const char* name;
    int line;            // the text line the display line starts on
    const char* text;
    int waits;
    int pagesClosed;     // page waits close the lookback page
    int finalLine;
};

class ClickstrTest : public TextOutputRun, public ::testing::WithParamInterface<ClickstrCase> {};

TEST_P(ClickstrTest, AutomaticWaitsFollowTheListedCharacters) {
    const ClickstrCase& c = GetParam();
    ASSERT_TRUE(Run("clickstr \"。！\",2", "autoclick 500\ntextspeed 0\nlocate 0," + std::to_string(c.line) + "\n" + c.text));
    const uint32_t elapsed = state().platform->Ticks();
    EXPECT_EQ(int((elapsed + 250) / 500), c.waits) << elapsed << " ms";
    EXPECT_EQ(int(state().lookback.pages.size()), c.pagesClosed);
    EXPECT_EQ(state().text.cursor.line, c.finalLine);
}

// With 16 lines and a margin of 2, lines 0..13 take click waits and lines 14 and 15 page waits.
const ClickstrCase kClickstrCases[] = {
    {"ClickWaitAboveTheMargin", 13, "あ。い", 1, 0, 14},
    {"PageWaitWithinTheMargin", 14, "あ。い", 1, 1, 1},
    {"RunOfListedCharactersWaitsOnceAfterTheLast", 0, "あ。！い", 1, 0, 1},
    {"AtAfterTheCharacterIsTheOnlyWait", 0, "あ。@い", 1, 0, 1},
    {"UnderscoreSuppressesTheWait", 0, "あ_。い", 0, 0, 1},
    {"UnderscoreAtIsNoWaitAtAll", 0, "あ。_@い", 0, 0, 1},
    {"UnderscoreBackslashIsNoPageWait", 0, "あ_\\い", 0, 0, 1},
    {"EachListedCharacterWaits", 0, "あ。い。う", 2, 0, 1},
    {"ListedCharacterAtTheEnd", 0, "あ。", 1, 0, 1},
    {"PlainTextHasNoWait", 0, "あいう", 0, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(TextOutput, ClickstrTest, ::testing::ValuesIn(kClickstrCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The textgosub routine stands in for the wait and resumes the script right after it.
struct TextgosubCase {
    const char* name;
    const char* text;
    int calls;
    int pendingHookWait;
    const char* closedPage;  // newest closed lookback page, or "(none)"
    const char* currentPage;
};

class TextgosubTest : public TextOutputRun, public ::testing::WithParamInterface<TextgosubCase> {};

TEST_P(TextgosubTest, HandsTheWaitToTheRoutine) {
    const TextgosubCase& c = GetParam();
    ASSERT_TRUE(Run("textgosub *tg\nclickstr \"。\",2", std::string("textspeed 0\n") + c.text,
                    "*tg\ntexec\nmov %10,%10+1\nreturn\n"))
        << engine.ErrorMessage();
    EXPECT_EQ(NumVar(state(), 10), c.calls);
    EXPECT_EQ(state().textOutput.pendingHookWait, c.pendingHookWait);
    EXPECT_EQ(Page(1), c.closedPage);
    EXPECT_EQ(Page(0), c.currentPage);
    EXPECT_EQ(state().callStack.depth, 0);
}

const TextgosubCase kTextgosubCases[] = {
    {"ClickstrResumesAfterTheListedCharacter", "あ。い", 1, 0, "(none)", "あ。い\n"},
    {"AtInsideALineResumesOnTheSameLine", "あ@い", 1, 0, "(none)", "あい\n"},
    {"AtAtTheLineEndBreaksTheLineInTexec", "あ@\nい", 1, 0, "(none)", "あ\nい\n"},
    {"BackslashClearsThePageInTexec", "あ\\い", 1, 1, "あ", "い\n"},
    // The rest of the line is taken again from the script, so its variables are read afresh.
    {"ClickstrResumesAfterTheCellWhateverTheVariablesAre", "あ。%11い", 1, 0, "(none)", "あ。０い\n"},
};

INSTANTIATE_TEST_SUITE_P(TextOutput, TextgosubTest, ::testing::ValuesIn(kTextgosubCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextOutputRun, ClickstrWithLinepageResumesAfterTheCellNotTheAppendedWait) {
    ASSERT_TRUE(Run("textgosub *tg\nclickstr \"。\",2\nlinepage", "textspeed 0\nあ。い",
                    "*tg\ntexec\nmov %10,%10+1\nreturn\n"))
        << engine.ErrorMessage();
    EXPECT_EQ(NumVar(state(), 10), 2) << "the wait after 。 and the page wait linepage appends";
    EXPECT_EQ(Page(1), "あ。い");
}

// Ruby: two base characters of 26 pixels, two ruby characters. Each ruby byte reserves one ruby width:
// 4 × 13 = 52 fits the base; 4 × 20 = 80 is 28 wider, the base moves right by 14 and the column by
// 28 / 26 = 1.
struct RubyCase {
    int rubySize;
    int shift;
    int column;
};

class RubyTest : public TextOutputRun, public ::testing::WithParamInterface<RubyCase> {};

TEST_P(RubyTest, WideRubyCentresTheBase) {
    const RubyCase& c = GetParam();
    const std::string size = std::to_string(c.rubySize);
    // The line ends in "/" so that the column stays as the group left it. Line 2 leaves room above.
    ASSERT_TRUE(Run("rubyon " + size + "," + size, "textspeed 0\nlocate 0,2\n(あい/かな)/")) << engine.ErrorMessage();
    int x = 0, baseTop = 0;
    CellPosition(state(), 0, 2, x, baseTop);
    const int withRuby = LeftmostCoverage(baseTop, baseTop + 25);
    EXPECT_EQ(state().text.cursor.column, c.column);
    EXPECT_EQ(Page(0), "(あい/かな)");
    EXPECT_TRUE(AnyCoverage(0, baseTop - c.rubySize, 639, baseTop - 1)) << "no ruby above the base";

    // The same base without ruby, for the glyph's own left bearing.
    state().textLayer.Clear();
    ASSERT_TRUE(Run("rubyon " + size + "," + size, "textspeed 0\nlocate 0,2\nあい/"));
    EXPECT_EQ(withRuby - LeftmostCoverage(baseTop, baseTop + 25), c.shift);
}

INSTANTIATE_TEST_SUITE_P(TextOutput, RubyTest, ::testing::Values(RubyCase{13, 0, 2}, RubyCase{20, 14, 3}));

struct ButtonCase {
    const char* text;
    std::vector<TextButtonEntry> buttons;
};

class TextButtonTest : public TextOutputRun, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(TextButtonTest, RecordsTheMarkedButtons) {
    const ButtonCase& c = GetParam();
    ASSERT_TRUE(Run("", std::string("textspeed 0\n") + c.text));
    const TextOutputState& out = state().textOutput;
    ASSERT_EQ(out.textButtonCount, int(c.buttons.size()));
    for (size_t i = 0; i < c.buttons.size(); ++i) {
        EXPECT_EQ(out.textButtons[i].number, c.buttons[i].number) << i;
        EXPECT_EQ(out.textButtons[i].xStart, c.buttons[i].xStart) << i;
        EXPECT_EQ(out.textButtons[i].xEnd, c.buttons[i].xEnd) << i;
        EXPECT_EQ(out.textButtons[i].y, c.buttons[i].y) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TextOutput, TextButtonTest,
                         ::testing::Values(ButtonCase{"<1あい>う", {{1, 21, 73, 16}}},
                                           ButtonCase{"あ<12い>う<3え>", {{12, 47, 73, 16}, {3, 99, 125, 16}}},
                                           ButtonCase{"<4あい", {}}, ButtonCase{"あ>い", {}}));

TEST_F(TextOutputRun, ButtonTextIsDrawnInTheLinkColour) {
    ASSERT_TRUE(Run("linkcolor 0,255,0", "textspeed 0\n<1あ>い"));
    EXPECT_EQ(SolidTextColour(kTextX, kTextY), 0x00FF00u);
    EXPECT_EQ(SolidTextColour(kTextX + kPitchX, kTextY), 0xFFFFFFu);
}

TEST_F(TextOutputRun, ColourCodesSetTheTextColour) {
    ASSERT_TRUE(Run("setcolor 255,#0000ff", "textspeed 0\n#ff0000あ&255い"));
    EXPECT_EQ(SolidTextColour(kTextX, kTextY), 0xFF0000u);
    EXPECT_EQ(SolidTextColour(kTextX + kPitchX, kTextY), 0x0000FFu);
}

TEST_F(TextOutputRun, SlashAtTheEndContinuesOnTheSameLine) {
    ASSERT_TRUE(Run("", "textspeed 0\nあい/\nう"));
    EXPECT_EQ(Page(0), "あいう\n");
    EXPECT_TRUE(AnyCoverage(kTextX + 2 * kPitchX, kTextY, kTextX + 3 * kPitchX - 1, kTextY + 25));
    EXPECT_EQ(state().text.cursor.line, 1);
    EXPECT_EQ(state().text.cursor.column, 0);
}

// A typed Enter during a character's delay shows the rest of the line at once; another character does not.
TEST_F(TextOutputRun, EnterDuringTheDelayShowsTheRest) {
    struct Case {
        uint32_t character;
        bool skipped;
    } cases[] = {{13, true}, {'a', false}};
    for (const Case& c : cases) {
        platform::Event typed;
        typed.type = platform::Event::Type::Char;
        typed.character = c.character;
        state().platform->PostEvent(std::move(typed));
        const uint32_t start = state().platform->Ticks();
        ASSERT_TRUE(Run("", "textspeed 100\nあいう/"));
        const uint32_t elapsed = state().platform->Ticks() - start;
        EXPECT_EQ(elapsed < 100, c.skipped) << c.character << ": " << elapsed << " ms";
    }
}

TEST_F(TextOutputRun, GetnextlineGivesTheStartOfTheNextLine) {
    ASSERT_TRUE(Run("", "locate 0,3\ngetnextline %1,%2"));
    EXPECT_EQ(NumVar(state(), 1), kTextX);
    EXPECT_EQ(NumVar(state(), 2), kTextY + 4 * kPitchY);
}

TEST_F(TextOutputRun, LookbackHoldsTheShownPages) {
    ASSERT_TRUE(Run("", "autoclick 500\ntextspeed 0\nあい\nう\\\nえ(漢/かん)\ngettext $1\ncheckpage %1,1\ncheckpage %2,2"));
    EXPECT_EQ(Page(1), "あい\nう");
    EXPECT_EQ(platform::SjisToUtf8(StrVar(state(), 1)), "え(漢/かん)");
    EXPECT_EQ(NumVar(state(), 1), 1);
    EXPECT_EQ(NumVar(state(), 2), 0);
}

// Lines shown at once copy into the window picture only the cells they drew while nothing else ran since
// the last copy; a command between them that drew into the display alone (drawtext tints the window once
// more) makes the next line copy the whole window again. Either way the window picture ends as the display.
TEST_F(TextOutputRun, InstantLinesLeaveTheWindowPictureAsTheDisplay) {
    for (const bool commandBetween : {false, true}) {
        SetUp();
        state().surfaces.display.Fill(0xFFFFFF);
        state().surfaces.background.Fill(0xFFFFFF);
        state().textWindow.textSpeed = 0;
        for (const char* line : {"あい", "うえ", "お", "かき"}) {
            if (commandBetween && std::string_view(line) == "お") DispatchCommand(state(), "drawtext", false);
            DisplayLine(state(), platform::Utf8ToSjis(line));
            const Surface& window = state().surfaces.window;
            const Surface& display = state().surfaces.display;
            ASSERT_TRUE(window.pixels == display.pixels) << line << (commandBetween ? " after drawtext" : "");
        }
        EXPECT_TRUE(AnyCoverage(kTextX, kTextY + 3 * kPitchY, kTextX + 25, kTextY + 3 * kPitchY + 25));
    }
}

TEST_F(TextOutputRun, WindowComesBackWithTheFirstText) {
    ASSERT_TRUE(Run("", "textspeed 0\nあ\ntextoff"));
    EXPECT_FALSE(state().textWindow.windowShown);
    ASSERT_TRUE(Run("", "textspeed 0\nあ\ntextoff\nい"));
    EXPECT_TRUE(state().textWindow.windowShown);
}

TEST_F(TextOutputRun, DefaultSpeedDependsOnTheTextSpeedDialogItem) {
    // The dialog's speed once a script inserted the text-speed item (even when killmenu took it away
    // again), else the speed menu's choice (-1).
    const struct {
        const char* menu;
        int speed;
    } cases[] = {
        {"", -1},
        {"resetmenu\ninsertmenu \"速度\",textspeed", 30},
        {"resetmenu\ninsertmenu \"速度\",textspeed\nkillmenu 0", 30},
        {"resetmenu\ninsertmenu \"終了\",end", -1},
    };
    for (const auto& c : cases) {
        const std::string define = std::string("defaultspeed 30,20,10\n") + c.menu;
        ResetWindowSettings(state());  // as a restart does before the define block runs again
        ASSERT_TRUE(Run(define, "textspeed 5\n!sdあ/")) << c.menu;
        EXPECT_EQ(state().textWindow.textSpeed, c.speed) << c.menu;
        ResetWindowSettings(state());
        ASSERT_TRUE(Run(define, "textspeed 5\ntextspeeddefault")) << c.menu;
        EXPECT_EQ(state().textWindow.textSpeed, c.speed) << c.menu;
    }
    ASSERT_TRUE(Run("", "mov %3,7\n!s%3あ/"));
    EXPECT_EQ(state().textWindow.textSpeed, 7);
}

TEST_F(TextOutputRun, SettingCommandsStoreTheirValues) {
    ASSERT_TRUE(Run("kidokuskip\nwindoweffect 15,300,\"mask.bmp\"", "erasetextwindow 2\nkidokumode 0"));
    const TextOutputState& out = state().textOutput;
    EXPECT_EQ(out.windowEffect.number, 15);
    EXPECT_EQ(out.windowEffect.duration, 300);
    EXPECT_EQ(out.windowEffect.image, "mask.bmp");
    EXPECT_EQ(out.eraseSetting, 1);
    EXPECT_TRUE(out.keepForStandingImages);
    EXPECT_FALSE(state().readSkipMode);
    EXPECT_EQ(state().readTextRecord.size(), size_t(state().script.length / 8));
    ASSERT_TRUE(Run("windoweffect 1", ""));
    EXPECT_EQ(state().textOutput.windowEffect.number, 1);
    EXPECT_EQ(state().textOutput.windowEffect.duration, 0);
}

struct ErrorCase {
    const char* name;
    const char* body;
    const char* caption;
    const char* message;
};

class TextOutputErrorTest : public TextOutputRun, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(TextOutputErrorTest, ReportsTheError) {
    const ErrorCase& c = GetParam();
    EXPECT_FALSE(Run("", std::string("textspeed 0\n") + c.body));
    EXPECT_EQ(engine.ErrorCaption(), c.caption);
    EXPECT_EQ(engine.ErrorMessage(), c.message);
}

const ErrorCase kErrorCases[] = {
    {"SetcolorAbove255", "setcolor 256,#ffffff", "エラー", "setcolorの番号は0-255です"},
    {"SetcolorNegative", "setcolor -1,#ffffff", "エラー", "setcolorの番号は0-255です"},
    {"TextWhileTextModeIsOff", "textmode 0\nあ", "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。"},
    {"CellOutsideTheWindow", "locate 30,0\nあ", "エラー！", "文字がウィンドウからはみ出ました"},
    {"SlashNotAtTheEnd", "あ/い", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
    {"GetnextlineFirstNotNumeric", "getnextline $1,%2", "構文エラー", "getnextlineの第１，２引数は数字変数です。"},
    {"GetnextlineSecondNotNumeric", "getnextline %1,$2", "構文エラー", "getnextlineの第１，２引数は数字変数です。"},
    {"CheckpageNotNumeric", "checkpage $1,1", "構文エラー", "checkpageの第一引数は数字変数です。"},
    {"GettextNotString", "gettext %1", "構文エラー", "gettextの引数は文字変数です。"},
};

INSTANTIATE_TEST_SUITE_P(TextOutput, TextOutputErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrelle
