// DrawString: whole strings drawn at once on the text window's grid or at pixel positions, for selections,
// button captions, prompts and the menu screens.
#include <algorithm>
#include <string>

#include "core/engine_state.h"
#include "core/sjis.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

// What a DrawString call draws with: the text window's settings, or the menu window's in menu mode.
struct StringSettings {
    GlyphStyle style;
    int pitchX = 0;
    int pitchY = 0;
    std::optional<ClipRect> clip;
    bool wraps = true;
};

StringSettings SettingsInUse(const EngineState& state) {
    const TextWindow& w = state.textWindow;
    StringSettings s;
    s.style = TextWindowStyle(state);
    if (!state.waits.menuMode) {
        s.pitchX = w.pitchX;
        s.pitchY = w.pitchY;
        s.clip = WindowRect(state);
        return s;
    }
    const MenuWindow& m = w.menuWindow;
    s.style.fontWidth = m.fontWidth;
    s.style.fontHeight = m.fontHeight;
    s.style.bold = m.bold != 0;
    // The menu's own shadow lies to the right; an offset shadow follows the text window's switch.
    s.style.shadow = w.shadowOffsetSet ? w.shadow != 0 : m.shadow != 0;
    s.pitchX = m.pitchX;
    s.pitchY = m.pitchY;
    s.clip = ClampToScreen(state, ClipRect{0, 0, state.screen.width - 1, state.screen.height - 1});
    s.wraps = false;
    return s;
}

// The first string of a menu screen: the scene without the text window, tinted by the menu colour all over.
void PaintMenuBackground(EngineState& state) {
    TextWindow& w = state.textWindow;
    const bool compose = w.composeWindow;
    w.composeWindow = false;
    RefreshScene(state, std::nullopt);
    w.composeWindow = compose;
    TintRect(state, state.surfaces.scene, ClipRect{0, 0, state.screen.width - 1, state.screen.height - 1},
             uint32_t(w.menuWindow.colour));
    w.windowShown = true;
    w.composeWindow = true;
    RunEffect(state, 1, 0, std::string(), std::nullopt);
    w.menuBackgroundPainted = true;
}

bool CellInside(const ClipRect& clip, int x, int y, int width, int height) {
    return x >= clip.left && y >= clip.top && x + width - 1 <= clip.right && y + height - 1 <= clip.bottom;
}

// One cell at (x, y): the scene under it put back on the display, the glyph drawn, the box shown.
void DrawCell(EngineState& state, const StringSettings& s, int x, int y, uint8_t first, uint8_t second,
              TextColour colour) {
    ScreenSurfaces& surfaces = state.surfaces;
    surfaces.display.BitBlt(x, y, s.pitchX, s.pitchY, surfaces.scene, x, y);
    state.glyphs.RenderGlyph(s.style, x, y, first, second, colour, surfaces.display, state.textLayer);
    // The box: the erased pitch area and the glyph with its shadow (one pixel right, or the offset).
    ClipRect box{x, y, x + std::max(s.pitchX, s.style.fontWidth + 1) - 1, y + std::max(s.pitchY, s.style.fontHeight) - 1};
    if (s.style.shadow && s.style.shadowOffsetSet) {
        box.left = std::min(box.left, x + s.style.shadowDx);
        box.top = std::min(box.top, y + s.style.shadowDy);
        box.right = std::max(box.right, x + s.style.fontWidth - 1 + s.style.shadowDx);
        box.bottom = std::max(box.bottom, y + s.style.fontHeight - 1 + s.style.shadowDy);
    }
    CopyToWindow(state, surfaces.display, box);
}

}  // namespace

int DrawString(EngineState& state, std::string_view text, int& column, int& line, uint32_t rgb) {
    TextWindow& w = state.textWindow;
    if (state.waits.menuMode && !w.menuBackgroundPainted) PaintMenuBackground(state);
    const StringSettings s = SettingsInUse(state);
    const TextColour colour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    // The start is on the text window's own grid even in menu mode; the menu's pitch only spaces the cells.
    int x = column >= 0 ? w.textX + column * w.pitchX : -column;
    int y = line >= 0 ? w.textY + line * w.pitchY : -line;
    int count = 0;
    size_t pos = 0;
    while (true) {
        const uint8_t first = pos < text.size() ? uint8_t(text[pos]) : 0;
        if (first == 0) {
            if (column != 0) {
                column = 0;
                line += 1;
            }
            break;
        }
        if (first == ' ' || first == '\t') {
            ++pos;
            continue;
        }
        uint8_t second = pos + 1 < text.size() ? uint8_t(text[pos + 1]) : 0;
        // A half-width character before a two-byte one, or last, has a cell of its own (right half empty).
        const bool alone = !IsSjisLeadByte(first) && (second == 0 || IsSjisLeadByte(second));
        if (alone) second = 0;
        if (second == 0 && !alone) break;
        // A cell outside the clip is not drawn; the string goes on with the next one.
        if (s.clip && CellInside(*s.clip, x, y, s.style.fontWidth, s.style.fontHeight))
            DrawCell(state, s, x, y, first, second, colour);
        pos += alone ? 1 : 2;
        // One pitch on: down the column in vertical writing, right otherwise.
        if (w.vertical) {
            y += s.pitchY;
        } else {
            x += s.pitchX;
        }
        if (column < 0) continue;
        column += 1;
        if (count < w.charsPerLine) ++count;
        if (!s.wraps) continue;
        const int k = LineBreakLookahead(text.substr(pos), state.text.kinsokuNoStart, state.text.kinsokuNoEnd);
        if (column + k >= w.charsPerLine) {
            x = w.textX;
            column = 0;
            y += s.pitchY;
            line += 1;
        }
    }
    UpdateWindow(state);
    return count;
}

}  // namespace vantrelle
