// The right-click menu and the system calls, played from the events file as a player would.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::DumpedNumber;
using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

constexpr const char* kMenuDefine = "rmenu \"セーブ\",save,\"ロード\",load,\"リセット\",reset,\"終了\",end\n";

EngineRun Play(const GameFolder& game, const std::string& events, int status = 0) {
    EngineRunOptions options;
    options.events = events;
    options.dumpVars = true;
    options.maxTimeMs = 20000;
    EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, status) << run.stderrText;
    return run;
}

// Opens the menu at a click wait and picks its n-th item (1-based) with the keys.
std::string PickItem(int n) {
    std::string events = "+600 rclick\n";
    for (int i = 0; i < n; ++i) events += "+150 key Down\n";
    return events + "+150 key Return\n";
}
// In the slot list: the first slot; then "はい" in the question.
const std::string kFirstSlotYes = "+150 key Down\n+150 key Return\n+150 key Left\n+150 key Return\n";

TEST(RightClickMenu, SaveThroughTheMenuThenLoadThroughItInAFreshRun) {
    GameFolder game;
    game.Write("0.txt", std::string("*define\n") + kMenuDefine +
                            "game\n*start\ntextspeed 0\nmov %300,%300+1\nmov %1,%300\nあいう@\nmov %2,%1\nend\n");
    Play(game, PickItem(1) + kFirstSlotYes + "+100 click\n");
    ASSERT_TRUE(game.Exists("save1.dat"));
    // The second run counts %300 from 0 again (no globalon): its own %1 is 1 too, so the load is seen in %5.
    game.Write("0.txt", std::string("*define\n") + kMenuDefine +
                            "game\n*start\ntextspeed 0\nmov %5,7\nmov %300,%300+1\nmov %1,%300\nあいう@\nmov %2,%1\nend\n");
    const EngineRun second = Play(game, PickItem(2) + kFirstSlotYes + "+100 click\n");
    EXPECT_EQ(DumpedNumber(second.varsText, 2), 1);
    EXPECT_EQ(DumpedNumber(second.varsText, 5), 0);  // the saved game never set it
}

TEST(RightClickMenu, AnEmptySlotCannotBeLoadedAndEscapeGoesBackToTheGame) {
    GameFolder game;
    game.Write("0.txt", std::string("*define\n") + kMenuDefine + "game\n*start\ntextspeed 0\nあいう@\nmov %2,1\nend\n");
    const EngineRun run = Play(game, PickItem(2) + "+150 key Down\n+150 key Return\n+150 key Escape\n+100 click\n");
    EXPECT_EQ(DumpedNumber(run.varsText, 2), 1);
}

TEST(RightClickMenu, ResetAndEndAskFirst) {
    GameFolder game;
    game.Write("0.txt", std::string("*define\n") + kMenuDefine +
                            "game\n*start\ntextspeed 0\nmov %300,%300+1\nあいう@\nmov %2,%300\nend\n");
    // Reset: "いいえ" (Right) returns to the menu, which then resets with "はい".
    const EngineRun reset = Play(game, PickItem(3) + "+150 key Right\n+150 key Return\n+150 key Escape\n+100 rclick\n"
                                       "+150 key Down\n+150 key Down\n+150 key Down\n+150 key Return\n+150 key Left\n+150 key Return\n"
                                       "+600 click\n");
    EXPECT_EQ(DumpedNumber(reset.varsText, 2), 2);  // the game block ran a second time
    const EngineRun end = Play(game, PickItem(4) + "+150 key Left\n+150 key Return\n");
    EXPECT_EQ(DumpedNumber(end.varsText, 2), 0);
}

TEST(RightClickMenu, RmodeAndRoffStopRightClicksButNotSystemCalls) {
    GameFolder game;
    // With rmode 0 the right click does nothing and the next click goes on; systemcall save still opens the
    // slot list, which Escape leaves.
    game.Write("0.txt", std::string("*define\n") + kMenuDefine +
                            "game\n*start\ntextspeed 0\nrmode 0\nあいう@\nsystemcall save\nmov %2,1\nend\n");
    const EngineRun run = Play(game, "+600 rclick\n+100 click\n+150 key Down\n+150 key Return\n+150 key Left\n+150 key Return\n");
    EXPECT_EQ(DumpedNumber(run.varsText, 2), 1);
    EXPECT_TRUE(game.Exists("save1.dat"));
    GameFolder off;
    off.Write("0.txt", "*define\nroff\ngame\n*start\ntextspeed 0\nあいう@\nsystemcall windowerase\nmov %2,1\nend\n");
    const EngineRun erased = Play(off, "+600 rclick\n+100 click\n+100 click\n");
    EXPECT_EQ(DumpedNumber(erased.varsText, 2), 1);
}

TEST(RightClickMenu, BadWordsAreReported) {
    struct Case {
        const char* define;
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"rmenu \"a\",savedlg", "", "rmenu命令へのパラメータが間違っています。"},
        {"", "systemcall end", "systemcall命令へのパラメータが間違っています。"},
        {"menuselectcolor #ffffff,aaaaaa,#555599", "", "menuselectcolorのパラメータが違います。"},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.Write("0.txt", std::string("*define\n") + c.define + "\ngame\n*start\n" + c.body + "\nend\n");
        const EngineRun run = Play(game, "", 1);
        EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    }
}

}  // namespace
}  // namespace vantrelle
