// Looking values up in profile file text.
#include "core/profile_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

// These tests look up values in profile text held in memory, by section and key. Lookup converts
// its arguments to Shift-JIS and the result back, so its cases can be plain UTF-8; the length
// tests pass bytes directly.
std::string Lookup(std::string_view utf8Text, std::string_view section, std::string_view key) {
    return platform::SjisToUtf8(ReadProfileString(platform::Utf8ToSjis(utf8Text), platform::Utf8ToSjis(section),
                                                  platform::Utf8ToSjis(key)));
}

TEST(ProfileReader, FindsTheFirstMatchingEntry) {
    // [main] occurs twice: the first key wins, yet other is found in the second section. Blanks
    // around names and values are dropped, "[x" opens a section without its bracket, and only a
    // matching pair of quotes is removed.
    const char* text =
        "top=none\n[ Main ]\nkey=1\n;key=comment\n  Key  =  2  \n[main]\nkey=3\nother=4\n"
        "[ゾーン]\nあ=い\n[x\nk=unterminated\n[q]\nd=\"quoted\"\ns='single'\nm=\"mixed'\nnoequals\n";
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"main", "key", "1"},       {"MAIN", "KEY", "1"},   {" main ", " key", "1"},
        {"main", "other", "4"},     {"main", "top", ""},    {"", "top", ""},
        {"ゾーン", "あ", "い"},      // 0x5D second byte in the section name is no ']'
        {"x", "k", "unterminated"}, {"q", "d", "quoted"},   {"q", "s", "single"},
        {"q", "m", "\"mixed'"},     {"q", "noequals", ""},  {"missing", "key", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Lookup(text, c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(ProfileReader, ValuesStopAt255BytesWithoutSplittingACharacter) {
    EXPECT_EQ(ReadProfileString("[s]\nk=" + std::string(300, 'a') + "\n", "s", "k"), std::string(255, 'a'));
    // 254 one-byte characters, then a two-byte one that does not fit.
    const std::string value = std::string(254, 'a') + "\x82\xA0" + "b";
    // The two-byte character would make 256 bytes, so it is dropped whole, and the value ends
    // there although the following 'b' would fit.
    EXPECT_EQ(ReadProfileString("[s]\r\nk=" + value + "\r\n", "s", "k"), std::string(254, 'a'));
}

}  // namespace
}  // namespace vantrelle
