// The command table and the dispatcher: the index of every command with its block, the order in which a
// name is offered to user commands, built-in commands and voice shortcuts, and the errors for the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_index.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/variable_dump.h"
#include "tests/core/in_process_engine.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

// The command index as scripts know it, by the block that accepts each command.
constexpr const char* kDefineOnly =
    "addkinsoku arc automode bgalia btnnowindowerase chkcdfile_ex chkdbg clickstr clickvoice createdebugwindow "
    "createdummy ctrlalt defaultfont defaultspeed defbgmvol defmp3vol defsevol defsub defvoicevol delbgmvol "
    "deletemenu dim dsound effect effectblank effectcut errorsave filelog game globalon humanpos humanz "
    "insertmenu intlimit jpegmode kidokuskip killmenu labellog language linepage linepage2 linkcolor loadgosub "
    "lookbackbutton lookbackcolor lookbacksp lookbackvoice maxkaisoupage menuselectcolor menuselectvoice "
    "menusetwindow mode_ext mode_pelsin mode_toli mode_wave_demo nodv noloaderror noteraseman numalias "
    "pretextgosub resetmenu rgosub rlookback rmenu roff savedir savename savenumber selectcolor selectvoice "
    "setlayer settextspeed shadedistance soundpressplgin spfont spi stralias textgosub transmode underline "
    "useescspc usewheel versionstr vt2 vt3 vta vtadir windowback windowchip zenkakko";
// A name belongs in just one of the three lists. Listed in two, it would fail the block comparison
// of the index test for one of them, so a command whose accepted block changes has to move from
// list to list here as well.
constexpr const char* kGameOnly =
    "abssetcursor allsphide allspresume amsp autoclick avi bar barclear bclear bexec bg bgcopy bgm bgmonce bgmsave "
    "bgmstop bgmvol blt br bsp btn btnarea btncancel btndef btndown btntime btntime2 btntimer btnwait btnwait2 cell "
    "cellcheckexbtn cellcheckspbtn checkpage chvol cl click clickpos csel cselbtn cselgoto csp delay delbtn getspsize "
    "deletescreenshot draw drawbg drawbg2 drawclear drawfill drawsp drawsp2 drawtext dwave dwaveload "
    "dwaveloop dwaveplay dwaveplayloop dwavestop erasetextwindow escoutcursor exbtn exbtn_d existspbtn "
    "fileexist flushout getbgmvol getbtntimer getcselnum getcselstr getcursor getcursorpos getenter "
    "getfunction getinsert getlog getmousepos getmp3vol getnextline getpage getpageup getret getscreenshot "
    "getsevol gettab gettext gettimer getvoicevol getzxc humanorder indent input inputnum inputstr isdown "
    "isfull ispage isskip labelexist layermessage ld loadgame locate logsp logsp2 logsph logsph2 "
    "lookbackflush lookbackoff lookbackon loopbgm loopbgmstop lr_trap lr_trap2 lrclick lsp lsph maskbtn "
    "menu_automode menu_cd_off menu_cd_on menu_click_def menu_click_page menu_dwavvol menu_end menu_full "
    "menu_window minimizewindow monocro movemousecursor movie mp3 mp3loop mp3save mp3stop mp3vol mpegplay "
    "mpegplay2 msp nega ofscpy play playonce playstop print prnum prnumclear puttext quake quakex quakey "
    "repaint reset resettimer rmode savefileexist savegame savescreenshot savescreenshot2 "
    "select selectbtnwait selgosub selnum setcursor setfont setwindow setwindow2 setwindow3 sevol skipoff "
    "sp_rgb_gradation spbtn spbtn2 spclclk spreload spstr spwait stop swf systemcall tal tateyoko tbtnwait "
    "textbtnwait textclear textcommit textfield texthide textmode textoff texton textshow textspeed "
    "textspeeddefault timertrap trap trap2 voicevol voltest vsp wait waittimer wave waveloop wavestop yugami";
// Adjacent literals join into one string, so a line that is followed by another has to end in a
// blank. Without it the last name of one line and the first of the next would fuse into a word
// that no lookup finds.
constexpr const char* kBothBlocks =
    "add addvtadir atoi automode_time bgmdownmode bgmfadein bgmfadeout bmpcut break btrans bw2a bw2a2 bw2a3 caption "
    "cdfadeout chainbmp cmp convgif cos date dec definereset div end exec_dll filecreate fileremove font2bmp "
    "for getcdvol geteffectspeed getini getparam getreg gettag getversion gosub goto grptest if inc itoa "
    "itoa2 jumpb jumpf kidokumode len mesbox mid mod mousecursor mov mov10 mov3 mov4 mov5 mov6 mov7 mov8 "
    "mov9 movl mp3fadein mp3fadeout mul next noreturn notif okcancelbox readfile resetcdrestorevol "
    "restorecdvol return rnd rnd2 rubyoff rubyon saveoff saveon savetime setcdrestorevol setcdvol setcolor seteffectspeed "
    "shell sin skip split sub tablegoto tan testfunc texec time transbtn windoweffect winexec yesnobox";

// Extraction with >> passes over runs of blanks, so neither a doubled blank nor one at the end of
// the text yields an empty name: "bg  bgm " gives two words.
std::vector<std::string> Words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Checks the table from both sides: each listed name must be found with the block of its list, and
// the totals must agree, so that a registration the lists do not name is noticed too. Adding a
// command means adding it to a list and raising the number below.
TEST(CommandIndex, EveryCommandIsKnownWithItsBlock) {
    InProcessEngine engine;
    const CommandTable& table = engine.state().commands;
    const struct {
        const char* names;
        CommandBlock block;
    } blocks[] = {{kDefineOnly, CommandBlock::Define}, {kGameOnly, CommandBlock::Game}, {kBothBlocks, CommandBlock::Both}};
    // Counts the names of the three lists together; the comparisons after the loops measure the
    // table and the index against it.
    size_t count = 0;
    for (const auto& b : blocks) {
        for (const std::string& name : Words(b.names)) {
            const CommandEntry* entry = table.Find(name);
            // Has to be an ASSERT: the next line reads through the pointer, and a null entry would
            // crash the test program instead of naming the command.
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->block, b.block) << name;
            ++count;
        }
    }
    EXPECT_EQ(count, 394u);  // the index, getspsize, the later dialect's language, addkinsoku, bgcopy, and its
                             // buttons bclear, bexec, bsp, btrans
    // A name registered beside the index (a misspelt registration) would show up here.
    EXPECT_EQ(table.Count(), count);
    // The index and the table filled from it are counted separately, so a command present in just
    // one of them shows as a difference here.
    EXPECT_EQ(CommandIndex().size(), count);
}

// Guards finished commands against falling back to the shared handler that reports a command as
// not implemented. Names are listed by hand; one that is missing here is simply not checked, so a
// newly built command should be added.
TEST(CommandIndex, ImplementedCommandsAreNotThePlaceholder) {
    InProcessEngine engine;
    const char* implemented =
        "game end reset definereset "
        "mov mov3 mov4 mov5 mov6 mov7 mov8 mov9 mov10 movl dim numalias stralias intlimit globalon "
        "if notif cmp "
        "goto gosub return noreturn for next break jumpf jumpb skip tablegoto getparam defsub textgosub "
        "pretextgosub rgosub loadgosub texec testfunc "
        "add sub mul div mod inc dec rnd rnd2 sin cos tan getversion itoa itoa2 atoi len mid split date time "
        "getreg getini readfile fileexist labelexist filecreate fileremove winexec shell gettag getret chkdbg "
        "jpegmode spi transmode "
        "addvtadir arc soundpressplgin vt2 vt3 vta vtadir "
        "allsphide allspresume amsp cell csp getspsize lsp lsph msp sp_rgb_gradation spfont spreload spstr vsp spwait "
        "bgm mp3 play wave dwave loopbgm bgmvol chvol cdfadeout getcdvol textfield createdebugwindow";
    // A name the table does not hold ends the test at the ASSERT, since its handler could not be
    // read.
    for (const std::string& name : Words(implemented)) {
        const CommandEntry* entry = engine.state().commands.Find(name);
        ASSERT_NE(entry, nullptr) << name;
        // Compares function addresses: unbuilt commands share this one handler, so any other
        // address means that the command has its own.
        EXPECT_NE(entry->handler, &ReportCommandNotImplemented) << name;
    }
}

// Each row runs a define block and a game body that must end in an error. The first row shows both
// sides of the rule: "defsub foo" passes in the define block, while the same command in the game
// block is refused. The messages give the name in lower case and without its leading underscore,
// so "Nosuch" and "_nosuch" both read "nosuch".
TEST(Dispatcher, RejectsWhatTheBlockDoesNotAccept) {
    struct Case {
        const char* define;
        const char* body;
        const char* caption;
        const char* message;
    } cases[] = {
        {"defsub foo", "defsub bar", "構文エラー", "不正な命令\"defsub\"です。"},
        {"reset", "", "構文エラー", "不正な命令\"reset\"です。"},
        {"bg black,1", "", "構文エラー", "不正な命令\"bg\"です。"},
        {"v0012", "", "構文エラー", "不正な命令\"v0012\"です。"},  // no voice shortcuts in the define block
        {"", "nosuch 1,2", "構文エラー", "不正な命令\"nosuch\"です。"},
        {"", "_nosuch", "構文エラー", "不正な命令\"nosuch\"です。"},
        {"", "Nosuch", "構文エラー", "不正な命令\"nosuch\"です。"},
        // A built-in command is found by any case and with the "_" that passes over user commands.
        {"", "textfield 1", "エラー", "textfield命令の第一引数は文字列変数です"},
        {"", "_TEXTFIELD 1", "エラー", "textfield命令の第一引数は文字列変数です"},
        // In the game block an unknown name with a voice prefix is a voice shortcut: it plays the voice
        // file the rest of the name gives (here missing).
        {"", "v0012", "ロードエラー", "ファイルvoice\\0012.wavを開けません。"},
        {"", "dvabc", "ロードエラー", "ファイルvoice\\abc.wavを開けません。"},
        {"", "mv_01", "ロードエラー", "ファイルvoice\\_01.mp3を開けません。"},
        {"", "_v1", "ロードエラー", "ファイルvoice\\1.wavを開けません。"},
        // vta belongs to the define block: in the game block it is a voice shortcut.
        {"", "vta \"x\"", "ロードエラー", "ファイルvoice\\ta.wavを開けません。"},
        {"", "dx1", "構文エラー", "不正な命令\"dx1\"です。"},
    };
    // A new engine for each row keeps the error text, user commands and variables of one row out
    // of the next.
    for (const auto& c : cases) {
        InProcessEngine engine;
        // The run has to fail before the caption and message mean anything; the define block and
        // body are printed because several rows share a message.
        EXPECT_FALSE(engine.RunGame(c.define, c.body)) << c.define << " / " << c.body;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.define << " / " << c.body;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.define << " / " << c.body;
    }
}

// Both user commands bear the names of built-in ones, and the routines themselves use "_mov",
// since a plain "mov" inside *mov would call the routine again. Expected path: "mov %0,1" runs
// *mov, "_mov %1,2" the built-in command, "if 1" runs *if, and "_if" the built-in test.
TEST(Dispatcher, UserCommandsComeFirstUnlessTheNameBeginsWithAnUnderscore) {
    InProcessEngine engine;
    // The routines count their calls with the built-in commands; they leave their arguments unread, so
    // each drops its frame and jumps on.
    ASSERT_TRUE(engine.RunGame("defsub mov:defsub if",
                        "mov %0,1\n*after_mov\n_mov %1,2\nif 1\n*after_if\n_if 1==1 _mov %2,3",
                        "*mov\n_mov %9,%9+1:noreturn:goto *after_mov\n*if\n_mov %8,1:noreturn:goto *after_if\n"))
        << engine.ErrorMessage();
    // %0 is absent because the built-in mov never saw "mov %0,1", and the dump leaves out
    // variables that are 0. %9=1 and %8=1 show one call of each routine; %1 and %2 come from the
    // underscored commands.
    EXPECT_EQ(FormatVariableDump(engine.state()), "%1=2\n%2=3\n%8=1\n%9=1\n");
}

// "defsub twice:twice" calls the command in the define block right after defining it, and the body
// calls it once more. Each call adds 1 to %0 and returns to its own caller, which gives 2.
TEST(Dispatcher, UserCommandsAreDefinedInTheDefineBlockAndCalledInBoth) {
    InProcessEngine engine;
    ASSERT_TRUE(engine.RunGame("defsub twice:twice", "twice", "*twice\n_mov %0,%0+1:return\n"))
        << engine.ErrorMessage();
    EXPECT_EQ(engine.state().vars.num[0], 2);
}

// Calls the dispatcher directly, with the state set as if the main loop had just read the name
// "mov". The request has to win over the command: had mov run, %0 would be 1 and the position
// would stand after its arguments.
TEST(Dispatcher, ASystemResetRequestRunsTheResetInsteadOfTheCommand) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    engine.SetScriptUtf8("*define\ngame\n*start\nmov %0,1\n");
    BuildLabelTable(s);
    // The label's position is that of the first statement after it, which is also where the reset
    // must leave the script.
    const int32_t start = s.labels.At(s.labels.Find("start")).position;
    s.life.systemResetRequested = true;
    // A made-up depth with no real calls behind it, there so that the return to 0 below can be
    // seen.
    s.callStack.depth = 3;
    s.vars.num[5] = 9;  // a local variable: the reset clears it
    // "mov " takes four bytes, so start + 4 is the first byte of the arguments.
    s.scriptPos = start + 4;  // at "%0,1", as after the name
    DispatchCommand(s, "mov", false);
    // The request must be used up, or the next dispatched command would reset again.
    EXPECT_FALSE(s.life.systemResetRequested);
    EXPECT_EQ(s.scriptPos, start);
    EXPECT_EQ(s.callStack.depth, 0);
    EXPECT_EQ(s.vars.num[0], 0);
    EXPECT_EQ(s.vars.num[5], 0);
}

TEST(Dispatcher, TraceNamesEveryDispatchedCommandWithItsPlace) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    engine.SetScriptUtf8("*define\ndefsub foo\ngame\n*start\nfoo:_mov %0,1\ndefinereset\n*foo\nreturn\n");
    BuildLabelTable(s);
    s.options.trace = true;
    s.debugTracing = true;  // as the command line sets it with --trace
    ::testing::internal::CaptureStderr();
    // The first run covers the define block up to "game"; the jump and the second run then play
    // the game block, as the other tests that drive the loop by hand do.
    RunMainLoop(s, true);
    JumpToLabel(s, "start");
    RunMainLoop(s, false);
    // Taking the captured text also ends the capture. The whole text is compared, so an extra
    // line, a missing one or a changed order fails.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "0.txt:2 defsub\n0.txt:3 game\n0.txt:5 foo\n0.txt:8 return\n0.txt:5 _mov\n0.txt:6 definereset\n");
}

// The README lists the commands that are not built yet between two marker lines. Rewrite the list after
// building commands: VANTRELLE_UPDATE_README=1 build/tests/core_tests --gtest_filter='CommandIndex.*Readme*'
TEST(CommandIndex, WritesTheReadmesListOfCommandsNotBuiltWhenAsked) {
    // Without the variable the test must not touch anything, because it writes into the source
    // tree; a plain test run reports it as skipped.
    if (std::getenv("VANTRELLE_UPDATE_README") == nullptr) GTEST_SKIP() << "set VANTRELLE_UPDATE_README to rewrite the list";
    InProcessEngine engine;
    std::vector<std::string> names;
    for (const IndexedCommand& command : CommandIndex()) {
        const CommandEntry* entry = engine.state().commands.Find(command.name);
        // A name without a table entry is passed over here, as the index test already reports it.
        if (entry != nullptr && entry->handler == ReportCommandNotImplemented) names.emplace_back(command.name);
    }
    // Alphabetical order keeps the rewritten list independent of the order of the index, so
    // building one command changes little of the text.
    std::sort(names.begin(), names.end());
    std::string list;
    size_t lineLength = 0;
    for (const std::string& name : names) {
        const std::string item = "`" + name + "`";
        // Wraps at 110 columns, the 1 being the blank before the item. On a line of 100 an item of
        // 9 still fits (110), while one of 10 would make 111 and starts a new line. An item at the
        // start of a line is placed whatever its length.
        if (lineLength > 0 && lineLength + item.size() + 1 > 110) {
            list += "\n";
            lineLength = 0;
        } else if (lineLength > 0) {
            list += " ";
            ++lineLength;
        }
        list += item;
        lineLength += item.size();
    }
    const std::string path = std::string(VANTRELLE_SOURCE_DIR) + "/README.md";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string readme = text.str();
    // The begin marker includes its line feed and the end marker does not. Each form of the body
    // ends in a line feed, so the end marker keeps a line of its own after any number of rewrites.
    const std::string begin = "<!-- commands not built yet: begin -->\n", finish = "<!-- commands not built yet: end -->";
    const size_t from = readme.find(begin), to = readme.find(finish);
    // Both searches are checked before the lengths are computed, since npos in that arithmetic
    // would give a meaningless range.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::string body = names.empty() ? std::string("None: every command the engine knows is built.\n")
                                           : std::to_string(names.size()) + " commands:\n" + list + "\n";
    // Replaces just what lies between the markers, which relies on the end marker standing after
    // the begin marker. With the begin marker of 39 bytes at 100 and the end marker at 500, the
    // 361 bytes from 139 on are exchanged.
    readme.replace(from + begin.size(), to - from - begin.size(), body);
    // Opening the file empties it, which is harmless as its text is already held in memory; the
    // temporary stream writes and closes at the end of the statement.
    std::ofstream(path) << readme;
}

}  // namespace
}  // namespace vantrelle
