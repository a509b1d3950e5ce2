// The archive LZSS: hand-made streams against the dictionary rules, round trips through the encoder, and
// streams that end early or ask for more than their stated size.
#include "graphics/lzss.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/graphics/bit_fixtures.h"

namespace vantrelle {
namespace {

// LZSS tokens on top of plain bit fields: a flagged literal byte, or a copy of `length` ring bytes.
class Bits : public testing::BitFields {
public:
    Bits& Literal(uint8_t byte) {
        Put(1, 1).Put(byte, 8);
        return *this;
    }
    Bits& Copy(uint8_t from, int length) {
        Put(0, 1).Put(from, 8).Put(uint32_t(length - 2), 4);
        return *this;
    }
};

std::string Decode(const std::vector<uint8_t>& stored, size_t size, LzssResult expected = LzssResult::Ok) {
    std::vector<uint8_t> out(size, 0xEE);
    EXPECT_EQ(DecodeLzss(stored, out), expected);
    return std::string(out.begin(), out.end());
}

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(Lzss, HandMadeStreamsFollowTheDictionaryRules) {
    struct Case {
        const char* what;
        Bits stream;
        std::string expected;
    } cases[] = {
        // The ring starts with spaces, so a copy from position 0 before anything is written gives spaces.
        {"copy from the initial spaces", Bits().Copy(0, 2), "  "},
        // The write position starts at 239: a copy from there reads the bytes it is writing.
        {"overlapping copy", Bits().Literal('a').Copy(239, 5), "aaaaaa"},
        {"copy of the longest length", Bits().Literal('x').Literal('y').Copy(239, 17), "xyxyxyxyxyxyxyxyxyx"},
        // The ring position wraps: a copy from 255 continues at 0.
        {"copy across the ring's end", Bits().Copy(254, 4), std::string("\0\0  ", 4)},
    };
    for (auto& c : cases) EXPECT_EQ(Decode(c.stream.Bytes(), c.expected.size()), c.expected) << c.what;
}

TEST(Lzss, WritesThatWrapTheRingOverwriteItsStart) {
    // 17 literals fill 239..255 and the 18th lands at 0; the write position is then 1, so a copy from 0
    // reads 'R' and then the 'R' it has just stored at 1.
    Bits stream;
    std::string expected;
    for (int i = 0; i < 18; ++i) {
        stream.Literal(uint8_t('A' + i));
        expected += char('A' + i);
    }
    stream.Copy(0, 2);
    expected += "RR";
    EXPECT_EQ(Decode(stream.Bytes(), expected.size()), expected);
}

std::vector<uint8_t> RandomBytes(size_t size, int alphabet, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> pick(0, alphabet - 1);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(pick(generator));
    return bytes;
}

TEST(Lzss, EncoderOutputDecodesToTheInput) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "*start\nbg \"room.bmp\",2\nこんにちは、世界。@\n";
    const std::vector<uint8_t> inputs[] = {
        {},
        {0x42},
        Bytes("          spaces are already in the dictionary"),
        Bytes(text),
        std::vector<uint8_t>(5000, 0),
        std::vector<uint8_t>(18, 0),  // a literal and a copy of 17 in three bytes
        RandomBytes(20000, 256, 1),
        RandomBytes(20000, 3, 2),
    };
    for (const auto& input : inputs) {
        const std::vector<uint8_t> stored = EncodeLzss(input);
        std::vector<uint8_t> out(input.size());
        ASSERT_EQ(DecodeLzss(stored, out), LzssResult::Ok) << input.size();
        EXPECT_EQ(out, input);
        // The readers' size bound never refuses what the encoder makes.
        EXPECT_LE(input.size(), LzssLargestOutput(stored.size()));
    }
    // Repetition is found: long runs cost about 13 bits per 17 bytes.
    EXPECT_LT(EncodeLzss(std::vector<uint8_t>(17000, 'z')).size(), 1700u);
    EXPECT_LT(EncodeLzss(Bytes(text)).size(), text.size() / 4);
}

// A decoder whose ring bytes 239..255 start at 0xFF instead of 0: the encoder must never copy from them before
// they are written, since their first contents are not part of the format.
std::vector<uint8_t> DecodeWithOtherRingTail(const std::vector<uint8_t>& stored, size_t size) {
    std::array<uint8_t, 256> ring;
    ring.fill(0xFF);
    for (int i = 0; i < 239; ++i) ring[size_t(i)] = ' ';
    uint8_t write = 239;
    std::vector<uint8_t> out;
    size_t bit = 0;
    auto take = [&](int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i, ++bit) v = (v << 1) | ((stored[bit / 8] >> (7 - bit % 8)) & 1);
        return v;
    };
    while (out.size() < size) {
        if (take(1)) {
            out.push_back(ring[write++] = uint8_t(take(8)));
        } else {
            uint8_t from = uint8_t(take(8));
            for (uint32_t n = take(4) + 2; n > 0; --n) out.push_back(ring[write++] = ring[from++]);
        }
    }
    return out;
}

TEST(Lzss, EncoderNeverCopiesFromUnwrittenRingBytes) {
    const std::vector<uint8_t> inputs[] = {std::vector<uint8_t>(40, 0), Bytes(std::string(30, '\0') + "  abc")};
    for (const auto& input : inputs)
        EXPECT_EQ(DecodeWithOtherRingTail(EncodeLzss(input), input.size()), input);
}

TEST(Lzss, StreamsThatEndEarlyOrOverrunTheirSizeFail) {
    const std::vector<uint8_t> stored = EncodeLzss(Bytes("abcdefghijklmnopqrstuvwxyz"));
    // More wanted than the stream holds.
    Decode(stored, 27, LzssResult::Truncated);
    // Cut streams, down to nothing.
    for (size_t keep = 0; keep + 1 < stored.size(); ++keep)
        Decode(std::vector<uint8_t>(stored.begin(), stored.begin() + long(keep)), 26, LzssResult::Truncated);
    // A copy of 17 bytes into a 3-byte entry.
    Decode(Bits().Copy(0, 17).Bytes(), 3, LzssResult::Overrun);
    // A flag bit with too few bits after it for its byte.
    Decode(Bits().Literal('a').Put(0, 3).Bytes(), 2, LzssResult::Truncated);
}

TEST(Lzss, BitsAfterTheStatedSizeAreIgnored) {
    std::vector<uint8_t> stored = Bits().Literal('o').Literal('k').Bytes();
    stored.insert(stored.end(), {0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Decode(stored, 2), "ok");
    EXPECT_EQ(Decode({}, 0), "");
}

}  // namespace
}  // namespace vantrelle
