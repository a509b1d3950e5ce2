// The debug window: the trace of commands and variable reads, its length limit, step execution, and the
// ways it opens (createdebugwindow, the "d" key, the menu item), as headless runs show them.
#include <gtest/gtest.h>

#include <string>

#include "shell/debug_window.h"
#include "shell/menu_bar.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

EngineRun RunGame(const GameFolder& game, const std::string& events, unsigned maxTimeMs = 3000) {
    EngineRunOptions options;
    options.events = events;
    options.maxTimeMs = maxTimeMs;
    options.dumpVars = true;
    return RunEngineHeadless(game, options);
}

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(DebugWindow, TracesEachCommandWithItsFileLineAndTheVariablesItReads) {
    GameFolder game;
    game.Write("0.txt", "*define\ncreatedebugwindow\nnumalias days,7\ndim ?0[2]\ngame\n*start\ngoto *second\n");
    game.Write("1.txt",
               "; the second file\n*second\nmov %1,7 : _mov %2,%1+days\nmov $1,\"あ\" : mov $2,$1 : mov %3,?0[1]\nend\n");
    const EngineRun run = RunGame(game, "");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // The window opens with createdebugwindow: that command is not traced, the ones after it are. Each text
    // replaces the one before; the reads of a command are appended to it.
    EXPECT_EQ(run.stderrText,
              "[デバッグウィンドウ] 0.txt line:3 命令:numalias\n> numalias days,7\n"
              "[デバッグウィンドウ] 0.txt line:4 命令:dim\n> dim ?0[2]\n"
              "[デバッグウィンドウ] 0.txt line:5 命令:game\n> game\n"
              "[デバッグウィンドウ] 0.txt line:7 命令:goto\n> goto *second\n"
              "[デバッグウィンドウ] 1.txt line:3 命令:mov\n> mov %1,7 : _mov %2,%1+days\n"
              "[デバッグウィンドウ] 1.txt line:3 命令:_mov\n> mov %1,7 : _mov %2,%1+days\n"
              "[デバッグウィンドウ] 1.txt line:3 命令:_mov\n> mov %1,7 : _mov %2,%1+days\n"
              "数字変数%1へアクセス：値7\n"
              "[デバッグウィンドウ] 1.txt line:3 命令:_mov\n> mov %1,7 : _mov %2,%1+days\n"
              "数字変数%1へアクセス：値7\nエイリアスdaysへアクセス：値7\n"
              "[デバッグウィンドウ] 1.txt line:4 命令:mov\n> mov $1,\"あ\" : mov $2,$1 : mov %3,?0[1]\n"
              "[デバッグウィンドウ] 1.txt line:4 命令:mov\n> mov $1,\"あ\" : mov $2,$1 : mov %3,?0[1]\n"
              "[デバッグウィンドウ] 1.txt line:4 命令:mov\n> mov $1,\"あ\" : mov $2,$1 : mov %3,?0[1]\n"
              "文字列変数$1へアクセス：値\"あ\"\n"
              "[デバッグウィンドウ] 1.txt line:4 命令:mov\n> mov $1,\"あ\" : mov $2,$1 : mov %3,?0[1]\n"
              "[デバッグウィンドウ] 1.txt line:4 命令:mov\n> mov $1,\"あ\" : mov $2,$1 : mov %3,?0[1]\n"
              "配列変数?0へアクセス：値0\n"
              "[デバッグウィンドウ] 1.txt line:5 命令:end\n> end\n");
}

TEST(DebugWindow, ReadsAreAppendedAfterTheFirstThousandBytesAndNeverSplitACharacter) {
    // The command's text is "0.txt line:1 命令:mov\r\n> mov %1,%2 " (35 bytes) and a long line of full-width
    // characters: after "; " one of them starts at byte 999 and must go whole; after ";; " one ends there.
    // Later reads cut the text inside the line break before the last read, which must not stay half.
    struct Case {
        const char* lead;
        size_t kept;
    } cases[] = {{"; ", kDebugTextKept - 1}, {";; ", kDebugTextKept}};
    for (const Case& c : cases) {
        testing::InProcessEngine engine;
        EngineState& state = engine.state();
        std::string line = c.lead;
        for (int i = 0; i < 600; ++i) line += "あ";
        engine.SetScriptUtf8("mov %1,%2 " + line + "\n");
        OpenDebugWindow(state);
        ASSERT_TRUE(state.debugWindow.open);
        DebugTraceCommand(state, "mov");
        const std::string head = state.debugWindow.text;
        EXPECT_EQ(platform::SjisToUtf8(head.substr(0, 34)), "0.txt line:1 命令:mov\r\n> mov %1,%2");
        std::string last;
        for (int i = 0; i < 100; ++i) {
            const SjisMessage read = FormatMessage("数字変数%%%dへアクセス：値%d", i, i * 7);
            DebugAppend(state, read);
            last = read.bytes;
        }
        const std::string& text = state.debugWindow.text;
        EXPECT_EQ(state.platform->DebugWindowText(), text);
        ASSERT_EQ(text.size(), c.kept + 2 + last.size()) << c.lead;
        EXPECT_EQ(text.substr(0, c.kept), head.substr(0, c.kept)) << c.lead;
        EXPECT_EQ(text.substr(c.kept), "\r\n" + last) << c.lead;
    }
}

TEST(DebugWindow, StepExecutionShowsTheBoxAfterEveryCommandWhileTicked) {
    // The box follows each command's trace; `end` ends the engine before its box.
    const std::string box = "[ステップ実行] ステップ実行中\n";
    struct Case {
        const char* events;
        int boxes;
        bool tracedToTheEnd;
    } cases[] = {
        {"", 0, true},
        {"+600 debugstep on\n", 3, true},
        {"+600 debugstep on\n+0 answer ok\n+0 debugstep off\n", 1, true},
        // The close box: no box and no trace after it.
        {"+600 debugstep on\n+0 answer ok\n+0 debugclose\n", 1, false},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.Write("0.txt", "*define\ncreatedebugwindow\ngame\n*start\nwait 700\nmov %1,1\nmov %2,2\nend\n");
        const EngineRun run = RunGame(game, c.events);
        EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
        EXPECT_EQ(Count(run.stderrText, box), c.boxes) << c.events << run.stderrText;
        if (c.boxes > 0)
            EXPECT_NE(run.stderrText.find("> wait 700\n" + box), std::string::npos) << c.events << run.stderrText;
        EXPECT_EQ(run.stderrText.find("命令:end") != std::string::npos, c.tracedToTheEnd) << c.events << run.stderrText;
        EXPECT_NE(run.varsText.find("%2=2\n"), std::string::npos) << run.varsText;
    }
}

TEST(DebugWindow, OpensFromTheKeyAndTheMenuItemOfPlainScripts) {
    struct Case {
        const char* events;
        bool opens;
    } cases[] = {
        {"", false},
        {"+600 char d\n", true},
        {"+600 menu 40104\n", true},
        {"+600 char d\n+100 char d\n", true},  // a second "d" leaves the open window as it is
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.Write("0.txt", "*define\ngame\n*start\n*idle\nmenu_click_def\ngoto *idle\n");
        const EngineRun run = RunGame(game, std::string(c.events) + "+1000 quit\n+0 answer yes\n", 3000);
        EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
        const bool traced = run.stderrText.find("[デバッグウィンドウ] 0.txt line:6 命令:goto\n> goto *idle\n") != std::string::npos;
        EXPECT_EQ(traced, c.opens) << c.events << run.stderrText;
    }
}

TEST(DebugWindow, MenuItemStandsBeforeTheVersionItemOnlyForPlainScripts) {
    for (bool plain : {true, false}) {
        testing::InProcessEngine engine;
        EngineState& state = engine.state();
        state.menu.bar = StandardMenuBar();
        state.script.plainText = plain;
        ApplyMenuAtGameStart(state);
        ApplyMenuAtGameStart(state);  // a second game start (after definereset) adds no second item
        int items = 0;
        size_t position = 0;
        for (size_t i = 0; i < state.menu.bar.items.size(); ++i) {
            if (state.menu.bar.items[i].command != menu_command::kDebugWindow) continue;
            ++items;
            position = i;
        }
        EXPECT_EQ(items, plain ? 1 : 0);
        if (plain) EXPECT_EQ(state.menu.bar.items[position + 1].command, menu_command::kVersion);
    }
}

}  // namespace
}  // namespace vantrelle
