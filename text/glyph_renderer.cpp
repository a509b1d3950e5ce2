// Rasterising cells through the font service, reducing and blending them, and the coverage cache.
#include "text/glyph_renderer.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "graphics/mul_table.h"

namespace vantrelle {
namespace {

// What one entry costs besides its coverage and face: the entry itself, its list node and index node.
constexpr size_t kEntryOverhead = 96;

// Counts capacities rather than sizes, since that is the memory an entry really holds. A face of
// up to 15 characters is taken to sit inside the string object, already covered by entrySize; only
// a longer one adds its own buffer.
size_t EntryBytes(const std::string& face, const GlyphCoverage& coverage, size_t entrySize) {
    return entrySize + kEntryOverhead + coverage.values.capacity() + (face.capacity() > 15 ? face.capacity() : 0);
}

// The line a vertical face lays out (`line`, as wide as the glyph surface is high) turned a quarter
// clockwise into the glyph surface, so that it runs down from the top-right corner.
void TurnClockwise(const platform::CoverageBitmap& line, platform::CoverageBitmap& glyph, int width, int height) {
    // The surface is sized and cleared before the shape check, so a line of unexpected dimensions
    // yields a blank glyph of the right size, never stale pixels.
    glyph.width = width;
    glyph.height = height;
    glyph.pixels.assign(size_t(width) * size_t(height), 0);
    if (line.width != height || line.height != width) return;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = glyph.pixels.data() + size_t(y) * size_t(width);
        // Running down a glyph column walks along the line, and moving left goes to the line's
        // lower rows: glyph pixel (width − 1, 0) reads line pixel (0, 0), and (0, 0) reads (0,
        // width − 1).
        for (int x = 0; x < width; ++x) row[x] = line.At(y, line.height - 1 - x);
    }
}

bool IsDrawable24(const Surface& surface) { return surface.bitCount == 24 && surface.HoldsRows(24); }

// Row access on a 24-bit surface with the stride worked out once: the blend loops touch every pixel of a
// cell, and asking the surface for each row's offset would cost more than the blend itself.
class Pixels24 {
public:
    explicit Pixels24(Surface& s)
        : base_(s.pixels.data()), stride_(size_t(s.Stride())), width_(s.width), height_(s.height) {}
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    // Rows are stored bottom-up: with a height of 100, y = 0 is the 100th row in memory. There is
    // no bounds check, so callers clip first or ask Contains.
    uint8_t* At(int x, int y) const { return base_ + size_t(height_ - 1 - y) * stride_ + size_t(x) * 3; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    uint8_t* base_;
    size_t stride_;
    int width_;
    int height_;
};

void Darken(uint8_t* p, int keep) {
    p[0] = Mul(p[0], keep);
    p[1] = Mul(p[1], keep);
    p[2] = Mul(p[2], keep);
}

}  // namespace

// ---- cache

size_t GlyphCache::KeyHash::operator()(const GlyphKey& key) const {
    size_t h = std::hash<std::string_view>{}(key.face);
    // From bit 0 up: second, first, bold at 16, vertical at 17, height from 18, width from 32.
    // Heights below 16384 stay clear of the width bits; overlap beyond that would only cost
    // collisions, because equality compares the whole key.
    uint64_t packed = uint64_t(uint32_t(key.fontWidth)) << 32 ^ uint64_t(uint32_t(key.fontHeight)) << 18 ^
                      uint64_t(key.first) << 8 ^ key.second ^ uint64_t(key.bold) << 16 ^ uint64_t(key.vertical) << 17;
    return h ^ (std::hash<uint64_t>{}(packed) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

const GlyphCoverage* GlyphCache::Find(const GlyphKey& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Splicing relinks the node at the front without copying it, so the iterator kept in the index
    // stays valid.
    entries_.splice(entries_.begin(), entries_, it->second);
    return &it->second->coverage;
}

const GlyphCoverage& GlyphCache::Insert(const GlyphKey& key, GlyphCoverage coverage) {
    if (auto it = index_.find(key); it != index_.end()) {
        bytes_ -= it->second->bytes;
        entries_.erase(it->second);
        index_.erase(it);
    }
    entries_.emplace_front();
    Entry& entry = entries_.front();
    entry.face.assign(key.face);
    entry.key = key;
    // The key is pointed at the entry's own string only once that entry sits in its list node. A
    // short string keeps its characters inside the object, so filling an Entry elsewhere and
    // moving it in would leave this view dangling.
    entry.key.face = entry.face;
    entry.coverage = std::move(coverage);
    // Measured after the move, when the final capacity is known, and remembered so that removal
    // subtracts exactly what was added here.
    entry.bytes = EntryBytes(entry.face, entry.coverage, sizeof(Entry));
    bytes_ += entry.bytes;
    index_.emplace(entry.key, entries_.begin());
    // Stopping at one entry keeps the new coverage alive even when it alone exceeds the bound, so
    // the returned reference stays good.
    while (bytes_ > maxBytes_ && entries_.size() > 1) {
        Entry& last = entries_.back();
        bytes_ -= last.bytes;
        // The index entry goes first: finding it hashes and compares the face, whose characters
        // belong to the list node freed on the next line.
        index_.erase(last.key);
        entries_.pop_back();
    }
    return entry.coverage;
}

void GlyphCache::Clear() {
    index_.clear();
    entries_.clear();
    bytes_ = 0;
}

// ---- the pieces of a cell

void ReduceGlyph(const platform::CoverageBitmap& glyph, int width, int height, GlyphCoverage& out) {
    out.width = width;
    out.height = height;
    out.values.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    // A surface too small for the requested cell leaves the coverage all zero instead of reading
    // past its pixels.
    if (width <= 0 || height <= 0 || glyph.width < 3 * width || glyph.height < 3 * height) return;
    const size_t stride = size_t(glyph.width);
    for (int j = 0; j < height; ++j) {
        const uint8_t* r0 = glyph.pixels.data() + size_t(3 * j) * stride;
        const uint8_t* r1 = r0 + stride;
        const uint8_t* r2 = r1 + stride;
        uint8_t* dst = out.values.data() + size_t(j) * size_t(width);
        for (int i = 0; i < width; ++i) {
            const int x = 3 * i;
            const int sum = r0[x] + 2 * r0[x + 1] + r0[x + 2] + 2 * r1[x] + 4 * r1[x + 1] + 2 * r1[x + 2] + r2[x] +
                            2 * r2[x + 1] + r2[x + 2];
            // The weights add up to 16, so a fully white block gives 255 × 16 = 4080, and 4080 >>
            // 4 = 255 fits a byte. A block with only its centre lit gives 4 × 255 = 1020, hence
            // 63.
            dst[i] = uint8_t(sum >> 4);
        }
    }
}

// Works in place without widening the glyph. A row 0 200 0 0 becomes 0 200 200 0; going left to
// right would smear it to 0 200 200 200. Column 0 has no left neighbour and keeps its value.
void OverStrike(platform::CoverageBitmap& glyph) {
    for (int y = 0; y < glyph.height; ++y) {
        uint8_t* row = glyph.pixels.data() + size_t(y) * size_t(glyph.width);
        // Right to left, so that each pixel meets its left neighbour as the first impression left it.
        for (int x = glyph.width - 1; x > 0; --x) row[x] = std::max(row[x], row[x - 1]);
    }
}

void BlendGlyphPlain(const GlyphCoverage& glyph, const GlyphStyle& style, int x, int y, TextColour colour,
                     Surface& display, TextLayer& layer) {
    const bool toDisplay = IsDrawable24(display);
    const bool toColour = IsDrawable24(layer.colour);
    const Pixels24 screen(display), colours(layer.colour);
    // This is a separate pass over the whole cell so that no shadow pixel darkens text of the same
    // cell already drawn.
    if (toDisplay && style.shadow && style.shadowOffsetSet) {
        for (int j = 0; j < glyph.height; ++j) {
            for (int i = 0; i < glyph.width; ++i) {
                const int sx = x + i + style.shadowDx, sy = y + j + style.shadowDy;
                if (uint8_t a = glyph.At(i, j); a != 0 && screen.Contains(sx, sy)) Darken(screen.At(sx, sy), 255 - a);
            }
        }
    }
    const bool rightShadow = style.shadow && !style.shadowOffsetSet;
    for (int j = 0; j < glyph.height; ++j) {
        const int ty = y + j;
        if (ty < 0) continue;
        const uint8_t* src = glyph.values.data() + size_t(j) * size_t(glyph.width);
        // The columns of this row inside each target.
        const int i0 = std::max(0, -x);
        // Each target gets its own end column, as their sizes may differ; an end at or below i0
        // means nothing to draw there. With a cell 26 wide at x = 630 on a 640-pixel display,
        // iScreen is 10; at x = −5, i0 is 5.
        const int iMap = ty < layer.coverage.height ? std::min(glyph.width, layer.coverage.width - x) : 0;
        const int iColour = toColour && ty < colours.Height() ? std::min(glyph.width, colours.Width() - x) : 0;
        const int iScreen = toDisplay && ty < screen.Height() ? std::min(glyph.width, screen.Width() - x) : 0;
        // Zeros are copied too: the map and the colour layer are replaced by the cell, not blended
        // with what they held, unlike the display.
        if (i0 < iMap) {
            std::copy(src + i0, src + iMap, layer.coverage.Row(ty) + (x + i0));
        }
        if (i0 < iColour) {
            uint8_t* c = colours.At(x + i0, ty);
            for (int i = i0; i < iColour; ++i, c += 3) {
                const uint8_t a = src[i];
                c[0] = Mul(colour.b, a);
                c[1] = Mul(colour.g, a);
                c[2] = Mul(colour.r, a);
            }
        }
        if (i0 >= iScreen) continue;
        uint8_t* p = screen.At(x + i0, ty);
        for (int i = i0; i < iScreen; ++i, p += 3) {
            // Coverage 0 leaves the display as it is (T[p][255] = p, T[c][0] = 0), shadow included.
            const uint8_t a = src[i];
            if (a == 0) continue;
            // With p = 100, a = 51 and a channel of 255 the result is 80 + 51 = 131.
            p[0] = uint8_t(std::min(255, Mul(p[0], 255 - a) + Mul(colour.b, a)));
            p[1] = uint8_t(std::min(255, Mul(p[1], 255 - a) + Mul(colour.g, a)));
            p[2] = uint8_t(std::min(255, Mul(p[2], 255 - a) + Mul(colour.r, a)));
            // Columns run left to right, so the neighbour is darkened before its own text is
            // blended over it: at 100 beside a coverage of 51 it drops to 80, and with coverage 51
            // of its own it ends at 64 + 51 = 115. The last column may cast its shadow one pixel
            // past the cell, but not past the display.
            if (rightShadow && x + i + 1 < screen.Width()) Darken(p + 3, 255 - a);
        }
    }
}

// ---- the renderer

GlyphCoverage GlyphRenderer::Rasterize(const GlyphStyle& style, uint8_t first, uint8_t second) {
    GlyphCoverage out;
    const int w = style.fontWidth, h = style.fontHeight;
    if (w < 1 || h < 1 || w > kMaxFontSide || h > kMaxFontSide) return out;
    const char bytes[2] = {char(first), char(second)};
    const std::string_view cell(bytes, 2);
    const int glyphWidth = 3 * w, glyphHeight = 3 * h;
    if (!style.vertical) {
        // The half-width advance is an integer division: a cell 25 pixels wide has a surface of 75
        // and an advance of 37.
        platform::CellRequest request{style.face, glyphHeight, glyphWidth / 2, style.bold, glyphWidth, glyphHeight};
        fonts_.DrawCell(request, cell, glyphSurface_);
    } else {
        verticalFace_.assign("@");
        verticalFace_.append(style.face);
        // Width and height trade places because the line is laid out horizontally and turned
        // afterwards.
        platform::CellRequest request{verticalFace_, glyphWidth, glyphHeight / 2, style.bold, glyphHeight, glyphWidth};
        fonts_.DrawCell(request, cell, layout_);
        TurnClockwise(layout_, glyphSurface_, glyphWidth, glyphHeight);
    }
    // Striking after the turn puts the second impression to the right on screen in both writing
    // directions, and striking before the reduction makes the shift a third of a cell pixel.
    if (style.bold) OverStrike(glyphSurface_);
    ReduceGlyph(glyphSurface_, w, h, out);
    return out;
}

const GlyphCoverage& GlyphRenderer::Coverage(const GlyphStyle& style, uint8_t first, uint8_t second) {
    // Shadow settings and colour are not in the key because they act only while blending, so one
    // cached cell serves them all. The face is merely borrowed from the style here; Insert makes
    // the lasting copy.
    const GlyphKey key{style.face, style.fontWidth, style.fontHeight, style.bold, style.vertical, first, second};
    if (const GlyphCoverage* cached = cache_.Find(key)) return *cached;
    // An empty result for a refused size is cached like any other, and blending it draws nothing.
    return cache_.Insert(key, Rasterize(style, first, second));
}

void GlyphRenderer::RenderGlyph(const GlyphStyle& style, int x, int y, uint8_t first, uint8_t second,
                                TextColour colour, Surface& display, TextLayer& layer) {
    // The reference from Coverage is used up within this call, before another lookup could evict
    // its entry.
    BlendGlyph(Coverage(style, first, second), style, x, y, colour, display, layer);
}

}  // namespace vantrelle
