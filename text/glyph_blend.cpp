// A cached glyph blended into the display and the text layer 16 pixels at a time.
//
// Along a row the default shadow makes each pixel depend only on its own coverage a and its left
// neighbour's a′: the display pixel p ends as min(255, T[T[p][255 − a′]][255 − a] + T[c][a]), and one pixel
// past the glyph's last column as T[p][255 − a′] (zero coverage changes nothing, T[p][255] = p). So a row is
// blended as a whole: coverage and its one-pixel shift spread to the three channels with byte shuffles,
// products in 16-bit lanes divided by 255 with the exact MulDiv255 rule, sums saturated to 255 by the
// packing. Whole chunks of 16 pixels are read and written in place; the last piece of a row goes through a
// small buffer, so nothing outside the glyph's pixels is read or written.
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

// Up to 48 bytes copied without a library call (the pieces at the end of a row are a few dozen bytes).
inline void CopySmall(uint8_t* to, const uint8_t* from, int bytes) {
    int k = 0;
    for (; k + 8 <= bytes; k += 8) std::memcpy(to + k, from + k, 8);
    for (; k < bytes; ++k) to[k] = from[k];
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

bool Is24(const Surface& s) { return s.bitCount == 24 && s.HoldsRows(24); }

// Blends 16 pixels: `p` their display bytes (in and out), `a` their coverage, `left` the coverage one pixel
// to the left of each; `ink` takes the colour layer's bytes T[c][a].
__attribute__((target("ssse3"))) inline void BlendChunk(__m128i p[3], __m128i a, __m128i left, __m128i ink[3],
                                                        const __m128i colourPattern[3], bool shadow,
                                                        const Spread& spread) {
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(255);
    for (int v = 0; v < 3; ++v) {
        const __m128i ea = _mm_shuffle_epi8(a, spread.part[v]);
        const __m128i el = _mm_shuffle_epi8(left, spread.part[v]);
        __m128i out[2], dye[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i p16 = h == 0 ? _mm_unpacklo_epi8(p[v], zero) : _mm_unpackhi_epi8(p[v], zero);
            const __m128i a16 = h == 0 ? _mm_unpacklo_epi8(ea, zero) : _mm_unpackhi_epi8(ea, zero);
            const __m128i c16 = h == 0 ? _mm_unpacklo_epi8(colourPattern[v], zero)
                                       : _mm_unpackhi_epi8(colourPattern[v], zero);
            __m128i q = p16;
            if (shadow) {
                const __m128i l16 = h == 0 ? _mm_unpacklo_epi8(el, zero) : _mm_unpackhi_epi8(el, zero);
                q = MulDiv(q, _mm_sub_epi16(all, l16));
            }
            dye[h] = MulDiv(c16, a16);
            out[h] = _mm_add_epi16(MulDiv(q, _mm_sub_epi16(all, a16)), dye[h]);
        }
        p[v] = _mm_packus_epi16(out[0], out[1]);
        ink[v] = _mm_packus_epi16(dye[0], dye[1]);
    }
}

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
    const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const uint8_t* valuesEnd = glyph.values.data() + glyph.values.size();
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
        const int inGlyph = glyph.width - i0;  // coverage columns from the first drawn one on
        uint8_t* screenRow = nScreen > 0 ? display.Row(ty) + size_t(x + i0) * 3 : nullptr;
        uint8_t* colourRow = nColour > 0 ? layer.colour.Row(ty) + size_t(x + i0) * 3 : nullptr;
        __m128i before = _mm_setzero_si128();  // the chunk to the left: its last pixel shadows the next
        for (int i = 0; i < n; i += 16) {
            // Coverage of pixels i..i+15, zero past the glyph's row.
            __m128i a;
            const uint8_t* from = src + i0 + i;
            const int take = std::clamp(inGlyph - i, 0, 16);
            if (take == 16 && from + 16 <= valuesEnd) {
                a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            } else {
                alignas(16) uint8_t part[16] = {};
                CopySmall(part, from, take);
                a = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
            }
            a = _mm_and_si128(a, _mm_cmpgt_epi8(_mm_set1_epi8(char(take)), lanes));
            const __m128i left = _mm_alignr_epi8(a, before, 15);
            before = a;
            // The 16 display pixels, straight from the row when they are all there.
            const int here = std::clamp(nScreen - i, 0, 16);
            __m128i p[3], ink[3];
            alignas(16) uint8_t piece[48] = {};
            uint8_t* at = screenRow ? screenRow + size_t(i) * 3 : nullptr;
            if (here == 16) {
                for (int v = 0; v < 3; ++v) p[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * v));
            } else {
                if (here > 0) CopySmall(piece, at, here * 3);
                for (int v = 0; v < 3; ++v) p[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(piece + 16 * v));
            }
            BlendChunk(p, a, left, ink, colourPattern, shadow, spread);
            if (here == 16) {
                for (int v = 0; v < 3; ++v) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16 * v), p[v]);
            } else if (here > 0) {
                for (int v = 0; v < 3; ++v) _mm_store_si128(reinterpret_cast<__m128i*>(piece + 16 * v), p[v]);
                CopySmall(at, piece, here * 3);
            }
            const int dyed = std::clamp(nColour - i, 0, 16);
            uint8_t* to = colourRow ? colourRow + size_t(i) * 3 : nullptr;
            if (dyed == 16) {
                for (int v = 0; v < 3; ++v) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * v), ink[v]);
            } else if (dyed > 0) {
                for (int v = 0; v < 3; ++v) _mm_store_si128(reinterpret_cast<__m128i*>(piece + 16 * v), ink[v]);
                CopySmall(to, piece, dyed * 3);
            }
        }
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
