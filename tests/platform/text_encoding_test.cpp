// Shift-JIS <-> UTF-8 conversion: round trips, '?' for what does not convert, and the ASCII bytes games rely on.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vantrelle::platform {
namespace {

struct KnownText {
    const char* utf8;
    std::string sjis;
};

TEST(TextEncoding, ConvertsBothWaysWithKnownBytes) {
    const KnownText cases[] = {
        {"あ", "\x82\xA0"},
        {"表示", "\x95\x5C\x8E\xA6"},             // a second byte of 0x5C, which is not a '\' here
        {"ｱｲｳ", "\xB1\xB2\xB3"},                   // half-width katakana are one byte each
        {"abc漢字def", "abc\x8A\xBF\x8E\x9A" "def"},
        {"①", "\x87\x40"},                         // the vendor rows of CP932
        {"＼～", "\x81\x5F\x81\x60"},               // full-width backslash and tilde
    };
    for (const KnownText& c : cases) {
        EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
        EXPECT_TRUE(IsValidSjis(c.sjis)) << c.utf8;
    }
}

TEST(TextEncoding, BackslashAndTildeStayAsciiBesideJapanese) {
    // Games write paths like "画像\bg.bmp" and expect 0x5C to be the folder separator, not a yen sign.
    EXPECT_EQ(SjisToUtf8("\x89\xE6\x91\x9C\\bg~1.bmp"), "画像\\bg~1.bmp");
    EXPECT_EQ(Utf8ToSjis("画像\\bg~1.bmp"), "\x89\xE6\x91\x9C\\bg~1.bmp");
}

TEST(TextEncoding, BadShiftJisBecomesQuestionMarksAndConversionGoesOn) {
    const struct {
        std::string sjis;
        std::string utf8;
    } cases[] = {
        {"\x82", "?"},                  // a lead byte cut off at the end
        {"a\x82", "a?"},
        {"\xFF" "\x82\xA0", "?あ"},     // a byte that is never Shift-JIS
        {"\x80\xA0\xFD", "???"},
        {"\x82\x20z", "? z"},           // a lead byte whose follower cannot be a second byte
        {"\x85\x40" "b", "?b"},         // a well-formed but unassigned character: one '?'
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SjisToUtf8(c.sjis), c.utf8) << c.utf8;
        EXPECT_FALSE(IsValidSjis(c.sjis)) << c.utf8;
    }
}

TEST(TextEncoding, NulBytesPassThrough) {
    const std::string sjis("\x82\xA0\0b", 4);
    EXPECT_EQ(SjisToUtf8(sjis), std::string("あ\0b", 5));
    EXPECT_EQ(Utf8ToSjis(std::string("あ\0b", 5)), sjis);
}

TEST(TextEncoding, BadOrUnmappableUtf8BecomesQuestionMarks) {
    const struct {
        const char* utf8;
        const char* sjis;
    } cases[] = {
        {"a\xF0\x9F\x98\x80" "b", "a?b"},  // an emoji has no Shift-JIS form: one '?' for the character
        {"\xC3", "?"},                     // a sequence cut off
        {"\xE3\x81", "??"},
        {"\xC0\xAF" "c", "??c"},           // an overlong form is not a character
        {"\xED\xA0\x80", "???"},           // nor is a surrogate
        {"\x80" "あ", "?\x82\xA0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
}

TEST(TextEncoding, ValidityTable) {
    EXPECT_TRUE(IsValidSjis(""));
    EXPECT_TRUE(IsValidSjis("plain ascii \\ ~"));
    EXPECT_TRUE(IsValidSjis("\x83\x5C\x83\x74\x83\x67"));  // ソフト
    EXPECT_FALSE(IsValidSjis("\x83"));
    EXPECT_FALSE(IsValidSjis("ok\xFF"));
    EXPECT_FALSE(IsValidSjis("\x85\x40"));
    EXPECT_FALSE(IsValidSjis("\xE3\x81\x82"));  // UTF-8 "あ" read as Shift-JIS ends in a cut-off lead byte
}

TEST(TextEncoding, ThreadsConvertIndependently) {
    // Each conversion keeps its own shift state; a descriptor shared between threads would mix them.
    const std::string sjis = Utf8ToSjis("これは日本語の文章です。ｶﾀｶﾅ\\~");
    const std::string utf8 = SjisToUtf8(sjis);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (SjisToUtf8(sjis) != utf8 || Utf8ToSjis(utf8) != sjis) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace vantrelle::platform
