// Pixels of 24-bit surfaces as the text tests compare them: blue, green, red with a readable print form.
#pragma once

#include <cstdint>
#include <ostream>

#include "graphics/surface.h"

namespace vantrelle::testing {

struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Bgr& p) {
    return os << "(b" << int(p.b) << " g" << int(p.g) << " r" << int(p.r) << ")";
}

// Pixel (x, y) counted from the top.
inline Bgr PixelAt(const Surface& s, int x, int y) {
    const uint8_t* p = s.Row(y) + size_t(x) * 3;
    return {p[0], p[1], p[2]};
}

}  // namespace vantrelle::testing
