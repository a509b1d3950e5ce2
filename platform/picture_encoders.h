// JPEG and PNG encoding into memory, for the tools, tests and benchmarks that need picture files to read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantrelle::platform {

// Encodes a width × height picture given top-down, each pixel red, green, blue (or one grey byte when `grey`),
// rows packed without padding, as a baseline JPEG of `quality` (1 .. 100). Returns the file image; empty when
// the sizes do not match `topDownPixels` or libjpeg fails. Never throws.
std::vector<uint8_t> EncodeJpeg(int width, int height, bool grey, std::span<const uint8_t> topDownPixels,
                                int quality);

// Encodes a width × height picture given top-down with `channels` bytes per pixel (1 grey, 2 grey and alpha,
// 3 red green blue, 4 red green blue alpha), rows packed without padding, as an 8-bit PNG. Returns the file
// image; empty when the sizes do not match `topDownPixels` or libpng fails. Never throws.
std::vector<uint8_t> EncodePng(int width, int height, int channels, std::span<const uint8_t> topDownPixels);

}  // namespace vantrelle::platform
