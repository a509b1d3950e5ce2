// Makes the demo game's opening movie (three seconds of MPEG-1 pictures with a short swell and chime) into
// a folder, so the repository keeps only its recipe.
//
//   demo_movie OUT_DIR        writes OUT_DIR/movie/opening.avi
//
// The frames come from integer arithmetic and the sound from a fixed recipe; the writer encodes in its
// bit-exact mode, so each build makes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/movie_decoder.h"

namespace vantrelle {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480, kFps = 25, kFrames = 75;
constexpr int kCx = kWidth / 2, kCy = kHeight / 2;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
Rgb Mix(Rgb a, Rgb b, int t, int range) {
    t = std::clamp(t, 0, range);
    return {a.r + (b.r - a.r) * t / range, a.g + (b.g - a.g) * t / range, a.b + (b.b - a.b) * t / range};
}

// Integer square root (floor), so the frames do not depend on floating point.
int Isqrt(int v) {
    int r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// One pixel of frame `f`: a night sky with twinkling stars; a gold ring grows out of the centre (frames
// 0–30), a gold diamond fills it (20–40), a light band sweeps across (35–55), and the whole picture fades
// to the evening sky of the title screen (60–74).
Rgb Pixel(int f, int x, int y, int distance) {
    Rgb c = Mix({8, 10, 40}, {40, 40, 100}, y, kHeight);
    const uint32_t hash = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    if (hash % 1499 == 0 && (hash / 1499 + uint32_t(f) / 5) % 3 != 0) c = {255, 250, 220};
    const int ringRadius = std::min(f, 30) * 5;  // 0..150
    if (std::abs(distance - ringRadius) < 6 && ringRadius > 0) c = {240, 200, 90};
    const int diamond = std::abs(x - kCx) + std::abs(y - kCy);
    const int diamondSize = std::clamp(f - 20, 0, 20) * 5;  // 0..100
    if (diamond < diamondSize) c = Mix({250, 215, 110}, {200, 150, 50}, diamond, 100);
    const int band = x + y / 2 - (f - 35) * 40;
    if (f >= 35 && f <= 55 && std::abs(band) < 30) c = Mix(c, {255, 255, 255}, 30 - std::abs(band), 40);
    if (f >= 60) c = Mix(c, Mix({40, 70, 160}, {250, 170, 110}, y, kHeight), f - 59, 15);
    return c;
}

// Each pixel's distance from the centre, worked out once for all frames.
const std::vector<int>& Distances() {
    static const std::vector<int> table = [] {
        std::vector<int> d(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) d[size_t(y) * kWidth + size_t(x)] = Isqrt((x - kCx) * (x - kCx) + (y - kCy) * (y - kCy));
        return d;
    }();
    return table;
}

void DrawFrame(int f, std::span<uint8_t> bgr) {
    const std::vector<int>& distance = Distances();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = Pixel(f, x, y, distance[size_t(y) * kWidth + size_t(x)]);
            uint8_t* p = &bgr[(size_t(y) * kWidth + size_t(x)) * 3];
            p[0] = uint8_t(Clamp(c.b));
            p[1] = uint8_t(Clamp(c.g));
            p[2] = uint8_t(Clamp(c.r));
        }
}

// The sound: a chord that swells over the ring's growth, then a two-note chime when the diamond is whole.
platform::PcmSound Sound() {
    const int rate = platform::kMovieSoundRate;
    const size_t frames = size_t(rate) * kFrames / kFps;
    platform::PcmSound pcm{rate, 2, std::vector<int16_t>(frames * 2)};
    const double chord[] = {130.81, 196.0, 261.63, 329.63};
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double swell = t < 1.6 ? t / 1.6 : std::max(0.0, 1.0 - (t - 1.6) / 1.4);
        double v = 0;
        for (double hz : chord) v += 0.12 * swell * std::sin(2 * M_PI * hz * t);
        for (const auto& [at, hz] : {std::pair{1.6, 1046.5}, std::pair{1.75, 1568.0}}) {
            if (t < at) continue;
            const double u = t - at;
            v += 0.25 * std::exp(-3.0 * u) * std::min(1.0, u / 0.005) * std::sin(2 * M_PI * hz * u);
        }
        const int16_t s = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 20000));
        pcm.samples[i * 2] = s;
        pcm.samples[i * 2 + 1] = s;
    }
    return pcm;
}

int Run(const fs::path& out) {
    const platform::PcmSound sound = Sound();
    platform::MovieRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.framesPerSecond = kFps;
    recipe.frameCount = kFrames;
    recipe.drawFrame = DrawFrame;
    recipe.sound = &sound;
    std::error_code ec;
    fs::create_directories(out / "movie", ec);
    const fs::path path = out / "movie" / "opening.avi";
    std::string error;
    if (platform::WriteMovie(path.string(), recipe, error)) return 0;
    std::fprintf(stderr, "demo_movie: %s: %s\n", path.string().c_str(), error.c_str());
    return 1;
}

}  // namespace
}  // namespace vantrelle

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_movie OUT_DIR\n");
        return 2;
    }
    return vantrelle::Run(argv[1]);
}
