// A cached glyph blended into the display and the text layer 16 pixels at a time.
//
// Along a row the default shadow makes each pixel depend only on its own coverage a and its left
// neighbour's a′: the display pixel p ends as min(255, T[T[p][255 − a′]][255 − a] + T[c][a]), and one pixel
// past the glyph's last column as T[p][255 − a′] (zero coverage changes nothing, T[p][255] = p). So a row is
// blended as a whole: coverage and its one-pixel shift spread to the three channels with byte shuffles,
// products in 16-bit lanes divided by 255 with the exact MulDiv255 rule, sums saturated to 255 by the
// packing. Each row goes through a small buffer, so nothing outside the glyph's pixels is read or written.
// The offset shadow (shadedistance) keeps the reference loop.
#include <algorithm>
#include <array>
#include <cstring>

#include "text/glyph_renderer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTRELLE_GLYPH_SSSE3 1
#endif

namespace vantrelle {

#ifdef VANTRELLE_GLYPH_SSSE3
namespace {

constexpr int kMaxRow = GlyphRenderer::kMaxFontSide + 1;  // a row and the pixel its shadow reaches
constexpr int kChunks = (kMaxRow + 15) / 16;

// Spreads 16 coverage bytes (one per pixel) over the 48 channel bytes of those pixels, in three vectors.
struct Spread {
    __m128i part[3];
};

__attribute__((target("ssse3"))) Spread Spreads() {
    alignas(16) uint8_t bytes[3][16];
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 16; ++k) bytes[v][k] = uint8_t((16 * v + k) / 3);
    Spread s;
    for (int v = 0; v < 3; ++v) s.part[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[v]));
    return s;
}

__attribute__((target("ssse3"))) inline __m128i MulDiv(__m128i x, __m128i y) {
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(x, y), _mm_set1_epi16(int16_t(0x8081))), 7);
}

// One row: `pixels` display pixels in `row` (blue, green, red), coverage `cover[1..]` with cover[0] the
// coverage left of the first pixel (0) and zeros after the glyph; writes the colour layer's bytes
// (T[c][a]) to `colourOut`. Both buffers hold whole chunks of 16 pixels.
struct RowBuffers {
    alignas(16) std::array<uint8_t, kChunks * 16 + 16> cover;
    alignas(16) std::array<uint8_t, kChunks * 48> pixels;
    alignas(16) std::array<uint8_t, kChunks * 48> colour;
};

__attribute__((target("ssse3"))) void BlendRow(RowBuffers& b, int pixels, const __m128i colourPattern[3],
                                               bool shadow, const Spread& spread) {
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(255);
    for (int i = 0; i < pixels; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.cover.data() + 1 + i));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.cover.data() + i));
        for (int v = 0; v < 3; ++v) {
            __m128i* at = reinterpret_cast<__m128i*>(b.pixels.data() + size_t(i) * 3 + 16 * size_t(v));
            const __m128i p = _mm_load_si128(at);
            const __m128i ea = _mm_shuffle_epi8(a, spread.part[v]);
            const __m128i el = _mm_shuffle_epi8(left, spread.part[v]);
            __m128i out[2], ink[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i p16 = h == 0 ? _mm_unpacklo_epi8(p, zero) : _mm_unpackhi_epi8(p, zero);
                const __m128i a16 = h == 0 ? _mm_unpacklo_epi8(ea, zero) : _mm_unpackhi_epi8(ea, zero);
                const __m128i c16 = h == 0 ? _mm_unpacklo_epi8(colourPattern[v], zero)
                                           : _mm_unpackhi_epi8(colourPattern[v], zero);
                __m128i q = p16;
                if (shadow) {
                    const __m128i l16 = h == 0 ? _mm_unpacklo_epi8(el, zero) : _mm_unpackhi_epi8(el, zero);
                    q = MulDiv(q, _mm_sub_epi16(all, l16));
                }
                ink[h] = MulDiv(c16, a16);
                out[h] = _mm_add_epi16(MulDiv(q, _mm_sub_epi16(all, a16)), ink[h]);
            }
            _mm_store_si128(at, _mm_packus_epi16(out[0], out[1]));
            _mm_store_si128(reinterpret_cast<__m128i*>(b.colour.data() + size_t(i) * 3 + 16 * size_t(v)),
                            _mm_packus_epi16(ink[0], ink[1]));
        }
    }
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

bool Is24(const Surface& s) { return s.bitCount == 24 && s.HoldsRows(24); }

__attribute__((target("ssse3"))) void BlendGlyphSsse3(const GlyphCoverage& glyph, const GlyphStyle& style, int x,
                                                      int y, TextColour colour, Surface& display, TextLayer& layer) {
    const bool toDisplay = Is24(display), toColour = Is24(layer.colour);
    const bool shadow = style.shadow;
    static const Spread spread = Spreads();
    alignas(16) uint8_t pattern[48];
    const uint8_t channel[3] = {colour.b, colour.g, colour.r};
    for (int k = 0; k < 48; ++k) pattern[k] = channel[k % 3];
    __m128i colourPattern[3];
    for (int v = 0; v < 3; ++v) colourPattern[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16 * v));
    RowBuffers buffers;  // left unset: each row sets what it reads
    const int i0 = std::max(0, -x);
    for (int j = 0; j < glyph.height; ++j) {
        const int ty = y + j;
        if (ty < 0) continue;
        const uint8_t* src = glyph.values.data() + size_t(j) * size_t(glyph.width);
        const int iMap = ty < layer.coverage.height ? std::min(glyph.width, layer.coverage.width - x) : 0;
        const int iColour = toColour && ty < layer.colour.height ? std::min(glyph.width, layer.colour.width - x) : 0;
        // The display takes the glyph's columns and, with the shadow, the one after them.
        const int iScreen = toDisplay && ty < display.height
                                ? std::min(glyph.width + (shadow ? 1 : 0), display.width - x)
                                : 0;
        if (i0 < iMap) std::copy(src + i0, src + iMap, layer.coverage.Row(ty) + (x + i0));
        const int nScreen = std::max(iScreen - i0, 0), nColour = std::max(iColour - i0, 0);
        const int n = std::max(nScreen, nColour);
        if (n == 0) continue;
        const int chunked = (n + 15) & ~15;
        std::fill(buffers.cover.begin(), buffers.cover.begin() + chunked + 1, uint8_t(0));
        const int fromGlyph = std::min(glyph.width - i0, n);
        std::memcpy(buffers.cover.data() + 1, src + i0, size_t(fromGlyph));
        uint8_t* screenRow = nScreen > 0 ? display.Row(ty) + size_t(x + i0) * 3 : nullptr;
        if (screenRow) std::memcpy(buffers.pixels.data(), screenRow, size_t(nScreen) * 3);
        // What lies past the display's pixels in the last chunk is computed and thrown away; it is zeroed so
        // that no byte the blend reads is left unset.
        std::fill(buffers.pixels.begin() + nScreen * 3, buffers.pixels.begin() + chunked * 3, uint8_t(0));
        BlendRow(buffers, n, colourPattern, shadow, spread);
        if (screenRow) std::memcpy(screenRow, buffers.pixels.data(), size_t(nScreen) * 3);
        if (nColour > 0) std::memcpy(layer.colour.Row(ty) + size_t(x + i0) * 3, buffers.colour.data(), size_t(nColour) * 3);
    }
}

}  // namespace
#endif

void BlendGlyph(const GlyphCoverage& glyph, const GlyphStyle& style, int x, int y, TextColour colour,
                Surface& display, TextLayer& layer) {
#ifdef VANTRELLE_GLYPH_SSSE3
    if (HasSsse3() && !(style.shadow && style.shadowOffsetSet) && glyph.width <= GlyphRenderer::kMaxFontSide &&
        glyph.values.size() >= size_t(glyph.width) * size_t(std::max(glyph.height, 0))) {
        BlendGlyphSsse3(glyph, style, x, y, colour, display, layer);
        return;
    }
#endif
    BlendGlyphPlain(glyph, style, x, y, colour, display, layer);
}

}  // namespace vantrelle
