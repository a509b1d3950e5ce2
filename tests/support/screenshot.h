// Test support: screenshots read back as pixels, and small BMP pictures written into game folders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_folder.h"

namespace vantrelle::testing {

// A screenshot decoded: pixel (x, y) counted from the top as red, green, blue.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width × height × 3, rows top-down

    bool Loaded() const { return width > 0; }
    std::array<uint8_t, 3> At(int x, int y) const {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    // 0xRRGGBB of pixel (x, y).
    uint32_t Rgb(int x, int y) const {
        const auto p = At(x, y);
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

// Reads a PNG screenshot; an empty Screenshot when the file is missing or not a PNG.
Screenshot ReadScreenshot(const std::string& path);

// The BMP file image of a w × h picture given as 0xRRGGBB, rows top-down.
std::string EncodeBmp24(int w, int h, const std::vector<uint32_t>& rgb);
// Writes a 24-bit BMP of w × h into the game folder as `name`; pixel(x, y) gives 0xRRGGBB of each pixel
// counted from the top.
template <typename PixelFn>
void WriteBmp(const GameFolder& game, const std::string& name, int w, int h, PixelFn pixel) {
    std::vector<uint32_t> rgb(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rgb[size_t(y) * size_t(w) + size_t(x)] = uint32_t(pixel(x, y));
    game.WriteBytes(name, EncodeBmp24(w, h, rgb));
}
// A one-colour BMP.
void WriteSolidBmp(const GameFolder& game, const std::string& name, int w, int h, uint32_t rgb);

}  // namespace vantrelle::testing
