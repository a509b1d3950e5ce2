// Creating, releasing and filling surfaces.
#include "graphics/surface.h"

namespace vantrelle {

void Surface::Create(int w, int h) {
    width = w;
    height = h;
    stride = (w * 3 + 3) & ~3;
    pixels.assign(size_t(stride) * size_t(h), 0);
}

void Surface::Release() {
    width = height = stride = 0;
    pixels = {};
}

void Surface::Fill(uint32_t rgb) {
    const uint8_t b = uint8_t(rgb), g = uint8_t(rgb >> 8), r = uint8_t(rgb >> 16);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = b;
            row[x * 3 + 1] = g;
            row[x * 3 + 2] = r;
        }
    }
}

}  // namespace vantrelle
