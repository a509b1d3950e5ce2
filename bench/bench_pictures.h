// Pictures the drawing benchmarks work on: 24-bit surfaces filled with reproducible noise.
#pragma once

#include <cstdint>
#include <random>

#include "graphics/surface.h"

namespace vantrelle {

// Fills every byte of `s` from a generator seeded with `seed`, so each run draws the same picture.
inline void RandomisePixels(Surface& s, uint32_t seed) {
    std::mt19937 random(seed);
    for (uint8_t& b : s.pixels) b = uint8_t(random());
}

// A w × h 24-bit picture of noise.
inline Surface RandomPicture(int w, int h, uint32_t seed) {
    Surface s;
    s.CreateBlank(w, h, 24);
    RandomisePixels(s, seed);
    return s;
}

}  // namespace vantrelle
