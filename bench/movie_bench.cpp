// Movie benchmarks: decoding a 640 × 480 MPEG-1 movie with sound, its pictures scaled into the movie
// rectangle and its sound resampled for the mixer, compared with the movie's own running time.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/movie_decoder.h"

namespace vantrelle {
namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 250;  // ten seconds at 25 frames a second

// A moving picture (gradients that scroll and a square that crosses the screen) with a chord, written
// once into a private temporary folder.
const std::string& BenchMovie() {
    static const std::string path = [] {
        char folder[] = "/tmp/vantrelle-bench-XXXXXX";
        if (!mkdtemp(folder)) return std::string();
        const std::string file = std::string(folder) + "/bench.avi";
        platform::PcmSound chord{platform::kMovieSoundRate, 2, {}};
        const size_t frames = size_t(kFrames) * platform::kMovieSoundRate / 25;
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(i) / platform::kMovieSoundRate;
            chord.samples.push_back(int16_t(4000 * std::sin(2 * M_PI * 261.6 * t) + 3000 * std::sin(2 * M_PI * 329.6 * t)));
            chord.samples.push_back(int16_t(4000 * std::sin(2 * M_PI * 392.0 * t)));
        }
        platform::MovieRecipe recipe;
        recipe.width = kWidth;
        recipe.height = kHeight;
        recipe.frameCount = kFrames;
        recipe.sound = &chord;
        recipe.drawFrame = [](int index, std::span<uint8_t> bgr) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = bgr.data() + (size_t(y) * kWidth + size_t(x)) * 3;
                    const bool square = std::abs(x - index * 2) < 40 && std::abs(y - 240) < 40;
                    p[0] = uint8_t(square ? 255 : x + index * 3);
                    p[1] = uint8_t(square ? 255 : y + index);
                    p[2] = uint8_t(square ? 255 : (x ^ y) + index * 5);
                }
        };
        std::string error;
        if (!platform::WriteMovie(file, recipe, error)) return std::string();
        return file;
    }();
    return path;
}

// The whole movie as the player takes it: every frame decoded and scaled into a `w` × `h` rectangle, the
// sound decoded to 44,100 Hz stereo. "realtime" is how many times faster than the movie plays that is;
// "frame" is the time one frame takes from its data to its scaled picture, which is how late a due frame
// reaches the window picture (the screen shows it at the next display refresh after that).
void BM_MovieDecodeAndScale(benchmark::State& state) {
    const std::string& path = BenchMovie();
    if (path.empty()) {
        state.SkipWithError("cannot write the movie");
        return;
    }
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<uint8_t> bgr(size_t(w) * size_t(h) * 3);
    std::vector<int16_t> block(4096);
    for (auto _ : state) {
        std::string error;
        auto video = platform::OpenMovieVideo(path, error);
        auto sound = platform::OpenMovieSound(path, error);
        if (!video || !sound) {
            state.SkipWithError("cannot open the movie");
            return;
        }
        int64_t at = 0;
        while (video->Peek(at)) {
            video->Take();
            video->Convert(w, h, bgr, size_t(w) * 3);
        }
        while (sound->Read(block) > 0) {
        }
        benchmark::DoNotOptimize(bgr.data());
    }
    state.counters["realtime"] =
        benchmark::Counter(double(kFrames) / 25.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frame"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MovieDecodeAndScale)->Args({640, 480})->Args({800, 600})->Args({320, 240})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantrelle
