// The mixer on its own: resampling, looping streams, the intro-to-loop switch, ducking, and commands from
// the main thread while another thread mixes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sound/mixer.h"

namespace vantrelle {
namespace {

SoundClipPtr FlatClip(int rate, size_t frames, int16_t value) {
    platform::PcmSound pcm{rate, 1, std::vector<int16_t>(frames, value)};
    return MakeClip(pcm);
}

// A stream of `frames` frames of `value`, which counts its rewinds.
class FlatStream final : public platform::SoundStream {
public:
    FlatStream(size_t frames, int16_t value) : frames_(frames), value_(value) {}
    int SampleRate() const override { return 44100; }
    int Channels() const override { return 1; }
    size_t Read(std::span<int16_t> out) override {
        const size_t n = std::min(out.size(), frames_ - at_);
        std::fill_n(out.begin(), n, value_);
        at_ += n;
        return n;
    }
    bool Rewind() override {
        at_ = 0;
        return true;
    }

private:
    size_t frames_, at_ = 0;
    int16_t value_;
};

std::vector<int16_t> Pull(Mixer& mixer, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    mixer.Mix(out);
    return out;
}

TEST(Mixer, GainFollowsTheAttenuationInQuarterDecibels) {
    EXPECT_EQ(GainForAttenuation(0), 65536);
    EXPECT_EQ(GainForAttenuation(80), 6554);   // -20 dB
    EXPECT_EQ(GainForAttenuation(40), 20724);  // -10 dB
    EXPECT_EQ(GainForAttenuation(100), 0);
    EXPECT_EQ(GainForAttenuation(-5), 65536);
    EXPECT_EQ(GainForAttenuation(250), 0);
}

TEST(Mixer, OtherRatesAreInterpolatedToTheOutputRate) {
    // A ramp at 22,050 Hz: every second output frame lies half-way between two source frames.
    platform::PcmSound pcm{22050, 1, {}};
    for (int i = 0; i < 100; ++i) pcm.samples.push_back(int16_t(i * 100));
    Mixer mixer;
    mixer.PlayClip(1, MakeClip(pcm), false, 0);
    const auto out = Pull(mixer, 220);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 50);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[2 * 101], 5050);
    EXPECT_EQ(out[2 * 198], 9900);
    EXPECT_EQ(out[2 * 200], 0);  // ended after its 100 source frames
    EXPECT_FALSE(mixer.Active(1));
}

TEST(Mixer, InterpolationOfFullScaleSwingsStaysInRange) {
    // From the lowest sample to the highest between neighbours: the midpoint is near zero, not a wrap.
    platform::PcmSound pcm{22050, 1, {-32768, 32767, -32768, 32767}};
    Mixer mixer;
    mixer.PlayClip(1, MakeClip(pcm), false, 0);
    const auto out = Pull(mixer, 8);
    EXPECT_EQ(out[0], -32768);
    EXPECT_NEAR(out[2], 0, 1);
    EXPECT_EQ(out[4], 32767);
    EXPECT_NEAR(out[6], 0, 1);
}

TEST(Mixer, ALoopingStreamStartsAgainWithoutAGap) {
    Mixer mixer;
    mixer.PlayStream(kMusicVoice, std::make_unique<FlatStream>(1000, 1234), true, 0);
    const auto out = Pull(mixer, 10000);
    for (size_t f = 0; f < 10000; ++f) ASSERT_EQ(out[f * 2], 1234) << f;
    mixer.EndLoop(kMusicVoice);
    const auto rest = Pull(mixer, 2000);
    EXPECT_EQ(rest[0], 1234);
    EXPECT_EQ(rest[2 * 1999], 0);
    EXPECT_FALSE(mixer.Active(kMusicVoice));
}

TEST(Mixer, TheLoopFollowsTheIntrosLastFrameWhateverTheBlockSize) {
    for (size_t block : {1u, 7u, 397u, 1024u}) {
        Mixer mixer;
        mixer.StartLoopBgm(FlatClip(44100, 1001, 500), FlatClip(44100, 333, 700), 0);
        std::vector<int16_t> all;
        while (all.size() < 6000 * 2) {
            const auto out = Pull(mixer, block);
            all.insert(all.end(), out.begin(), out.end());
        }
        EXPECT_EQ(all[2 * 1000], 500) << block;
        for (size_t f = 1001; f < 6000; ++f) ASSERT_EQ(all[f * 2], 700) << block << " at " << f;
        EXPECT_EQ(mixer.LoopBgmPhase(), 2);
        EXPECT_TRUE(mixer.Looping(kLoopChannel));
    }
}

TEST(Mixer, DuckingStepsTwoUnitsEveryPassWhileTheVoicePlays) {
    Mixer mixer;
    mixer.SetMusicBase(20);
    mixer.SetMusicAttenuation(20);
    mixer.SetDucking(true);
    mixer.PlayClip(0, FlatClip(44100, 44100, 100), false, 0);
    Pull(mixer, kSoundPassFrames * 5);
    EXPECT_EQ(mixer.Music().attenuation, 30);
    Pull(mixer, kSoundPassFrames * 30);
    EXPECT_EQ(mixer.Music().attenuation, 60);  // half of volume 80
    mixer.Stop(0);
    Pull(mixer, kSoundPassFrames * 10);
    EXPECT_EQ(mixer.Music().attenuation, 40);
    // A fade-out of the music holds ducking still.
    mixer.SetMusicFadingOut(true);
    Pull(mixer, kSoundPassFrames * 10);
    EXPECT_EQ(mixer.Music().attenuation, 40);
    mixer.SetMusicFadingOut(false);
    Pull(mixer, kSoundPassFrames * 20);
    EXPECT_EQ(mixer.Music().attenuation, 20);
}

// The main thread starts, stops and changes voices while another thread mixes, as the audio device does;
// run under ThreadSanitizer this shows that nothing is shared without the lock.
TEST(Mixer, CommandsAndMixingOnTwoThreads) {
    Mixer mixer;
    mixer.SetDucking(true);
    std::atomic<bool> done{false};
    std::thread device([&] {
        std::vector<int16_t> out(1024 * 2);
        // A device asks for a block now and then, not in a tight loop: one that never lets go of the lock
        // starves the commands under a checker whose locks are not fair, and the test then runs for ever.
        while (!done.load()) {
            mixer.Mix(out);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const SoundClipPtr clip = FlatClip(22050, 3000, 300);
    for (int i = 0; i < 2000; ++i) {
        const int voice = i % kMixerVoices;
        mixer.PlayClip(voice, clip, i % 3 == 0, i % 101);
        if (i % 5 == 0) mixer.PlayStream(kMusicVoice, std::make_unique<FlatStream>(5000, 10), true, 0);
        if (i % 7 == 0) mixer.StartLoopBgm(clip, clip, 10);
        mixer.SetMusicAttenuation(i % 100);
        (void)mixer.Active(voice);
        (void)mixer.Music();
        if (i % 2 == 0) mixer.Stop((voice + 3) % kMixerVoices);
        if (i % 11 == 0) mixer.EndLoopBgm();
    }
    // The device thread mixes a few blocks at least, however the threads were scheduled.
    while (mixer.FramesMixed() < 4 * 1024) std::this_thread::yield();
    done = true;
    device.join();
}

}  // namespace
}  // namespace vantrelle
