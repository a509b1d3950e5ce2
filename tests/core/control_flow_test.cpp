// The control-flow commands: loops, subroutines, user commands with their parameters, jumps and line
// skips, the hooks, and every stack and syntax error with its box.
#include <gtest/gtest.h>

#include <string>

#include "core/control_flow.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/variable_dump.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

// One script and its outcome. The three script parts are handed to RunGame; the dump lists number
// variables before text variables and leaves out those that are 0 or empty, so a variable missing
// from the expected text is expected to be unset.
struct VarsCase {
    const char* define;
    const char* body;
    const char* routines;
    const char* vars;  // the variable dump after the run
};

// The array size is deduced, so a table can grow without a count to maintain. Each row gets an
// engine of its own, and besides the variables the call stack must be back at depth 0 when the run
// ends.
template <size_t N>
void CheckVarsCases(const VarsCase (&cases)[N]) {
    for (const VarsCase& c : cases) {
        InProcessEngine engine;
        // Stops at the first script that fails, printing its error box: the dump of a run that was
        // cut short would only mislead.
        ASSERT_TRUE(engine.RunGame(c.define, c.body, c.routines))
            << c.body << "\n" << engine.ErrorCaption() << " " << engine.ErrorMessage();
        EXPECT_EQ(FormatVariableDump(engine.state()), c.vars) << c.define << " / " << c.body;
        EXPECT_EQ(engine.state().callStack.depth, 0) << c.body;
    }
}

// A loop variable ends on the first value past the bound, not on the bound: 1 to 3 leaves 4, and 5
// to 1 by -2 leaves -1. After a break it keeps the value it had.
TEST(ControlFlow, Loops) {
    // The first row builds its digits as 1, 12, 123, which shows the order of the turns as well as
    // their number. In the intlimit rows a start of 1 is raised to 3, so the turns are 3, 4, 5;
    // with steps of 60 the values are 1, 61 and then 100 in place of 121, where the break ends a
    // loop that could not reach 200.
    const VarsCase cases[] = {
        {"", "for %0=1 to 3:mov %1,%1*10+%0:next", "", "%0=4\n%1=123\n"},
        {"", "for %0=5 to 1 step -2:mov %1,%1*10+%0:next", "", "%0=-1\n%1=531\n"},
        {"", "for %0=3 to 3\nmov %1,%1+1\nnext", "", "%0=4\n%1=1\n"},
        {"", "for %0 = 2*2 to 10/2 step 1+0 : mov %1,%1+%0 : next", "", "%0=6\n%1=9\n"},
        {"", "for %%2=1 to 2:mov %1,%1+1:next", "", "%0=3\n%1=2\n"},  // %%2: the variable %2 names (0)
        {"", "for %0=1 to 2:for %1=1 to 3:mov %2,%2+1:next:next", "", "%0=3\n%1=4\n%2=6\n"},
        // A finished loop skips to the first `next` that starts a statement, over lines and labels.
        {"", "for %0=1 to 0:mov %1,1:next:mov %2,1", "", "%0=1\n%2=1\n"},
        {"", "for %0=1 to 0\n*inside\nmov %1,1\n  next\nmov %2,1", "", "%0=1\n%2=1\n"},
        {"", "for %0=1 to 2 step -1:mov %1,1:next", "", "%0=1\n"},
        {"", "for %0=1 to 10:if %0==3 break\nmov %1,%0\nnext:mov %2,1", "", "%0=3\n%1=2\n%2=1\n"},
        {"", "for %0=1 to 10:if %0==4 break *out\nnext\nmov %1,1", "*out\nmov %2,%0\ndefinereset\n",
         "%0=4\n%2=4\n"},
        // The bounds of intlimit hold for the start value and after each step.
        {"intlimit 0,3,100", "for %0=1 to 5:mov %1,%1+1:next", "", "%0=6\n%1=3\n"},
        {"intlimit 0,0,100", "for %0=1 to 200 step 60:mov %1,%0:if %0==100 break\nnext", "", "%0=100\n%1=100\n"},
        // A loop inside a subroutine, and a return out of a routine whose loop has ended.
        {"", "gosub *count:mov %2,1", "*count\nfor %0=1 to 4:mov %1,%1+%0:next:return\n", "%0=5\n%1=10\n%2=1\n"},
    };
    CheckVarsCases(cases);
}

// Covers calls and their arguments. In the "mov" row the call "mov %0,1" makes getparam i%5 store
// the number of the variable passed, 0, in %5, and %6 receives the value 1; %7 is then 0+100 and
// %8 is 1. The dump omits %5 because it is 0.
TEST(ControlFlow, SubroutinesAndUserCommands) {
    // In the row with every kind of target, i and s take the number of the variable and not its
    // content: %7 gives 7 and $9 gives 9. %%7 gives 40, as %7 holds 40. A plain $4 receives the
    // text of $5, and the label arrives in lower case as "*lbl".
    const VarsCase cases[] = {
        {"", "gosub *a:mov %0,%0+1", "*a\nmov %1,1:gosub *b:return\n*b\nmov %2,%1+1:return\n", "%0=1\n%1=1\n%2=2\n"},
        {"", "gosub \"*a\":mov %0,1", "*a\nmov %1,1:return\n", "%0=1\n%1=1\n"},
        {"", "goto *skip:mov %0,1\n*skip\nmov %1,1", "", "%1=1\n"},
        // noreturn drops the frame: the routine ends with a plain jump.
        {"", "gosub *a\n*back\nmov %1,%0", "*a\nmov %0,7:noreturn:goto *back\n", "%0=7\n%1=7\n"},
        // A user command reads its arguments with getparam; return continues after them.
        {"defsub foo", "mov $0,\"arg\":foo 1,$0:mov %9,1", "*foo\ngetparam %1,$1\nreturn\n", "%1=1\n%9=1\n$0=arg\n$1=arg\n"},
        {"defsub FOO:defsub foo", "Foo 2:foo 3", "*foo\ngetparam %0\nmov %1,%1+%0:return\n", "%0=3\n%1=5\n"},
        // "_name" runs the built-in command although a user command of that name exists.
        {"defsub mov", "mov %0,1\n_mov %1,2", "*mov\ngetparam i%5,%6\n_mov %7,%5+100:_mov %8,%6\nreturn\n",
         "%1=2\n%6=1\n%7=100\n%8=1\n"},
        // getparam: every target kind; an argument that begins with '*' is a label kept with its '*'.
        {"defsub foo", "mov $5,\"x\":mov %7,40:foo 1+2, \"abc\" ,*Lbl,%7,$9,$5,%%7:mov %10,1",
         "*foo\ngetparam %1,$1,$2,i%2,s%3,$4,i%4\nreturn\n", "%1=3\n%2=7\n%3=9\n%4=40\n%7=40\n%10=1\n$1=abc\n$2=*lbl\n$4=x\n$5=x\n"},
        {"defsub foo", "foo 5", "*foo\ngetparam %%0\nreturn\n", "%0=5\n"},
        // getparam inside a nested user command reads the inner caller's arguments.
        {"defsub outer:defsub inner", "outer 4", "*outer\ngetparam %0:inner %0*2:return\n*inner\ngetparam %1:return\n",
         "%0=4\n%1=8\n"},
    };
    CheckVarsCases(cases);
}

// tablegoto counts its labels from 0 and takes the first for a negative number. skip counts lines
// from its own: 1 is the next line, -1 the one before, and 0 goes on with the statement after it.
// Whatever follows on the line of a skip taken is passed over.
TEST(ControlFlow, JumpsAndSkips) {
    // In the rows with "skip -1" the body repeats until %0 is 3. There the false condition drops
    // the rest of its line, so the "mov %2,1" behind the skip does not run on that pass either.
    // The jumpb row sets %1 before the tilde, so the repeats touch just %0.
    const VarsCase cases[] = {
        {"", "tablegoto 0,*a,*b,*c", "*a\nmov %0,1:definereset\n*b\nmov %0,2:definereset\n*c\nmov %0,3:definereset\n", "%0=1\n"},
        {"", "tablegoto 2,*a,*b,*c", "*a\nmov %0,1:definereset\n*b\nmov %0,2:definereset\n*c\nmov %0,3:definereset\n", "%0=3\n"},
        {"", "tablegoto -5,*a,*b", "*a\nmov %0,1:definereset\n*b\nmov %0,2:definereset\n", "%0=1\n"},
        {"", "mov %1,1:tablegoto %1, *a , \"*b\"", "*a\nmov %0,1:definereset\n*b\nmov %0,2:definereset\n", "%0=2\n%1=1\n"},
        {"", "skip 0:mov %0,1", "", "%0=1\n"},
        {"", "skip 1:mov %0,1\nmov %1,1", "", "%1=1\n"},
        {"", "skip 2\nmov %0,1\nmov %1,1\nmov %2,1", "", "%1=1\n%2=1\n"},
        {"", "mov %0,%0+1\nif %0<3 skip -1", "", "%0=3\n"},
        {"", "mov %0,%0+1\nif %0<3 skip -1 :mov %2,1", "", "%0=3\n"},
        {"", "mov %1,%1+1\nmov %0,%0+1\nif %0<3 skip -2", "", "%0=3\n%1=3\n"},
        {"", "jumpf\nmov %0,1 ; none here\n~mov %1,1", "", "%1=1\n"},
        {"", "jumpf:mov %0,1~mov %1,1", "", "%1=1\n"},
        {"", "mov %1,0\n~mov %0,%0+1\nif %0<5 jumpb\nmov %1,%0", "", "%0=5\n%1=5\n"},
    };
    CheckVarsCases(cases);
}

// Finds the exact limit from both sides: 1000 nested calls must work and the next must fail.
TEST(ControlFlow, GosubNestsUntilTheStackIsFull) {
    // *deep calls itself until %0 reaches the limit: 1000 frames fill the stack exactly.
    const std::string routine = "*deep\nmov %0,%0+1\nif %0<%1 gosub *deep\nmov %2,%2+1:return\n";
    InProcessEngine full;
    // The body makes the first call and *deep the other 999, which gives 1000 in %0 as well as in
    // %2 once everything has returned.
    ASSERT_TRUE(full.RunGame("", "mov %1,1000:gosub *deep", routine)) << full.ErrorMessage();
    EXPECT_EQ(FormatVariableDump(full.state()), "%0=1000\n%1=1000\n%2=1000\n");

    InProcessEngine over;
    EXPECT_FALSE(over.RunGame("", "mov %1,1001:gosub *deep", routine));
    EXPECT_EQ(over.ErrorCaption(), "スタックエラー");
    EXPECT_EQ(over.ErrorMessage(), "gosub文のせいでスタックが溢れました。");
    // The call that fails never enters *deep, so %0 keeps the count of the calls that succeeded.
    EXPECT_EQ(over.state().vars.num[0], 1000);  // the 1001st call
    // The refused call must not have moved the depth past the end of the stack.
    EXPECT_EQ(over.state().callStack.depth, kCallStackSize);
}

// Each kind of caller has its own check and message, so each is tried on both sides of its limit.
// A gosub or user command succeeds with one entry free; a for needs four, hence 996 + 4 = 1000
// works and 997 does not.
TEST(ControlFlow, EveryCallerChecksTheRoomItNeeds) {
    // Calls made with 999 entries on the stack succeed; with the stack full they report their own message.
    struct Case {
        const char* define;
        const char* body;
        int depthBefore;
        const char* message;  // nullptr: the call succeeds
    } cases[] = {
        {"", "gosub *r", 999, nullptr},
        {"", "gosub *r", 1000, "gosub文のせいでスタックが溢れました。"},
        {"defsub r", "r", 999, nullptr},
        {"defsub r", "r", 1000, "defsub文のせいでスタックが溢れました。"},
        {"", "for %0=1 to 2", 996, nullptr},
        {"", "for %0=1 to 2", 997, "for文のせいでスタックが溢れました。"},
        {"", "gosub *no_such_label", 1000, "gosub文のせいでスタックが溢れました。"},  // before the label is read
    };
    for (const Case& c : cases) {
        InProcessEngine engine;
        EngineState& s = engine.state();
        // The script is run by hand because the stack has to be filled between the define block
        // and the game block. *r ends the run with definereset instead of returning, so the
        // made-up entries are not used as return positions.
        engine.SetScriptUtf8("*define\n" + std::string(c.define) + "\ngame\n*start\n" + c.body + "\ndefinereset\n*r\ndefinereset\n");
        BuildLabelTable(s);
        const bool failed = engine.FailsWithError([&] {
            RunMainLoop(s, true);
            JumpToLabel(s, "start");
            // The entries get some value and the depth is set last, after the define block has run
            // and the start position is known, so just the statement under test meets the nearly
            // full stack.
            s.callStack.entries.fill(1);
            s.callStack.depth = c.depthBefore;
            RunMainLoop(s, false);
        });
        EXPECT_EQ(failed, c.message != nullptr) << c.body << " at " << c.depthBefore;
        // A call that fits leaves no error box to compare.
        if (!c.message) continue;
        EXPECT_EQ(engine.ErrorCaption(), "スタックエラー");
        EXPECT_EQ(engine.ErrorMessage(), c.message);
    }
}

// Each row breaks one rule. A frame must be closed by its own kind: return does not accept a
// loop's frame, and next and break do not accept that of a gosub. The later rows break the syntax
// of for, run jumps past the script, and give getparam targets that do not match the arguments.
TEST(ControlFlow, ReportsMisuseWithItsBox) {
    struct Case {
        const char* define;
        const char* body;
        const char* routines;
        const char* caption;
        const char* message;
    } cases[] = {
        {"", "return", "", "スタックエラー", "returnとgosub文が正しく対応していません。"},
        {"", "for %0=1 to 2:return", "", "スタックエラー", "returnとgosub文が正しく対応していません。"},
        {"", "noreturn", "", "スタックエラー", "noreturnとgosub文が正しく対応していません。"},
        {"", "next", "", "スタックエラー", "next文とfor文が正しく対応していません。"},
        {"", "gosub *a", "*a\nnext\n", "スタックエラー", "next文とfor文が正しく対応していません。"},
        {"", "break", "", "スタックエラー", "break文とfor文が正しく対応していません。"},
        {"", "gosub *a", "*a\nbreak *a\n", "スタックエラー", "break文とfor文が正しく対応していません。"},
        // The skip of a finished loop does not count nested loops: the outer `next` is left over.
        {"", "for %0=1 to 0\nfor %1=1 to 2\nnext\nnext", "", "スタックエラー", "next文とfor文が正しく対応していません。"},
        {"", "getparam %0", "", "スタックエラー", "getparamとgosub文が正しく対応していません。"},
        {"", "for 0=1 to 2", "", "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        {"", "for %0 1 to 2", "", "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        {"", "for %0=1 till 2", "", "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        {"", "for %0=1 to 2 stop 1", "", "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。"},
        // Only a lower-case 's' starts the step: "STEP" is the next statement.
        {"", "for %0=1 to 2 STEP 1", "", "構文エラー", "不正な命令\"step\"です。"},
        {"", "for %4096=1 to 2", "", "実行時エラー", "数字変数の番号4096が範囲（0～4095）外です。"},
        {"", "jumpf", "", "エラー", "jumpf命令が~を見つけられませんでした。"},
        {"", "jumpb", "", "エラー", "jumpb命令が~を見つけられませんでした。"},
        {"", "skip 1000", "", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},
        {"", "skip -4", "", "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"},  // the first line has no line feed before it
        {"", "tablegoto 3,*a,*b,*c", "*a\n*b\n*c\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
        {"", "goto *nowhere", "", "ラベルエラー", "ラベル*nowhereは存在しません"},
        {"defsub _foo", "", "", "エラー", "defsubサブルーチンの一文字目に_は使えません。"},
        {"defsub foo", "foo 1", "*foo\ngetparam x\n", "エラー", "getparam指定が間違っています。"},
        {"defsub foo", "foo 1", "*foo\ngetparam i1\n", "エラー", "getparam指定が間違っています。"},
        {"defsub foo", "foo 1", "*foo\ngetparam i%1\n", "エラー", "数字変数があるべきところで数字変数がありません"},
        {"defsub foo", "foo %1", "*foo\ngetparam s%1\n", "エラー", "文字変数があるべきところで数字変数がありません"},
        {"defsub foo", "foo 1", "*foo\ngetparam %1,%2\n", "構文エラー", "コンマが必要なところにコンマが有りません。"},
        {"defsub foo", "foo", "*foo\ngetparam $1\n", "構文エラー", "文字列が来るべきところに文字列がありません。"},
    };
    // Routines are not part of the printed text, so rows that differ just there are told apart by
    // the expected message.
    for (const auto& c : cases) {
        InProcessEngine engine;
        EXPECT_FALSE(engine.RunGame(c.define, c.body, c.routines)) << c.body;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.define << " / " << c.body;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.define << " / " << c.body;
    }
}

TEST(ControlFlow, ErrorsInTheCallersArgumentsPointAtTheCaller) {
    InProcessEngine engine;
    EXPECT_FALSE(engine.RunGame("defsub foo", "foo 1", "*foo\ngetparam i%1\n"));
    EXPECT_NE(engine.ErrorText().find("0.txt line:5\n"), std::string::npos) << engine.ErrorText();
}

// A routine that interrupted a wait has to put it back: return first redoes the pending wait and
// then goes on after the gosub. The state is set by hand, so no right click is needed.
TEST(ControlFlow, ReturnPerformsTheWaitARightClickRoutineInterrupted) {
    struct Case {
        int kind;
        // Null means that the wait puts nothing into the text output, as with the selection kind.
        const char* shown;  // what reaches text output, as the trace shows it
    } cases[] = {{kWaitKindClick, "\"@\""}, {kWaitKindPage, "\"\\\""}, {kWaitKindSelection, nullptr}};
    for (const Case& c : cases) {
        InProcessEngine engine;
        EngineState& s = engine.state();
        engine.SetScriptUtf8("*define\ngame\n*start\ngosub *r\nmov %0,1\ndefinereset\n*r\nreturn\n");
        BuildLabelTable(s);
        s.hooks.resumeWaitPending = true;
        s.hooks.resumeWaitKind = c.kind;
        s.options.trace = true;
        // Without it the run would stay in the redone wait, as nobody clicks in a test.
        s.waits.autoClick = true;  // the redone wait ends by itself
        ::testing::internal::CaptureStderr();
        JumpToLabel(s, "start");
        RunMainLoop(s, false);
        const std::string trace = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s.hooks.resumeWaitPending);
        // The wait must not swallow the return itself: the statement after the gosub still has to
        // run.
        EXPECT_EQ(s.vars.num[0], 1);
        const bool shown = trace.find(std::string("0.txt:8 ") + (c.shown ? c.shown : "\"")) != std::string::npos;
        EXPECT_EQ(shown, c.shown != nullptr) << trace;
    }
}

TEST(ControlFlow, TexecDoesWhatTheHandedOverWaitWouldDo) {
    struct Case {
        bool pending;
        int kind;
        bool lineBreak;
        TextCursor before;
        TextCursor after;
        bool faceReset;
    } cases[] = {
        {false, kWaitKindPage, true, {4, 2}, {4, 2}, false},
        {true, kWaitKindClick, true, {4, 2}, {0, 3}, false},
        {true, kWaitKindClick, true, {0, 2}, {0, 2}, false},  // already at a line start
        {true, kWaitKindClick, false, {4, 2}, {4, 2}, false},
        {true, kWaitKindPage, false, {4, 2}, {0, 0}, true},
        {true, 5, true, {4, 2}, {4, 2}, false},
    };
    // An unknown kind such as 5 moves nothing, yet the pending mark is cleared like the others.
    for (const Case& c : cases) {
        InProcessEngine engine;
        EngineState& s = engine.state();
        engine.SetScriptUtf8("*define\ngame\n*start\ntexec\ndefinereset\n");
        BuildLabelTable(s);
        s.hooks.textgosubWaitPending = c.pending;
        s.hooks.textgosubWaitKind = c.kind;
        s.hooks.textgosubLineBreakPending = c.lineBreak;
        // Two different faces, so that a reset to the game's face can be told from leaving the
        // face alone.
        s.text.gameFace = "game";
        s.text.currentFace = "current";
        s.text.cursor = c.before;
        JumpToLabel(s, "start");
        RunMainLoop(s, false);
        EXPECT_FALSE(s.hooks.textgosubWaitPending);
        EXPECT_EQ(s.text.cursor.column, c.after.column) << c.kind;
        EXPECT_EQ(s.text.cursor.line, c.after.line) << c.kind;
        EXPECT_EQ(s.text.currentFace, c.faceReset ? "game" : "current") << c.kind;
    }
}

// The line break texec carries out is checked like that of ordinary text: from the last line there
// is no next one, and the script ends with the overflow message.
TEST(ControlFlow, TexecReportsTextBelowTheLastLine) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    s.hooks.textgosubWaitPending = true;
    s.hooks.textgosubLineBreakPending = true;
    // Lines count from 0, so lineCount - 1 is the last. The column must not be 0, as texec makes
    // no break at a line start.
    s.text.cursor = TextCursor{3, s.textWindow.lineCount - 1};
    EXPECT_FALSE(engine.RunGame("", "texec"));
    EXPECT_EQ(engine.ErrorMessage(), "文字が枠をはみ出してしまいました。");
}

// The commands accept a label bare or in quotation marks and store it in lower case without its
// asterisk: "*Text" is kept as "text". Whoever compares or jumps to these names has to use that
// form.
TEST(ControlFlow, HooksRecordTheirLabels) {
    InProcessEngine engine;
    ASSERT_TRUE(engine.RunGame("textgosub *Text:pretextgosub \"*pre\":rgosub *right:loadgosub *after_load", ""));
    const ScriptHooks& hooks = engine.state().hooks;
    EXPECT_TRUE(hooks.textgosubOn);
    EXPECT_STREQ(hooks.textgosubLabel, "text");
    EXPECT_TRUE(hooks.pretextgosubOn);
    EXPECT_STREQ(hooks.pretextgosubLabel, "pre");
    EXPECT_EQ(hooks.rightClickMode, RightClickMode::Subroutine);
    EXPECT_STREQ(hooks.rgosubLabel, "right");
    EXPECT_TRUE(hooks.loadgosubOn);
    EXPECT_STREQ(hooks.loadgosubLabel, "after_load");
}

// The call made for a text line needs stack room like any other, but its message names
// pretextgosub, since no statement in the script made the call.
TEST(ControlFlow, PretextgosubOverflowNamesItsCause) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    engine.StartWithPretextHook("*define\ngame\n*start\nテキスト\n*hook\ndefinereset\n");
    // Filled just before the run, so that the hook of the text line is the first thing to need an
    // entry.
    s.callStack.depth = kCallStackSize;
    EXPECT_TRUE(engine.FailsWithError([&] { RunMainLoop(s, false); }));
    EXPECT_EQ(engine.ErrorCaption(), "スタックエラー");
    EXPECT_EQ(engine.ErrorMessage(), "pretextgosubのせいでスタックが溢れました。");
}

// The whole engine: the loops and a user command as a player's run has them, read back with --dump-vars,
// and testfunc's box.
TEST(ControlFlowRun, LoopsAndUserCommandsInTheEngine) {
    // For each %0 from 1 to 10 the inner loop passes %1 down to 1 to "sum", which adds it to %3.
    testing::GameFolder game;
    game.Write("0.txt",
               "*define\ndefsub sum\ngame\n*start\n"
               "for %0=1 to 10\nfor %1=%0 to 1 step -1:sum %1:next\nnext\n"
               "testfunc\nend\n"
               "*sum\ngetparam %2\nmov %3,%3+%2:return\n");
    testing::EngineRunOptions options;
    options.dumpVars = true;
    // Found through the namespace of its arguments, which is why no testing:: stands before it.
    const testing::EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // In a headless run the box of testfunc goes to the error output, and nothing else may appear
    // there.
    EXPECT_EQ(run.stderrText, "[testfunc:] \n");
    // %0 ends one past its bound and %2 holds the last argument, 1. %1 has counted down to 0 and
    // is therefore not in the dump.
    EXPECT_EQ(run.varsText, "%0=11\n%2=1\n%3=220\n");  // the sum of k(k+1)/2 for k = 1..10
}

// Pins the whole layout of the box: caption in brackets, message, file and line, then the script
// lines before the fault marked with a bar and the faulty one with an angle bracket.
TEST(ControlFlowRun, StackErrorShowsTheWholeBox) {
    testing::GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nmov %0,1\nreturn\n");
    const testing::EngineRun run = RunEngineHeadless(game);
    // A script error must also be visible to the caller of the program, through a status other
    // than 0.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.stderrText,
              "[スタックエラー] returnとgosub文が正しく対応していません。\n\n0.txt line:5\n\n|*start\n|mov %0,1\n>return\n");
}

}  // namespace
}  // namespace vantrelle
