// Benchmarks of picture decoding: an 800×600 JPEG (and PNG) decoded from memory into bottom-up 24-bit rows,
// and the whole LoadImage of that JPEG from a game folder into a surface.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "core/engine_state.h"
#include "graphics/image_loader.h"
#include "platform/jpeg_decoder.h"
#include "platform/picture_encoders.h"
#include "platform/png_decoder.h"

namespace vantrelle {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Smooth gradients with a little noise: closer to a photograph or a painted background than flat colour.
std::vector<uint8_t> PhotoLikeRgb() {
    std::mt19937 random(7);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kWidth + size_t(x)) * 3];
            const int noise = int(random() % 16);
            p[0] = uint8_t((x * 255 / kWidth + noise) & 0xFF);
            p[1] = uint8_t((y * 255 / kHeight + noise) & 0xFF);
            p[2] = uint8_t(((x + y) * 128 / (kWidth + kHeight) + 64 + noise) & 0xFF);
        }
    return rgb;
}

std::vector<uint8_t> PhotoLikeJpeg() { return platform::EncodeJpeg(kWidth, kHeight, false, PhotoLikeRgb(), 90); }
std::vector<uint8_t> PhotoLikePng() { return platform::EncodePng(kWidth, kHeight, 3, PhotoLikeRgb()); }

void BM_DecodeJpeg800x600(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = PhotoLikeJpeg();
    platform::DecodedPicture picture;
    for (auto _ : state) {
        if (!platform::DecodeJpeg(jpeg, picture)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(picture.bgr.data());
    }
    state.counters["file_kb"] = double(jpeg.size()) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_DecodeJpeg800x600)->Unit(benchmark::kMillisecond);

void BM_DecodePng800x600(benchmark::State& state) {
    const std::vector<uint8_t> png = PhotoLikePng();
    platform::DecodedPicture picture;
    for (auto _ : state) {
        if (!platform::DecodePng(png, picture)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(picture.bgr.data());
    }
    state.counters["file_kb"] = double(png.size()) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_DecodePng800x600)->Unit(benchmark::kMillisecond);

// The whole load a `bg "photo.jpg"` costs: the file read, the decode and the copy into the surface. The
// surface's name is emptied each time so that the cache does not answer.
void BM_LoadImageJpeg800x600(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrelle-image-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    {
        const std::vector<uint8_t> jpeg = PhotoLikeJpeg();
        std::ofstream(folder / "photo.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                                   std::streamsize(jpeg.size()));
    }
    std::string error;
    std::unique_ptr<platform::Platform> headless = platform::CreateHeadlessPlatform({}, error);
    auto engine = std::make_unique<EngineState>();
    engine->platform = headless.get();
    engine->gameFolder = folder.string();
    Surface surface;
    for (auto _ : state) {
        surface.name.clear();
        LoadImage(*engine, surface, ":c;photo.jpg");
        benchmark::DoNotOptimize(surface.pixels.data());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadImageJpeg800x600)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
