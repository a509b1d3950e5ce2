// Ruby: the small reading glyphs drawn above (or, in vertical writing, beside) the base text of a ruby
// group, with their own size and face.
#include <algorithm>

#include "core/engine_state.h"
#include "graphics/mul_table.h"
#include "graphics/screen_surfaces.h"
#include "text/text_output.h"

namespace vantrelle {

namespace {

// Blends one ruby glyph as the text window blends its cells, into the display and the text layer. The
// ruby's shadow is a darkening of the pixel to the right of every well-covered pixel, on the display only.
void BlendRubyGlyph(EngineState& state, const GlyphCoverage& glyph, int x, int y, TextColour colour, bool shadow) {
    Surface& display = state.surfaces.display;
    TextLayer& layer = state.textLayer;
    if (display.Empty() || display.bitCount != 24) return;
    const int width = std::min(display.width, state.screen.width);
    const int height = std::min(display.height, state.screen.height);
    const bool layered = layer.coverage.width >= width && layer.coverage.height >= height &&
                         layer.colour.width >= width && layer.colour.height >= height && !layer.colour.Empty();
    for (int j = 0; j < glyph.height; ++j) {
        const int sy = y + j;
        if (sy < 0 || sy >= height) continue;
        uint8_t* row = display.Row(sy);
        uint8_t* coverageRow = layered ? layer.coverage.Row(sy) : nullptr;
        uint8_t* colourRow = layered ? layer.colour.Row(sy) : nullptr;
        for (int i = 0; i < glyph.width; ++i) {
            const int sx = x + i;
            if (sx < 0 || sx >= width) continue;
            const uint8_t a = glyph.At(i, j);
            const uint8_t blue = Mul(colour.b, a), green = Mul(colour.g, a), red = Mul(colour.r, a);
            if (layered) {
                coverageRow[sx] = a;
                colourRow[3 * sx] = blue;
                colourRow[3 * sx + 1] = green;
                colourRow[3 * sx + 2] = red;
            }
            uint8_t* p = row + 3 * sx;
            const int rest = 255 - a;
            p[0] = uint8_t(std::min(255, Mul(p[0], rest) + blue));
            p[1] = uint8_t(std::min(255, Mul(p[1], rest) + green));
            p[2] = uint8_t(std::min(255, Mul(p[2], rest) + red));
            if (shadow && a > 64 && sx + 1 < width) {
                p[3] >>= 2;
                p[4] >>= 2;
                p[5] >>= 2;
            }
        }
    }
}

}  // namespace

void DrawRuby(EngineState& state, int x, int y, std::string_view ruby, int span, TextColour colour) {
    const TextWindow& w = state.textWindow;
    const int glyphWidth = w.rubyWidth == -1 ? w.fontWidth / 2 : w.rubyWidth;
    const int glyphHeight = w.rubyHeight == -1 ? w.fontHeight / 2 : w.rubyHeight;
    const int bytes = int(ruby.size());
    if (glyphWidth < 1 || glyphHeight < 1 || bytes < 2) return;

    GlyphStyle style;
    style.face = w.rubyFace.empty() ? std::string_view(state.text.currentFace) : std::string_view(w.rubyFace);
    style.fontWidth = glyphWidth;
    style.fontHeight = glyphHeight;
    style.bold = true;  // ruby is always drawn heavy
    style.vertical = w.vertical;
    style.shadow = false;

    // The step per ruby glyph and the offset that centres a glyph in its step.
    int step = 0, offset = 0, px = x, py = y;
    if (w.vertical) {
        step = span / (bytes / 2) / 2;
        if (step < glyphHeight) step = glyphHeight;
        else offset = (step - glyphHeight) / 2;
        px = x + w.fontWidth;
    } else {
        step = span * 2 / (bytes + 1);
        offset = glyphWidth < step ? (step - glyphWidth) / 2 : 0;
        py = y - glyphHeight;
    }

    ClipRect area{px, py, px, py};
    for (int i = 0; i + 1 < bytes; i += 2) {
        const int gx = w.vertical ? px : px + offset;
        const int gy = w.vertical ? py + offset : py;
        const GlyphCoverage& glyph = state.glyphs.Coverage(style, uint8_t(ruby[size_t(i)]), uint8_t(ruby[size_t(i) + 1]));
        BlendRubyGlyph(state, glyph, gx, gy, colour, w.shadow != 0);
        area.left = std::min(area.left, gx);
        area.top = std::min(area.top, gy);
        area.right = std::max(area.right, gx + glyphWidth);  // the shadow column included
        area.bottom = std::max(area.bottom, gy + glyphHeight - 1);
        if (w.vertical) py += step;
        else px += step;
    }
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, state.screen.width - 1);
    area.bottom = std::min(area.bottom, state.screen.height - 1);
    if (area.left > area.right || area.top > area.bottom) return;
    CopyToWindow(state, state.surfaces.display, area);
    UpdateWindow(state);
}

}  // namespace vantrelle
