// A picture in memory that owns its pixels: 24-bit blue-green-red, bottom-up rows, each row padded to a
// multiple of four bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace vantrelle {

struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row: (width * 3 + 3) & ~3
    std::vector<uint8_t> pixels;

    void Create(int w, int h);
    void Release();
    bool Empty() const { return pixels.empty(); }
    // Fills every pixel with the colour 0xRRGGBB.
    void Fill(uint32_t rgb);
    platform::FrameView View() const { return platform::FrameView{pixels.data(), width, height, stride, true}; }
};

}  // namespace vantrelle
