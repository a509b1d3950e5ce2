// Sound benchmarks: mixing every channel at once, how soon a `dwave` is heard, and what a long streamed
// bgm costs in memory.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine_state.h"
#include "platform/platform.h"
#include "platform/sound_files.h"
#include "sound/dsound_channels.h"
#include "sound/mixer.h"
#include "sound/sound_channels.h"
#include "sound/sound_device.h"

namespace vantrelle {
namespace {

namespace fs = std::filesystem;

platform::PcmSound Tone(int rate, int channels, double seconds, double hz) {
    platform::PcmSound pcm{rate, channels, {}};
    const size_t frames = size_t(seconds * rate);
    pcm.samples.resize(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm.samples[i * size_t(channels) + size_t(c)] =
                int16_t(std::lround(3000 * std::sin(2 * M_PI * hz * (1 + c) * double(i) / rate)));
    return pcm;
}

// A stream of a tone held in memory, as a decoder that costs nothing would give it.
class ToneStream final : public platform::SoundStream {
public:
    explicit ToneStream(platform::PcmSound pcm) : pcm_(std::move(pcm)) {}
    int SampleRate() const override { return pcm_.sampleRate; }
    int Channels() const override { return pcm_.channels; }
    size_t Read(std::span<int16_t> out) override {
        const size_t frames = std::min(out.size() / 2, pcm_.Frames() - at_);
        std::copy_n(pcm_.samples.begin() + std::ptrdiff_t(at_ * 2), frames * 2, out.begin());
        at_ += frames;
        return frames;
    }
    bool Rewind() override {
        at_ = 0;
        return true;
    }

private:
    platform::PcmSound pcm_;
    size_t at_ = 0;
};

std::string TempPath(const std::string& name) { return (fs::temp_directory_path() / name).string(); }

// The mixer's part of 10 s of output: 52 numbered channels looping (effects at 44.1 kHz, every fourth at
// 22.05 kHz so the interpolating path counts too) and a music stream, pulled in 1,024-frame blocks.
void MixAllChannels(benchmark::State& st, bool oggMusic) {
    Mixer mixer;
    const SoundClipPtr effect = MakeClip(Tone(44100, 2, 1.0, 440));
    const SoundClipPtr lowRate = MakeClip(Tone(22050, 1, 1.0, 330));
    std::string oggPath;
    if (oggMusic) {
        oggPath = TempPath("vantrelle_bench_music.ogg");
        std::string error;
        platform::WriteOggVorbis(oggPath, Tone(44100, 2, 12.0, 220), 1, error);
    }
    std::vector<int16_t> block(1024 * 2);
    for (auto _ : st) {
        st.PauseTiming();
        for (int ch = 0; ch < kDsoundChannels; ++ch) mixer.PlayClip(ch, ch % 4 == 3 ? lowRate : effect, true, ch % 30);
        std::string error;
        if (oggMusic) mixer.PlayStream(kMusicVoice, platform::OpenSoundStream(oggPath, error), true, 10);
        else mixer.PlayStream(kMusicVoice, std::make_unique<ToneStream>(Tone(44100, 2, 12.0, 220)), true, 10);
        st.ResumeTiming();
        for (size_t done = 0; done < 441000; done += 1024) mixer.Mix(block);
        benchmark::DoNotOptimize(block.data());
    }
    st.counters["output_s_per_run"] = 10;
    if (!oggPath.empty()) fs::remove(oggPath);
}
void BM_Mix52ChannelsAndMusicFor10s(benchmark::State& st) { MixAllChannels(st, false); }
void BM_Mix52ChannelsAndOggMusicFor10s(benchmark::State& st) { MixAllChannels(st, true); }
BENCHMARK(BM_Mix52ChannelsAndMusicFor10s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix52ChannelsAndOggMusicFor10s)->Unit(benchmark::kMillisecond);

// `dwave` of a one-second WAV on the headless engine: the real time of the command (finding, reading and
// decoding the file), and in the counter the virtual time from the command to the first sample heard.
void BM_DwaveToFirstSample(benchmark::State& st) {
    const fs::path folder = TempPath("vantrelle_bench_dwave");
    fs::create_directories(folder);
    {
        platform::PcmSound pcm = Tone(44100, 2, 1.0, 440);
        std::ofstream out(folder / "se.wav", std::ios::binary);
        const uint32_t data = uint32_t(pcm.samples.size() * 2);
        auto le32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto le16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        le32(36 + data);
        out << "WAVEfmt ";
        le32(16), le16(1), le16(2), le32(44100), le32(176400), le16(4), le16(16);
        out << "data";
        le32(data);
        out.write(reinterpret_cast<const char*>(pcm.samples.data()), data);
    }
    std::string error;
    auto platform = platform::CreateHeadlessPlatform(platform::HeadlessOptions{}, error);
    auto state = std::make_unique<EngineState>();
    state->platform = platform.get();
    state->gameFolder = folder.string();
    state->options.audioOutPath = (folder / "unused.wav").string();
    OpenSoundDevice(*state);
    double worstMs = 0;
    for (auto _ : st) {
        (void)state->sound.mixer->TakeRecording();
        LoadEffect(*state, 1, "se.wav", DwaveAction::Play);
        st.PauseTiming();
        // The virtual device pulls as the clock moves; find the first frame with sound after the command.
        for (int ms = 0; ms < 100; ++ms) platform->Sleep(1);
        const std::vector<int16_t> heard = state->sound.mixer->TakeRecording();
        size_t first = 0;
        while (first < heard.size() && heard[first] == 0) ++first;
        worstMs = std::max(worstMs, double(first / 2) * 1000.0 / 44100.0);
        DsStop(*state, 1);
        st.ResumeTiming();
    }
    st.counters["virtual_ms_to_first_sample"] = worstMs;
    platform->CloseAudio();
    fs::remove_all(folder);
}
BENCHMARK(BM_DwaveToFirstSample)->Unit(benchmark::kMicrosecond);

// The resident memory of the process now, in bytes.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * 4096.0;
}

// A five-minute Ogg Vorbis bgm streamed through the mixer: the most the resident memory grows while it
// plays (against what a whole-file decode would hold: 300 s × 176,400 bytes = 52.9 MB).
void BM_FiveMinuteOggBgmMemory(benchmark::State& st) {
    const std::string path = TempPath("vantrelle_bench_five_minutes.ogg");
    {
        std::string error;
        platform::WriteOggVorbis(path, Tone(44100, 2, 300.0, 220), 1, error);
    }
    malloc_trim(0);
    double grown = 0;
    std::vector<int16_t> block(1024 * 2);
    for (auto _ : st) {
        Mixer mixer;
        const double before = ResidentBytes();
        std::string error;
        mixer.PlayStream(kMusicVoice, platform::OpenSoundStream(path, error), false, 0);
        double peak = before;
        for (size_t done = 0; done < size_t(44100) * 300; done += 1024) {
            mixer.Mix(block);
            if (done % (44100 * 10) < 1024) peak = std::max(peak, ResidentBytes());
        }
        grown = std::max(grown, peak - before);
    }
    st.counters["resident_growth_MB"] = grown / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_FiveMinuteOggBgmMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vantrelle
