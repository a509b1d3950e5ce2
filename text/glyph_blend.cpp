// A cached glyph blended into the display and the text layer 16 pixels at a time.
//
// Along a row the default shadow makes each pixel depend only on its own coverage a and its left
// neighbour's a′: the display pixel p ends as min(255, T[T[p][255 − a′]][255 − a] + T[c][a]), and one pixel
// past the glyph's last column as T[p][255 − a′] (zero coverage changes nothing, T[p][255] = p). So a row is
// blended as a whole, as chunks of 16 pixels (48 display bytes in three vectors): coverage and its one-pixel
// shift are spread to the three channels with byte shuffles, products are taken in 16-bit lanes and divided
// by 255 with the exact MulDiv255 rule, the sum never passes 255 (T[q][255 − a] + T[c][a] ≤ 255).
//
// A row that is not a whole number of chunks ends with a chunk that overlaps the one before it. Its
// display pixels are read before the chunk before it is written back, so both blend the same original
// pixels and the overlap is written twice with the same bytes; the colour layer and the coverage map take
// the same overlapping chunks (they depend on the coverage alone). Every load and store stays inside the
// glyph's row and the cell's pixels. Cells narrower than 16 pixels go through a small buffer, and cells
// that cross an edge of the display or the layer take the reference loop. The loops over a chunk's three
// vectors are unrolled so that the vectors stay in registers instead of going through the stack.
#include <algorithm>
#include <cstring>

#include "graphics/mul_table.h"
#include "text/glyph_renderer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VANTRELLE_GLYPH_SSSE3 1
#endif

namespace vantrelle {

#ifdef VANTRELLE_GLYPH_SSSE3
namespace {

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

bool Is24(const Surface& s) { return s.bitCount == 24 && s.HoldsRows(24); }

// The offset shadow (shadedistance), drawn whole before the text as the reference draws it: per pixel of
// the cell with coverage a, the display pixel (dx, dy) away keeps T[p][255 − a]. The cell lies inside the
// display; its shadow may not.
void OffsetShadow(const GlyphCoverage& glyph, const GlyphStyle& style, int x, int y, Surface& display) {
    for (int j = 0; j < glyph.height; ++j) {
        const int sy = y + j + style.shadowDy;
        if (sy < 0 || sy >= display.height) continue;
        const uint8_t* src = glyph.values.data() + size_t(j) * size_t(glyph.width);
        uint8_t* row = display.Row(sy);
        for (int i = 0; i < glyph.width; ++i) {
            const int sx = x + i + style.shadowDx;
            const uint8_t a = src[i];
            if (a == 0 || sx < 0 || sx >= display.width) continue;
            uint8_t* p = row + size_t(sx) * 3;
            p[0] = Mul(p[0], 255 - a);
            p[1] = Mul(p[1], 255 - a);
            p[2] = Mul(p[2], 255 - a);
        }
    }
}

// What stays the same for every chunk of one call.
struct Kernel {
    enum class Ink { White, Grey, Colour };
    __m128i spread[3];         // byte k of vector v takes the coverage of pixel (16v + k) / 3
    __m128i colourLow[3];      // the colour's channel bytes along 16 pixels, as 16-bit lanes
    __m128i colourHigh[3];
    __m128i grey;              // the one channel value of a grey colour, as 16-bit lanes
    Ink ink = Ink::Colour;
    bool shadow = false;       // the default shadow one pixel to the right
};

__attribute__((target("ssse3"))) inline __m128i MulDiv(__m128i x, __m128i y) {
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(x, y), _mm_set1_epi16(int16_t(0x8081))), 7);
}

// Byte k of shuffle v takes, from 16 values one per pixel, that of pixel (16v + k) / 3 (`spread`); from the
// three bytes blue, green, red, channel (16v + k) % 3 (`channel`).
struct ShuffleTable {
    alignas(16) uint8_t spread[3][16];
    alignas(16) uint8_t channel[3][16];
};
constexpr ShuffleTable MakeShuffleTable() {
    ShuffleTable t{};
    for (int i = 0; i < 48; ++i) {
        t.spread[i / 16][i % 16] = uint8_t(i / 3);
        t.channel[i / 16][i % 16] = uint8_t(i % 3);
    }
    return t;
}
constexpr ShuffleTable kShuffles = MakeShuffleTable();

// Built for every cell drawn, so by shuffles alone.
__attribute__((target("ssse3"))) Kernel MakeKernel(TextColour colour, bool shadow) {
    Kernel k;
    const __m128i bgr = _mm_setr_epi8(char(colour.b), char(colour.g), char(colour.r), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0);
    const __m128i zero = _mm_setzero_si128();
    #pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) {
        k.spread[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.spread[v]));
        const __m128i pattern =
            _mm_shuffle_epi8(bgr, _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.channel[v])));
        k.colourLow[v] = _mm_unpacklo_epi8(pattern, zero);
        k.colourHigh[v] = _mm_unpackhi_epi8(pattern, zero);
    }
    k.grey = _mm_set1_epi16(int16_t(colour.r));
    const bool grey = colour.r == colour.g && colour.g == colour.b;
    k.ink = grey && colour.r == 255 ? Kernel::Ink::White : grey ? Kernel::Ink::Grey : Kernel::Ink::Colour;
    k.shadow = shadow;
    return k;
}

// The colour layer's bytes T[c][a] of 16 pixels with coverage `a`, in three vectors.
__attribute__((target("ssse3"))) inline void Ink(const Kernel& k, __m128i a, __m128i ink[3]) {
    const __m128i zero = _mm_setzero_si128();
    if (k.ink == Kernel::Ink::Colour) {
        #pragma GCC unroll 3
        for (int v = 0; v < 3; ++v) {
            const __m128i ea = _mm_shuffle_epi8(a, k.spread[v]);
            ink[v] = _mm_packus_epi16(MulDiv(_mm_unpacklo_epi8(ea, zero), k.colourLow[v]),
                                      MulDiv(_mm_unpackhi_epi8(ea, zero), k.colourHigh[v]));
        }
        return;
    }
    // T[255][a] = a; a grey colour is one product per pixel, spread like the coverage.
    const __m128i dyed = k.ink == Kernel::Ink::White
                             ? a
                             : _mm_packus_epi16(MulDiv(_mm_unpacklo_epi8(a, zero), k.grey),
                                                MulDiv(_mm_unpackhi_epi8(a, zero), k.grey));
    #pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) ink[v] = _mm_shuffle_epi8(dyed, k.spread[v]);
}

// Blends 16 display pixels `p` (three vectors, in and out) with their coverage `a`, their left neighbours'
// coverage `left` (used with the shadow) and their ink.
__attribute__((target("ssse3"))) inline void Blend(const Kernel& k, __m128i p[3], __m128i a, __m128i left,
                                                   const __m128i ink[3]) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(char(0xFF));
    const __m128i keep = _mm_xor_si128(a, ones);      // 255 − a
    const __m128i shade = _mm_xor_si128(left, ones);  // 255 − a′
    #pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) {
        const __m128i ek = _mm_shuffle_epi8(keep, k.spread[v]);
        __m128i low = _mm_unpacklo_epi8(p[v], zero), high = _mm_unpackhi_epi8(p[v], zero);
        if (k.shadow) {
            const __m128i es = _mm_shuffle_epi8(shade, k.spread[v]);
            low = MulDiv(low, _mm_unpacklo_epi8(es, zero));
            high = MulDiv(high, _mm_unpackhi_epi8(es, zero));
        }
        low = _mm_add_epi16(MulDiv(low, _mm_unpacklo_epi8(ek, zero)), _mm_unpacklo_epi8(ink[v], zero));
        high = _mm_add_epi16(MulDiv(high, _mm_unpackhi_epi8(ek, zero)), _mm_unpackhi_epi8(ink[v], zero));
        p[v] = _mm_packus_epi16(low, high);
    }
}

__attribute__((target("ssse3"))) inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__attribute__((target("ssse3"))) inline void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Whether a chunk changes no display pixel: no coverage of its own and none to its left.
__attribute__((target("ssse3"))) inline bool Blank(__m128i a, __m128i left) {
    const __m128i any = _mm_or_si128(a, left);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// One row of a cell at least 16 pixels wide. `src` is the row's coverage (w values), `screen`, `colours`
// and `map` the row's first pixel in the display, the colour layer and the coverage map.
__attribute__((target("ssse3"))) void BlendWideRow(const Kernel& k, const uint8_t* src, int w, uint8_t* screen,
                                                   uint8_t* colours, uint8_t* map) {
    for (int s = 0; s + 16 <= w; s += 16) Store(map + s, Load(src + s));
    if (w % 16 != 0) Store(map + w - 16, Load(src + w - 16));
    // Display chunks: every whole one, then the last one ending at the row's last pixel (the shadow's
    // column with the shadow on).
    const int n = w + (k.shadow ? 1 : 0);
    const int whole = w / 16;
    const int last = n - 16;
    const int chunks = whole + (n > 16 * whole ? 1 : 0);
    int inkEnd = 0;  // the colour layer is written up to here
    __m128i p[3];
    #pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) p[v] = Load(screen + 16 * v);
    for (int c = 0; c < chunks; ++c) {
        const bool tail = c == whole;
        const int s = tail ? last : 16 * c;
        __m128i a, left = _mm_setzero_si128();
        if (!tail) {
            a = Load(src + s);
            if (k.shadow) left = s == 0 ? _mm_slli_si128(a, 1) : Load(src + s - 1);
        } else if (k.shadow) {
            // Pixels w − 15 .. w: the row's last 15 values and the shadow's column, which has none.
            left = Load(src + w - 16);
            a = _mm_srli_si128(left, 1);
        } else {
            a = Load(src + s);
        }
        __m128i ink[3];
        Ink(k, a, ink);
        const bool blank = Blank(a, left);
        if (!blank) Blend(k, p, a, left, ink);
        // The next chunk's display pixels are read before this one is written: they may overlap.
        __m128i next[3] = {p[0], p[1], p[2]};
        if (c + 1 < chunks) {
            const int ns = c + 1 == whole ? last : s + 16;
            #pragma GCC unroll 3
            for (int v = 0; v < 3; ++v) next[v] = Load(screen + 3 * ns + 16 * v);
        }
        if (!blank) {
            #pragma GCC unroll 3
            for (int v = 0; v < 3; ++v) Store(screen + 3 * s + 16 * v, p[v]);
        }
        if (s + 16 <= w) {
            #pragma GCC unroll 3
            for (int v = 0; v < 3; ++v) Store(colours + 3 * s + 16 * v, ink[v]);
            inkEnd = s + 16;
        }
        #pragma GCC unroll 3
        for (int v = 0; v < 3; ++v) p[v] = next[v];
    }
    if (inkEnd < w) {
        __m128i ink[3];
        Ink(k, Load(src + w - 16), ink);
        #pragma GCC unroll 3
        for (int v = 0; v < 3; ++v) Store(colours + 3 * (w - 16) + 16 * v, ink[v]);
    }
}

// One row of a cell narrower than 16 pixels, through buffers of one chunk.
__attribute__((target("ssse3"))) void BlendNarrowRow(const Kernel& k, const uint8_t* src, int w, uint8_t* screen,
                                                     uint8_t* colours, uint8_t* map) {
    std::memcpy(map, src, size_t(w));
    alignas(16) uint8_t coverage[16] = {};
    std::memcpy(coverage, src, size_t(w));
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(coverage));
    const __m128i left = k.shadow ? _mm_slli_si128(a, 1) : _mm_setzero_si128();
    __m128i ink[3];
    Ink(k, a, ink);
    alignas(16) uint8_t piece[48];
    #pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) _mm_store_si128(reinterpret_cast<__m128i*>(piece + 16 * v), ink[v]);
    std::memcpy(colours, piece, size_t(w) * 3);
    const size_t n = size_t(w + (k.shadow ? 1 : 0)) * 3;
    std::memcpy(piece, screen, n);
    __m128i p[3];
    #pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) p[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(piece + 16 * v));
    Blend(k, p, a, left, ink);
    #pragma GCC unroll 3
    for (int v = 0; v < 3; ++v) _mm_store_si128(reinterpret_cast<__m128i*>(piece + 16 * v), p[v]);
    std::memcpy(screen, piece, n);
}

// Whether the cell, with the default shadow's extra column, lies wholly inside the display and the layer.
bool InsideEverything(const GlyphCoverage& glyph, bool shadow, int x, int y, const Surface& display,
                      const TextLayer& layer) {
    const int w = glyph.width, h = glyph.height;
    if (w < 1 || h < 1 || w > GlyphRenderer::kMaxFontSide || h > GlyphRenderer::kMaxFontSide) return false;
    if (glyph.values.size() < size_t(w) * size_t(h) || x < 0 || y < 0) return false;
    if (!Is24(display) || !Is24(layer.colour)) return false;
    if (layer.coverage.values.size() < size_t(layer.coverage.width) * size_t(std::max(layer.coverage.height, 0)))
        return false;
    const int64_t right = int64_t(x) + w, bottom = int64_t(y) + h;
    return right + (shadow ? 1 : 0) <= display.width && bottom <= display.height && right <= layer.colour.width &&
           bottom <= layer.colour.height && right <= layer.coverage.width && bottom <= layer.coverage.height;
}

__attribute__((target("ssse3"))) void BlendGlyphSsse3(const GlyphCoverage& glyph, bool shadow, int x, int y,
                                                      TextColour colour, Surface& display, TextLayer& layer) {
    const Kernel k = MakeKernel(colour, shadow);
    const int w = glyph.width;
    // Rows are bottom-up in both surfaces: the next row down lies one stride lower in memory.
    const size_t screenStride = size_t(display.Stride()), colourStride = size_t(layer.colour.Stride());
    uint8_t* screen = display.Row(y) + size_t(x) * 3;
    uint8_t* colours = layer.colour.Row(y) + size_t(x) * 3;
    uint8_t* map = layer.coverage.Row(y) + x;
    const uint8_t* src = glyph.values.data();
    for (int j = 0; j < glyph.height; ++j) {
        if (w >= 16) BlendWideRow(k, src, w, screen, colours, map);
        else BlendNarrowRow(k, src, w, screen, colours, map);
        src += w;
        map += layer.coverage.width;
        if (j + 1 < glyph.height) {
            screen -= screenStride;
            colours -= colourStride;
        }
    }
}

}  // namespace
#endif

void BlendGlyph(const GlyphCoverage& glyph, const GlyphStyle& style, int x, int y, TextColour colour,
                Surface& display, TextLayer& layer) {
#ifdef VANTRELLE_GLYPH_SSSE3
    const bool offset = style.shadow && style.shadowOffsetSet;
    const bool rightShadow = style.shadow && !style.shadowOffsetSet;
    if (HasSsse3() && InsideEverything(glyph, rightShadow, x, y, display, layer)) {
        if (offset) OffsetShadow(glyph, style, x, y, display);
        BlendGlyphSsse3(glyph, rightShadow, x, y, colour, display, layer);
        return;
    }
#endif
    BlendGlyphPlain(glyph, style, x, y, colour, display, layer);
}

}  // namespace vantrelle
