// JPEG pictures decoded from memory (libjpeg-turbo) into the neutral picture the graphics loader copies
// into a surface. Also defines that picture, which the PNG decoder fills too.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantrelle::platform {

// Largest picture a decoder makes: each side, and the 24-bit pixel bytes as a whole. Bigger headers are
// refused before any pixel memory is taken, so a bogus file cannot ask for gigabytes.
inline constexpr int kMaxDecodedSide = 1 << 15;
inline constexpr int64_t kMaxDecodedBytes = int64_t(1) << 28;
// Largest picture by its pixel count: 32 Mi pixels (8192 × 4096, 96 MiB at 24 bits). A picture that packs
// well (one colour) can name 8000 × 8000 in a few hundred bytes; a handful of those would fill the memory.
// Every decoder of the engine refuses more, checked from the header before any pixel is decoded.
inline constexpr int64_t kMaxDecodedPixels = int64_t(1) << 25;

// A decoded picture in the engine's pixel layout: 24-bit blue, green, red, rows bottom-up (the top row of
// the picture is the last in memory), each row `stride` = (width × 3 + 3) / 4 × 4 bytes.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> bgr;    // stride × height bytes
    // Opacity per pixel (0 transparent .. 255 opaque), width bytes per row, rows bottom-up like `bgr`.
    // Empty when the picture is opaque everywhere.
    std::vector<uint8_t> alpha;
};

// Decodes the JPEG file image `bytes` (baseline or progressive; grey, YCbCr, RGB, CMYK or YCCK). False, with
// `out` empty, for data that is not a JPEG, is cut short, is corrupt, or is larger than the limits above.
// Never throws; never reads outside `bytes`.
bool DecodeJpeg(std::span<const uint8_t> bytes, DecodedPicture& out);

}  // namespace vantrelle::platform
