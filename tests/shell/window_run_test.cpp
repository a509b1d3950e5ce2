// Whole-engine headless runs that choose menu items and press keys through the events file, and look at
// what the player would see: boxes, the game starting over, the engine ending.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

// A game block that only lets the window work: every round gives it about 300 ms.
constexpr const char* kIdleGame = "*start\n*idle\nmenu_click_def\ngoto *idle\n";

EngineRun RunWithEvents(const GameFolder& game, const std::string& events, unsigned maxTimeMs = 3000) {
    EngineRunOptions options;
    options.events = events;
    options.maxTimeMs = maxTimeMs;
    options.dumpVars = true;
    return RunEngineHeadless(game, options);
}

TEST(WindowRun, VersionItemShowsTheAboutBox) {
    struct Case {
        const char* define;
        const char* shown;
    } cases[] = {
        {"", "[バージョン情報] Vantrelle Version 2.49\nCopyright (C) the Vantrelle developers\n"},
        {"versionstr \"物語 第二版\",\"制作 夜明け\"\n", "[バージョン情報] 物語 第二版\n制作 夜明け\n"},
    };
    for (const auto& c : cases) {
        GameFolder game;
        game.Write("0.txt", std::string("*define\n") + c.define + "game\n" + kIdleGame);
        const EngineRun run = RunWithEvents(game, "+600 menu 40005\n", 1500);
        EXPECT_EQ(run.exitStatus, 3) << run.stderrText;
        EXPECT_EQ(run.stderrText.substr(0, run.stderrText.find("vantrelle:")), c.shown);
    }
}

TEST(WindowRun, DialogItemsOpenTheirDialogs) {
    GameFolder game;
    game.Write("0.txt", std::string("*define\ngame\n") + kIdleGame);
    game.Write("trace.582", "");  // debug mode: the version item asks for a variable instead
    setenv("VANTRELLE_MEDIA_ROOTS", "", 1);  // no mounted media: the CD drive list holds the default alone
    const EngineRun run = RunWithEvents(
        game, "+600 menu 40020\n+0 menu 40024\n+0 menu 40030\n+0 menu 40005\n+0 text 7\n+0 text -3\n", 1500);
    unsetenv("VANTRELLE_MEDIA_ROOTS");
    EXPECT_EQ(run.stderrText.substr(0, run.stderrText.find("vantrelle:")),
              "[ＣＤドライブ選択] {デフォルト} 0\n"
              "[ボリュームの設定] ボイス 0 効果音 0 ＢＧＭ 0\n"
              "[文字表示設定] 表示速度 速い 20 遅い\n"
              "[数値入力] \"\"\n"
              "[数値入力] 7 \"\"\n");
    EXPECT_NE(run.varsText.find("%7=-3\n"), std::string::npos) << run.varsText;
}

TEST(WindowRun, VariableEditorRefusesANumberOutsideTheVariables) {
    GameFolder game;
    game.Write("0.txt", std::string("*define\ngame\n") + kIdleGame);
    game.Write("trace.582", "");
    const EngineRun run = RunWithEvents(game, "+600 menu 40005\n+0 text 4096\n+0 text 1\n", 1500);
    EXPECT_EQ(run.exitStatus, 3) << run.stderrText;
    EXPECT_NE(run.stderrText.find("[変数の設定] 変数の番号は０～４０９５です。\n"), std::string::npos) << run.stderrText;
}

TEST(WindowRun, ResetItemAsksAndYesStartsTheGameOver) {
    // %200 is global: it survives the reset and counts the times *start began.
    const std::string script = "*define\ngame\n*start\nmov %200,%200+1\nif %200==2 end\n*idle\nmenu_click_def\ngoto *idle\n";
    struct Case {
        const char* answer;
        int status;
        const char* vars;
    } cases[] = {{"yes", 0, "%200=2\n"}, {"no", 3, "%200=1\n"}};
    for (const auto& c : cases) {
        GameFolder game;
        game.Write("0.txt", script);
        const EngineRun run = RunWithEvents(game, std::string("+600 menu 40028\n+0 answer ") + c.answer + "\n");
        EXPECT_EQ(run.exitStatus, c.status) << run.stderrText;
        EXPECT_EQ(run.stderrText.substr(0, run.stderrText.find("vantrelle:")), "[リセット確認] リセットしますか？\n");
        EXPECT_EQ(run.varsText, c.vars) << c.answer;
    }
}

TEST(WindowRun, EndItemAsksAndHonoursTheAnswer) {
    GameFolder game;
    game.Write("0.txt", std::string("*define\ngame\n") + kIdleGame);
    const EngineRun run = RunWithEvents(game, "+600 menu 40001\n+0 answer no\n+300 menu 40001\n+0 answer yes\n");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "[終了確認] 終了しますか？\n[終了確認] 終了しますか？\n");
}

TEST(WindowRun, KeysOfTheWindowDuringTheGame) {
    GameFolder game;
    game.Write("0.txt", std::string("*define\ngame\n") + kIdleGame);
    // Alt+Enter and back, a click, the wheel, and "n" leave no box behind; the close request after them
    // still works.
    const EngineRun run = RunWithEvents(
        game, "+600 keydown Alt\n+10 key Return\n+100 key Return\n+10 keyup Alt\n+100 click 5 5\n"
              "+10 wheel 120\n+10 char n\n+100 quit\n+0 answer yes\n");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "[終了確認] 終了しますか？\n");
}

}  // namespace
}  // namespace vantrelle
