// Selections: the option chosen with the pointer and the keyboard, the label or variable it leads to, the
// colours of the options, the custom selection's helpers, the centred menu layout and the errors.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "core/script_reader.h"
#include "graphics/screen_surfaces.h"
#include "platform/text_encoding.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"
#include "text/buttons.h"
#include "text/selections.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;
using testing::RunGameWithEvents;

// The default window: lines 28 pixels apart from y 16, cells 26 wide from x 21. Option k of a selection
// at the top of an empty page covers the rows 16 + 28k … 43 + 28k.
constexpr int kTextX = 21;
constexpr int kTextY = 16;
constexpr int kPitchY = 28;

// The point lies 5 pixels right and 10 down inside the cell, clear of its edges: option 1 gives
// move 26 54, within its rows 44 to 71. The text carries no delay, so the caller has to put one in
// front.
std::string MoveToOption(int k, int column = 0) {
    return "move " + std::to_string(kTextX + 5 + column * 26) + " " + std::to_string(kTextY + 10 + k * kPitchY);
}

struct RunCase {
    const char* what;
    const char* body;
    std::string events;
    const char* vars;
};

TEST(SelectionsRun, TheChosenOptionLeadsToItsLabelOrVariable) {
    // The number counts the options on the screen. In the first case the empty second option is
    // left out, so pick1 hits うえ and jumps to *c.
    const std::string pick1 = "+600 " + MoveToOption(1) + "\n+20 click\n";
    const std::string pick0 = "+600 " + MoveToOption(0) + "\n+20 click\n";
    const RunCase cases[] = {
        {"select leaves out the empty option with its label",
         "select \"あい\",*a,\"\",*b,\"うえ\",*c\n*a\nmov %0,1\nend\n*b\nmov %0,2\nend\n*c\nmov %0,3", pick1, "%0=3\n"},
        {"selnum counts only the options shown", "selnum %0,\"X\",\"\",\"Z\"\nmov %1,%0+10", pick1, "%0=1\n%1=11\n"},
        {"an option list over several lines is one list",
         "select \"あ\" , *a ,\n    \"い\",  *b\n*a\nmov %0,1\nend\n*b\nmov %0,2", pick1, "%0=2\n"},
        {"a list with the commas at the line starts",
         "selnum %0,\"あ\"\n\t,\"い\"\n\t,\"う\"\nmov %1,1", "+600 " + MoveToOption(2) + "\n+20 click\n",
         "%0=2\n%1=1\n"},
        {"selgosub returns after the list",
         "selgosub \"あ\",*a,\"い\",*b\nmov %1,5\nend\n*a\nmov %0,1\nreturn\n*b\nmov %0,2\nreturn", pick0,
         "%0=1\n%1=5\n"},
        {"a click beside the options chooses nothing",
         "selnum %0,\"あ\",\"い\"\nmov %1,1", "+600 move 300 30\n+20 click\n+50 " + MoveToOption(1) + "\n+20 click\n",
         "%0=1\n%1=1\n"},
        {"a click lands where it is given without a move first", "selnum %0,\"あ\",\"い\"\nmov %1,1",
         "+600 click 30 50\n", "%0=1\n%1=1\n"},
        {"the selection starts at the text cursor's column",
         "locate 3,0\nselnum %0,\"え\",\"お\"\nmov %1,1", "+600 " + MoveToOption(1, 3) + "\n+20 click\n", "%0=1\n%1=1\n"},
        {"Down from nothing lights the first option, then wraps from the last to the first",
         "selnum %0,\"あ\",\"い\",\"う\"\nmov %1,1", "+600 key Down\n+200 key Down\n+200 key Down\n+200 key Down\n+200 char space\n",
         "%1=1\n"},
        {"Up from nothing lights the last option", "selnum %0,\"あ\",\"い\",\"う\"\nmov %1,1",
         "+600 key Up\n+200 key Up\n+200 char space\n", "%0=1\n%1=1\n"},
        {"a held arrow key moves once every 125 ms", "selnum %0,\"あ\",\"い\",\"う\",\"え\"\nmov %1,1",
         "+600 keydown Down\n+300 keyup Down\n+100 char space\n", "%0=2\n%1=1\n"},
        {"a typed Space or Return chooses the highlighted option", "selnum %0,\"あ\",\"い\"\nmov %1,1",
         "+600 " + MoveToOption(1) + "\n+20 char space\n", "%0=1\n%1=1\n"},
        {"a right click in the window layout goes on with the selection after the window erase",
         "selnum %0,\"あ\",\"い\"\nmov %1,1", "+600 rclick\n+100 click\n+100 " + MoveToOption(1) + "\n+20 click\n",
         "%0=1\n%1=1\n"},
    };
    // The dump leaves out variables that are 0. That is why the case that wraps from the last
    // option back to the first, which is number 0, expects only %1=1.
    for (const RunCase& c : cases) EXPECT_EQ(RunGameWithEvents(c.body, c.events), c.vars) << c.what;
}

TEST(SelectionsRun, CustomSelectionHandsItsOptionsToTheScript) {
    // The empty option is dropped before the script sees the list, so getcselnum gives 2 and うえ
    // has number 1 instead of 2. cselgoto 1 therefore leads to *c, which sets %3 to 3. Number 5 is
    // past the end and has to read as an empty string.
    const char* body =
        "csel \"あ\",*a,\"\",*b,\"うえ\",*c\n"
        "*customsel\n"
        "getcselnum %0\n"
        "getcselstr $0,1\n"
        "getcselstr $1,5\n"
        "if $0 == \"うえ\" mov %1,1\n"
        "if $1 == \"\" mov %2,1\n"
        "cselgoto 1\n"
        "*a\nmov %3,1\nend\n*b\nmov %3,2\nend\n*c\nmov %3,3";
    const std::string vars = RunGameWithEvents(body, "");
    EXPECT_EQ(testing::DumpedNumber(vars, 0), 2) << vars;
    EXPECT_EQ(testing::DumpedNumber(vars, 1), 1) << vars;
    EXPECT_EQ(testing::DumpedNumber(vars, 2), 1) << "an option the csel did not have reads empty";
    EXPECT_EQ(testing::DumpedNumber(vars, 3), 3) << vars;
}

TEST(SelectionsRun, RgosubDuringASelectionReturnsAfterTheCommand) {
    const char* body =
        "selnum %0,\"あ\",\"い\"\n"
        "mov %1,%1+1\nend\n"
        "*rsub\nmov %2,1\nreturn";
    // The only event is the right click. %0 stays out of the dump because nothing was chosen, and
    // %1=1 shows that return led to the statement after selnum.
    const std::string vars = RunGameWithEvents(body, "+600 rclick\n", "rgosub *rsub");
    EXPECT_EQ(vars, "%1=1\n%2=1\n") << "the selection is not shown again after the subroutine";
}

// ---- the colours, read from screenshots

// Whether a pixel of exactly `rgb` lies in option k's first cell.
bool OptionHasColour(const testing::Screenshot& shot, int k, uint32_t rgb) {
    // The 26 rows are fewer than the pitch of 28, so the search for one option can't reach the
    // next: option 0 is read from 16 to 41 and option 1 starts at 44.
    for (int y = kTextY + k * kPitchY; y < kTextY + k * kPitchY + 26; ++y)
        for (int x = kTextX; x < kTextX + 26; ++x)
            if (shot.Rgb(x, y) == rgb) return true;
    return false;
}

TEST(SelectionsRun, OptionsShowTheNormalAndTheHighlightedColour) {
    struct ColourCase {
        const char* define;
        uint32_t highlighted;
        uint32_t normal;
    } cases[] = {
        {"", 0xFFFFFF, 0xAAAAAA},
        {"selectcolor #ff4000,#2080c0", 0xFF4000, 0x2080C0},
    };
    for (const ColourCase& c : cases) {
        GameFolder game;
        // The filled square gives pixels of the pure text colour. Thin strokes could consist of
        // blended edge pixels, which an exact comparison would miss.
        game.Write("0.txt", std::string("*define\n") + c.define + "\ngame\n*start\nselnum %0,\"■\",\"■\"\nend\n");
        testing::EngineRunOptions options;
        // The shot must come before the click, since the click ends the selection. Option 1 is
        // under the pointer and option 0 is not, so one picture shows both colours.
        options.events = "+600 " + MoveToOption(1) + "\n+20 shot a.png\n+10 click\n";
        const testing::EngineRun run = testing::RunEngineHeadless(game, options);
        ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
        const testing::Screenshot shot = testing::ReadScreenshot(game.FullPath("a.png"));
        ASSERT_TRUE(shot.Loaded());
        EXPECT_TRUE(OptionHasColour(shot, 0, c.normal)) << c.define;
        EXPECT_FALSE(OptionHasColour(shot, 0, c.highlighted)) << c.define;
        EXPECT_TRUE(OptionHasColour(shot, 1, c.highlighted)) << c.define;
        EXPECT_FALSE(OptionHasColour(shot, 1, c.normal)) << c.define;
    }
}

// ---- the routine in the menu layout, as the right-click menu runs it

// An in-process engine whose platform plays `events` (an events file) on the virtual clock.
class MenuSelection : public ::testing::Test {
protected:
    // Has to be called before Run. It gives the engine a platform that plays the events, creates
    // the surfaces and switches both the waits and the look to the menu. It returns void because
    // ASSERT leaves the function with a plain return.
    void Start(const std::string& events) {
        game.WriteBytes("events.txt", events);
        platform::HeadlessOptions options;
        options.eventsFile = game.FullPath("events.txt");
        std::string error;
        platform = platform::CreateHeadlessPlatform(options, error);
        ASSERT_NE(platform, nullptr) << error;
        EngineState& s = engine.state();
        s.platform = platform.get();
        CreateScreenSurfaces(s);
        s.textLayer.Create(s.screen.width, s.screen.height);
        s.waits.menuMode = true;
        look.menu = true;
    }
    // Gives the index of the chosen option or kSelectionAbandoned. ABCD is the longest text and
    // sets the width of the area that reacts to the pointer. Events left over by one call remain
    // for the next, so a test can call this twice.
    int Run() {
        const std::array<std::string_view, 3> texts{"ABCD", "EF", "GH"};
        return RunSelection(engine.state(), texts, TextCursor{}, look);
    }

    GameFolder game;
    // The engine gets only a raw pointer to this platform. Members are destroyed in reverse order,
    // so declaring platform before engine lets the engine go first, while the pointer is still
    // valid.
    std::unique_ptr<platform::Platform> platform;
    InProcessEngine engine;
    SelectionLook look;
};

// Three options of a menu pitch of 28 around the middle of a 480-high screen: option k from
// 240 − (1 − k) × 28; the longest has 4 bytes, so with the font 26 wide they span 640/2 ± 26.
TEST_F(MenuSelection, OptionsAreCentredOnTheScreen) {
    // Option 2 starts at row 268, so y 271 is inside it, while 345 and 212 are the last column and
    // the first row of option 0. Each Run uses up one move and one click.
    Start("+10 move 300 271\n+10 click\n+50 move 345 212\n+10 click\n");
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(Run(), 0);
}

TEST_F(MenuSelection, RightClickAbandonsTheChoice) {
    Start("+10 move 300 250\n+10 rclick\n");
    EXPECT_EQ(Run(), kSelectionAbandoned);
}

TEST_F(MenuSelection, ClicksOutsideTheColumnsChooseNothing) {
    // The columns run from 294 to 345. 293 and 346 are the first pixels outside on either side, so
    // only the third click may end the selection, and y 250 belongs to option 1.
    Start("+10 click 293 250\n+10 click 346 250\n+10 click 294 250\n");
    EXPECT_EQ(Run(), 1);
}

// ---- errors

bool RunStatement(InProcessEngine& engine, const std::string& statement, bool defineBlock = false) {
    engine.SetScriptUtf8(statement + "\n");
    EngineState& s = engine.state();
    return !engine.FailsWithError([&] {
        TokenBuffer name;
        ReadToken(s, name);
        DispatchCommand(s, name, defineBlock);
    });
}

TEST(SelectionCommands, BadArgumentsAreReported) {
    // This statement and the csel below have one option more than the limits of 50 and 20 named in
    // the messages.
    std::string fiftyOne = "selnum %0";
    for (int i = 0; i < 51; ++i) fiftyOne += ",\"a" + std::to_string(i) + "\"";
    std::string cselTwentyOne = "csel ";
    for (int i = 0; i < 21; ++i) cselTwentyOne += std::string(i ? "," : "") + "\"a\",*a";
    const struct {
        std::string statement;
        const char* caption;
        const char* message;
    } cases[] = {
        {"selnum 1,\"a\"", "構文エラー", "selnumの第一引数は数値変数です。"},
        {"getcselnum $1", "構文エラー", "getcselnumの第一引数は数字変数です。"},
        {"getcselstr %1,0", "構文エラー", "getcselstrの第一引数は文字変数です。"},
        {"selectcolor ff0000,#000000", "エラー", "selectcolorのパラメータが違います。"},
        {"selectcolor #ff0000,000000", "エラー", "selectcolorのパラメータが違います。"},
        {"csel \"a\",*a", "ラベルエラー", "ラベル*customselは存在しません"},
        {"cselgoto 0", "エラー", "cselgotoの選択肢番号0はありません。"},
        {"select \"\",*a,\"\",*b", "エラー", "表示する選択肢がひとつもありません。"},
        {fiftyOne, "エラー", "選択肢が多すぎます（50個まで）。"},
        {cselTwentyOne, "エラー", "選択肢が多すぎます（20個まで）。"},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        EXPECT_FALSE(RunStatement(engine, c.statement, c.statement.starts_with("selectcolor"))) << c.statement;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.statement;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.statement;
    }
}

TEST(SelectionCommands, CselbtnMakesACaptionButtonOfTheOptionsSize) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    // The options are put in place directly, since csel itself needs a *customsel label. They are
    // stored as Shift-JIS, where あいう takes six bytes, and at 13 pixels a byte that makes the width
    // of 78.
    s.selections.customTexts[0] = platform::Utf8ToSjis("あいう");
    s.selections.customCount = 1;
    ASSERT_TRUE(RunStatement(engine, "cselbtn 0,7,100,200"));
    ASSERT_EQ(s.buttons.count, 1);
    const ButtonEntry& e = s.buttons.entries[0];
    EXPECT_EQ(e.kind, ButtonKind::Caption);
    EXPECT_EQ(e.number, 7);
    EXPECT_EQ(e.x, 100);
    EXPECT_EQ(e.y, 200);
    EXPECT_EQ(e.w, 3 * 26) << "six bytes of cells 26 wide";
    EXPECT_EQ(e.h, 28);
    EXPECT_EQ(e.right, 100 + 78 - 1);
    // Only option 0 exists. Asking for number 3 is no error: the command succeeds and adds
    // nothing.
    ASSERT_TRUE(RunStatement(engine, "cselbtn 3,8,0,0"));
    EXPECT_EQ(s.buttons.count, 1) << "no button for an option the csel did not have";
    // Raising the count to the maximum stands in for a full table, so one more button has to give
    // the overflow error.
    s.buttons.count = kMaxButtons;
    EXPECT_FALSE(RunStatement(engine, "cselbtn 0,9,0,0"));
    EXPECT_EQ(engine.ErrorMessage(), "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
}

}  // namespace
}  // namespace vantrelle
