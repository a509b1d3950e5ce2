// Expressions and conditions: values, precedence, negation, where an expression ends, and every message.
#include "core/expression.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/core/in_process_engine.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

struct ExpressionCase {
    const char* text;
    int32_t value;
    const char* rest;  // what is left for the next statement
};

// Division truncates toward zero and mod takes the sign of its left operand: -7/2 is -3 and -7 mod
// 3 is -1. mod binds like * and /, so 1+2*3-(4/2) mod 3 is 1+6-2 = 5. In 5mod3 the word follows
// the digit without a blank and is left unread. Results wrap at 32 bits; dividing the smallest
// number by -1, undefined in plain C++, must give that number again, and its remainder 0.
TEST(ReadExpression, EvaluatesWithPrecedenceAndLeftAssociation) {
    const ExpressionCase cases[] = {
        {"1+2*3", 7, ""},
        {"(1+2)*3", 9, ""},
        {"10-4-3", 3, ""},
        {"20/4/5", 1, ""},
        {"7 mod 3", 1, ""},
        {"-7 mod 3", -1, ""},
        {"-7/2", -3, ""},
        {"2*-3", -6, ""},
        {"-(1+2)*3", -9, ""},
        {"10/-2", -5, ""},
        {"--4", 4, ""},
        {"2+3*4*5-6/2", 59, ""},
        {"1+2*3-(4/2) mod 3", 5, ""},
        {"7 MoD\t2", 1, ""},
        {"((2))", 2, ""},
        {"5mod3", 5, "mod3"},
        {"1 2", 1, "2"},
        {"%0 ,5", 4, ",5"},
        {"%0==1", 4, "==1"},
        {"3:next", 3, ":next"},
        {"2147483647+1", int32_t(0x80000000u), ""},
        {"-2147483648/-1", int32_t(0x80000000u), ""},
        {"-2147483648 mod -1", 0, ""},
        {"65536*65536", 0, ""},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        // The cases that begin with %0 expect this 4.
        engine.state().vars.num[0] = 4;
        engine.SetScript(c.text);
        EXPECT_EQ(ReadExpression(engine.state()), c.value) << c.text;
        // Reads from the stop position to the terminating zero, so it also pins the 100 line
        // breaks that follow the script in the image. Blanks after the expression are already
        // consumed, which is why 1 2 leaves just 2.
        EXPECT_EQ(std::string(engine.state().script.Data() + engine.state().scriptPos), std::string(c.rest) + std::string(100, '\n'))
            << c.text;
    }
}

TEST(ReadExpression, ReportsMalformedExpressions) {
    struct Case {
        const char* text;
        const char* caption;
        const char* message;
    } cases[] = {
        {"*3", "エラー", "式が間違っています"},
        {"1+*3", "エラー", "式が間違っています"},
        {"+5", "エラー", "式が間違っています"},
        {"mod 3", "エラー", "式が間違っています"},
        {"1+", "エラー", "数字がくるべきところに数字がありません。"},
        {"(1+2", "エラー", "式のカッコの対応が間違っています"},
        {"1+2)", "エラー", "式のカッコの対応が間違っています"},
        {"(1/0", "エラー", "式のカッコの対応が間違っています"},
        {")(1", "エラー", "式が間違っています"},
        {"()", "エラー", "式が間違っています"},
        {"(1)(2)", "エラー", "式が間違っています"},
        {"1/0", "０除算エラー", "０で除算しました。"},
        {"5 mod (2-2)", "０除算エラー", "０で剰余演算しました。"},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        engine.SetScript(c.text);
        EXPECT_TRUE(engine.FailsWithError([&] { ReadExpression(engine.state()); })) << c.text;
        // The missing operand is reported under its own caption, so for that message the caption
        // in the table is not consulted.
        if (std::string_view(c.message) == "数字がくるべきところに数字がありません。") {
            EXPECT_EQ(engine.ErrorCaption(), "構文エラー");
        } else {
            EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.text;
        }
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.text;
    }
}

TEST(ReadExpression, RefusesNestingNoScriptNeeds) {
    // 150 open parentheses exceed the allowed depth, while 150 minus signs pass; their number is
    // even, so the signs cancel and the result is 1.
    for (const std::string& text : {std::string(150, '(') + "1" + std::string(150, ')'), std::string(150, '-') + "(1)"}) {
        InProcessEngine engine;
        engine.SetScript(text);
        if (text[0] == '-') {
            EXPECT_EQ(ReadExpression(engine.state()), 1);  // negations are not nesting
            continue;
        }
        EXPECT_TRUE(engine.FailsWithError([&] { ReadExpression(engine.state()); }));
        EXPECT_EQ(engine.ErrorMessage(), "式が複雑すぎます。");
    }
}

TEST(ReadExpression, ReadsArrayElementsAndAliasesAsOperands) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    // The declared numbers are the highest indexes, not counts: ?0[2][3] has 3 rows of 4 elements.
    // Element [1][2] therefore lies at 1*4+2 = 6, where the 9 is stored below.
    engine.SetScript("?0[2][3]");
    DeclareArray(s);
    s.vars.arrays.arrays[0].elements[1 * 4 + 2] = 9;
    s.vars.num[1] = 5;
    s.vars.num[5] = 3;
    s.aliases.numbers.emplace("foo", 5);
    engine.SetScript("%%1*?0[1][2]+%foo");
    // %%1 goes through variable 1, which holds 5, to variable 5, which holds 3. %foo reaches
    // variable 5 by its alias. The sum is 3*9+3 = 30.
    EXPECT_EQ(ReadExpression(s), 3 * 9 + 3);
}

struct ConditionCase {
    const char* text;
    bool holds;
};

TEST(ReadCondition, ComparesNumbersAndStrings) {
    // A single = means the same as ==, and <> the same as !=. Strings compare byte by byte, a
    // prefix being less than the longer string. $1 was not set and counts as empty. Bytes must be
    // taken as unsigned: as a signed char 0x82 would be negative and sort before a.
    const ConditionCase cases[] = {
        {"%0==1", true},  {"%0 = 1", true},   {"%0!=1", false}, {"%0<>2", true},  {"%0<2", true},
        {"%0<=1", true},  {"%0>1", false},    {"%0>=1", true},  {"1+1==2", true},
        {"$0==\"abc\"", true}, {"$0<\"b\"", true}, {"$1<\"b\"", true}, {"\"\"<\"a\"", true},
        {"\"ab\"<\"abc\"", true}, {"\"abc\">\"ab\"", true}, {"\"\x82\xA0\">\"a\"", true},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        engine.state().vars.num[0] = 1;
        engine.state().vars.str[0] = "abc";
        engine.SetScript(c.text);
        EXPECT_EQ(ReadCondition(engine.state(), false), c.holds) << c.text;
    }
}

TEST(ReadCondition, ChecksTheFileAndLabelLogs) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    // The query CG\A.BMP must match this entry, so the file log ignores case and the kind of
    // slash. The label log stores names without the star that lchk is given.
    s.fileLog.Add("cg/a.bmp");
    s.labelLog.Add("seen");
    const ConditionCase cases[] = {
        {"fchk \"CG\\A.BMP\"", true}, {"fchk \"b.bmp\"", false}, {"lchk *seen", true}, {"lchk *unseen", false}};
    for (const auto& c : cases) {
        engine.SetScript(c.text);
        EXPECT_EQ(ReadCondition(s, false), c.holds) << c.text;
    }
    struct ErrorCase {
        // define is passed on as the second argument of ReadCondition and says whether the
        // condition is read in the define block, where both log checks are refused before any
        // lookup matters.
        const char* text;
        bool define;
        const char* message;
    } errors[] = {
        {"fchk \"a\"", true, "fchk条件式は、定義ブロックでは使えません。"},
        {"lchk *a", true, "lchk条件式は、定義ブロックでは使えません。"},
        {"foo \"a\"", false, "if条件式が間違っています。"},
        {"%0 ! 1", false, "if条件式が間違っています。"},
    };
    for (const auto& c : errors) {
        engine.SetScript(c.text);
        EXPECT_TRUE(engine.FailsWithError([&] { ReadCondition(s, c.define); })) << c.text;
        EXPECT_EQ(engine.ErrorCaption(), "エラー");
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.text;
    }
}

}  // namespace
}  // namespace vantrelle

namespace vantrelle {
namespace {

// A random expression of literals, variables, aliases, array elements, operators and parentheses
// (sometimes malformed, sometimes with an index outside its array).
std::string RandomExpression(std::mt19937& random, int depth = 0) {
    std::string text;
    const int terms = 1 + int(random() % 4);
    for (int t = 0; t < terms; ++t) {
        if (t > 0) {
            static const char* kOps[] = {"+", "-", "*", "/", " mod ", "-", "+"};
            text += kOps[random() % 7];
        }
        if (random() % 5 == 0) text += "-";
        // Below depth 3 all seven forms can occur; from there on just the first four, which do not
        // recurse. This bounds the nesting and ends the recursion.
        switch (random() % (depth < 3 ? 7 : 4)) {
        case 0: text += std::to_string(random() % 100); break;
        case 1: text += "%" + std::to_string(random() % 4); break;
        case 2: text += (random() % 2) ? "k" : "%%1"; break;
        case 3: text += std::to_string(int(random() % 2000) - 1000); break;
        // A literal index stays within 0 to 3, the range of ?1. The nested expression may give any
        // value, which is how indexes outside the array come about.
        case 4: text += "?1[" + (random() % 2 ? std::to_string(random() % 4) : RandomExpression(random, depth + 1)) + "]"; break;
        case 5: text += "?0[" + std::to_string(random() % 3) + "][" + RandomExpression(random, depth + 1) + " ]"; break;
        default: text += "(" + RandomExpression(random, depth + 1) + ")"; break;
        }
        if (random() % 6 == 0) text += " ";
    }
    // The comma ends the expression early, so the stop position gets tested as well as the value.
    if (random() % 10 == 0) text += ",5";
    return text;
}

// Reads the expression at the start of the image; the error message when it fails.
std::string Outcome(InProcessEngine& engine) {
    // Starts over in the same image, so a program kept from an earlier reading can be used. The
    // result includes the stop position, because a kept program must leave the script at the same
    // place as a real reading.
    engine.state().scriptPos = 0;
    int32_t value = 0;
    if (engine.FailsWithError([&] { value = ReadExpression(engine.state()); })) return "error " + engine.ErrorMessage();
    return std::to_string(value) + " at " + std::to_string(engine.state().scriptPos);
}

TEST(ReadExpression, AKeptExpressionGivesWhatReadingItAgainGives) {
    // The fixed seed makes the sequence the same in each run, so a failing expression can be
    // reproduced.
    std::mt19937 random(7);
    int keptCount = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = RandomExpression(random);
        InProcessEngine kept;
        InProcessEngine fresh;
        for (InProcessEngine* engine : {&kept, &fresh}) {
            engine->state().aliases.numbers.emplace("k", 9);
            ArrayVar square;  // ?0[2][2]
            square.dimensions = 2;
            // Highest index 2 in both dimensions means 3*3 = 9 elements; the row below has highest
            // index 3 and so 4 elements.
            square.maxIndex[0] = square.maxIndex[1] = 2;
            square.elements.assign(9, 0);
            ArrayVar row;  // ?1[3]
            row.number = 1;
            row.dimensions = 1;
            row.maxIndex[0] = 3;
            row.elements.assign(4, 0);
            engine->state().vars.arrays.Add(square);
            engine->state().vars.arrays.Add(row);
            engine->SetScript(text);
        }
        for (int round = 0; round < 3; ++round) {
            // The variables change between rounds, so a kept program must read them again.
            for (InProcessEngine* engine : {&kept, &fresh}) {
                // Values run from -3 to 5 over the rounds. Zero and negative ones are wanted: they
                // lead to divisions by zero and bad indexes, whose messages must agree too.
                for (int v = 0; v < 4; ++v) engine->state().vars.num[size_t(v)] = int32_t(random() % 7) - 3 + round;
                for (ArrayVar& array : engine->state().vars.arrays.arrays)
                    for (int32_t& e : array.elements) e = int32_t(random() % 9) - 2;
            }
            // The loop above drew different numbers for the two engines, so the arrays here and
            // the variables below are copied across; without that the outcomes could not be
            // compared.
            fresh.state().vars.arrays.arrays = kept.state().vars.arrays.arrays;
            fresh.SetScript(text);  // a new image: nothing kept
            fresh.state().vars.num = kept.state().vars.num;
            ASSERT_EQ(Outcome(kept), Outcome(fresh)) << text << " (round " << round << ")";
        }
        // The key is the position where the expression starts, 0 here. Just the engine whose image
        // stayed in place for the three rounds is asked.
        if (kept.state().script.expressions.Find(0)) ++keptCount;
    }
    EXPECT_GT(keptCount, 600) << "too few expressions were kept for the comparison to mean much";
}

TEST(ReadExpression, OnlyExpressionsOfConstantsAndPlainVariablesAreKept) {
    struct Case {
        const char* text;
        // An alias used as a value, as in -(k+%12), can be kept, but %k and a blank after the
        // percent sign cannot. Indirect variables and ?0 without an index are kept as well.
        bool kept;
    } cases[] = {{"1+2*3", true}, {"%0*3 mod 7", true}, {"-(k+%12)", true}, {"%%1+1", true},
                 {"?0", true},   {"% 1", false},         {"1/%0", true},     {"%k", false}};
    for (const auto& c : cases) {
        InProcessEngine engine;
        engine.state().aliases.numbers.emplace("k", 3);
        // Nonzero so that 1/%0 can be evaluated.
        engine.state().vars.num[0] = 1;
        // The prefix declares ?0 for the case that reads it and takes three bytes, so the tested
        // expression starts at offset 3, the key looked up below.
        engine.SetScript(std::string("?0 ") + c.text);
        engine.state().scriptPos = 0;
        DeclareArray(engine.state());
        engine.state().scriptPos = 3;
        ReadExpression(engine.state());
        EXPECT_EQ(engine.state().script.expressions.Find(3) != nullptr, c.kept) << c.text;
    }
}

}  // namespace
}  // namespace vantrelle
