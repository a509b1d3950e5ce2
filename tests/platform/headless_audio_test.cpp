// The headless audio device: the callback pulls exactly the frames the virtual time represents.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform.h"

namespace vantrelle::platform {
namespace {

// Counts what the callback is asked for.
struct Pulls {
    uint64_t samples = 0;
    size_t calls = 0;
    size_t largest = 0;
    AudioCallback Callback() {
        return [this](std::span<int16_t> out) {
            samples += out.size();
            ++calls;
            largest = std::max(largest, out.size());
        };
    }
};

std::unique_ptr<Platform> MakePlatform() {
    std::string error;
    auto p = CreateHeadlessPlatform({}, error);
    EXPECT_NE(p, nullptr) << error;
    return p;
}

TEST(HeadlessAudio, FramesFollowTheClockExactly) {
    const struct {
        int rate;
        int channels;
        int yields;
        uint64_t frames;
    } cases[] = {
        {44100, 2, 10, 441},  // 44.1 frames a millisecond, the tenths carried over
        {44100, 2, 1, 44},
        {22050, 2, 3, 66},
        {22050, 1, 20, 441},
        {11025, 2, 7, 77},
        {48000, 2, 5, 240},
    };
    for (const auto& c : cases) {
        auto p = MakePlatform();
        Pulls pulls;
        ASSERT_TRUE(p->OpenAudio({c.rate, c.channels}, pulls.Callback()));
        for (int i = 0; i < c.yields; ++i) p->Yield();
        EXPECT_EQ(pulls.samples, c.frames * c.channels) << c.rate << " Hz, " << c.yields << " ms";
    }
}

TEST(HeadlessAudio, LongSleepIsPulledInChunks) {
    auto p = MakePlatform();
    Pulls pulls;
    ASSERT_TRUE(p->OpenAudio({44100, 2}, pulls.Callback()));
    p->Sleep(1000);
    EXPECT_EQ(pulls.samples, 44100u * 2);
    // Blocks of at most 1024 frames, as the windowed device pulls them.
    EXPECT_EQ(pulls.largest, 1024u * 2);
    EXPECT_EQ(pulls.calls, 44u);
}

TEST(HeadlessAudio, LockHoldsTheCallbackBackWithoutLosingFrames) {
    auto p = MakePlatform();
    Pulls pulls;
    ASSERT_TRUE(p->OpenAudio({44100, 2}, pulls.Callback()));
    p->LockAudio();
    p->Sleep(10);
    EXPECT_EQ(pulls.calls, 0u);
    p->UnlockAudio();
    EXPECT_EQ(pulls.calls, 0u);  // the callback runs only from the clock's advance
    p->Yield();
    EXPECT_EQ(pulls.samples, 485u * 2);  // 11 ms: 485.1 frames
}

TEST(HeadlessAudio, CloseStopsTheCallbackAndBadFormatsAreRefused) {
    auto p = MakePlatform();
    Pulls pulls;
    EXPECT_FALSE(p->OpenAudio({44100, 0}, pulls.Callback()));
    EXPECT_FALSE(p->OpenAudio({0, 2}, pulls.Callback()));
    EXPECT_FALSE(p->OpenAudio({44100, 2}, nullptr));
    ASSERT_TRUE(p->OpenAudio({44100, 2}, pulls.Callback()));
    p->Sleep(5);
    p->CloseAudio();
    p->Sleep(5);
    EXPECT_EQ(pulls.samples, 220u * 2);
}

}  // namespace
}  // namespace vantrelle::platform
