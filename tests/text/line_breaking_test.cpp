// The line-breaking look-ahead: how many following characters must move down with the current one.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_folder.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

using testing::Sjis;

// Copies whole strings, so a two-byte Shift-JIS character is never split.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(LineBreakLookahead, KeepsBracketsAndClosingMarksWithTheirNeighbours) {
    struct Case {
        // A std::string carries its own length, so the case with a NUL in the middle really passes
        // the bytes behind it and the scan has to stop by itself.
        std::string rest;  // Shift-JIS: what follows the character just drawn
        int k;
        const char* why;
    };
    // The result counts bindings between neighbouring double-byte characters. In 「あい the bracket
    // binds あ and nothing binds い, which gives 1; in 『「あ there are two bindings in a row, which
    // gives 2. The scan looks at 128 steps, so 200 brackets give 127, the number of neighbouring
    // pairs in 128 characters. Ten single bytes in front use up ten of the steps and leave 117.
    const Case cases[] = {
        {Sjis("あいう"), 0, "plain text binds nothing"},
        {"", 0, "end of text"},
        {Sjis("あ"), 0, "one character left: nothing to pair"},
        {Sjis("「あい"), 1, "an opening bracket takes the character after it"},
        {Sjis("『「あ"), 2, "nested openings take each other and the character after them"},
        {Sjis("あ。い"), 1, "a character followed by 。 moves with it"},
        {Sjis("あ」。い"), 2, "closing marks in a row all stay with the character before them"},
        {Sjis("あ、"), 1, "、 at the very end"},
        {Sjis("「あ」"), 2, "an opening bracket, then a closing one after the next character"},
        {Sjis("ー"), 0, "a lone closing mark has nothing after it to bind"},
        {Sjis("あー々ゝ"), 3, "prolonged sound and iteration marks may not start a line"},
        {Sjis("（［｛"), 2, "every opening bracket of the set"},
        {Sjis("あ？！・，．"), 5, "every punctuation mark of the set"},
        {Sjis("あ）］｝』"), 4, "every closing bracket of the set"},
        {Sjis("あ゛゜ヽヾゞ"), 5, "voicing and iteration marks"},
        {Sjis("ab「cdあ"), 1, "half-width bytes between them are skipped"},
        {Sjis("「ｱｲあ"), 1, "half-width katakana are single bytes and skipped"},
        {Sjis("あ") + std::string(1, '\0') + Sjis("。"), 0, "a NUL ends the text"},
        {std::string("\x82"), 0, "a lead byte without its second byte"},
        {Sjis("「") + "\x82", 0, "a cut character at the end is not counted"},
        {Repeat(Sjis("「"), 200), kLineBreakScanSteps - 1, "the scan stops after 128 characters"},
        {Repeat("a", 10) + Repeat(Sjis("「"), 200), kLineBreakScanSteps - 11,
         "single bytes count as steps of the scan"},
        {Repeat(Sjis("「"), 126) + Sjis("あ。"), kLineBreakScanSteps - 1, "the 128th character is still seen"},
    };
    for (const Case& c : cases) EXPECT_EQ(LineBreakLookahead(c.rest), c.k) << c.why;
}

}  // namespace
}  // namespace vantrelle
