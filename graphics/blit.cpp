// Surface::Blit: the current cell drawn onto a 24-bit surface, clipped, with transparency and opacity.
//
// Two forms share the clipping: BlitReference walks pixel by pixel with MulTable lookups, exactly as the
// blend rules read; Blit turns every rule into whole-row byte loops that the compiler vectorises (AVX2 where
// the processor has it). Every non-premultiplied rule is one blend D ← S·W/255 + D·(255 − W)/255 with a
// per-byte weight W:
//   ModeAlpha, no opacity      W = 255 − m
//   ModeAlpha, opacity a       W = T[255 − m][a]
//   keyed modes and copy       W = 255 (or a) for drawn pixels, 0 for transparent ones
// since T[S][255] + T[D][0] = S and T[S][0] + T[D][255] = D. Products are divided by 255 with MulDiv255,
// which equals the table for every pair of bytes, so both forms give the same bytes.
#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/mul_table.h"
#include "graphics/surface.h"

namespace vantrelle {
namespace {

// What the clipping decided: rows and columns to draw and how to read the source.
struct BlitPlan {
    const uint8_t* srcTop = nullptr;  // the source row holding the first drawn row, at its first drawn pixel
    ptrdiff_t srcStep = 0;            // from one drawn source row to the next (negative: rows are bottom-up)
    uint8_t* destTop = nullptr;
    ptrdiff_t destStep = 0;
    int width = 0;       // pixels per row
    int rows = 0;
    int pixelBytes = 3;  // source: 3 (24-bit) or 1 (8-bit through the palette)
    int maskOffset = 0;  // ModeAlpha: bytes from a picture pixel to its mask pixel
    int alpha = -1;      // −1 (no opacity) or 0..255
    bool keyed = false;  // a key colour or index makes pixels transparent
    uint8_t key[3] = {};  // 24-bit key: blue, green, red
    int keyIndex = -1;    // 8-bit key index (−1: none matches)
    const PaletteEntry* palette = nullptr;
};

// Steps 1 to 4 of drawing: the clip, the cell clamp, the source format and the source rectangle, plus the
// key. False when nothing is to be drawn.
bool PlanBlit(Surface& src, Surface& dest, std::optional<ClipRect> clip, int64_t x, int64_t y, int screenWidth,
              int screenHeight, BlitPlan& plan) {
    if (src.Empty() || dest.Empty() || src.cellCount < 1) return false;
    ClipRect c = clip.value_or(ClipRect{0, 0, dest.width - 1, dest.height - 1});
    const int64_t left = std::max(c.left, 0), top = std::max(c.top, 0);
    // Cut to the screen, as the engine always has; the cut to the destination keeps smaller ones safe.
    const int64_t right = std::min({c.right, screenWidth - 1, dest.width - 1});
    const int64_t bottom = std::min({c.bottom, screenHeight - 1, dest.height - 1});

    if (src.cell >= src.cellCount) src.cell = src.cellCount - 1;
    const int64_t cell = std::max(src.cell, 0);

    if (src.paletteEntries == 0) {
        plan.pixelBytes = 3;
    } else if (src.paletteEntries == 256 && src.palette.size() == 256) {
        plan.pixelBytes = 1;
    } else {
        return false;
    }
    if (src.transMode == ModeAlpha && plan.pixelBytes == 1) return false;
    if (!src.HoldsRows(plan.pixelBytes * 8) || !dest.HoldsRows(24)) return false;

    const int64_t cellWidth = src.width / src.cellCount;
    const int64_t visible = src.transMode == ModeAlpha ? cellWidth / 2 : cellWidth;
    int64_t sx = cell * cellWidth, sy = 0, w = visible, h = src.height;
    if (x < left) {
        sx += left - x;
        w -= left - x;
        x = left;
    }
    if (y < top) {
        sy += top - y;
        h -= top - y;
        y = top;
    }
    w = std::min(w, right - x + 1);
    h = std::min(h, bottom - y + 1);
    if (w <= 0 || h <= 0) return false;

    const int64_t srcStride = BmpRowBytes(src.width, plan.pixelBytes * 8);
    const int64_t destStride = BmpRowBytes(dest.width, 24);
    plan.srcTop = src.pixels.data() + (src.height - 1 - sy) * srcStride + sx * plan.pixelBytes;
    plan.srcStep = -srcStride;
    plan.destTop = dest.pixels.data() + (dest.height - 1 - y) * destStride + x * 3;
    plan.destStep = -destStride;
    plan.width = int(w);
    plan.rows = int(h);
    plan.maskOffset = int(visible * 3);
    plan.alpha = src.alpha < 0 ? -1 : std::min(src.alpha, 255);
    plan.palette = plan.pixelBytes == 1 ? src.palette.data() : nullptr;

    // The corner keys come from the whole picture, whatever cell is drawn.
    const uint8_t* topRow = src.pixels.data() + (src.height - 1) * srcStride;
    const uint8_t* corner = nullptr;
    if (src.transMode == ModeLeftUp) corner = topRow;
    if (src.transMode == ModeRightUp) corner = topRow + int64_t(src.width - 1) * plan.pixelBytes;
    if (corner != nullptr) {
        plan.keyed = true;
        if (plan.pixelBytes == 3) std::memcpy(plan.key, corner, 3);
        plan.keyIndex = corner[0];
    } else if (src.transMode == ModeKeyColour) {
        plan.keyed = true;
        // A key component outside 0..255 matches no byte: the pixel is then always drawn.
        auto byteOr = [](int32_t v) { return v >= 0 && v <= 255 ? v : -1; };
        const int kb = byteOr(src.keyBlue), kg = byteOr(src.keyGreen), kr = byteOr(src.keyRed);
        if (kb < 0 || kg < 0 || kr < 0) {
            plan.keyed = plan.pixelBytes == 1;
        } else {
            plan.key[0] = uint8_t(kb);
            plan.key[1] = uint8_t(kg);
            plan.key[2] = uint8_t(kr);
        }
        plan.keyIndex = byteOr(src.keyIndex);
        if (plan.pixelBytes == 1 && plan.keyIndex < 0) plan.keyed = false;
    }
    return true;
}

// ---- the reference: one pixel at a time, as the rules are written.

void ReferenceAlphaRow(const BlitPlan& p, const uint8_t* s, uint8_t* d, bool premultiplied) {
    const int a = p.alpha;
    for (int i = 0; i < p.width; ++i, s += 3, d += 3) {
        const int m = s[p.maskOffset];
        for (int c = 0; c < 3; ++c) {
            if (!premultiplied && a < 0) {
                d[c] = uint8_t(Mul(s[c], 255 - m) + Mul(d[c], m));
            } else if (!premultiplied) {
                const int o = Mul(255 - m, a);
                d[c] = uint8_t(Mul(s[c], o) + Mul(d[c], 255 - o));
            } else if (a < 0) {
                d[c] = uint8_t(std::min(255, Mul(d[c], m) + s[c]));
            } else {
                d[c] = uint8_t(std::min(255, Mul(d[c], m) + Mul(a, s[c])));
            }
        }
    }
}

void ReferenceOpaqueRow(const BlitPlan& p, const uint8_t* s, uint8_t* d) {
    const int a = p.alpha;
    for (int i = 0; i < p.width; ++i, s += p.pixelBytes, d += 3) {
        uint8_t colour[3];
        if (p.pixelBytes == 3) {
            if (p.keyed && s[0] == p.key[0] && s[1] == p.key[1] && s[2] == p.key[2]) continue;
            std::memcpy(colour, s, 3);
        } else {
            if (p.keyed && s[0] == p.keyIndex) continue;
            const PaletteEntry& e = p.palette[s[0]];
            colour[0] = e.blue;
            colour[1] = e.green;
            colour[2] = e.red;
        }
        for (int c = 0; c < 3; ++c) d[c] = a < 0 ? colour[c] : uint8_t(Mul(colour[c], a) + Mul(d[c], 255 - a));
    }
}

// ---- the fast form: byte loops over whole rows, cut into chunks that fit small stack buffers.

constexpr int kChunkPixels = 512;

// D ← S·W/255 + D·(255 − W)/255 for n bytes.
__attribute__((target_clones("avx2", "default"))) void BlendRow(const uint8_t* __restrict s,
                                                                 uint8_t* __restrict d,
                                                                 const uint8_t* __restrict w, int n) {
    for (int k = 0; k < n; ++k) {
        const uint16_t wk = w[k];
        d[k] = uint8_t(MulDiv255(uint16_t(s[k] * wk)) + MulDiv255(uint16_t(d[k] * (255 - wk))));
    }
}

// The same with one weight for every byte.
__attribute__((target_clones("avx2", "default"))) void BlendRowConstant(const uint8_t* __restrict s,
                                                                         uint8_t* __restrict d, int a, int n) {
    const uint16_t wa = uint16_t(a), wd = uint16_t(255 - a);
    for (int k = 0; k < n; ++k)
        d[k] = uint8_t(MulDiv255(uint16_t(s[k] * wa)) + MulDiv255(uint16_t(d[k] * wd)));
}

// Premultiplied text: D ← min(255, D·M/255 + S) for n bytes, S already scaled by the opacity.
__attribute__((target_clones("avx2", "default"))) void AddRow(const uint8_t* __restrict s,
                                                               uint8_t* __restrict d,
                                                               const uint8_t* __restrict m, int n) {
    for (int k = 0; k < n; ++k) {
        const uint16_t sum = uint16_t(MulDiv255(uint16_t(d[k] * m[k])) + s[k]);
        d[k] = uint8_t(sum > 255 ? 255 : sum);
    }
}

// S·a/255 for n bytes.
__attribute__((target_clones("avx2", "default"))) void ScaleRow(const uint8_t* __restrict s,
                                                                 uint8_t* __restrict out, int a, int n) {
    for (int k = 0; k < n; ++k) out[k] = uint8_t(MulDiv255(uint16_t(s[k] * a)));
}

// The mask's blue bytes of n pixels, each repeated for the three channels, through `map` (one entry per
// mask value).
__attribute__((target_clones("avx2", "default"))) void SpreadMask(const uint8_t* __restrict mask,
                                                                   uint8_t* __restrict out,
                                                                   const uint8_t* __restrict map, int n) {
    for (int i = 0; i < n; ++i) {
        const uint8_t v = map[mask[i * 3]];
        out[i * 3] = v;
        out[i * 3 + 1] = v;
        out[i * 3 + 2] = v;
    }
}

void FastAlphaRow(const BlitPlan& p, const uint8_t* s, uint8_t* d, bool premultiplied,
                  const std::array<uint8_t, 256>& weightOfMask) {
    std::array<uint8_t, kChunkPixels * 3> weights;
    std::array<uint8_t, kChunkPixels * 3> scaled;
    for (int done = 0; done < p.width; done += kChunkPixels) {
        const int n = std::min(kChunkPixels, p.width - done);
        const uint8_t* sc = s + done * 3;
        uint8_t* dc = d + done * 3;
        SpreadMask(sc + p.maskOffset, weights.data(), weightOfMask.data(), n);
        if (!premultiplied) {
            BlendRow(sc, dc, weights.data(), n * 3);
        } else if (p.alpha < 0) {
            AddRow(sc, dc, weights.data(), n * 3);
        } else {
            ScaleRow(sc, scaled.data(), p.alpha, n * 3);
            AddRow(scaled.data(), dc, weights.data(), n * 3);
        }
    }
}

// Keyed and copy modes. 24-bit sources are read in place; 8-bit ones are first looked up in the palette.
void FastOpaqueRow(const BlitPlan& p, const uint8_t* s, uint8_t* d) {
    const uint8_t drawn = uint8_t(p.alpha < 0 ? 255 : p.alpha);
    if (!p.keyed && p.pixelBytes == 3) {
        if (p.alpha < 0)
            std::memcpy(d, s, size_t(p.width) * 3);
        else
            BlendRowConstant(s, d, p.alpha, p.width * 3);
        return;
    }
    std::array<uint8_t, kChunkPixels * 3> colours;
    std::array<uint8_t, kChunkPixels * 3> weights;
    for (int done = 0; done < p.width; done += kChunkPixels) {
        const int n = std::min(kChunkPixels, p.width - done);
        const uint8_t* colour = s + done * 3;
        if (p.pixelBytes == 1) {
            const uint8_t* index = s + done;
            for (int i = 0; i < n; ++i) {
                const PaletteEntry& e = p.palette[index[i]];
                colours[size_t(i) * 3] = e.blue;
                colours[size_t(i) * 3 + 1] = e.green;
                colours[size_t(i) * 3 + 2] = e.red;
                const uint8_t wt = p.keyed && index[i] == p.keyIndex ? 0 : drawn;
                std::memset(&weights[size_t(i) * 3], wt, 3);
            }
            colour = colours.data();
        } else {
            for (int i = 0; i < n; ++i) {
                const uint8_t* px = colour + i * 3;
                const bool key = px[0] == p.key[0] && px[1] == p.key[1] && px[2] == p.key[2];
                std::memset(&weights[size_t(i) * 3], key ? 0 : drawn, 3);
            }
        }
        BlendRow(colour, d + done * 3, weights.data(), n * 3);
    }
}

}  // namespace

void Surface::Blit(Surface& dest, std::optional<ClipRect> clip, int x, int y, int screenWidth, int screenHeight) {
    BlitPlan p;
    if (!PlanBlit(*this, dest, clip, x, y, screenWidth, screenHeight, p)) return;
    std::array<uint8_t, 256> weightOfMask;
    if (transMode == ModeAlpha) {
        for (int m = 0; m < 256; ++m) {
            weightOfMask[size_t(m)] = premultiplied ? uint8_t(m) : p.alpha < 0 ? uint8_t(255 - m) : Mul(255 - m, p.alpha);
        }
    }
    const uint8_t* s = p.srcTop;
    uint8_t* d = p.destTop;
    for (int row = 0; row < p.rows; ++row, s += p.srcStep, d += p.destStep) {
        if (transMode == ModeAlpha)
            FastAlphaRow(p, s, d, premultiplied, weightOfMask);
        else
            FastOpaqueRow(p, s, d);
    }
}

void Surface::BlitReference(Surface& dest, std::optional<ClipRect> clip, int x, int y, int screenWidth,
                            int screenHeight) {
    BlitPlan p;
    if (!PlanBlit(*this, dest, clip, x, y, screenWidth, screenHeight, p)) return;
    const uint8_t* s = p.srcTop;
    uint8_t* d = p.destTop;
    for (int row = 0; row < p.rows; ++row, s += p.srcStep, d += p.destStep) {
        if (transMode == ModeAlpha)
            ReferenceAlphaRow(p, s, d, premultiplied);
        else
            ReferenceOpaqueRow(p, s, d);
    }
}

}  // namespace vantrelle
