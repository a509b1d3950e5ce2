// The argument readers: values, what they consume, and their error messages.
#include "core/script_reader.h"

#include <gtest/gtest.h>

#include "tests/core/in_process_engine.h"

namespace vantrelle {
namespace {

using testing::InProcessEngine;

// These tests load a short script, call one argument reader and check both the value and where it
// leaves scriptPos. The readers skip blanks before and after what they read, so the position ends
// on the next significant byte, where the following read begins. Variables, aliases and the file
// and label logs are filled in beforehand, since a value may be looked up there. Malformed input
// is run under FailsWithError, after which the error's caption and message are compared.
struct NumberCase {
    const char* script;
    int32_t value;
    int32_t endPos;  // scriptPos after the read
};

// Numbers wrap to 32 bits instead of failing: 12345678901 less three times 2^32 is -539222987. A
// sign without digits reads as 0.
TEST(ReadNumber, ReadsLiteralsVariablesAndWraps) {
    const NumberCase cases[] = {
        {"5", 5, 1},
        {"-12", -12, 3},
        {"+12", 12, 3},
        {"  42  ,", 42, 6},
        {"007x", 7, 3},
        {"12345678901", int32_t(uint32_t(12345678901ull)), 11},
        {"-", 0, 1},
        {"%3", 30, 2},
        {"%%1 :", 70, 4},
        {"% 1", 7, 3},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        // "%%1" is resolved from the inside out: %1 holds 7, and %7 holds 70.
        engine.state().vars.num[1] = 7;
        engine.state().vars.num[3] = 30;
        engine.state().vars.num[7] = 70;
        engine.SetScript(c.script);
        EXPECT_EQ(ReadNumber(engine.state()), c.value) << c.script;
        EXPECT_EQ(engine.state().scriptPos, c.endPos) << c.script;
    }
}

TEST(ReadNumber, NumericAliasIsLookedUpLowerCased) {
    InProcessEngine engine;
    // The alias is stored in lower case, and the name in the script is lowered before the lookup,
    // so a key with capitals would not be found.
    engine.state().aliases.numbers.emplace("bgm_vol", 80);
    engine.SetScript("BGM_Vol,");
    EXPECT_EQ(ReadNumber(engine.state()), 80);
    EXPECT_EQ(engine.state().scriptPos, 7);
    // An alias can also stand for a variable number: bgm_vol is 80, so this reads %80.
    engine.SetScript("%bgm_vol");
    engine.state().vars.num[80] = 3;
    EXPECT_EQ(ReadNumber(engine.state()), 3);
}

struct ErrorCase {
    const char* script;
    const char* caption;
    const char* message;
};

// Nineteen digits are one too many, the other side of the limit accepted in the next test. A
// variable number is read like any other number and range-checked afterwards, which is why "%-1"
// is a range error and not a malformed number.
TEST(ReadNumber, ReportsMalformedNumbers) {
    const ErrorCase cases[] = {
        {"1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
        {"abc", "構文エラー", "数字がくるべきところに数字がありません。"},
        {",", "構文エラー", "数字がくるべきところに数字がありません。"},
        {"%4096", "実行時エラー", "数字変数の番号4096が範囲（0～4095）外です。"},
        {"%-1", "実行時エラー", "数字変数の番号-1が範囲（0～4095）外です。"},
    };
    for (const auto& c : cases) {
        // A new engine for each case, so that nothing left by one error can reach the next.
        InProcessEngine engine;
        engine.SetScript(c.script);
        EXPECT_TRUE(engine.FailsWithError([&] { ReadNumber(engine.state()); })) << c.script;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.script;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.script;
    }
}

TEST(ReadNumber, EighteenDigitsAreAccepted) {
    InProcessEngine engine;
    engine.SetScript("123456789012345678");
    EXPECT_EQ(ReadNumber(engine.state()), int32_t(uint32_t(123456789012345678ull)));
}

TEST(ReadNumber, LongRunOfIndirectionsDoesNotExhaustTheStack) {
    InProcessEngine engine;
    // Two hundred thousand levels would overflow the stack if each '%' were a nested call, so the
    // reader has to handle the run without recursing for each level.
    std::string script(200000, '%');
    script += "0";
    engine.SetScript(script);
    EXPECT_EQ(ReadNumber(engine.state()), 0);  // %0 is 0, so every level reads %0 again
}

// The forms in round and square brackets choose between two strings: the first if the file or
// label is in its log, the second if not. Both strings are consumed either way, so the position
// ends after the second.
TEST(ReadString, ReadsEveryForm) {
    InProcessEngine engine;
    EngineState& s = engine.state();
    s.vars.str[2] = "two";
    s.vars.num[1] = 2;
    s.aliases.strings.emplace("title", "Title Text");
    // The log entry is in lower case with a forward slash, and "BG\A.BMP" in the script must still
    // match it.
    s.fileLog.Add("bg/a.bmp");
    s.labelLog.Add("start");
    struct Case {
        const char* script;
        const char* value;
        int32_t endPos;
    } cases[] = {
        {"\"abc\"  ,", "abc", 7},
        {"\"\"", "", 2},
        {"$2 x", "two", 3},
        {"$%1", "two", 3},
        {"TITLE", "Title Text", 5},
        {"(\"BG\\A.BMP\") \"seen\" \"new\"", "seen", 25},
        {"(\"bg/b.bmp\")\"seen\"\"new\"", "new", 23},
        {"[*start]\"A\"\"B\"", "A", 14},
        {"[*other]\"A\"\"B\"", "B", 14},
        // Back-quotes stand where double quotes do; each may hold the other.
        {"`Save` ,", "Save", 7},
        {"``,2", "", 2},
        {"`say \"hi\"`", "say \"hi\"", 10},
        {"\"it`s\"", "it`s", 6},
        {"(`bg/a.bmp`)`seen``new`", "seen", 23},
    };
    for (const auto& c : cases) {
        // One engine serves all the cases, since SetScript starts reading at the beginning again
        // while variables, aliases and logs stay.
        engine.SetScript(c.script);
        EXPECT_EQ(ReadString(s), c.value) << c.script;
        EXPECT_EQ(s.scriptPos, c.endPos) << c.script;
    }
}

TEST(ReadString, AcceptsExactly254Bytes) {
    InProcessEngine engine;
    const std::string body(254, 'x');
    engine.SetScript("\"" + body + "\"");
    EXPECT_EQ(ReadString(engine.state()), body);

    engine.SetScript("\"" + std::string(255, 'x') + "\"");
    EXPECT_TRUE(engine.FailsWithError([&] { ReadString(engine.state()); }));
    // Reading stops at the 255th byte, and the message quotes the text read up to there.
    EXPECT_EQ(engine.ErrorMessage(), "文字列が長すぎます。:" + std::string(255, 'x'));
}

// 0x60 (the back-quote) is also the second byte of some two-byte characters ("～" is 0x81 0x60): such a
// character never closes a back-quoted string.
TEST(ReadString, BackQuotedStringStepsOverTwoByteCharacters) {
    InProcessEngine engine;
    engine.SetScriptUtf8("`波～線`,1");
    EXPECT_EQ(platform::SjisToUtf8(ReadString(engine.state())), "波～線");
    EXPECT_EQ(engine.state().script.At(engine.state().scriptPos), ',');
}

// A string must close on its own line, and reaching the end of the script counts the same as
// meeting a line break. A missing closing bracket gives the same message for a label as for a file
// name.
TEST(ReadString, ReportsMalformedStrings) {
    const ErrorCase cases[] = {
        {"\"abc\ndef\"", "構文エラー", "文字列中に改行が有ります。"},
        {"\"abc", "構文エラー", "文字列中に改行が有ります。"},
        {"`abc\ndef`", "構文エラー", "文字列中に改行が有ります。"},
        {"nosuchalias", "構文エラー", "文字列が来るべきところに文字列がありません。"},
        {"123", "構文エラー", "文字列が来るべきところに文字列がありません。"},
        {"(\"a.bmp\"\"A\"\"B\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"},
        {"[*start\"A\"\"B\"", "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。"},
        {"$4096", "実行時エラー", "文字列変数の番号4096が範囲（0～4095）外です。"},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        engine.SetScript(c.script);
        EXPECT_TRUE(engine.FailsWithError([&] { ReadString(engine.state()); })) << c.script;
        EXPECT_EQ(engine.ErrorCaption(), c.caption) << c.script;
        EXPECT_EQ(engine.ErrorMessage(), c.message) << c.script;
    }
}

TEST(ReadToken, StopsAtNonIdentifierBytesAndLowerCases) {
    struct Case {
        const char* script;
        const char* token;
        char next;
    } cases[] = {
        {"abc-1", "abc", '-'},
        {"  MoV  %0", "mov", '%'},
        {"a_1b2:", "a_1b2", ':'},
        {"1abc", "", '1'},
        {"_x", "_x", '\0'},
    };
    for (const auto& c : cases) {
        InProcessEngine engine;
        engine.SetScript(c.script);
        TokenBuffer token;
        // The return value is the byte after the token and any blanks, so "  MoV  %0" gives '%'. A
        // digit cannot start a token: "1abc" gives an empty token and returns '1'.
        const uint8_t next = ReadToken(engine.state(), token);
        EXPECT_STREQ(token, c.token) << c.script;
        // A NUL in the table means that the next byte is not checked for that case.
        if (c.next != '\0') {
            EXPECT_EQ(next, uint8_t(c.next)) << c.script;
        }
    }
}

TEST(ReadToken, RejectsTheTwoHundredFiftyFifthCharacter) {
    InProcessEngine engine;
    // 254 characters still fit. The 300-character script below fails at the 255th, so the message
    // holds 255 of them, already in lower case.
    engine.SetScript(std::string(254, 'a') + " ");
    TokenBuffer token;
    ReadToken(engine.state(), token);
    EXPECT_EQ(std::string(token).size(), 254u);

    engine.SetScript(std::string(300, 'B'));
    EXPECT_TRUE(engine.FailsWithError([&] { ReadToken(engine.state(), token); }));
    EXPECT_EQ(engine.ErrorCaption(), "命令エラー");
    EXPECT_EQ(engine.ErrorMessage(), "長すぎるトークンです:" + std::string(255, 'b'));
}

TEST(ReadComma, SkipsBlanksAroundTheComma) {
    InProcessEngine engine;
    engine.SetScript("  ,  5");
    ReadComma(engine.state());
    // Two blanks, the comma and two more blanks are consumed, so the position is on the '5' and
    // the argument can be read at once.
    EXPECT_EQ(engine.state().scriptPos, 5);
    engine.SetScript("  5");
    EXPECT_TRUE(engine.FailsWithError([&] { ReadComma(engine.state()); }));
    EXPECT_EQ(engine.ErrorMessage(), "コンマが必要なところにコンマが有りません。");
}

// The leading star is required but is not part of the result. A bare label is lowered, *Start to
// start, while one given through a string or a variable keeps its capitals.
TEST(ReadLabel, ReadsStarTokensAndStrings) {
    InProcessEngine engine;
    engine.state().vars.str[5] = "*Chapter2";
    struct Case {
        const char* script;
        const char* label;
    } cases[] = {{"*Start ,", "start"}, {" \"*Done\"", "Done"}, {"$5", "Chapter2"}};
    for (const auto& c : cases) {
        engine.SetScript(c.script);
        TokenBuffer label;
        ReadLabel(engine.state(), label);
        EXPECT_STREQ(label, c.label) << c.script;
    }
    // The two failures are told apart: a string without the star is a runtime error, while a bare
    // word is a syntax error.
    const ErrorCase errors[] = {
        {"\"start\"", "実行時エラー",
         "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。"},
        {"start", "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。"},
    };
    for (const auto& c : errors) {
        engine.SetScript(c.script);
        TokenBuffer label;
        EXPECT_TRUE(engine.FailsWithError([&] { ReadLabel(engine.state(), label); })) << c.script;
        EXPECT_EQ(engine.ErrorCaption(), c.caption);
        EXPECT_EQ(engine.ErrorMessage(), c.message);
    }
}

TEST(ParseColourDigits, AcceptsHexInEitherCase) {
    InProcessEngine engine;
    // The digits are passed as an argument, so the script itself can be empty.
    engine.SetScript("");
    EXPECT_EQ(ParseColourDigits(engine.state(), "FFFFFF"), 0xFFFFFFu);
    EXPECT_EQ(ParseColourDigits(engine.state(), "ffffff"), 0xFFFFFFu);
    EXPECT_EQ(ParseColourDigits(engine.state(), "75fe1b"), 0x75FE1Bu);
    // Exactly six hex digits are needed: the first has a blank as its sixth character, the second
    // is one short, and the third has letters beyond f.
    for (const char* bad : {"fffff ", "12345", "gg0000"}) {
        EXPECT_TRUE(engine.FailsWithError([&] { ParseColourDigits(engine.state(), bad); })) << bad;
        EXPECT_EQ(engine.ErrorMessage(), "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
    }
}

}  // namespace
}  // namespace vantrelle
