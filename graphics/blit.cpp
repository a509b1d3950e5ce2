// Surface::Blit: the current cell drawn onto a 24-bit surface, clipped, with transparency and opacity.
//
// Two forms share the clipping. BlitReference walks pixel by pixel with MulTable lookups, exactly as the
// blend rules read. Blit draws 24-bit sources 32 pixels at a time with AVX2 when the processor has it (and
// falls back to the reference rows otherwise, and for 8-bit sources). Its products are divided by 255 with
// MulDiv255, which equals the table for every pair of bytes, so both forms give the same bytes; the tests
// hold them to that. Every non-premultiplied rule is one blend D ← S·W/255 + D·(255 − W)/255 with a weight W:
//   ModeAlpha, no opacity      W = 255 − m
//   ModeAlpha, opacity a       W = T[255 − m][a]
//   keyed modes and copy       W = 255 (or a) for drawn pixels, 0 for transparent ones
// since T[S][255] + T[D][0] = S and T[S][0] + T[D][255] = D.
#include <algorithm>
#include <cstring>

#include "graphics/mul_table.h"
#include "graphics/surface.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTRELLE_BLIT_AVX2 1
#define VANTRELLE_AVX2 __attribute__((target("avx2")))
#endif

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
        // A key outside 0..255 matches no byte: every pixel is then drawn.
        auto inByte = [](int32_t v) { return v >= 0 && v <= 255; };
        if (plan.pixelBytes == 1) {
            plan.keyed = inByte(src.keyIndex);
            plan.keyIndex = src.keyIndex;
        } else {
            plan.keyed = inByte(src.keyBlue) && inByte(src.keyGreen) && inByte(src.keyRed);
            plan.key[0] = uint8_t(src.keyBlue);
            plan.key[1] = uint8_t(src.keyGreen);
            plan.key[2] = uint8_t(src.keyRed);
        }
    }
    return true;
}

// ---- the reference: one pixel at a time, as the rules are written. `n` pixels from s and d on.

void ReferenceAlphaRow(const BlitPlan& p, const uint8_t* s, uint8_t* d, int n, bool premultiplied) {
    const int a = p.alpha;
    for (int i = 0; i < n; ++i, s += 3, d += 3) {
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

void ReferenceOpaqueRow(const BlitPlan& p, const uint8_t* s, uint8_t* d, int n) {
    const int a = p.alpha;
    for (int i = 0; i < n; ++i, s += p.pixelBytes, d += 3) {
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

void ReferenceRow(const BlitPlan& p, const uint8_t* s, uint8_t* d, int n, TransMode mode, bool premultiplied) {
    if (mode == ModeAlpha)
        ReferenceAlphaRow(p, s, d, n, premultiplied);
    else
        ReferenceOpaqueRow(p, s, d, n);
}

#ifdef VANTRELLE_BLIT_AVX2
// ---- AVX2 rows: 32 pixels (96 bytes, three 32-byte vectors) per step, bytes widened to 16-bit lanes.

// Spreading a pixel's first byte to all three of its channels: byte k of a run of 96 bytes takes byte
// 3·⌊k/3⌋. Output bytes 16j … 16j + 15 draw only on the 16 input bytes from kSpreadBase[j] on, so each
// half of a 32-byte vector is one unaligned load and one in-lane shuffle.
constexpr int kSpreadBase[6] = {0, 15, 30, 48, 63, 78};
struct SpreadControls {
    alignas(32) uint8_t bytes[6][16];
};
constexpr SpreadControls MakeSpreadControls() {
    SpreadControls c{};
    for (int j = 0; j < 6; ++j)
        for (int t = 0; t < 16; ++t) c.bytes[j][t] = uint8_t((16 * j + t) / 3 * 3 - kSpreadBase[j]);
    return c;
}
constexpr SpreadControls kSpread = MakeSpreadControls();

VANTRELLE_AVX2 inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
VANTRELLE_AVX2 inline __m256i Load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
VANTRELLE_AVX2 inline void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Output vector q (bytes 32q … 32q + 31) of the spread of the 96 bytes at `from`.
VANTRELLE_AVX2 inline __m256i SpreadLoad(const uint8_t* from, int q) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(from + kSpreadBase[2 * q + 1]),
                                              reinterpret_cast<const __m128i*>(from + kSpreadBase[2 * q]));
    return _mm256_shuffle_epi8(bytes, _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.bytes[2 * q])));
}
// The same for 96 bytes held in six 16-byte vectors.
VANTRELLE_AVX2 inline void Spread96(const __m128i v[6], __m256i out[3]) {
    auto control = [](int j) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.bytes[j])); };
    __m128i s[6];
    for (int b = 0; b < 2; ++b) {
        const __m128i* x = v + 3 * b;
        s[3 * b] = _mm_shuffle_epi8(x[0], control(3 * b));
        s[3 * b + 1] = _mm_shuffle_epi8(_mm_alignr_epi8(x[1], x[0], 15), control(3 * b + 1));
        s[3 * b + 2] = _mm_shuffle_epi8(_mm_alignr_epi8(x[2], x[1], 14), control(3 * b + 2));
    }
    for (int q = 0; q < 3; ++q) out[q] = _mm256_set_m128i(s[2 * q + 1], s[2 * q]);
}

// MulDiv255 on 16-bit lanes holding products of two bytes: ⌊v × 0x8081 / 2^23⌋ equals ⌊v / 255⌋ there.
VANTRELLE_AVX2 inline __m256i Div255(__m256i v) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(v, _mm256_set1_epi16(int16_t(0x8081))), 7);
}
VANTRELLE_AVX2 inline __m256i MulDiv(__m256i x, __m256i y) { return Div255(_mm256_mullo_epi16(x, y)); }
// Bytes to 16-bit lanes within each 128-bit half; Narrow is its inverse (and saturates, which is also
// min(255, ·) for the premultiplied sums).
VANTRELLE_AVX2 inline __m256i Low(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
VANTRELLE_AVX2 inline __m256i High(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
VANTRELLE_AVX2 inline __m256i Narrow(__m256i low, __m256i high) { return _mm256_packus_epi16(low, high); }
// S·W/255 + D·(255 − W)/255 on 32 bytes.
VANTRELLE_AVX2 inline __m256i Blend(__m256i s, __m256i d, __m256i w) {
    const __m256i inverse = _mm256_xor_si256(w, _mm256_set1_epi8(-1));
    const __m256i low = _mm256_add_epi16(MulDiv(Low(s), Low(w)), MulDiv(Low(d), Low(inverse)));
    const __m256i high = _mm256_add_epi16(MulDiv(High(s), High(w)), MulDiv(High(d), High(inverse)));
    return Narrow(low, high);
}

template <bool kPremultiplied, bool kOpacity>
VANTRELLE_AVX2 void AlphaRowAvx2(const BlitPlan& p, const uint8_t* s, uint8_t* d) {
    const __m256i a16 = _mm256_set1_epi16(int16_t(kOpacity ? p.alpha : 0));
    const __m256i allOnes = _mm256_set1_epi8(-1);
    int i = 0;
    for (; i + 32 <= p.width; i += 32, s += 96, d += 96) {
        for (int q = 0; q < 3; ++q) {
            const __m256i m = SpreadLoad(s + p.maskOffset, q);
            const __m256i sv = Load32(s + 32 * q), dv = Load32(d + 32 * q);
            if constexpr (kPremultiplied) {
                __m256i low = Low(sv), high = High(sv);
                if constexpr (kOpacity) low = MulDiv(low, a16), high = MulDiv(high, a16);
                low = _mm256_add_epi16(MulDiv(Low(dv), Low(m)), low);
                high = _mm256_add_epi16(MulDiv(High(dv), High(m)), high);
                Store32(d + 32 * q, Narrow(low, high));
            } else {
                const __m256i clear = _mm256_xor_si256(m, allOnes);  // 255 − m
                __m256i w = clear;
                if constexpr (kOpacity) w = Narrow(MulDiv(Low(clear), a16), MulDiv(High(clear), a16));
                Store32(d + 32 * q, Blend(sv, dv, w));
            }
        }
    }
    ReferenceAlphaRow(p, s, d, p.width - i, kPremultiplied);
}

// Keyed 24-bit rows: a pixel is transparent when its three bytes equal the key.
template <bool kOpacity>
VANTRELLE_AVX2 void KeyRowAvx2(const BlitPlan& p, const uint8_t* s, uint8_t* d) {
    alignas(16) uint8_t pattern[48];
    for (int k = 0; k < 48; ++k) pattern[k] = p.key[k % 3];
    const __m128i keys[3] = {Load16(pattern), Load16(pattern + 16), Load16(pattern + 32)};
    const __m256i opacity = _mm256_set1_epi8(char(kOpacity ? p.alpha : 255));
    int i = 0;
    for (; i + 32 <= p.width; i += 32, s += 96, d += 96) {
        // At each pixel's first byte: all three of its bytes matched. Two blocks of 48 bytes.
        __m128i whole[6];
        for (int b = 0; b < 2; ++b) {
            __m128i eq[3];
            for (int q = 0; q < 3; ++q) eq[q] = _mm_cmpeq_epi8(Load16(s + 48 * b + 16 * q), keys[q]);
            __m128i* x = whole + 3 * b;
            x[0] = _mm_and_si128(eq[0], _mm_and_si128(_mm_alignr_epi8(eq[1], eq[0], 1), _mm_alignr_epi8(eq[1], eq[0], 2)));
            x[1] = _mm_and_si128(eq[1], _mm_and_si128(_mm_alignr_epi8(eq[2], eq[1], 1), _mm_alignr_epi8(eq[2], eq[1], 2)));
            x[2] = _mm_and_si128(eq[2], _mm_and_si128(_mm_srli_si128(eq[2], 1), _mm_srli_si128(eq[2], 2)));
        }
        __m256i transparent[3];
        Spread96(whole, transparent);
        for (int q = 0; q < 3; ++q) {
            const __m256i sv = Load32(s + 32 * q), dv = Load32(d + 32 * q);
            if constexpr (kOpacity)
                Store32(d + 32 * q, Blend(sv, dv, _mm256_andnot_si256(transparent[q], opacity)));
            else
                Store32(d + 32 * q, _mm256_blendv_epi8(sv, dv, transparent[q]));
        }
    }
    ReferenceOpaqueRow(p, s, d, p.width - i);
}

// Opaque 24-bit rows with one opacity for every byte.
VANTRELLE_AVX2 void OpacityRowAvx2(const BlitPlan& p, const uint8_t* s, uint8_t* d) {
    const __m256i w = _mm256_set1_epi8(char(p.alpha));
    int i = 0;
    for (; i + 32 <= p.width; i += 32, s += 96, d += 96)
        for (int q = 0; q < 3; ++q) Store32(d + 32 * q, Blend(Load32(s + 32 * q), Load32(d + 32 * q), w));
    ReferenceOpaqueRow(p, s, d, p.width - i);
}

using RowFunction = void (*)(const BlitPlan&, const uint8_t*, uint8_t*);

RowFunction Avx2Row(const BlitPlan& p, TransMode mode, bool premultiplied) {
    const bool opacity = p.alpha >= 0;
    if (mode == ModeAlpha) {
        if (premultiplied) return opacity ? AlphaRowAvx2<true, true> : AlphaRowAvx2<true, false>;
        return opacity ? AlphaRowAvx2<false, true> : AlphaRowAvx2<false, false>;
    }
    if (p.pixelBytes != 3) return nullptr;
    if (p.keyed) return opacity ? KeyRowAvx2<true> : KeyRowAvx2<false>;
    return opacity ? OpacityRowAvx2 : nullptr;
}
#endif

}  // namespace

void Surface::Blit(Surface& dest, std::optional<ClipRect> clip, int x, int y, int screenWidth, int screenHeight) {
    if (&dest == this) {  // the rows below may not overlap their source
        BlitReference(dest, clip, x, y, screenWidth, screenHeight);
        return;
    }
    BlitPlan p;
    if (!PlanBlit(*this, dest, clip, x, y, screenWidth, screenHeight, p)) return;
    const uint8_t* s = p.srcTop;
    uint8_t* d = p.destTop;
    if (transMode != ModeAlpha && !p.keyed && p.pixelBytes == 3 && p.alpha < 0) {
        for (int row = 0; row < p.rows; ++row, s += p.srcStep, d += p.destStep) std::memcpy(d, s, size_t(p.width) * 3);
        return;
    }
#ifdef VANTRELLE_BLIT_AVX2
    if (__builtin_cpu_supports("avx2")) {
        if (RowFunction row = Avx2Row(p, transMode, premultiplied)) {
            for (int r = 0; r < p.rows; ++r, s += p.srcStep, d += p.destStep) row(p, s, d);
            return;
        }
    }
#endif
    for (int row = 0; row < p.rows; ++row, s += p.srcStep, d += p.destStep)
        ReferenceRow(p, s, d, p.width, transMode, premultiplied);
}

void Surface::BlitReference(Surface& dest, std::optional<ClipRect> clip, int x, int y, int screenWidth,
                            int screenHeight) {
    BlitPlan p;
    if (!PlanBlit(*this, dest, clip, x, y, screenWidth, screenHeight, p)) return;
    const uint8_t* s = p.srcTop;
    uint8_t* d = p.destTop;
    for (int row = 0; row < p.rows; ++row, s += p.srcStep, d += p.destStep)
        ReferenceRow(p, s, d, p.width, transMode, premultiplied);
}

}  // namespace vantrelle
