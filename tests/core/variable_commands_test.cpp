// The assignment, declaration and condition commands, run whole through the engine with --dump-vars.
#include <gtest/gtest.h>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

// Runs a game whose define block holds `define` and whose game block holds `body` and then `end`.
EngineRun RunGame(const std::string& define, const std::string& body, const std::string& prefix = "") {
    GameFolder game;
    game.Write("0.txt", prefix + "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.dumpVars = true;
    return RunEngineHeadless(game, options);
}

struct VarsCase {
    const char* define;
    const char* body;
    // The whole dump expected: numbers in index order, then strings, with 0 and empty values left
    // out. An absent variable is thus a check too: under intlimit 0,0,3 a %0 set to -2 is raised
    // to 0 and disappears.
    const char* vars;
};

// Declared array sizes are highest indexes, not counts: dim ?0[2][3] has rows 0 to 2 of four
// elements each. The movl case therefore fills ?0[1][0] to ?0[1][3] with 7 to 10, and ?0[2][0]
// stays 0, which keeps %2 out of the dump. Limits in reverse order, as in intlimit 0,5,-1, bound
// nothing.
TEST(VariableCommands, AssignAndDeclare) {
    const VarsCase cases[] = {
        {"", "mov %0,5:mov %1,%0*2", "%0=5\n%1=10\n"},
        {"", "mov $0,\"abc\":mov $1,$0:mov $0,\"x\"", "$0=x\n$1=abc\n"},
        {"", "mov $0,\"a\\b\"", "$0=a\\\\b\n"},
        {"", "mov5 %10,1,2,3,4,5", "%10=1\n%11=2\n%12=3\n%13=4\n%14=5\n"},
        {"", "mov3 %0,1+1,2*2,-3", "%0=2\n%1=4\n%2=-3\n"},
        {"intlimit 0,0,3", "mov %0,5", "%0=3\n"},
        {"intlimit 0,0,3", "mov %0,-2:mov %1,-2", "%1=-2\n"},
        {"intlimit 0,5,-1", "mov %0,100", "%0=100\n"},
        {"intlimit 2,1,3", "mov %0,7", "%0=7\n%2=1\n"},  // every bounded variable is brought in bounds
        {"dim ?0[2][3]", "mov ?0[2][3],7:mov %0,?0[2][3]", "%0=7\n"},
        {"dim ?1", "mov ?1,4:mov %0,?1+1", "%0=5\n"},
        {"dim ?0[2][3]", "movl ?0[1],7,8,9,10:mov %0,?0[1][0]:mov %1,?0[1][3]:mov %2,?0[2][0]", "%0=7\n%1=10\n"},
        {"numalias max,10", "mov %max,1:mov %0,max", "%0=10\n%10=1\n"},
        {"stralias title,\"T\"", "mov $0,title", "$0=T\n"},
        {"numalias a,3:dim ?a[1]", "mov ?a[1],2:mov %0,?3[1]", "%0=2\n"},
    };
    for (const auto& c : cases) {
        const EngineRun run = RunGame(c.define, c.body);
        EXPECT_EQ(run.exitStatus, 0) << c.body << "\n" << run.stderrText;
        EXPECT_EQ(run.varsText, c.vars) << c.define << " / " << c.body;
    }
}

// notif negates each comparison, not the joined result. With %0 at 1, "%0==2 && %0==1" becomes
// true and false, so %6 is not set; negating the whole would have set it. A failed condition drops
// everything left on its line, commands after a colon included.
TEST(ConditionCommands, RunOrSkipTheRestOfTheLine) {
    const VarsCase cases[] = {
        {"", "mov %0,1:mov %1,2\nif %0==1 && %1==2 mov %5,1\nif %0==1 & %1==3 mov %6,1", "%0=1\n%1=2\n%5=1\n"},
        {"", "mov %0,1\nnotif %0==2 && %0==3 mov %5,1\nnotif %0==2 && %0==1 mov %6,1", "%0=1\n%5=1\n"},
        {"", "mov $0,\"abc\"\nif $0==\"abc\" mov %0,1\nif $1 < \"b\" mov %1,1", "%0=1\n%1=1\n$0=abc\n"},
        {"", "if %0 = 0 mov %1,1:mov %2,1\nmov %3,1", "%1=1\n%2=1\n%3=1\n"},
        {"", "if 1==0 mov %1,1:mov %2,1\nmov %3,1", "%3=1\n"},
        {"", "cmp %0,\"a\",\"b\":cmp %1,\"b\",\"a\":cmp %2,\"a\",\"a\":cmp %3,\"ab\",\"a\"", "%0=-1\n%1=1\n%3=1\n"},
        {"", "if lchk *start mov %0,1\nif lchk *later mov %1,1\n*later\nif lchk *later mov %2,1", "%0=1\n%2=1\n"},
    };
    for (const auto& c : cases) {
        const EngineRun run = RunGame(c.define, c.body);
        EXPECT_EQ(run.exitStatus, 0) << c.body << "\n" << run.stderrText;
        EXPECT_EQ(run.varsText, c.vars) << c.body;
    }
}

struct ErrorCase {
    const char* define;
    const char* body;
    const char* box;  // the whole stderr text: the box
};

// The quoted line breaks off where reading had got to when the error was raised: mov 5,1 is
// refused with only "mov " read, while an index out of range is reported after the whole element.
TEST(VariableCommands, ReportErrorsWithTheirBoxes) {
    const ErrorCase cases[] = {
        {"", "mov 5,1", "[構文エラー] movの第一引数は数字／文字変数／配列です。\n\n0.txt line:5\n\n|game\n|*start\n>mov "},
        {"", "mov4 $0,1,2,3,4", "[構文エラー] mov4の第一引数は数字変数です。\n\n0.txt line:5\n\n|game\n|*start\n>mov4 "},
        {"dim ?0[2][3]", "mov ?0[3][0],1",
         "[エラー] 配列の添字が宣言された範囲を超えています（第1次元 最大値2 指定値3）\n\n0.txt line:5\n\n|game\n|*start\n>mov ?0[3][0]"},
        {"dim ?0[2][3]", "mov ?0[1],1", "[エラー] 配列の添字指定が間違っています。\n\n0.txt line:5\n\n|game\n|*start\n>mov ?0[1]"},
        {"dim ?0[2]", "mov ?0[1,1", "[エラー] 配列変数指定が間違っています。\n\n0.txt line:5\n\n|game\n|*start\n>mov ?0[1"},
        {"dim ?0[2]", "mov ?0[-1],1", "[エラー] 配列の添字が負の値です（第1次元 指定値-1）\n\n0.txt line:5\n\n|game\n|*start\n>mov ?0[-1]"},
        {"", "mov ?7,1", "[エラー] 配列の添字指定が間違っています。\n\n0.txt line:5\n\n|game\n|*start\n>mov ?7"},
        {"dim ?0:dim ?0", "", "[エラー] 配列変数の二重宣言です。\n\n0.txt line:2\n*define\n>dim ?0:dim ?0"},
        {"dim 0", "", "[エラー] Dim文の第一引数は~数字です。\n\n0.txt line:2\n*define\n>dim "},
        {"numalias a,1:numalias A,2", "", "[エラー] 数字エイリアスaが二重定義されています。\n\n0.txt line:2\n*define\n>numalias a,1:numalias A"},
        {"stralias s,\"x\":stralias s,\"y\"", "", "[エラー] 文字列エイリアスsが二重定義されています。\n\n0.txt line:2\n*define\n>stralias s,\"x\":stralias s"},
        {"", "movl %0,1", "[エラー] movlの第一引数は?数字です。\n\n0.txt line:5\n\n|game\n|*start\n>movl "},
        {"", "cmp $0,\"a\",\"b\"", "[構文エラー] cmpの第一引数は数字変数です。\n\n0.txt line:5\n\n|game\n|*start\n>cmp "},
        {"", "mov %0,10/(%1-%1)", "[０除算エラー] ０で除算しました。\n\n0.txt line:5\n\n|game\n|*start\n>mov %0,10/(%1-%1)"},
        {"", "mov %4096,1", "[実行時エラー] 数字変数の番号4096が範囲（0～4095）外です。\n\n0.txt line:5\n\n|game\n|*start\n>mov %4096"},
        {"", "if fchk \"a\" mov %0,1\nif lchk mov %0,1", "[構文エラー] ラベル名が来るべきところにラベル名が来ませんでした。\n\n0.txt line:6\n\n|*start\n|if fchk \"a\" mov %0,1\n>if lchk "},
        {"if fchk \"a\" mov %0,1", "", "[エラー] fchk条件式は、定義ブロックでは使えません。\n\n0.txt line:2\n*define\n>if fchk "},
    };
    for (const auto& c : cases) {
        const EngineRun run = RunGame(c.define, c.body);
        EXPECT_EQ(run.exitStatus, 1) << c.body;
        EXPECT_EQ(run.stderrText, std::string(c.box) + "\n") << c.define << " / " << c.body;
    }
}

TEST(VariableCommands, LocalsResetWhileGlobalsSurviveReset) {
    // The game block runs twice: `reset` clears %0 (local) but not %250 (global; border 200).
    const EngineRun run = RunGame("", "mov %1,%1+1\nif %250==1 mov %2,%0:end\nmov %0,7:mov %250,1:reset");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // In round two %1 starts from 0 again and ends at 1, and %2 takes the cleared %0. Had locals
    // survived, the dump would show %1=2 and %2=7.
    EXPECT_EQ(run.varsText, "%1=1\n%250=1\n");
}

TEST(VariableCommands, TheModeLineMovesTheGlobalBorder) {
    const EngineRun run = RunGame("", "mov %120,%120+1:mov %5,%5+1\nif %120==1 reset", ";value100\n");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // With the border at 100, %120 survives the reset and reaches 2, which fails the condition and
    // lets the run end. As a local it would be 1 in every round and the reset would repeat without
    // end.
    EXPECT_EQ(run.varsText, "%5=1\n%120=2\n");
}

TEST(VariableCommands, DefineresetRereadsGlobalsAndClearsDefinitions) {
    // After definereset the define block runs again: aliases may be defined again, and globals are read
    // back from the record file (none yet, so they are 0 again). The passed-label log survives, which tells
    // the second round from the first.
    const EngineRun run = RunGame("numalias n,1:mov %300,%300+1", "mov %0,%300+n\nif lchk *again end\n*again\ndefinereset");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // The define block raises %300 from 0 to 1 in both rounds, so %0 is 1 + 1 = 2. Had %300 kept
    // its value over definereset, the second round would give %300=2 and %0=3.
    EXPECT_EQ(run.varsText, "%0=2\n%300=1\n");
}

}  // namespace
}  // namespace vantrelle
