// The save/load dialog of `systemcall savedlg` / `loaddlg`, answered from the events file: its slot list,
// OK with the confirmation of the slot menus, Cancel, and a save made through it loaded back.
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

// %8 tells whether slot 2 existed when the game started; the loaded game brings back its own %8 (0).
constexpr const char* kGame =
    "*define\ngame\n*start\ntextspeed 0\nfileexist %8,\"save2.dat\"\nsystemcall loaddlg\nmov %1,%8+10\n"
    "あいう@\nsystemcall savedlg,\"ignored\"\nmov %2,%1\nmov %3,%8\nend\n";

EngineRun Play(const GameFolder& game, const std::string& events) {
    EngineRunOptions options;
    options.events = events;
    options.dumpVars = true;
    options.maxTimeMs = 20000;
    EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return run;
}

std::string EmptySlot(int n) {
    static const char* const digits[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９"};
    return std::string("しおり") + digits[n - 1] + "　－－－－－－－－－－－－";
}

std::string EmptyList() {
    std::string list = "{";
    for (int n = 1; n <= 9; ++n) list += (n > 1 ? "|" : "") + EmptySlot(n);
    return list + "}";
}

TEST(SaveLoadDialog, SavesIntoTheChosenSlotAfterTheQuestionAndLoadsItBack) {
    GameFolder game;
    game.Write("0.txt", kGame);
    // Load: slot 1 is empty, so OK opens the dialog again; Cancel returns to the game. Save: slot 1, "いいえ"
    // in the question (the dialog comes back at once, before Return is released), then slot 2 and "はい".
    const EngineRun first = Play(game,
                                 "+0 text 0\n+0 answer ok\n+0 answer cancel\n+600 click\n"
                                 "+0 text 0\n+0 answer ok\n+150 key Right\n+150 keydown Return\n"
                                 "+0 text 1\n+0 answer ok\n+0 keyup Return\n+150 key Left\n+150 key Return\n");
    const std::string empty = EmptyList();
    EXPECT_NE(first.stderrText.find("[ロードメニュー] " + empty + " -1\n[ロードメニュー] " + empty + " 0\n"
                                    "[セーブメニュー] " + empty + " -1\n[セーブメニュー] " + empty + " -1\n"),
              std::string::npos)
        << first.stderrText;
    EXPECT_FALSE(game.Exists("save1.dat"));
    ASSERT_TRUE(game.Exists("save2.dat"));
    EXPECT_EQ(DumpedNumber(first.varsText, 2), 10);

    // The second run finds slot 2 saved (%8 = 1), loads it and so goes on with the saved game's %8 = 0.
    const EngineRun second = Play(game, "+0 text 1\n+0 answer ok\n+150 key Left\n+150 key Return\n+600 click\n"
                                        "+0 answer cancel\n");
    const std::string head = "[ロードメニュー] {" + EmptySlot(1) + "|しおり２　";
    const size_t list = second.stderrText.find(head);
    ASSERT_NE(list, std::string::npos) << second.stderrText;
    EXPECT_NE(second.stderrText.substr(list + head.size(), 3), "－");  // slot 2 shows its date
    EXPECT_NE(second.stderrText.find("[セーブメニュー]"), std::string::npos);
    EXPECT_EQ(DumpedNumber(second.varsText, 3), 0);
    EXPECT_EQ(DumpedNumber(second.varsText, 2), 10);
}

TEST(SaveLoadDialog, CancelAndEscapeChangeNothing) {
    for (const char* answer : {"+0 answer cancel\n", "+0 text 3\n+0 answer cancel\n"}) {
        GameFolder game;
        game.Write("0.txt", kGame);
        const EngineRun run = Play(game, std::string("+0 answer cancel\n+600 click\n") + answer);
        for (int n = 1; n <= 9; ++n) EXPECT_FALSE(game.Exists("save" + std::to_string(n) + ".dat")) << answer;
        EXPECT_EQ(DumpedNumber(run.varsText, 2), 10);
    }
}

}  // namespace
}  // namespace vantrelle
