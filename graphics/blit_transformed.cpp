// Surface::BlitTransformed: the current cell scaled and rotated about its centre, by inverse mapping.
//
// Every destination pixel in a box around the centre is mapped back into the cell in 16.16 fixed point,
// stepping by per-pixel and per-row increments set up once in double precision. The colour made for one
// source pixel is kept and written again while the following samples (across rows too) land on that same
// source pixel; in the blending modes that kept colour is the blend over the first destination pixel.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/mul_table.h"
#include "graphics/surface.h"

namespace vantrelle {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943278;

// Toward zero, as a conversion of the engine's set-up values to fixed point. Held within ±2^62 so that
// absurd scales cannot overflow the walk's sums (such samples fall outside the cell anyway).
int64_t Fixed(double v) {
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    return int64_t(std::clamp(v * 65536.0, -kLimit, kLimit));
}

// The walk over the destination box, with everything it reads held in plain values: the byte stores into
// the destination could otherwise alias the surfaces' fields and make the compiler reload them per pixel.
struct Walk {
    int64_t x0, y0, x1, y1;
    int64_t rowU, rowV;                  // the sample of the box's top-left pixel, 16.16
    int64_t stepXx, stepXy, stepYx, stepYy;
    int64_t limitU, limitV;              // the cell's size, 16.16
    const uint8_t* cellTop;              // the cell's top-left source pixel
    ptrdiff_t srcStride;                 // bytes between source rows (rows are bottom-up: the walk goes down)
    int pixelBytes;
    uint8_t* destBottom;                 // the destination's first byte in memory (its bottom row)
    int64_t destHeight;
    ptrdiff_t destStride;
};

// `colourOf(source, dest)` makes the colour of one source pixel over the destination pixel it first lands
// on, as blue | green << 8 | red << 16, or kTransparent; the result is kept while the samples stay on that
// source pixel. The colour travels in a register: bytes stored one by one and read back as a group would
// stall the processor's store forwarding on every pixel.
constexpr uint32_t kTransparent = 0x80000000u;

template <typename ColourOf>
void WalkBox(const Walk w, ColourOf colourOf) {
    int64_t cachedX = -1, cachedY = -1;
    uint32_t cached = kTransparent;
    int64_t rowU = w.rowU, rowV = w.rowV;
    for (int64_t y = w.y0; y < w.y1; ++y, rowU += w.stepYx, rowV += w.stepYy) {
        uint8_t* d = w.destBottom + (w.destHeight - 1 - y) * w.destStride + w.x0 * 3;
        int64_t u = rowU, v = rowV;
        for (int64_t x = w.x0; x < w.x1; ++x, u += w.stepXx, v += w.stepXy, d += 3) {
            if (u < 0 || v < 0 || u >= w.limitU || v >= w.limitV) continue;
            const int64_t px = u >> 16, py = v >> 16;
            if (px != cachedX || py != cachedY) {
                cachedX = px;
                cachedY = py;
                cached = colourOf(w.cellTop - py * w.srcStride + px * w.pixelBytes, d);
            }
            if (cached != kTransparent) {
                d[0] = uint8_t(cached);
                d[1] = uint8_t(cached >> 8);
                d[2] = uint8_t(cached >> 16);
            }
        }
    }
}

uint32_t Pack(uint32_t blue, uint32_t green, uint32_t red) { return blue | green << 8 | red << 16; }

}  // namespace

void Surface::BlitTransformed(Surface& dest, int centreX, int centreY, int scaleX, int scaleY, int degrees) {
    if (Empty() || dest.Empty() || cellCount < 1 || scaleX == 0 || scaleY == 0) return;
    const bool keyedMode = transMode == ModeLeftUp || transMode == ModeRightUp || transMode == ModeKeyColour;
    if (transMode != ModeAlpha && transMode != ModeCopy && !keyedMode) return;  // other modes draw nothing
    int pixelBytes;
    if (paletteEntries == 0)
        pixelBytes = 3;
    else if (paletteEntries == 256 && palette.size() == 256)
        pixelBytes = 1;
    else
        return;
    if (transMode == ModeAlpha && pixelBytes == 1) return;  // a mask needs 24-bit pixels
    if (!HoldsRows(pixelBytes * 8) || !dest.HoldsRows(24)) return;

    const int a = alpha < 0 ? 255 : std::min(alpha, 255);
    const int drawnCell = std::clamp(cell, 0, cellCount - 1);
    const int cellWidth = width / cellCount;
    const int vw = CellWidth(), h = height;
    if (vw <= 0) return;

    // The inverse of turning by `degrees` and scaling: destination offsets to source offsets.
    const double theta = -double(degrees % 360) * kRadiansPerDegree;
    const double kx = 100.0 / scaleX, ky = 100.0 / scaleY;
    const double ma = std::cos(theta) * kx, mc = std::sin(theta) * kx;
    const double mb = -std::sin(theta) * ky, md = std::cos(theta) * ky;
    const int64_t stepXx = Fixed(ma), stepXy = Fixed(mb), stepYx = Fixed(mc), stepYy = Fixed(md);

    // The box holds the turned, scaled cell: a square of twice its half diagonal, cut to the destination.
    const double scaledH = double(h) * scaleY * 0.01, scaledW = double(vw) * scaleX * 0.01;
    const int64_t r = int64_t(0.5 * std::sqrt(scaledH * scaledH + scaledW * scaledW));
    const int64_t x0 = std::max<int64_t>(0, centreX - r), y0 = std::max<int64_t>(0, centreY - r);
    const int64_t x1 = std::min<int64_t>({centreX + r, dest.CellWidth(), dest.width});
    const int64_t y1 = std::min<int64_t>(centreY + r, dest.height);
    if (x0 >= x1 || y0 >= y1) return;

    const double dx = double(x0 - centreX), dy = double(y0 - centreY);
    const int64_t rowU = Fixed(double(vw / 2) + dx * ma + dy * mc);
    const int64_t rowV = Fixed(dx * mb + dy * md + double(h / 2));
    const int64_t limitU = int64_t(vw) << 16, limitV = int64_t(h) << 16;

    const ptrdiff_t srcStride = ptrdiff_t(BmpRowBytes(width, pixelBytes * 8));
    Walk walk{x0, y0, x1, y1, rowU, rowV, stepXx, stepXy, stepYx, stepYy, limitU, limitV,
              pixels.data() + (height - 1) * srcStride + ptrdiff_t(drawnCell) * cellWidth * pixelBytes, srcStride,
              pixelBytes, dest.pixels.data(), dest.height, ptrdiff_t(BmpRowBytes(dest.width, 24))};

    if (transMode == ModeAlpha) {
        const ptrdiff_t maskOffset = ptrdiff_t(vw) * 3;
        WalkBox(walk, [maskOffset, a](const uint8_t* s, const uint8_t* d) {
            const int o = Mul(255 - s[maskOffset], a);
            return Pack(Mul(s[0], o) + Mul(d[0], 255 - o), Mul(s[1], o) + Mul(d[1], 255 - o),
                        Mul(s[2], o) + Mul(d[2], 255 - o));
        });
        return;
    }

    // The corner keys come from the drawn cell; the stored key from the surface. A key outside 0..255
    // matches nothing.
    const uint8_t* corner = transMode == ModeLeftUp    ? walk.cellTop
                            : transMode == ModeRightUp ? walk.cellTop + ptrdiff_t(cellWidth - 1) * pixelBytes
                                                       : nullptr;
    auto inByte = [](int32_t v) { return v >= 0 && v <= 255; };
    if (pixelBytes == 1) {
        const bool keyed = corner != nullptr || (transMode == ModeKeyColour && inByte(keyIndex));
        const uint8_t key = corner != nullptr ? corner[0] : uint8_t(keyIndex);
        const PaletteEntry* entries = palette.data();
        WalkBox(walk, [keyed, key, entries, a](const uint8_t* s, const uint8_t*) {
            if (keyed && s[0] == key) return kTransparent;
            const PaletteEntry& e = entries[s[0]];
            return Pack(Mul(a, e.blue), Mul(a, e.green), Mul(a, e.red));
        });
        return;
    }
    bool keyed = corner != nullptr;
    uint8_t key[3] = {};
    if (corner != nullptr) {
        std::memcpy(key, corner, 3);
    } else if (transMode == ModeKeyColour && inByte(keyBlue) && inByte(keyGreen) && inByte(keyRed)) {
        keyed = true;
        key[0] = uint8_t(keyBlue);
        key[1] = uint8_t(keyGreen);
        key[2] = uint8_t(keyRed);
    }
    const uint8_t kb = key[0], kg = key[1], kr = key[2];
    WalkBox(walk, [keyed, kb, kg, kr, a](const uint8_t* s, const uint8_t*) {
        if (keyed && s[0] == kb && s[1] == kg && s[2] == kr) return kTransparent;
        return Pack(Mul(a, s[0]), Mul(a, s[1]), Mul(a, s[2]));
    });
}

}  // namespace vantrelle
