// Display-line assembly and statement classification in the main loop.
#include "core/main_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "core/script_reader.h"
#include "tests/core/in_process_engine.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

// These tests drive AssembleDisplayLine and RunMainLoop inside an InProcessEngine and check what
// they leave in its state. Assemble loads UTF-8 text as the script, has one display line built
// into a local buffer and converts the result back to UTF-8 before that buffer goes out of scope,
// so cases can be written as readable text. The main-loop tests load a whole script, run the loop
// until it stops or fails, and then look at passed labels, variables, the call stack and the
// script position. The label table has to be built from the loaded script before the loop runs.
std::string Assemble(InProcessEngine& engine, std::string_view utf8) {
    engine.SetScriptUtf8(utf8);
    char buffer[kDisplayLineCapacity + 1];
    return platform::SjisToUtf8(AssembleDisplayLine(engine.state(), buffer));
}

// Besides the substitution itself, the cases fix where a line ends: a line feed ends it, while
// text after '@' stays on the line because textgosub is not on here.
TEST(AssembleDisplayLine, SubstitutesVariablesWithFullWidthDigits) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    s.vars.num[0] = -12;
    s.vars.num[1] = 0;
    s.vars.num[2] = 2147483647;
    // The smallest 32-bit value has no positive counterpart in int32_t, so a conversion that first
    // negates the number would get this case wrong.
    s.vars.num[3] = int32_t(0x80000000u);
    s.vars.str[4] = platform::Utf8ToSjis("名前");
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"値は%0です", "値は－１２です"},
        {"%1", "０"},
        {"%2", "２１４７４８３６４７"},
        {"%3", "－２１４７４８３６４８"},
        {"!w%0待つ", "!w%0待つ"},  // an inline command keeps its %
        {"$4さん", "名前さん"},
        {"1行目@続き", "1行目@続き"},
        {"末尾\nnext", "末尾"},
    };
    for (const auto& c : cases) EXPECT_EQ(Assemble(engine, c.line), c.shown) << c.line;
}

TEST(AssembleDisplayLine, AppendsLinepageWaits) {
    InProcessEngine engine;
    engine.state().text.linepage = true;
    EXPECT_EQ(Assemble(engine, "text"), "text\\");
    // linepage is switched off again so that linepage2 alone decides what is appended below.
    engine.state().text.linepage = false;
    engine.state().text.linepage2 = true;
    engine.state().textWindow.lineCount = 16;
    engine.state().text.clickstrLineMargin = 2;
    engine.state().text.cursor.line = 13;
    EXPECT_EQ(Assemble(engine, "text"), "text@");
    engine.state().text.cursor.line = 14;
    EXPECT_EQ(Assemble(engine, "text"), "text\\");
}

TEST(AssembleDisplayLine, TextgosubEndsTheLineAfterAWait) {
    InProcessEngine engine;
    engine.state().hooks.textgosubOn = true;
    EXPECT_EQ(Assemble(engine, "text@more"), "text@");
    // "text@" is five bytes, so the position rests on the 'm' of "more" and the rest of the line
    // is still there to be read after the wait.
    EXPECT_EQ(engine.state().scriptPos, 5);
}

TEST(AssembleDisplayLine, KeepsTwoByteCharactersWhole) {
    InProcessEngine engine;
    // "ソ" is 0x83 0x5C: its second byte is not a backslash wait; "＄" has no '$' byte at all.
    EXPECT_EQ(Assemble(engine, "ソ表＄"), "ソ表＄");
}

TEST(AssembleDisplayLine, RejectsALineLongerThanTheBuffer) {
    InProcessEngine engine;
    EXPECT_EQ(Assemble(engine, std::string(499, 'a')), std::string(499, 'a'));
    engine.state().vars.num[0] = 5;
    // "%0" turns into one full-width digit, which takes two bytes in Shift-JIS: 498 + 2 = 500, one
    // more than the 499 bytes accepted above.
    EXPECT_TRUE(engine.FailsWithError([&] { Assemble(engine, std::string(498, 'a') + "%0"); }));
    EXPECT_EQ(engine.ErrorCaption(), "スクリプトエラー");
}

TEST(RunMainLoop, RunsStatementsSeparatedByColonsAndTildes) {
    InProcessEngine engine;
    // The second line mixes the separators: a colon, a tilde and a plain blank before the command.
    // The loop returns at game, so *start on the next line is not passed.
    engine.SetScript("*define\n*a:*b~*c game\n*start\n");
    BuildLabelTable(engine.state());
    RunMainLoop(engine.state(), true);
    EXPECT_TRUE(engine.state().life.gameStarted);
    for (const char* label : {"define", "a", "b", "c"}) EXPECT_TRUE(LabelPassed(engine.state(), label)) << label;
    EXPECT_FALSE(LabelPassed(engine.state(), "start"));
}

// Command names are kept by position after their first reading: a loop body run three times (the last two
// from kept names) ends as the same body written out three times, where every name is read afresh.
TEST(RunMainLoop, KeptCommandNamesRunAsNamesReadAfresh) {
    const std::string longName(45, 'q');  // longer than a kept name can be: always read afresh
    // defsub makes both names commands of the script, and the labels in routines hold their
    // bodies. inc5 adds 5 to %3, and the long name adds the loop counter to %5.
    const std::string define = "defsub inc5\ndefsub " + longName;
    const std::string routines = "*inc5\nadd %3,5\nreturn\n*" + longName + "\nadd %5,%0\nreturn\n";
    const std::string bodies[] = {
        "add %1,%0*3 mod 7",
        "_add %1,2:sub %2,1~mul %1,3",
        "ADD\t%1 , 5 :\tAdd %2,%1",
        "inc5:inc5",
        longName + ":" + longName,
        "mov %4,%0:mov %5,%4*2",
    };
    for (const std::string& body : bodies) {
        InProcessEngine looped, unrolled;
        ASSERT_TRUE(looped.RunGame(define, "for %0=1 to 3\n" + body + "\nnext", routines)) << looped.ErrorText();
        // The unrolled script sets %0 by hand before each copy, so every copy sees the same
        // counter value as the matching pass of the loop.
        ASSERT_TRUE(unrolled.RunGame(define, "mov %0,1\n" + body + "\nmov %0,2\n" + body + "\nmov %0,3\n" + body,
                                     routines))
            << unrolled.ErrorText();
        // %0 is left out of the comparison because the two scripts step it by different means.
        for (int v = 1; v <= 5; ++v) EXPECT_EQ(looped.state().vars.num[size_t(v)], unrolled.state().vars.num[size_t(v)]) << body << " %" << v;
        // Guards against two runs that agree because neither did anything. For example, inc5:inc5
        // run three times leaves 30 in %3, and the long-name body leaves 2*(1+2+3) = 12 in %5.
        EXPECT_NE(looped.state().vars.num[1] + looped.state().vars.num[3] + looped.state().vars.num[5], 0) << body;
        const ScriptImage& image = looped.state().script;
        // "to 3\n" is five bytes long, so this is the offset of the first byte of the loop body,
        // the place under which its first command name would be kept.
        const size_t first = std::string_view(image.Data(), size_t(image.length)).find("to 3\n") + 5;
        // rfind with position 0 tests for a prefix: an entry is expected for each body except the
        // one that begins with the over-long name.
        EXPECT_EQ(image.statements.Find(int32_t(first)) != nullptr, body.rfind(longName, 0) != 0) << body;
    }
}

// A line starting with a digit counts as display text, not as a command. For an unknown command
// written with a leading underscore, the message gives the name without it.
TEST(RunMainLoop, ReportsTheEndOfTheScriptAndTextInTheDefineBlock) {
    struct Case {
        const char* script;
        const char* caption;
        const char* message;
    } cases[] = {
        {"*define\n; only a comment\n", "スクリプトエラー", "ファイルの終端に達しました。"},
        {"*define\nこんにちは\n", "定義ブロックエラー", "*defineブロックには、表示文はおけません。"},
        {"*define\n1 is text\n", "定義ブロックエラー", "*defineブロックには、表示文はおけません。"},
        {"*define\nreset\n", "構文エラー", "不正な命令\"reset\"です。"},
        {"*define\nnosuch 1\n", "構文エラー", "不正な命令\"nosuch\"です。"},
        {"*define\n_nosuch\n", "構文エラー", "不正な命令\"nosuch\"です。"},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        engine.SetScriptUtf8(c.script);
        BuildLabelTable(engine.state());
        EXPECT_TRUE(engine.FailsWithError([&] { RunMainLoop(engine.state(), true); })) << c.script;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.script;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.script;
    }
}

TEST(RunMainLoop, GameIsRejectedInTheGameBlock) {
    InProcessEngine engine;
    engine.SetScript("*define\ngame\n*start\ngame\n");
    BuildLabelTable(engine.state());
    // Jumping past the define block keeps its own valid game command from running, so the error
    // can only come from the second one.
    JumpToLabel(engine.state(), "start");
    EXPECT_TRUE(engine.FailsWithError([&] { RunMainLoop(engine.state(), false); }));
    EXPECT_EQ(engine.ErrorMessage(), "不正な命令\"game\"です。");
}

TEST(RunMainLoop, PretextgosubRunsOnceForALineThatBeginsASourceLine) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    // *hook records itself and returns with `end`-free control: the test stops at the first definereset.
    engine.StartWithPretextHook("*define\ngame\n*start\nテキスト\n*hook\ndefinereset\n");
    // The position is noted before the loop moves it: the helper leaves the engine on the first
    // byte of the text line, and that is the address the call stack must hold.
    const int32_t line = s.scriptPos;
    RunMainLoop(s, false);
    EXPECT_TRUE(LabelPassed(s, "hook"));
    // The hook ends in definereset instead of return, so its call is still on the stack when the
    // loop stops, and a depth of 1 shows that it was called once.
    ASSERT_EQ(s.callStack.depth, 1);
    EXPECT_EQ(s.callStack.entries[0], line);  // the display line's first byte
    EXPECT_FALSE(s.saveSnapshotsOn);
}

TEST(RunMainLoop, PretextgosubIsNotCalledForTextAfterACommandOnTheSameLine) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    // The text follows a label and a colon, so it does not begin its source line. The loop then
    // reaches the first definereset without having entered *hook.
    engine.StartWithPretextHook("*define\ngame\n*start\n*x:テキスト\ndefinereset\n*hook\ndefinereset\n");
    RunMainLoop(s, false);
    EXPECT_FALSE(LabelPassed(s, "hook"));
    EXPECT_EQ(s.callStack.depth, 0);
}

TEST(RunMainLoop, ZenkakkoTurnsFullWidthBracketsIntoATag) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    engine.StartWithPretextHook("*define\ngame\n*start\n【名前】\n*hook\ndefinereset\n");
    // Set after the script is loaded, so the brackets are still full-width in the image and are
    // rewritten when the loop reaches the line.
    s.text.zenkakko = true;
    const int32_t line = s.scriptPos;
    RunMainLoop(s, false);
    ASSERT_EQ(s.callStack.depth, 1);
    EXPECT_EQ(s.callStack.entries[0], line + 1);  // on the second '['
    // Each full-width bracket is two bytes and becomes two ASCII brackets, so the rewrite fits in
    // place and no later offset moves: 2 + 4 + 2 = 8 bytes.
    EXPECT_EQ(std::string(s.script.Data() + line, 8), "[[" "\x96\xBC\x91\x4F" "]]");
}

}  // namespace
}  // namespace vantrelle
