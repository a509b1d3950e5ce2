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

// Toward zero, as a conversion of the engine's set-up values to fixed point.
int64_t Fixed(double v) { return int64_t(v * 65536.0); }

}  // namespace

void Surface::BlitTransformed(Surface& dest, int centreX, int centreY, int scaleX, int scaleY, int degrees) {
    if (Empty() || dest.Empty() || cellCount < 1 || scaleX == 0 || scaleY == 0) return;
    const bool keyedMode = transMode == ModeLeftUp || transMode == ModeRightUp || transMode == ModeKeyColour;
    if (transMode != ModeAlpha && transMode != ModeCopy && !keyedMode) return;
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
    int64_t rowU = Fixed(double(vw / 2) + dx * ma + dy * mc);
    int64_t rowV = Fixed(dx * mb + dy * md + double(h / 2));
    const int64_t limitU = int64_t(vw) << 16, limitV = int64_t(h) << 16;

    const size_t srcStride = size_t(BmpRowBytes(width, pixelBytes * 8));
    const size_t destStride = size_t(BmpRowBytes(dest.width, 24));
    const size_t cellStart = size_t(drawnCell) * size_t(cellWidth);
    auto sourcePixel = [&](int64_t px, int64_t py) {
        return pixels.data() + size_t(height - 1 - py) * srcStride + (cellStart + size_t(px)) * size_t(pixelBytes);
    };

    // The corner keys come from the drawn cell; the stored key from the surface.
    bool keyed = keyedMode;
    uint8_t key[3] = {};
    int keyIndexValue = -1;
    if (transMode == ModeLeftUp || transMode == ModeRightUp) {
        const uint8_t* corner = sourcePixel(transMode == ModeLeftUp ? 0 : cellWidth - 1, 0);
        if (pixelBytes == 3) std::memcpy(key, corner, 3);
        keyIndexValue = corner[0];
    } else if (transMode == ModeKeyColour) {
        auto inByte = [](int32_t v) { return v >= 0 && v <= 255; };
        if (pixelBytes == 1) {
            keyed = inByte(keyIndex);
            keyIndexValue = keyIndex;
        } else {
            keyed = inByte(keyBlue) && inByte(keyGreen) && inByte(keyRed);
            key[0] = uint8_t(keyBlue);
            key[1] = uint8_t(keyGreen);
            key[2] = uint8_t(keyRed);
        }
    }

    int64_t cachedX = -1, cachedY = -1;
    bool cachedTransparent = false;
    uint8_t cached[3] = {};
    for (int64_t y = y0; y < y1; ++y, rowU += stepYx, rowV += stepYy) {
        uint8_t* d = dest.pixels.data() + size_t(dest.height - 1 - y) * destStride + size_t(x0) * 3;
        int64_t u = rowU, v = rowV;
        for (int64_t x = x0; x < x1; ++x, u += stepXx, v += stepXy, d += 3) {
            if (u < 0 || v < 0 || u >= limitU || v >= limitV) continue;
            const int64_t px = u >> 16, py = v >> 16;
            if (px != cachedX || py != cachedY) {
                cachedX = px;
                cachedY = py;
                const uint8_t* s = sourcePixel(px, py);
                if (transMode == ModeAlpha) {
                    const int o = Mul(255 - s[vw * 3], a);
                    for (int c = 0; c < 3; ++c) cached[c] = uint8_t(Mul(s[c], o) + Mul(d[c], 255 - o));
                    cachedTransparent = false;
                } else if (pixelBytes == 3) {
                    cachedTransparent = keyed && s[0] == key[0] && s[1] == key[1] && s[2] == key[2];
                    for (int c = 0; c < 3; ++c) cached[c] = Mul(a, s[c]);
                } else {
                    cachedTransparent = keyed && s[0] == keyIndexValue;
                    const PaletteEntry& e = palette[s[0]];
                    cached[0] = Mul(a, e.blue);
                    cached[1] = Mul(a, e.green);
                    cached[2] = Mul(a, e.red);
                }
            }
            if (!cachedTransparent) std::memcpy(d, cached, 3);
        }
    }
}

}  // namespace vantrelle
