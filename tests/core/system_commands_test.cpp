// The commands that reach outside the script: registry and profile lookups, whole files, file tests and
// file operations on a game folder, winexec with a program that signals back, gettag, getret, chkdbg.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/variable_dump.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;

// Runs `define` as the define block, then `body` in the game block up to a closing `definereset`, then
// `routines`, with `folder` as the game folder. False when a script error ended the run.
bool RunGame(InProcessEngine& engine, const std::string& folder, const std::string& body,
             const std::string& define = "", const std::string& routines = "") {
    engine.SetScriptUtf8("*define\n" + define + "\ngame\n*start\n" + body + "\ndefinereset\n" + routines);
    EngineState& s = engine.state();
    s.gameFolder = folder;
    return !engine.FailsWithError([&] {
        BuildLabelTable(s);
        RunMainLoop(s, true);
        JumpToLabel(s, "start");
        RunMainLoop(s, false);
    });
}

std::string VarsAfter(const std::string& folder, const std::string& body, const std::string& define = "") {
    InProcessEngine engine;
    if (!RunGame(engine, folder, body, define)) return "error: " + engine.ErrorCaption() + " " + engine.ErrorMessage();
    return platform::SjisToUtf8(FormatVariableDump(engine.state()));
}

struct VarsCase {
    const char* body;
    const char* vars;
};

TEST(SystemCommands, GetregFindsNoRegistry) {
    GameFolder game;
    EXPECT_EQ(VarsAfter(game.Path(), "mov $0,\"old\":mov $2,\"old\":mov %1,1\n"
                                     "getreg $0,\"Software\\Vantrelle\",\"Path\":getreg $%1+1,\"a\",\"b\""),
              "%1=1\n");
}

TEST(SystemCommands, GetiniReadsProfileFilesOfTheGameFolder) {
    GameFolder game;
    game.Write("setup.ini",
               "; comment\r\n[Game]\r\n Name = Vantrelle Test \r\npath=C:\\Games\r\nquoted=\"  spaced  \"\r\n"
               "[Other]\r\nname=other\r\n[GAME]\r\nname=second\r\n[設定]\r\n名前=太郎\r\n");
    game.Write("conf/deep.ini", "[a]\nb=c\n");
    game.Write("long.ini", "[s]\nk=" + std::string(300, 'x') + "\n");
    const VarsCase cases[] = {
        {"getini $0,\"setup.ini\",\"game\",\"name\"", "$0=Vantrelle Test\n"},
        {"getini $0,\"SETUP.INI\",\"GAME\",\"NAME\"", "$0=Vantrelle Test\n"},
        {"getini $0,\"setup.ini\",\"Game\",\"path\"", "$0=C:\\\\Games\n"},  // the dump escapes '\'
        {"getini $0,\"setup.ini\",\"game\",\"quoted\"", "$0=  spaced  \n"},
        {"getini $0,\"setup.ini\",\"other\",\"name\"", "$0=other\n"},
        {"getini $0,\"setup.ini\",\"設定\",\"名前\"", "$0=太郎\n"},
        {"mov $0,\"old\":getini $0,\"setup.ini\",\"game\",\"missing\"", ""},
        {"mov $0,\"old\":getini $0,\"missing.ini\",\"game\",\"name\"", ""},
        {"getini $0,\"conf\\deep.ini\",\"a\",\"b\"", "$0=c\n"},
        {"mov %0,2:getini $%0*2,\"conf\\deep.ini\",\"a\",\"b\"", "%0=2\n$4=c\n"},
    };
    for (const VarsCase& c : cases) EXPECT_EQ(VarsAfter(game.Path(), c.body), c.vars) << c.body;
    InProcessEngine engine;
    ASSERT_TRUE(RunGame(engine, game.Path(), "getini $0,\"long.ini\",\"s\",\"k\""));
    EXPECT_EQ(engine.state().vars.str[0], std::string(255, 'x'));
}

TEST(SystemCommands, ReadfileReadsTheWholeFileUpToItsFirstNul) {
    GameFolder game;
    game.WriteBytes("data/a.txt", std::string("abc\0def", 7));
    game.Write("b.txt", "一行目\n二行目\n");
    const VarsCase cases[] = {
        {"readfile $0,\"data\\a.txt\"", "$0=abc\n"},
        {"readfile $0,\"DATA/A.TXT\"", "$0=abc\n"},
        {"readfile $0,\"b.txt\"", "$0=一行目\\n二行目\\n\n"},
        {"mov $0,\"kept\":readfile $0,\"missing.txt\"", "$0=kept\n"},
        {"mov $0,\"kept\":readfile $0,\"data\"", "$0=kept\n"},  // a folder is no file
    };
    for (const VarsCase& c : cases) EXPECT_EQ(VarsAfter(game.Path(), c.body), c.vars) << c.body;
}

TEST(SystemCommands, FileexistLabelexistAndChkdbg) {
    GameFolder game;
    game.Write("data/a.txt", "x");
    const VarsCase cases[] = {
        {"fileexist %0,\"data\\a.txt\"", "%0=1\n"},
        {"fileexist %0,\"DATA\\A.TXT\"", "%0=1\n"},
        {"mov %0,5:fileexist %0,\"b.txt\"", ""},
        {"mov %0,5:fileexist %0,\"data\"", ""},
        {"labelexist %0,*sub", "%0=1\n"},
        {"labelexist %0,\"*SUB\"", "%0=1\n"},
        {"mov %0,5:labelexist %0,*nothing", ""},
    };
    for (const VarsCase& c : cases) {
        InProcessEngine engine;
        ASSERT_TRUE(RunGame(engine, game.Path(), c.body, "", "*sub\nreturn\n")) << c.body << engine.ErrorMessage();
        EXPECT_EQ(platform::SjisToUtf8(FormatVariableDump(engine.state())), c.vars) << c.body;
    }
    // chkdbg is a define-block command; the game block keeps its value.
    EXPECT_EQ(VarsAfter(game.Path(), "", "mov %0,5:chkdbg %0"), "");
    game.Write("58201743", "");
    EXPECT_EQ(VarsAfter(game.Path(), "", "chkdbg %300"), "%300=1\n");
}

TEST(SystemCommands, FilecreateAndFileremoveWorkInTheGameFolder) {
    GameFolder game;
    game.Write("old.dat", "content");
    game.Write("Sub/keep.txt", "x");
    game.Write("Gone.txt", "x");
    std::filesystem::create_directory(game.FullPath("folder"));
    InProcessEngine engine;
    ASSERT_TRUE(RunGame(engine, game.Path(),
                        "filecreate \"new.dat\":filecreate \"old.dat\":filecreate \"sub\\x.dat\"\n"
                        "filecreate \"セーブ.dat\":filecreate \"nofolder\\y.dat\"\n"
                        "fileremove \"GONE.TXT\":fileremove \"missing.txt\":fileremove \"folder\""))
        << engine.ErrorMessage();
    EXPECT_TRUE(game.Exists("new.dat"));
    EXPECT_EQ(game.ReadBytes("new.dat"), "");
    EXPECT_EQ(game.ReadBytes("old.dat"), "");
    EXPECT_TRUE(game.Exists("Sub/x.dat"));
    EXPECT_TRUE(game.Exists("セーブ.dat"));  // a Japanese name is stored as UTF-8
    EXPECT_FALSE(game.Exists("nofolder"));
    EXPECT_FALSE(game.Exists("Gone.txt"));
    EXPECT_TRUE(game.Exists("folder"));
    EXPECT_TRUE(game.Exists("Sub/keep.txt"));
    // Nothing is left behind from the temporary names.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 5u);  // old.dat, new.dat, Sub, セーブ.dat, folder
}

TEST(SystemCommands, FilecreateThatFailsLeavesTheOldFileAndGoesOn) {
    GameFolder game;
    game.Write("old.dat", "content");
    InProcessEngine engine;
    engine.state().platform->Faults().failNextRename = true;
    ASSERT_TRUE(RunGame(engine, game.Path(), "filecreate \"old.dat\":mov %0,1")) << engine.ErrorMessage();
    EXPECT_EQ(engine.state().vars.num[0], 1);
    EXPECT_EQ(game.ReadBytes("old.dat"), "content");
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game.Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

// ---- gettag

struct TagCase {
    const char* tag;      // the script text at the return position
    const char* targets;  // the arguments of gettag
    const char* vars;     // the variables afterwards
    int32_t after;        // the return position afterwards, counted from the tag's first byte
};

TEST(SystemCommands, GettagReadsTheTagAtTheReturnPosition) {
    // Before the command: %0=7, %5=9, $0 and $1 "old".
    const TagCase cases[] = {
        {"[name/3]x", "$0,%0", "%0=3\n%5=9\n$0=name\n$1=old\n", 8},
        {"[ name / 3 ]x", "$0,%0", "%0=3\n%5=9\n$0=name \n$1=old\n", 12},  // blanks before '/' are text
        {"[a]x", "$0,$1,%0", "%5=9\n$0=a\n", 3},                            // targets after ']' are cleared
        {"[x/1]]y", "$0,%0", "%0=1\n%5=9\n$0=x\n$1=old\n", 6},  // a rewritten full-width bracket: two ']'
        {"[ゾ/ソ]x", "$0,$1", "%0=7\n%5=9\n$0=ゾ\n$1=ソ\n", 7},  // second bytes 0x5D, 0x5C: no brackets
        {"[%5]x", "%0", "%0=9\n%5=9\n$0=old\n$1=old\n", 4},      // a number value: a variable's here
        {"[a/b/c]x", "$0,$1", "%0=7\n%5=9\n$0=a\n$1=b\n", 5},    // the return continues at the unread value
        {"text", "$0,%0", "%5=9\n$1=old\n", 0},                     // no tag: every target is cleared
    };
    for (const TagCase& c : cases) {
        InProcessEngine engine;
        EngineState& s = engine.state();
        const std::string line = std::string("gettag ") + c.targets + "\n";
        engine.SetScriptUtf8(line + c.tag + "\n");
        const int32_t tagStart = int32_t(platform::Utf8ToSjis(line).size());
        s.callStack.entries[0] = tagStart;
        s.callStack.depth = 1;
        s.vars.num[0] = 7;
        s.vars.num[5] = 9;
        s.vars.str[0] = s.vars.str[1] = "old";
        s.scriptPos = 6;
        ASSERT_FALSE(engine.FailsWithError([&] { DispatchCommand(s, "gettag", false); })) << engine.ErrorMessage();
        EXPECT_EQ(platform::SjisToUtf8(FormatVariableDump(s)), c.vars) << c.tag;
        EXPECT_EQ(s.callStack.entries[0] - tagStart, c.after) << c.tag;
        EXPECT_EQ(s.callStack.depth, 1);
    }
}

TEST(SystemCommands, GettagInAPretextgosubRoutine) {
    GameFolder game;
    InProcessEngine engine;
    ASSERT_TRUE(RunGame(engine, game.Path(), "[Alice/12]\nmov %1,1", "pretextgosub *tag",
                        "*tag\ngettag $0,%0\nreturn\n"))
        << engine.ErrorMessage();
    EXPECT_EQ(platform::SjisToUtf8(FormatVariableDump(engine.state())), "%0=12\n%1=1\n$0=Alice\n");
}

// ---- getret

TEST(SystemCommands, GetretReadsThePluginResult) {
    GameFolder game;
    const VarsCase cases[] = {
        {"getret %0", "%0=7\n"},
        {"getret $0", "$0=ok\n"},
        {"getret ?0[1]:mov %0,?0[1]", "%0=7\n"},
    };
    for (const VarsCase& c : cases) {
        InProcessEngine engine;
        engine.state().pluginResults.number = 7;
        engine.state().pluginResults.text = "ok";
        ASSERT_TRUE(RunGame(engine, game.Path(), c.body, "dim ?0[2]")) << c.body << engine.ErrorMessage();
        EXPECT_EQ(platform::SjisToUtf8(FormatVariableDump(engine.state())), c.vars) << c.body;
    }
    InProcessEngine engine;
    engine.state().pluginResults.number = 7;
    ASSERT_TRUE(RunGame(engine, game.Path(), "getret %0", "intlimit 0,0,5"));
    EXPECT_EQ(engine.state().vars.num[0], 5);
}

// ---- winexec

std::string SignalBack() { return VANTRELLE_SIGNAL_BACK; }

bool WaitForFile(const GameFolder& game, const std::string& name) {
    // The helper program runs on after the engine continued; give it time to finish its part.
    for (int i = 0; i < 3000 && !game.Exists(name); ++i) usleep(10000);
    return game.Exists(name);
}

TEST(SystemCommands, WinexecContinuesOnSigusr1WhileTheProgramRunsOn) {
    GameFolder game;
    InProcessEngine engine;
    ASSERT_TRUE(RunGame(engine, game.Path(), "winexec \"" + SignalBack() + " continue go\",1:mov %0,1"))
        << engine.ErrorMessage();
    EXPECT_EQ(engine.state().vars.num[0], 1);
    // Only now may the program end: the wait ended by its signal, not by its exit.
    EXPECT_FALSE(game.Exists("go.seen"));
    game.Write("go", "");
    EXPECT_TRUE(WaitForFile(game, "go.seen"));
}

TEST(SystemCommands, WinexecContinuesWhenTheProgramExitsWithoutSignalling) {
    GameFolder game;
    InProcessEngine engine;
    ASSERT_TRUE(RunGame(engine, game.Path(), "winexec \"" + SignalBack() + " exit\",1:mov %0,1"));
    EXPECT_EQ(engine.state().vars.num[0], 1);
    // A program that cannot be started is not reported, and waiting for it ends at once.
    InProcessEngine second;
    ASSERT_TRUE(RunGame(second, game.Path(), "winexec \"no-such-program-here\",1:mov %0,2"));
    EXPECT_EQ(second.state().vars.num[0], 2);
}

TEST(SystemCommands, WinexecEndsTheEngineOnSigusr2) {
    GameFolder game;
    InProcessEngine engine;
    engine.SetScriptUtf8("winexec \"" + SignalBack() + " end\",1:mov %0,1\n", 7);
    engine.state().gameFolder = game.Path();
    int status = -1;
    try {
        DispatchCommand(engine.state(), "winexec", false);
    } catch (const EngineExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, kExitNormal);

    // The whole engine exits with status 0 and runs nothing after the command.
    game.Write("0.txt", "*define\ngame\n*start\nmov %1,1\nwinexec \"" + SignalBack() + " end\",1\nmov %2,2\n");
    testing::EngineRunOptions options;
    options.dumpVars = true;
    const testing::EngineRun run = testing::RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.varsText, "%1=1\n");
}

TEST(SystemCommands, WinexecSplitsTheCommandLineAndRunsInTheGameFolder) {
    GameFolder game;
    // The program is found as a game file, '\' separators and any case.
    std::filesystem::create_directories(game.FullPath("tools"));
    std::filesystem::copy_file(SignalBack(), game.FullPath("tools/Helper"));
    // Script strings cannot hold a double quote, so the command line comes from a file.
    game.Write("cmd.txt", R"(TOOLS\helper record out.txt plain "two words" a\\\"b "x""y" c\d 日本)");
    InProcessEngine engine;
    ASSERT_TRUE(RunGame(engine, game.Path(), "readfile $0,\"cmd.txt\":winexec $0,0")) << engine.ErrorMessage();
    // Started without waiting: the program writes its record in its own time.
    ASSERT_TRUE(WaitForFile(game, "out.txt"));
    std::string record;
    for (int i = 0; i < 300 && (record = game.ReadBytes("out.txt")).find("日本\n") == std::string::npos; ++i)
        usleep(10000);
    const std::string canonical = std::filesystem::canonical(game.Path()).string();
    EXPECT_EQ(record, canonical + "\n" + std::to_string(getpid()) + "\nplain\ntwo words\na\\\"b\nx\"y\nc\\d\n日本\n");
}

TEST(SystemCommands, BlocksAndWrongFirstArguments) {
    GameFolder game;
    const struct {
        const char* define;
        const char* body;
        const char* caption;
        const char* message;
    } cases[] = {
        {"", "getreg %0,\"a\",\"b\"", "構文エラー", "getregの第一引数は文字変数です。"},
        {"", "getini %0,\"a\",\"b\",\"c\"", "構文エラー", "getiniの第一引数は文字変数です。"},
        {"", "readfile %0,\"a\"", "構文エラー", "readfileの第一引数は文字変数です。"},
        {"", "fileexist $0,\"a\"", "エラー", "fileexistの第一引数は数字変数です。"},
        {"", "labelexist $0,*start", "エラー", "labelexistの第一引数は数字変数です。"},
        {"", "getret 0", "構文エラー", "getretの第一引数は数字／文字変数／配列です。"},
        {"chkdbg $0", "", "構文エラー", "chkdbgの第一引数は数字変数です。"},
        {"", "gettag ?0", "エラー", "gettag指定が間違っています。"},
        {"", "chkdbg %0", "構文エラー", "不正な命令\"chkdbg\"です。"},
        {"fileexist %0,\"a\"", "", "構文エラー", "不正な命令\"fileexist\"です。"},
        {"labelexist %0,*start", "", "構文エラー", "不正な命令\"labelexist\"です。"},
        {"getret %0", "", "構文エラー", "不正な命令\"getret\"です。"},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        EXPECT_FALSE(RunGame(engine, game.Path(), c.body, c.define)) << c.body << c.define;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.body << c.define;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.body << c.define;
    }
}

}  // namespace
}  // namespace vantrelle
