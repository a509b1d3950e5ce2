// The WAV reader: where it finds the format and the samples, and what it refuses.
#include <gtest/gtest.h>

#include "sound/wav_reader.h"
#include "tests/sound/sound_fixtures.h"

namespace vantrelle {
namespace {

// Builds WAV images in memory, parses them with ParseWavLayout and hands the layout with the same
// bytes to DecodePlainPcm. Damaged inputs are made by patching or cutting a good image at fixed
// offsets, so they depend on WavBytes putting the data tag at byte 36 and the samples at byte 44.
// Bytes gives a view and not a copy, so the string must outlive the span.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(WavReader, FindsFormatAndSamplesByTheirTags) {
    const std::string plain = testing::WavBytes(22050, 2, {1, -2, 3, -4});
    // A "LIST" chunk between the two, and junk before "RIFF": the tags are searched for, not walked to.
    std::string odd = "junk" + plain.substr(0, 36) + "LIST" + std::string("\x04\0\0\0abcd", 8) + plain.substr(36);
    for (const std::string& file : {plain, odd}) {
        const auto layout = ParseWavLayout(Bytes(file));
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->sampleRate, 22050);
        EXPECT_EQ(layout->channels, 2);
        // Four samples of two bytes each; the size counts bytes, not stereo frames.
        EXPECT_EQ(layout->dataSize, 8u);
        ASSERT_TRUE(IsPlainPcm(*layout));
        EXPECT_EQ(DecodePlainPcm(Bytes(file), *layout).samples, (std::vector<int16_t>{1, -2, 3, -4}));
    }
}

TEST(WavReader, EightBitSamplesAreCentredOnZero) {
    std::string file = testing::WavBytes(8000, 1, {0, 0, 0}, 8);
    // Eight-bit samples are unsigned with 128 as silence: 0x80 gives 0, 0xFF gives 127 × 256 =
    // 32512 and 0x00 gives -128 × 256 = -32768.
    file[44] = char(0x80);
    file[45] = char(0xFF);
    file[46] = char(0x00);
    const auto layout = ParseWavLayout(Bytes(file));
    ASSERT_TRUE(layout);
    EXPECT_EQ(DecodePlainPcm(Bytes(file), *layout).samples, (std::vector<int16_t>{0, 32512, -32768}));
}

TEST(WavReader, SizesNeverReachPastTheFile) {
    const std::string good = testing::WavBytes(44100, 1, std::vector<int16_t>(100, 7));
    std::string claimsMore = good;
    // Byte 43 is the top byte of the little-endian data size, so the header now claims about 2 GB
    // while 200 bytes follow.
    claimsMore[43] = char(0x7F);
    std::string oddBytes = good.substr(0, good.size() - 1);  // half a sample at the end
    std::string longRecord = good;
    // The low byte of the record's length becomes 240; counted from byte 20 that ends at 260, past
    // the 244 bytes of the file.
    longRecord[16] = char(0xF0);  // a format record longer than the file
    std::string noChannels = good;
    noChannels[22] = 0;
    std::string slowRate = good;
    // Bytes 24 to 27 hold the sample rate, lowest byte first.
    slowRate[24] = 10;
    slowRate[25] = slowRate[26] = slowRate[27] = 0;
    struct Case {
        const char* what;
        std::string file;
        bool parses;
        size_t samples;
    } cases[] = {
        {"claims more data than it holds", claimsMore, true, 100},
        {"ends inside a sample", oddBytes, true, 99},
        {"empty", "", false, 0},
        {"only the tag", "fmt ", false, 0},
        {"record longer than the file", longRecord, false, 0},
        {"no channels", noChannels, false, 0},
        {"rate of 10 Hz", slowRate, false, 0},
        {"no data tag", good.substr(0, 36), false, 0},
        {"data tag without its size", good.substr(0, 42), false, 0},
    };
    for (const Case& c : cases) {
        const auto layout = ParseWavLayout(Bytes(c.file));
        EXPECT_EQ(bool(layout), c.parses) << c.what;
        if (layout) {
            EXPECT_EQ(DecodePlainPcm(Bytes(c.file), *layout).samples.size(), c.samples) << c.what;
        }
    }
}

}  // namespace
}  // namespace vantrelle
