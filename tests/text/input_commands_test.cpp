// The wait and input commands: their argument errors, the pointer and timer queries, lrclick's result, the
// click and timer traps, and the mode switches.
#include <gtest/gtest.h>

#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/script_reader.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;

// Runs one statement of the game block in-process; false when it ended with a script error.
bool RunStatement(InProcessEngine& engine, const std::string& statement) {
    engine.SetScriptUtf8(statement);
    EngineState& s = engine.state();
    // FailsWithError gives true when the callback raised a script error, so the negation makes
    // true mean that the statement ran through.
    return !engine.FailsWithError([&] {
        TokenBuffer name;
        ReadToken(s, name);
        DispatchCommand(s, name, false);
    });
}

struct ErrorCase {
    const char* statement;
    const char* caption;
    const char* message;
};

TEST(InputCommands, ArgumentErrorsNameTheCommand) {
    // For commands with two variables each argument is made wrong on its own while the other is
    // valid, so the case shows which check answered. getcursorpos has one message for both
    // arguments, and that text spells the name getcurpos. The four click trap commands share one
    // message too.
    const ErrorCase cases[] = {
        {"clickpos 1,%1", "構文エラー", "clickposの第一引数は数字変数です。"},
        {"clickpos %1,$2", "構文エラー", "clickposの第ニ引数は数字変数です。"},
        {"getmousepos $1,%1", "構文エラー", "getmouseposの第一引数は数字変数です。"},
        {"getmousepos %1,2", "構文エラー", "getmouseposの第ニ引数は数字変数です。"},
        {"getcursorpos 1,%1", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
        {"getcursorpos %1,2", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
        {"isdown 1", "構文エラー", "isdownの引数は数字変数です。"},
        {"isskip $1", "構文エラー", "isskipの引数は数字変数です。"},
        {"ispage 1", "構文エラー", "ispageの引数は数字変数です。"},
        {"isfull 1", "構文エラー", "isfullの引数は数字変数です。"},
        {"gettimer 1", "構文エラー", "gettimerの引数は数字変数です。"},
        {"setcursor 2,\"c.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
        {"abssetcursor -1,\"c.bmp\",0,0", "エラー", "カーソルは０（通常）と１（クリック消去用）です。"},
        {"trap label", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"lr_trap \"label\"", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"trap2 start", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"lr_trap2 of", "エラー", "trap命令のパラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"timertrap go,100", "エラー",
         "timertrap命令の第一パラメータは、offもしくは*ラベル名もしくはstopもしくはresumeです。"},
        {"mousecursor open", "エラー", "mousecursorのパラメータは、offかファイル名です。"},
        {"mousecursor \"missing.cur\"", "エラー", "カーソルファイルが見つかりません。"},
    };
    for (const ErrorCase& c : cases) {
        InProcessEngine engine;
        GameFolder game;
        // The last case looks for a cursor file by name. The test writes no file to this folder,
        // so the lookup has to fail.
        engine.state().gameFolder = game.Path();
        EXPECT_FALSE(RunStatement(engine, c.statement)) << c.statement;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.statement;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.statement;
    }
}

// One query: prepare sets the engine state, statement reads it into %5, and expected is the value
// that must arrive there. prepare is a plain function pointer, so the lambdas given for it can't
// capture anything.
struct QueryCase {
    const char* what;
    void (*prepare)(EngineState&);
    const char* statement;
    int32_t expected;
};

TEST(InputCommands, QueriesReportTheModesAndFlags) {
    const QueryCase cases[] = {
        {"neither mode", [](EngineState&) {}, "isskip %5", 0},
        {"skip mode", [](EngineState& s) { s.input.skipMode = true; }, "isskip %5", 1},
        {"automatic mode wins", [](EngineState& s) { s.input.skipMode = s.input.autoMode = true; }, "isskip %5", 2},
        {"page wait handed to textgosub", [](EngineState& s) { s.textOutput.pendingHookWait = 1; }, "ispage %5", 1},
        {"full screen", [](EngineState& s) { s.window.fullScreen = true; }, "isfull %5", 1},
        {"button up", [](EngineState&) {}, "isdown %5", 0},
    };
    for (const QueryCase& c : cases) {
        InProcessEngine engine;
        // No case expects -7, so a command that returns without writing its variable is caught,
        // even where the answer is 0.
        engine.state().vars.num[5] = -7;
        c.prepare(engine.state());
        ASSERT_TRUE(RunStatement(engine, c.statement)) << c.what;
        EXPECT_EQ(engine.state().vars.num[5], c.expected) << c.what;
    }
}

// The next cell's pixel position by the plain cell geometry: (21 + 3 × 26, 16 + 2 × 28) across, and in
// vertical writing line 2 is the third column from the right, column 3 the fourth cell down.
TEST(InputCommands, GetcursorposUsesTheCellGeometry) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    s.text.cursor = TextCursor{3, 2};
    ASSERT_TRUE(RunStatement(engine, "getcursorpos %1,%2"));
    EXPECT_EQ(s.vars.num[1], 21 + 3 * 26);
    EXPECT_EQ(s.vars.num[2], 16 + 2 * 28);
    s.textWindow.vertical = true;
    ASSERT_TRUE(RunStatement(engine, "getcursorpos %1,%2"));
    // In vertical writing the two parts of the cursor change roles. The line picks the column of
    // cells, 23 - 2 - 1 = 20 from the left and so x 541, and the position within the line gives y
    // 16 + 84 = 100.
    EXPECT_EQ(s.vars.num[1], 21 + (23 - 2 - 1) * 26);
    EXPECT_EQ(s.vars.num[2], 16 + 3 * 28);
}

TEST(InputCommands, SkipoffAndAutoclickSwitchTheModes) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    s.input.skipMode = s.input.autoMode = true;
    ASSERT_TRUE(RunStatement(engine, "skipoff"));
    EXPECT_FALSE(s.input.skipMode);
    EXPECT_FALSE(s.input.autoMode);

    ASSERT_TRUE(RunStatement(engine, "autoclick 1500"));
    EXPECT_TRUE(s.waits.autoClick);
    EXPECT_EQ(s.waits.autoClickTime, 1500);
    platform::Event posted;
    // The page display is switched off by a posted menu command. No main loop runs here, so the
    // command is still in the queue for the test to take out.
    ASSERT_TRUE(s.platform->PollEvent(posted));
    EXPECT_EQ(posted.type, platform::Event::Type::MenuCommand);
    EXPECT_EQ(posted.command, 40008) << "auto-click switches the page-at-a-time display off";
    ASSERT_TRUE(RunStatement(engine, "autoclick 0"));
    EXPECT_FALSE(s.waits.autoClick);
}

TEST(InputCommands, SetcursorLoadsTheCursorAndKeepsItsPlacement) {
    InProcessEngine engine;
    GameFolder game;
    EngineState& s = engine.state();
    s.gameFolder = game.Path();
    // The 16 pixels of width hold two animation cells of 8, and each cell is half picture and half
    // mask, which gives the cell width of 4 checked below.
    testing::WriteSolidBmp(game, "c.bmp", 16, 4, 0x123456);
    ASSERT_TRUE(RunStatement(engine, "abssetcursor 1,\":a/2,100,0;c.bmp\",600,400"));
    const ClickCursor& cursor = s.cursors.click[1];
    EXPECT_EQ(cursor.spec, ":a/2,100,0;c.bmp");
    EXPECT_FALSE(cursor.relative);
    EXPECT_EQ(cursor.offsetX, 600);
    EXPECT_EQ(cursor.offsetY, 400);
    EXPECT_EQ(cursor.surface.cellCount, 2);
    EXPECT_EQ(cursor.surface.CellWidth(), 4) << "two cells of picture and mask";
    // The same slot is loaded again, now by the relative command and with a bare file name. The
    // negative offset has to keep its sign.
    ASSERT_TRUE(RunStatement(engine, "setcursor 1,\"c.bmp\",-4,2"));
    EXPECT_TRUE(s.cursors.click[1].relative);
    EXPECT_EQ(s.cursors.click[1].offsetX, -4);
}

// ---- whole runs with scripted input


TEST(InputCommandsRun, LrclickTellsLeftFromRight) {
    // A right click gives 0 and a left click 1. The dump leaves out variables that are 0, so %0 is
    // missing from it, and the copy with 10 added proves that the right click was read.
    EXPECT_EQ(testing::RunGameWithEvents("lrclick:getret %0:mov %1,%0+10\nlrclick:getret %2:mov %3,%2+10",
                            "+600 rclick\n+100 click\n"),
              "%1=10\n%2=1\n%3=11\n");
}

TEST(InputCommandsRun, PointerAndClickPositions) {
    // getmousepos has to see the plain move without a click, while clickpos has to return the
    // place of the click itself. movemousecursor then moves the pointer from the script, and
    // getmousepos must follow it.
    EXPECT_EQ(testing::RunGameWithEvents("wait 650:getmousepos %0,%1:clickpos %2,%3\nmovemousecursor 5,6:getmousepos %4,%5",
                            "+600 move 30 40\n+700 click 50 60\n"),
              "%0=30\n%1=40\n%2=50\n%3=60\n%4=5\n%5=6\n");
}

struct TrapCase {
    const char* what;
    const char* body;
    const char* events;
    const char* vars;
};

TEST(InputCommandsRun, TrapsJumpWhenTheyShould) {
    // Apart from the timer loop, each script sets one variable on the straight path and another at
    // the label, so the dump tells which way the run went. In the stopped case %0=1 and %2=1
    // without %1 mean that the click during the wait was kept and the jump came at trap resume,
    // before the next statement. In the last case even timertrap off doesn't bring the click trap
    // back.
    const TrapCase cases[] = {
        {"an armed trap jumps at the click", "trap *hit\nwait 1000\nmov %0,1\nend\n*hit\nmov %2,1",
         "+700 click\n", "%2=1\n"},
        {"a stopped trap jumps at the resume",
         "trap *hit\ntrap stop\nwait 1000\nmov %0,1\ntrap resume\nmov %1,1\nend\n*hit\nmov %2,1",
         "+700 click\n", "%0=1\n%2=1\n"},
        {"resume without a click goes on", "trap *hit\ntrap stop\nwait 300\ntrap resume\nmov %1,1\nend\n*hit\nmov %2,1",
         "", "%1=1\n"},
        {"trap off disarms", "trap *hit\ntrap off\nwait 1000\nmov %0,1\nend\n*hit\nmov %2,1", "+700 click\n", "%0=1\n"},
        {"trap ignores right clicks", "trap *hit\nwait 1000\nmov %0,1\nend\n*hit\nmov %2,1", "+700 rclick\n", "%0=1\n"},
        {"lr_trap takes right clicks", "lr_trap *hit\nwait 1000\nmov %0,1\nend\n*hit\nmov %2,1", "+700 rclick\n",
         "%2=1\n"},
        {"timertrap fires at its deadline",
         "resettimer\ntimertrap *t,800\n*loop\nwait 10\ngoto *loop\n*t\ngettimer %0", "", "%0=800\n"},
        {"timertrap stop and resume",
         "timertrap *t,100\ntimertrap stop\nwait 300\nmov %1,1\ntimertrap resume\nmov %2,1\nend\n*t\nmov %3,1", "",
         "%1=1\n%3=1\n"},
        {"timertrap mode keeps the click trap away",
         "trap *hit\ntimertrap *t,5000\ntimertrap off\nwait 1000\nmov %0,1\nend\n*hit\nmov %2,1\nend\n*t\nmov %3,1",
         "+700 click\n", "%0=1\n"},
    };
    for (const TrapCase& c : cases) EXPECT_EQ(testing::RunGameWithEvents(c.body, c.events), c.vars) << c.what;
}

TEST(InputCommands, ATrapFindsAReleaseQueuedBehindOtherEvents) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    // Both ways through the script end in definereset, so the loop stops whether or not the trap
    // fires, and the variables tell which way it went.
    engine.SetScriptUtf8("*define\ngame\n*start\nmov %1,1\nmov %2,1\ndefinereset\n*hit\nmov %3,1\ndefinereset\n");
    BuildLabelTable(s);
    // The label goes straight into the trap state, without the asterisk it has in the script, so
    // no trap command has to run first.
    s.traps.clickLabel = "hit";
    platform::Event move, down, up;
    move.type = platform::Event::Type::MouseMove;
    down.type = platform::Event::Type::MouseDown;
    up.type = platform::Event::Type::MouseUp;
    // The release goes in last. A check that looked only at the front of the queue would find the
    // move and miss it.
    for (const platform::Event& e : {move, down, up}) s.platform->PostEvent(e);
    JumpToLabel(s, "start");
    RunMainLoop(s, false);
    EXPECT_EQ(s.vars.num[1], 0) << "the trap fires before the first statement";
    EXPECT_EQ(s.vars.num[3], 1);
    platform::Event left;
    int kept = 0;
    // Draining the queue shows what the trap left behind. A release still in it could count as a
    // second click later.
    while (s.platform->PollEvent(left)) {
        EXPECT_NE(left.type, platform::Event::Type::MouseUp);
        ++kept;
    }
    EXPECT_LE(kept, 2) << "the other events stay queued (or were handled), the release is gone";
}

}  // namespace
}  // namespace vantrelle
