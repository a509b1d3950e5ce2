// Tint and text composition rows: reference loops with MulTable lookups, and their fast forms (AVX2 products
// divided by 255 with the exact MulDiv255 rule; zero coverage passed over by whole words).
#include "text/text_compose.h"

#include <algorithm>
#include <cstring>

#include "graphics/mul_table.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTRELLE_TINT_AVX2 1
#endif

namespace vantrelle {
namespace {

#ifdef VANTRELLE_TINT_AVX2

// ⌊v / 255⌋ for products of two bytes in 16-bit lanes: ⌊v × 0x8081 / 2^23⌋.
__attribute__((target("avx2"))) inline __m256i MulDiv(__m256i x, __m256i y) {
    // The product of two bytes is at most 65025, so the low 16 bits hold all of it; the high half
    // of the second multiply is already a shift by 16, and 7 more make 23. For 255 × 255 that
    // gives 32640, then 255.
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(x, y), _mm256_set1_epi16(int16_t(0x8081))), 7);
}

// 32 pixels are 96 bytes: three vectors, each with the three channel factors in its own phase.
__attribute__((target("avx2"))) int TintRowAvx2(uint8_t* row, int pixels, uint8_t red, uint8_t green, uint8_t blue) {
    alignas(32) uint8_t pattern[96];
    const uint8_t factor[3] = {blue, green, red};
    // 32 is not a multiple of 3, so the second vector starts at red (32 % 3 = 2) and the third at
    // green (64 % 3 = 1).
    for (int k = 0; k < 96; ++k) pattern[k] = factor[k % 3];
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo[3], hi[3];
    for (int q = 0; q < 3; ++q) {
        const __m256i f = _mm256_load_si256(reinterpret_cast<const __m256i*>(pattern + 32 * q));
        // Unpacking interleaves within each 128-bit half; pixels are split the same way, so each
        // byte meets its own factor and the pack below restores the order.
        lo[q] = _mm256_unpacklo_epi8(f, zero);
        hi[q] = _mm256_unpackhi_epi8(f, zero);
    }
    int i = 0;
    for (; i + 32 <= pixels; i += 32, row += 96) {
        for (int q = 0; q < 3; ++q) {
            __m256i* at = reinterpret_cast<__m256i*>(row + 32 * q);
            const __m256i v = _mm256_loadu_si256(at);
            const __m256i low = MulDiv(_mm256_unpacklo_epi8(v, zero), lo[q]);
            const __m256i high = MulDiv(_mm256_unpackhi_epi8(v, zero), hi[q]);
            _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
        }
    }
    return i;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

// The colour `c` is added as it stands, already scaled by coverage; only the target is scaled by
// `keep`. `shadowRight` writes p[3] to p[5], so the caller must know that the next pixel exists.
inline void ComposePixel(uint8_t a, const uint8_t* c, uint8_t* p, bool shadowRight) {
    const int keep = 255 - a;
    p[0] = uint8_t(std::min(255, Mul(p[0], keep) + c[0]));
    p[1] = uint8_t(std::min(255, Mul(p[1], keep) + c[1]));
    p[2] = uint8_t(std::min(255, Mul(p[2], keep) + c[2]));
    if (shadowRight) {
        p[3] = Mul(p[3], keep);
        p[4] = Mul(p[4], keep);
        p[5] = Mul(p[5], keep);
    }
}

}  // namespace

void TintRowPlain(uint8_t* row, int pixels, uint8_t red, uint8_t green, uint8_t blue) {
    for (int x = 0; x < pixels; ++x, row += 3) {
        row[0] = Mul(blue, row[0]);
        row[1] = Mul(green, row[1]);
        row[2] = Mul(red, row[2]);
    }
}

void TintRow(uint8_t* row, int pixels, uint8_t red, uint8_t green, uint8_t blue) {
    int done = 0;
#ifdef VANTRELLE_TINT_AVX2
    if (HasAvx2()) done = TintRowAvx2(row, pixels, red, green, blue);
#endif
    // The plain loop finishes what is left: of 70 pixels, 64 are done and 6 remain from byte 192.
    // Without AVX2 it does the whole row.
    TintRowPlain(row + size_t(done) * 3, pixels - done, red, green, blue);
}

void ComposeTextRowPlain(const uint8_t* coverage, const uint8_t* colour, uint8_t* target, int pixels, int room,
                         bool shadow) {
    for (int x = 0; x < pixels; ++x) {
        // Left to right matters: a shadow must darken the next pixel before that pixel's own text
        // is added. `room` may exceed `pixels`, letting the last pixel's shadow fall just past the
        // composed range.
        if (coverage[x] != 0) ComposePixel(coverage[x], colour + size_t(x) * 3, target + size_t(x) * 3, shadow && x + 1 < room);
    }
}

void ComposeTextRow(const uint8_t* coverage, const uint8_t* colour, uint8_t* target, int pixels, int room,
                    bool shadow) {
    int x = 0;
    while (x < pixels) {
        // The last seven or fewer pixels go singly, so the eight-byte read stays inside the
        // coverage row.
        if (x + 8 <= pixels) {
            uint64_t word;
            std::memcpy(&word, coverage + x, 8);
            if (word == 0) {
                x += 8;
                continue;
            }
        }
        if (coverage[x] != 0) ComposePixel(coverage[x], colour + size_t(x) * 3, target + size_t(x) * 3, shadow && x + 1 < room);
        ++x;
    }
}

}  // namespace vantrelle
