// The data commands: arithmetic with its wrap-around and zero divisors, the bounds, random numbers,
// fixed-point trigonometry, number/text conversions, mid, split, date and time, and the first-argument boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/random.h"
#include "core/variable_dump.h"
#include "platform/clock_time.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

// Runs `body` in the game block (after an empty define block) up to a closing `definereset`.
// False when a script error ended the run.
bool RunGame(InProcessEngine& engine, const std::string& body) {
    // The closing definereset ends the second run of the main loop; without it the script would
    // run past its last line.
    engine.SetScriptUtf8("*define\ngame\n*start\n" + body + "\ndefinereset\n");
    EngineState& s = engine.state();
    // The lambda covers the label table and both runs, so an error at any of these steps counts as
    // a failure.
    return !engine.FailsWithError([&] {
        // The table has to exist before JumpToLabel can find "start", and the script has to be set
        // before the table is built.
        BuildLabelTable(s);
        RunMainLoop(s, true);
        JumpToLabel(s, "start");
        RunMainLoop(s, false);
    });
}

// The variables set after running `body`, as the variable dump shows them (UTF-8).
std::string VarsAfter(const std::string& body) {
    // A fresh engine for each call, so results do not depend on earlier rows.
    InProcessEngine engine;
    // Returns the error in place of the dump. No expected dump looks like this text, so the
    // comparison fails and prints what went wrong.
    if (!RunGame(engine, body)) return "error: " + engine.ErrorCaption() + " " + engine.ErrorMessage();
    // The engine keeps its text in Shift-JIS while the expected strings here are UTF-8, so the
    // dump is converted before it is compared.
    return platform::SjisToUtf8(FormatVariableDump(engine.state()));
}

// A game body and the dump expected after it. Variables that are 0 or empty are not dumped, so an
// expected text without a variable says that it must end as 0 or empty.
struct VarsCase {
    const char* body;
    const char* vars;
};

template <size_t N>
void CheckVars(const VarsCase (&cases)[N]) {
    for (const VarsCase& c : cases) EXPECT_EQ(VarsAfter(c.body), c.vars) << c.body;
}

// Results keep the low 32 bits: 65536 * 65536 is 2 to the power 32, which leaves 0 and so an empty
// dump. Division drops the fraction, so -7 / 2 is -3 with remainder -1. The smallest number
// divided by -1 has no 32-bit result and would trap on some processors if it were divided
// directly.
TEST(DataCommands, ArithmeticWrapsAndTruncatesTowardZero) {
    const VarsCase cases[] = {
        {"mov %0,7:add %0,5", "%0=12\n"},
        {"mov %0,7:sub %0,10", "%0=-3\n"},
        {"mov %0,6:mul %0,-7", "%0=-42\n"},
        {"mov %1,3:mov %0,1:add %0,%1*2+1", "%0=8\n%1=3\n"},
        {"mov %0,-7:div %0,2", "%0=-3\n"},
        {"mov %0,-7:mod %0,2", "%0=-1\n"},   // the remainder has the dividend's sign
        {"mov %0,7:mod %0,-2", "%0=1\n"},
        {"mov %0,2147483647:add %0,1", "%0=-2147483648\n"},
        {"mov %0,65536:mul %0,65536", ""},
        {"mov %0,-2147483648:div %0,-1", "%0=-2147483648\n"},  // wraps instead of trapping
        {"mov %0,-2147483648:mod %0,-1", ""},
        {"mov %0,2147483647:inc %0", "%0=-2147483648\n"},
        {"mov %0,-2147483648:dec %0", "%0=2147483647\n"},
        {"inc %0:inc %0:dec %1", "%0=2\n%1=-1\n"},
        {"mov %2,1:add %%2,4", "%1=4\n%2=1\n"},  // %%2: the variable %2 names
    };
    CheckVars(cases);
}

// With a text variable as its target, add joins instead of summing. Appending $0 to itself twice
// turns "ab" into "abab" and then "abababab", so the source must be read in full before the target
// changes.
TEST(DataCommands, AddAppendsText) {
    const VarsCase cases[] = {
        {"mov $0,\"あい\":add $0,\"う\"", "$0=あいう\n"},
        {"mov $0,\"ab\":add $0,$0:add $0,$0", "$0=abababab\n"},  // the variable appended to itself
        {"add $3,\"x\"", "$3=x\n"},
    };
    CheckVars(cases);
}

// The second row divides by %1, which was never set and is therefore 0: the divisor is checked by
// value after evaluation, not by how it is written.
TEST(DataCommands, ZeroDivisorsAreReported) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"mov %0,5:div %0,0", "０で除算しました。"},
        {"mov %0,5:mod %0,%1", "０で剰余演算しました。"},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        EXPECT_FALSE(RunGame(engine, c.body)) << c.body;
        EXPECT_EQ(engine.ErrorCaption(), "０除算エラー");
        EXPECT_EQ(engine.ErrorMessage(), c.message);
        // The check has to come before the store, so the 5 from the first statement survives.
        EXPECT_EQ(engine.state().vars.num[0], 5) << "the variable keeps its value";
    }
}

// %1 is bounded to 100..200 but holds 0: a command that applies the bounds after its store moves it to 100,
// one that does not leaves it at 0.
TEST(DataCommands, BoundsAreAppliedExactlyWhereMarked) {
    // None of the commands names %1 as a target, so a change of it can come just from the bounds
    // being applied to all bounded variables. The row that appends to $0 shows that a store of
    // text does this too.
    const struct {
        const char* command;
        bool applies;
    } cases[] = {
        {"add %0,1", true},   {"add $0,\"a\"", true}, {"sub %0,1", true},   {"mul %0,1", true},
        {"div %0,1", true},   {"mod %0,1", true},     {"inc %0", true},     {"dec %0", true},
        {"rnd %0,5", true},   {"rnd2 %0,1,5", true},  {"sin %0,30", true},  {"cos %0,30", true},
        {"tan %0,30", true},  {"getversion %0", true},
        {"atoi %0,\"5\"", false}, {"len %0,\"ab\"", false}, {"itoa $0,5", false}, {"itoa2 $0,5", false},
        {"mid $0,\"ab\",0,1", false}, {"split \"1\",\",\",%0", false}, {"date %0,%2,%3", false},
        {"time %0,%2,%3", false},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        engine.SetScriptUtf8(std::string("*define\ngame\n*start\n") + c.command + "\ndefinereset\n");
        EngineState& s = engine.state();
        // An error would leave %1 at 0 and look like a command that does not apply the bounds, so
        // the run has to succeed first.
        ASSERT_FALSE(engine.FailsWithError([&] {
            BuildLabelTable(s);
            RunMainLoop(s, true);
            // Set after the define block and directly in the state, which leaves %1 at 0 outside
            // its bounds until the command under test runs.
            SetIntLimit(s, 1, 100, 200);
            JumpToLabel(s, "start");
            RunMainLoop(s, false);
        })) << c.command << ": " << engine.ErrorMessage();
        EXPECT_EQ(s.vars.num[1], c.applies ? 100 : 0) << c.command;
    }
}

// The first values for seed 1 are fixed numbers, so a change to the generator shows at once, and
// seeding again must restart the same sequence. A thousand draws from another seed then check the
// range from 0 to kRandomMax, both ends included.
TEST(DataCommands, RandomNumbersFollowTheSeed) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    SeedRandom(s, 1);
    EXPECT_EQ(NextRandom(s), 41);
    EXPECT_EQ(NextRandom(s), 18467);
    EXPECT_EQ(NextRandom(s), 6334);
    SeedRandom(s, 1);
    EXPECT_EQ(NextRandom(s), 41);
    SeedRandom(s, 12345);
    for (int i = 0; i < 1000; ++i) {
        const int32_t r = NextRandom(s);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kRandomMax);
    }
}

// rnd with 6 gives 0 to 5, while rnd2 includes both of its bounds. Each test stands on a line of
// its own because a false if drops the rest of its line. With even odds the chance that 300 draws
// miss one of the two range ends is below one in 10 to the power 20.
TEST(DataCommands, RndAndRnd2StayInTheirRanges) {
    InProcessEngine engine;
    // %10 counts values outside the ranges; %11 and %12 count the range ends, which must be reachable.
    ASSERT_TRUE(RunGame(engine,
                        "for %20=1 to 300\n"
                        "rnd %0,6\nif %0<0 inc %10\nif %0>5 inc %10\nif %0==5 inc %11\n"
                        "rnd2 %1,-3,3\nif %1<-3 inc %10\nif %1>3 inc %10\nif %1==-3 inc %12\n"
                        "next"))
        << engine.ErrorMessage();
    EXPECT_EQ(engine.state().vars.num[10], 0);
    EXPECT_GT(engine.state().vars.num[11], 0);
    EXPECT_GT(engine.state().vars.num[12], 0);

    // Ranges without values give 0 instead of dividing by zero.
    const VarsCase cases[] = {
        {"mov %0,9:rnd %0,0", ""},
        {"mov %0,9:rnd2 %0,5,4", ""},
        {"rnd2 %0,7,7", "%0=7\n"},
    };
    // Starting from 9 shows that the 0 is really stored: a command that left its target alone
    // would still have %0=9 in the dump.
    CheckVars(cases);
}

// Angles are in degrees and results are multiplied by 1000. The sine of 2 degrees is 0.0349, so
// 34.9 becomes 35, and -34.9 becomes -35. Rounding matters even for sin 30: in floating point it
// comes out just below 0.5, and cutting off the fraction would give 499.
TEST(DataCommands, TrigonometryInThousandthsRoundedHalfAwayFromZero) {
    const struct {
        const char* command;
        int32_t value;
    } cases[] = {
        {"sin %0,90", 1000}, {"cos %0,60", 500},  {"tan %0,45", 1000},  {"sin %0,0", 0},
        {"sin %0,30", 500},  {"sin %0,-30", -500}, {"cos %0,180", -1000}, {"sin %0,45", 707},
        {"sin %0,2", 35},    {"sin %0,-2", -35},   {"cos %0,90", 0},      {"tan %0,-45", -1000},
        {"sin %0,390", 500}, {"cos %0,89", 17},
        {"tan %0,90", INT32_MIN},  // beyond the 32-bit range
    };
    // Read from the state and not from the dump, since a result of 0 would not appear there.
    for (const auto& c : cases) {
        InProcessEngine engine;
        ASSERT_TRUE(RunGame(engine, c.command)) << c.command;
        EXPECT_EQ(engine.state().vars.num[0], c.value) << c.command;
    }
}

// The number of the target may be an expression: here it comes to 2, so the version number 249
// lands in %2 and %1 keeps its 1.
TEST(DataCommands, GetversionIndexesByExpression) { EXPECT_EQ(VarsAfter("mov %1,1:getversion %1+1"), "%1=1\n%2=249\n"); }

// itoa writes ordinary digits and itoa2 full-width ones, the minus sign included. The smallest
// 32-bit number is among the rows because its positive counterpart does not exist, so negating it
// first would not work.
TEST(DataCommands, NumbersToText) {
    const VarsCase cases[] = {
        {"itoa $0,0", "$0=0\n"},
        {"itoa $0,-12", "$0=-12\n"},
        {"itoa $0,-2147483648", "$0=-2147483648\n"},
        {"mov %0,345:itoa $0,%0*2", "%0=345\n$0=690\n"},
        {"itoa2 $0,-12", "$0=－１２\n"},
        {"itoa2 $0,0", "$0=０\n"},
        {"itoa2 $0,9087", "$0=９０８７\n"},
    };
    CheckVars(cases);
    InProcessEngine engine;
    ASSERT_TRUE(RunGame(engine, "itoa2 $0,-12"));
    // Compares the stored bytes themselves, as the rows above see the text just after its
    // conversion to UTF-8. Each of the three characters takes two bytes.
    EXPECT_EQ(engine.state().vars.str[0], "\x81\x7C\x82\x50\x82\x51");
}

// atoi passes over leading blanks and tabs, takes a sign and stops at the first character that is
// no digit. Text without a number stores 0 over the old 3. 4294967297 is 2 to the power 32 plus 1,
// which leaves 1. len counts bytes, so three kana make 6.
TEST(DataCommands, TextToNumbers) {
    const VarsCase cases[] = {
        {"atoi %0,\"  42abc\"", "%0=42\n"},
        {"atoi %0,\"-17\"", "%0=-17\n"},
        {"atoi %0,\"+5\"", "%0=5\n"},
        {"mov %0,3:atoi %0,\"abc\"", ""},
        {"mov %0,3:atoi %0,\"\"", ""},
        {"atoi %0,\"4294967297\"", "%0=1\n"},  // wraps in 32 bits
        {"mov $1,\"	-3\":atoi %0,$1", "%0=-3\n$1=	-3\n"},
        {"len %0,\"あいう\"", "%0=6\n"},
        {"len %0,\"aあ\"", "%0=3\n"},
        {"mov %0,3:len %0,\"\"", ""},
    };
    CheckVars(cases);
}

// Start and length count bytes from 0. A length beyond the end is cut, and a start at or past the
// end, or a length of 0 or less, empties the target. In the kana row the start of 2 passes over
// one two-byte character and the length of 4 takes the next two.
TEST(DataCommands, MidTakesBytes) {
    const VarsCase cases[] = {
        {"mid $0,\"abcdef\",2,3", "$0=cde\n"},
        {"mov $0,\"x\":mid $0,\"abc\",5,2", ""},
        {"mid $0,\"abc\",1,10", "$0=bc\n"},
        {"mov $0,\"x\":mid $0,\"abc\",3,1", ""},
        {"mov $0,\"x\":mid $0,\"abc\",0,0", ""},
        {"mov $0,\"x\":mid $0,\"abc\",1,-1", ""},
        {"mid $0,\"abc\",-2,2", "$0=ab\n"},  // a negative start counts from the first byte
        {"mid $0,\"あいう\",2,4", "$0=いう\n"},
        {"mov $0,\"abcdef\":mid $0,$0,1,3", "$0=bcd\n"},
    };
    CheckVars(cases);
}

// Pieces go to the targets in order, as text or as a number according to the kind of variable. Two
// separators in a row give an empty piece, so $2 is missing from the dump, and so is $4, for which
// no piece is left.
TEST(DataCommands, SplitFillsEachTarget) {
    const VarsCase cases[] = {
        {"split \"a,b,,c\",\",\",$0,$1,$2,$3,$4", "$0=a\n$1=b\n$3=c\n"},
        {"split \"12/3\",\"/\",%0,%1", "%0=12\n%1=3\n"},
        {"split \"x,7\" , \",\" , $0 , %0", "%0=7\n$0=x\n"},
        {"mov $0,\"a:b\":split $0,\":\",$0,$1", "$0=a\n$1=b\n"},  // the text may be a target's own
        // The second byte of 表 and ソ is 0x5C, the separator here, and must not split them.
        {"split \"表\\ソ\\x\",\"\\\",$0,$1,$2", "$0=表\n$1=ソ\n$2=x\n"},
        // The list ends at the first target without a comma after it: what follows is the next statement.
        {"split \"1,2\",\",\",%0 mov %5,5", "%0=1\n%5=5\n"},
    };
    CheckVars(cases);
}

// The clock moves while the test runs, so it is read before and after the script, and a value that
// matches either reading is accepted. With %9 at 1 the target %%9+0 is %1, which shows that the
// later targets may be expressions as well.
TEST(DataCommands, DateAndTimeAreLocal) {
    InProcessEngine engine;
    const platform::DateTime before = platform::LocalDateTime();
    ASSERT_TRUE(RunGame(engine, "mov %9,1:date %0,%%9+0,%2:time %3,%4,%5")) << engine.ErrorMessage();
    const platform::DateTime after = platform::LocalDateTime();
    const auto& v = engine.state().vars.num;
    // date gives the year in two digits, hence the remainder by 100.
    EXPECT_TRUE(v[0] == before.year % 100 || v[0] == after.year % 100) << v[0];
    EXPECT_TRUE(v[1] == before.month || v[1] == after.month) << v[1];
    EXPECT_TRUE(v[2] == before.day || v[2] == after.day) << v[2];
    EXPECT_GE(v[0], 0);
    EXPECT_LE(v[0], 99);
    EXPECT_GE(v[3], 0);
    EXPECT_LE(v[3], 23);
    EXPECT_GE(v[4], 0);
    EXPECT_LE(v[4], 59);
    EXPECT_GE(v[5], 0);
    // 60 is allowed for a leap second.
    EXPECT_LE(v[5], 60);
    const int secondsBefore = before.hour * 3600 + before.minute * 60 + before.second;
    const int secondsAfter = after.hour * 3600 + after.minute * 60 + after.second;
    const int seen = v[3] * 3600 + v[4] * 60 + v[5];
    // Seconds since midnight can be compared just within one day. If the second reading is the
    // smaller one, the day changed during the run, and the range checks above have to do.
    if (secondsAfter >= secondsBefore) {  // not across midnight
        EXPECT_GE(seen, secondsBefore);
        EXPECT_LE(seen, secondsAfter);
    }
}

// The texts are pinned as the commands give them, including the uneven ones: itoa2 reports under
// the name itoa, and a wrong third argument of date or time gets the wording for the second.
// Tidying a message in the engine therefore means changing its row here.
TEST(DataCommands, WrongArgumentsAreReportedWithTheCommandsOwnMessage) {
    const struct {
        const char* body;
        const char* caption;
        const char* message;
    } cases[] = {
        {"add 5,1", "構文エラー", "addの第一引数は数字／文字変数です。"},
        {"sub $0,1", "構文エラー", "subの第一引数は数字変数です。"},
        {"mul $0,1", "構文エラー", "mulの第一引数は数字変数です。"},
        {"div $0,1", "構文エラー", "divの第一引数は数字変数です。"},
        {"mod $0,1", "構文エラー", "modの第一引数は数字変数です。"},
        {"inc $0", "構文エラー", "incの引数は数字変数です。"},
        {"dec 0", "構文エラー", "decの引数は数字変数です。"},
        {"rnd $0,5", "構文エラー", "rndの第一引数は数字変数です。"},
        {"rnd2 $0,1,5", "構文エラー", "rnd2の第一引数は数字変数です。"},
        {"sin $0,1", "構文エラー", "sinの第一引数は数字変数です。"},
        {"cos $0,1", "構文エラー", "cosの第一引数は数字変数です。"},
        {"tan $0,1", "構文エラー", "tanの第一引数は数字変数です。"},
        {"getversion $0", "構文エラー", "getversionの第一引数は数字変数です。"},
        {"itoa %0,1", "構文エラー", "itoaの第一引数は文字変数です。"},
        {"itoa2 %0,1", "構文エラー", "itoaの第一引数は文字変数です。"},
        {"atoi $0,\"1\"", "構文エラー", "atoiの第一引数は数字変数です。"},
        {"len $0,\"1\"", "構文エラー", "lenの第一引数は数字変数です。"},
        {"mid %0,\"a\",0,1", "構文エラー", "midの第一引数は文字変数です。"},
        {"date $0,%1,%2", "構文エラー", "dateの第一引数は数字変数です。"},
        {"date %0,$1,%2", "構文エラー", "dateの第ニ引数は数字変数です。"},
        {"date %0,%1,$2", "構文エラー", "dateの第ニ引数は数字変数です。"},
        {"time $0,%1,%2", "構文エラー", "timeの第一引数は数字変数です。"},
        {"time %0,%1,2", "構文エラー", "timeの第ニ引数は数字変数です。"},
        {"split \"a\",\"ab\",$0", "エラー", "splitの分割文字は一文字です"},
        {"split \"a\",\"\",$0", "エラー", "splitの分割文字は一文字です"},
        {"split \"a,b\",\",\",$0,?0", "エラー", "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"},
        {"add %0 5", "構文エラー", "コンマが必要なところにコンマが有りません。"},
    };
    // Each row needs its own engine, as the box of a failed run stays in the one that ran it.
    for (const auto& c : cases) {
        InProcessEngine engine;
        EXPECT_FALSE(RunGame(engine, c.body)) << c.body;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.body;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.body;
    }
}

// Runs the whole program on a game folder, with several results feeding later commands: (10 + 5) *
// 3 gives 45, and mid takes "cde" from the joined "abcdef". The dump is asked for through the run
// options.
TEST(DataCommands, WholeEngineRunDumpsTheResults) {
    testing::GameFolder game;
    game.Write("0.txt",
               "*define\ngame\n*start\n"
               "mov %0,10:add %0,5:mul %0,3\n"
               "mov $0,\"abc\":add $0,\"def\"\n"
               "mid $1,$0,2,3\n"
               "split \"x/7\",\"/\",$2,%1\n"
               "len %2,\"あいう\"\n"
               "itoa2 $3,-12\n"
               "getversion %3\n"
               "end\n");
    testing::EngineRunOptions options;
    options.dumpVars = true;
    const testing::EngineRun run = testing::RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // The dump file holds Shift-JIS, so here the expected text is converted, the other way round
    // from VarsAfter.
    EXPECT_EQ(run.varsText, testing::Sjis("%0=45\n%1=7\n%2=6\n%3=249\n$0=abcdef\n$1=cde\n$2=x\n$3=－１２\n"));
}

}  // namespace
}  // namespace vantrelle
