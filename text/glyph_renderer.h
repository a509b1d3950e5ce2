// One text cell drawn into the display and the text layer: rasterised at three times its size, reduced to
// anti-aliased coverage by a fixed 3 × 3 kernel, over-struck for bold, shadowed, blended by table lookups;
// and the bounded cache that keeps the coverage of the cells already drawn.
//
// How a cell becomes coverage (fontWidth × fontHeight = w × h pixels):
// 1. The glyph surface, an 8-bit grey picture of 3w × 3h (only one channel of a grey glyph is ever read),
//    is cleared to black and the cell's two bytes are drawn on it in white with the face, at a cell height
//    of 3h and a half-width advance of 3w / 2, pen at (0, 0). Vertically the face is "@" + face, the cell
//    height 3w and the half-width advance 3h / 2, and the line the font lays out is turned 90° clockwise so
//    that it runs down from the top-right corner (the glyph surface's (3w, 0)).
// 2. Bold: the cell is drawn a second time one pixel to the right; where the two impressions meet the
//    brighter one stays (white ink on black over-strikes, it never erases).
// 3. Coverage of pixel (i, j): the 3 × 3 block (3i..3i+2, 3j..3j+2) weighted 1 2 1 / 2 4 2 / 1 2 1, summed,
//    shifted right by 4.
//
// How coverage a is drawn at (x, y) with colour c (T[i][j] = i × j / 255, the blend table):
// - offset shadow (shadow on and an offset set): first, for every pixel of the cell, the display pixel p at
//   (x + i + dx, y + j + dy) becomes T[p][255 − a] in each channel;
// - then for each pixel, row by row: the coverage map at (x + i, y + j) becomes a, the colour layer
//   (T[R][a], T[G][a], T[B][a]), the display pixel p min(255, T[p][255 − a] + T[c][a]); with the shadow on
//   and no offset, the display pixel to its right then becomes T[p][255 − a], so the shadow lies one
//   pixel to the right and under the text's next column.
// Pixels outside the display or the layer are left out.
//
// Everything here runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/surface.h"
#include "platform/font_rasterizer.h"
#include "text/text_layer.h"

namespace vantrelle {

// The font and effects a cell is drawn with: the text window's settings, or the menu window's.
struct GlyphStyle {
    std::string_view face;  // Shift-JIS face name (currentFace), without the "@" of vertical writing
    int fontWidth = 26;     // cell size in screen pixels
    int fontHeight = 26;
    bool bold = true;       // weight 700 and over-strike
    bool vertical = false;  // vertical writing
    bool shadow = true;
    bool shadowOffsetSet = false;  // shadedistance was given: the shadow lies at (shadowDx, shadowDy)
    int shadowDx = 0;
    int shadowDy = 0;
};

// Text colour as red, green, blue bytes.
struct TextColour {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
};

// The coverage of one cell: width × height values 0..255, rows top-down.
struct GlyphCoverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;

    uint8_t At(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const GlyphCoverage&) const = default;
};

// What tells two cached cells apart. `face` is borrowed: a key held by the cache points into its own copy.
struct GlyphKey {
    std::string_view face;
    int fontWidth = 0;
    int fontHeight = 0;
    bool bold = false;
    bool vertical = false;
    uint8_t first = 0;  // the two bytes of the cell
    uint8_t second = 0;

    bool operator==(const GlyphKey&) const = default;
};

// Coverage of the cells drawn so far, least recently used out once the bytes held pass the bound. The
// bound holds whenever one entry fits in it: the entry just inserted is never the one evicted.
class GlyphCache {
public:
    explicit GlyphCache(size_t maxBytes) : maxBytes_(maxBytes) {}
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The cached coverage (now the most recently used), or nullptr. Valid until the next Insert or Clear.
    const GlyphCoverage* Find(const GlyphKey& key);
    // Stores coverage under `key` (its face is copied) and evicts from the least recently used end until
    // the bound holds again. Returns the stored coverage, valid until the next Insert or Clear.
    const GlyphCoverage& Insert(const GlyphKey& key, GlyphCoverage coverage);
    void Clear();

    size_t Bytes() const { return bytes_; }  // what the entries hold, bookkeeping included
    size_t Count() const { return entries_.size(); }
    size_t MaxBytes() const { return maxBytes_; }

private:
    struct Entry {
        std::string face;
        GlyphKey key;  // its face views `face`
        GlyphCoverage coverage;
        size_t bytes = 0;
    };
    struct KeyHash {
        size_t operator()(const GlyphKey& key) const;
    };

    size_t maxBytes_;
    size_t bytes_ = 0;
    std::list<Entry> entries_;  // most recently used first; nodes never move, so keys may view them
    std::unordered_map<GlyphKey, std::list<Entry>::iterator, KeyHash> index_;
};

// The 3 × 3 rule: reduces a glyph surface of at least 3w × 3h pixels to w × h coverage in `out`.
void ReduceGlyph(const platform::CoverageBitmap& glyph, int width, int height, GlyphCoverage& out);
// Bold over-strike: the glyph as if drawn once more one pixel to the right (the brighter pixel stays).
void OverStrike(platform::CoverageBitmap& glyph);
// Draws coverage at (x, y) as the header describes: shadow, display blend and text layer. The display is
// left alone unless it is a 24-bit picture; so is the colour layer. BlendGlyph blends 16 pixels at a time
// with SSSE3 where the processor has it (glyph_blend.cpp); BlendGlyphPlain is the pixel-by-pixel reference
// it equals byte for byte.
void BlendGlyph(const GlyphCoverage& glyph, const GlyphStyle& style, int x, int y, TextColour colour,
                Surface& display, TextLayer& layer);
void BlendGlyphPlain(const GlyphCoverage& glyph, const GlyphStyle& style, int x, int y, TextColour colour,
                     Surface& display, TextLayer& layer);

// The glyph renderer of the text window: the font service, the glyph surface and the cache.
class GlyphRenderer {
public:
    static constexpr size_t kDefaultCacheBytes = size_t(16) << 20;
    // Larger cells draw nothing: three times this is well inside what the font service draws.
    static constexpr int kMaxFontSide = 1024;

    explicit GlyphRenderer(size_t cacheBytes = kDefaultCacheBytes) : cache_(cacheBytes) {}
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    // RenderGlyph: draws the cell `first`, `second` at pixel (x, y) into `display` and `layer`.
    void RenderGlyph(const GlyphStyle& style, int x, int y, uint8_t first, uint8_t second, TextColour colour,
                     Surface& display, TextLayer& layer);

    // The cell's coverage from the cache, rasterised and cached on a miss. Valid until the next call.
    const GlyphCoverage& Coverage(const GlyphStyle& style, uint8_t first, uint8_t second);
    // The cell's coverage rasterised afresh, bypassing the cache (what the cache must always agree with).
    // Empty (0 × 0) for a cell size below 1 or above kMaxFontSide; all zero when no face can be had.
    GlyphCoverage Rasterize(const GlyphStyle& style, uint8_t first, uint8_t second);

    GlyphCache& Cache() { return cache_; }
    platform::FontRasterizer& Fonts() { return fonts_; }

private:
    platform::FontRasterizer fonts_;
    GlyphCache cache_;
    platform::CoverageBitmap glyphSurface_;  // the white-on-black cell at three times its size
    platform::CoverageBitmap layout_;        // vertical: the line as the font lays it, before the turn
    std::string verticalFace_;               // "@" + face
};

}  // namespace vantrelle
