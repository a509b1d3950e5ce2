// Benchmarks of picture decoding: an 800×600 JPEG (and PNG) decoded from memory into bottom-up 24-bit rows,
// and the whole LoadImage of that JPEG from a game folder into a surface.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include "core/engine_state.h"
#include "graphics/image_loader.h"
#include "platform/jpeg_decoder.h"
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

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(info.next_scanline) * kWidth * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

void BM_DecodeJpeg800x600(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = EncodeJpeg(PhotoLikeRgb());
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
    const std::vector<uint8_t> png = EncodePng(PhotoLikeRgb());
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
        const std::vector<uint8_t> jpeg = EncodeJpeg(PhotoLikeRgb());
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
