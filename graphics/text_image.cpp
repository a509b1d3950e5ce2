// Drawing text images: the font choice, the cell size, and the three styles blended into colour and mask.
#include "graphics/text_image.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "core/variables.h"
#include "graphics/mul_table.h"
#include "text/glyph_renderer.h"

namespace vantrelle {
namespace {

struct TextImageFont {
    std::string_view face;
    int64_t width = 0;    // character cell
    int64_t height = 0;
    int64_t advance = 0;  // pen step per two bytes
    bool weightBold = false;  // the face's bold weight (the text window's bold)
    bool overStrike = false;  // the chosen bold: each character drawn again one sub-pixel to the right
    bool shadow = false;
    bool offsetSet = false;   // the text window's shadow offset
    int dx = 0;
    int dy = 0;
};

TextImageFont ChooseFont(const EngineState& state, const TextImageSpec& textSpec) {
    const TextWindow& window = state.textWindow;
    const SpriteFont& spFont = state.sprites.font;
    const bool spFontSet = spFont.width != -1;
    TextImageFont f;
    f.weightBold = window.bold != 0;
    f.offsetSet = window.shadowOffsetSet;
    f.dx = window.shadowDx;
    f.dy = window.shadowDy;
    if (textSpec.hasSize) {
        f.face = spFontSet ? std::string_view(spFont.face) : std::string_view(state.text.currentFace);
        f.width = textSpec.width;
        f.height = textSpec.height;
        f.advance = int64_t(textSpec.width) + textSpec.pitch;
        f.overStrike = window.bold != 0;
        f.shadow = window.shadow != 0;
    } else if (spFontSet) {
        f.face = spFont.face;
        f.width = spFont.width;
        f.height = spFont.height;
        f.advance = spFont.advance;
        f.overStrike = spFont.bold;
        f.shadow = spFont.shadow;
    } else {
        f.face = state.text.currentFace;
        f.width = window.fontWidth;
        f.height = window.fontHeight;
        f.advance = window.pitchX;
        f.overStrike = window.bold != 0;
        f.shadow = window.shadow != 0;
    }
    return f;
}

// Coverage of one character: w × h values, rows top-down, borrowed until the next character.
struct CoverageView {
    const uint8_t* values = nullptr;
    int width = 0;
    int height = 0;
};

struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
};

// One half-cell of the surface (colour or mask) that a character's ink may reach.
struct HalfCell {
    Surface& surface;
    int left = 0;   // first column
    int width = 0;  // columns
};

void Darken(uint8_t* p, uint8_t keep) {
    p[0] = Mul(p[0], keep);
    p[1] = Mul(p[1], keep);
    p[2] = Mul(p[2], keep);
}

// Blends the coverage at (x, y) of the half-cell: min(255, T[D][255 − c] + T[colour][c]) per channel; with
// `shadow`, the pixel to the right (offset 0) or every pixel at the offset is darkened by the coverage.
void BlendCoverage(const HalfCell& half, const CoverageView& cov, int64_t x, int64_t y, Bgr colour, bool shadow,
                   const TextImageFont& font) {
    Surface& s = half.surface;
    const auto inside = [&](int64_t px, int64_t py) { return px >= 0 && px < half.width && py >= 0 && py < s.height; };
    const auto pixel = [&](int64_t px, int64_t py) { return s.Row(int(py)) + size_t(half.left + px) * 3; };
    if (shadow && font.offsetSet) {
        for (int j = 0; j < cov.height; ++j)
            for (int i = 0; i < cov.width; ++i) {
                const uint8_t c = cov.values[size_t(j) * size_t(cov.width) + size_t(i)];
                const int64_t px = x + i + font.dx, py = y + j + font.dy;
                if (c != 0 && inside(px, py)) Darken(pixel(px, py), uint8_t(255 - c));
            }
    }
    const bool rightShadow = shadow && !font.offsetSet;
    for (int j = 0; j < cov.height; ++j) {
        const int64_t py = y + j;
        if (py < 0 || py >= s.height) continue;
        for (int i = 0; i < cov.width; ++i) {
            const uint8_t c = cov.values[size_t(j) * size_t(cov.width) + size_t(i)];
            const int64_t px = x + i;
            if (c == 0 || !inside(px, py)) continue;
            uint8_t* p = pixel(px, py);
            p[0] = uint8_t(std::min(255, Mul(p[0], 255 - c) + Mul(colour.b, c)));
            p[1] = uint8_t(std::min(255, Mul(p[1], 255 - c) + Mul(colour.g, c)));
            p[2] = uint8_t(std::min(255, Mul(p[2], 255 - c) + Mul(colour.r, c)));
            if (rightShadow && inside(px + 1, py)) Darken(p + 3, uint8_t(255 - c));
        }
    }
}

// Rasterises characters in the chosen font: the smoothed coverage of style 0 (cached by the glyph
// renderer when the weight and the over-strike agree) or the plain-size coverage of styles 1 and 2.
class CharacterSource {
public:
    CharacterSource(EngineState& state, const TextImageFont& font, int style) : state_(state), font_(font), style_(style) {}

    CoverageView Get(uint8_t first, uint8_t second) {
        GlyphRenderer& glyphs = state_.glyphs;
        const int w = int(font_.width), h = int(font_.height);
        const char bytes[2] = {char(first), char(second)};
        const std::string_view cell(bytes, 2);
        if (style_ == 1 || style_ == 2) {
            const platform::CellRequest request{font_.face, h, w / 2, font_.weightBold, w, h};
            glyphs.Fonts().DrawCell(request, cell, plain_);
            return CoverageView{plain_.pixels.data(), plain_.width, plain_.height};
        }
        GlyphStyle style;
        style.face = font_.face;
        style.fontWidth = w;
        style.fontHeight = h;
        style.bold = font_.weightBold;
        if (font_.weightBold == font_.overStrike) {
            const GlyphCoverage& c = glyphs.Coverage(style, first, second);
            return CoverageView{c.values.data(), c.width, c.height};
        }
        const platform::CellRequest request{font_.face, 3 * h, 3 * w / 2, font_.weightBold, 3 * w, 3 * h};
        glyphs.Fonts().DrawCell(request, cell, plain_);
        if (font_.overStrike) OverStrike(plain_);
        ReduceGlyph(plain_, w, h, smoothed_);
        return CoverageView{smoothed_.values.data(), smoothed_.width, smoothed_.height};
    }

private:
    EngineState& state_;
    const TextImageFont& font_;
    int style_;
    platform::CoverageBitmap plain_;
    GlyphCoverage smoothed_;
};

// Draws one character with the style into the half-cell at pen x.
void DrawCharacter(const HalfCell& half, const CoverageView& cov, int64_t x, Bgr colour, int style,
                   const TextImageFont& font) {
    if (style == 2) {
        const Bgr black{};
        BlendCoverage(half, cov, x + 1, 0, black, false, font);
        BlendCoverage(half, cov, x, 1, black, false, font);
        BlendCoverage(half, cov, x + 2, 1, black, false, font);
        BlendCoverage(half, cov, x + 1, 2, black, false, font);
        BlendCoverage(half, cov, x + 1, 1, colour, false, font);
        return;
    }
    BlendCoverage(half, cov, x, 0, colour, style == 0 && font.shadow, font);
}

}  // namespace

void RenderTextImage(EngineState& state, Surface& surface, const TextImageSpec& textSpec) {
    // The text may be a string variable's value; it is copied, as drawing must not see it change.
    const std::string text = textSpec.stringVariable >= 0 ? StrVar(state, textSpec.stringVariable) : std::string(textSpec.text);
    const TextImageFont font = ChooseFont(state, textSpec);
    int64_t cellWidth = int64_t(text.size()) * font.advance / 2;
    int64_t height = font.height;
    if (textSpec.hasSize && font.advance < font.width) cellWidth += font.width - font.advance;
    if (font.shadow) {
        cellWidth += font.offsetSet ? font.dx : 1;
        if (font.offsetSet) height += font.dy;
    }
    if (textSpec.style == 2) cellWidth += 2, height += 2;

    const int64_t colours = int64_t(textSpec.colours.size());
    surface.premultiplied = true;
    surface.transMode = ModeAlpha;
    surface.cellCount = int32_t(std::max<int64_t>(colours, 1));
    surface.cell = 0;
    surface.animMode = 3;
    surface.cellDuration = int32_t(kAnimModeStopDuration);
    surface.cellDurations.clear();
    surface.animStartTime = state.platform->Ticks();
    const int64_t totalWidth = cellWidth * 2 * colours;
    if (cellWidth < 1 || height < 1 || totalWidth > Surface::kMaxSide || height > Surface::kMaxSide) return;
    if (!surface.CreateBlank(int(totalWidth), int(height), 24)) return;
    surface.premultiplied = true;  // CreateBlank starts from a released bitmap

    CharacterSource source(state, font, textSpec.style);
    for (int64_t k = 0; k < colours; ++k) {
        const uint32_t rgb = textSpec.colours[size_t(k)];
        const Bgr colour{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
        const HalfCell picture{surface, int(2 * cellWidth * k), int(cellWidth)};
        const HalfCell mask{surface, int(2 * cellWidth * k + cellWidth), int(cellWidth)};
        surface.FillRect(mask.left, 0, mask.left + mask.width, int(height), 0xFFFFFF);
        int64_t pen = 0;
        for (size_t i = 0; i < text.size() && pen <= cellWidth;) {
            const uint8_t first = uint8_t(text[i]);
            if (first == ' ' || first == '\t') {
                ++i;
                continue;
            }
            const uint8_t second = i + 1 < text.size() ? uint8_t(text[i + 1]) : 0;
            if (first == 0 || second == 0) break;
            const CoverageView cov = source.Get(first, second);
            DrawCharacter(picture, cov, pen, colour, textSpec.style, font);
            DrawCharacter(mask, cov, pen, Bgr{}, textSpec.style, font);
            pen += font.advance;
            i += 2;
        }
    }
}

}  // namespace vantrelle
