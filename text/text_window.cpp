// The text window's page and cursor, its geometry, its background and its composition over the scene.
#include "text/text_window.h"

#include <algorithm>

#include "core/engine_state.h"
#include "persist/save_files.h"
#include "core/error_report.h"
#include "graphics/effects.h"
#include "graphics/mul_table.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "text/lookback.h"
#include "text/text_compose.h"

namespace vantrelle {
namespace {

// A full-width space in Shift-JIS: what an indent leaves in the lookback page per cell.
constexpr char kFullWidthSpace[] = "\x81\x40";

bool Is24BitPicture(const Surface& s) { return s.bitCount == 24 && s.HoldsRows(24); }

// `rect` also cut to a surface that may be smaller than the screen.
std::optional<ClipRect> CutTo(const Surface& s, ClipRect rect) {
    rect.right = std::min(rect.right, s.width - 1);
    rect.bottom = std::min(rect.bottom, s.height - 1);
    if (rect.right < rect.left || rect.bottom < rect.top) return std::nullopt;
    return rect;
}

// The text layer over `rect` of `target` in one pass. With `shadow`, each text pixel darkens its right
// neighbour, which is composed in its own turn afterwards: the shadow shows only where the next column has
// less text, exactly as the cells were drawn.
void ComposeTextRightShadow(const TextLayer& layer, Surface& target, ClipRect rect, bool shadow) {
    const int pixels = rect.right - rect.left + 1, room = target.width - rect.left;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        ComposeTextRow(layer.coverage.Row(y) + rect.left, layer.colour.Row(y) + size_t(rect.left) * 3,
                       target.Row(y) + size_t(rect.left) * 3, pixels, room, shadow);
    }
}

// The text layer over `rect` of `target` with the shadow at (dx, dy): all shadows first, so that no text
// pixel is darkened by a shadow cast after it.
void ComposeTextOffsetShadow(const TextLayer& layer, Surface& target, ClipRect rect, int dx, int dy) {
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const int sy = y + dy;
        if (sy < 0 || sy >= target.height) continue;
        const uint8_t* cov = layer.coverage.Row(y);
        uint8_t* row = target.Row(sy);
        const int x0 = std::max(rect.left, -dx), x1 = std::min(rect.right, target.width - 1 - dx);
        for (int x = x0; x <= x1; ++x) {
            const uint8_t a = cov[x];
            if (a == 0) continue;
            uint8_t* p = row + size_t(x + dx) * 3;
            p[0] = Mul(p[0], 255 - a);
            p[1] = Mul(p[1], 255 - a);
            p[2] = Mul(p[2], 255 - a);
        }
    }
    ComposeTextRightShadow(layer, target, rect, false);
}

}  // namespace

void ResetTextWindow(EngineState& state) {
    TextWindow& w = state.textWindow;
    // The define block runs once before the first reset: what it set must outlive every reset.
    TextWindow fresh;
    fresh.linkColour = w.linkColour;
    fresh.windowChips = std::move(w.windowChips);
    fresh.menuWindow = w.menuWindow;
    fresh.shadowOffsetSet = w.shadowOffsetSet;
    fresh.shadowDx = w.shadowDx;
    fresh.shadowDy = w.shadowDy;
    fresh.defineRuby = std::move(w.defineRuby);
    fresh.rubyOn = fresh.defineRuby.on;
    fresh.rubyWidth = fresh.defineRuby.width;
    fresh.rubyHeight = fresh.defineRuby.height;
    fresh.rubyFace = fresh.defineRuby.face;
    w = std::move(fresh);
    w.windowRight = state.screen.width;
    w.windowBottom = state.screen.height;
    state.text.cursor = TextCursor{};
    state.text.currentFace = state.text.gameFace;
    state.textLayer.Clear();
}

GlyphStyle TextWindowStyle(const EngineState& state) {
    const TextWindow& w = state.textWindow;
    GlyphStyle style;
    style.face = state.text.currentFace;
    style.fontWidth = w.fontWidth;
    style.fontHeight = w.fontHeight;
    style.bold = w.bold != 0;
    style.vertical = w.vertical;
    style.shadow = w.shadow != 0;
    style.shadowOffsetSet = w.shadowOffsetSet;
    style.shadowDx = w.shadowDx;
    style.shadowDy = w.shadowDy;
    return style;
}

// Positions far off the screen all behave alike (nothing there is drawn); computed in 64 bits and cut to
// this, no script value of `locate`, `setwindow` or `indent` can overflow them.
namespace {
int FarClamp(int64_t v) {
    constexpr int64_t kFar = int64_t(1) << 30;
    return int(std::clamp(v, -kFar, kFar));
}
}  // namespace

void CellPosition(const EngineState& state, int column, int line, int& x, int& y) {
    const TextWindow& w = state.textWindow;
    const int64_t pitchX = w.pitchX, pitchY = w.pitchY;
    if (!w.vertical) {
        x = FarClamp(w.textX + column * pitchX);
        y = FarClamp(w.textY + line * pitchY + (w.rubyOn ? pitchY - w.fontHeight : 0));
    } else {
        // Columns run from right to left; the ruby space lies to the right of each column.
        x = FarClamp(w.textX + (int64_t(w.charsPerLine) - line - 1) * pitchX + (w.rubyOn ? w.fontWidth - pitchX : 0));
        y = FarClamp(w.textY + column * pitchY);
    }
}

std::optional<ClipRect> ClampToScreen(const EngineState& state, ClipRect rect) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, state.screen.width - 1);
    rect.bottom = std::min(rect.bottom, state.screen.height - 1);
    if (rect.right < rect.left || rect.bottom < rect.top) return std::nullopt;
    return rect;
}

std::optional<ClipRect> WindowRect(const EngineState& state) {
    const TextWindow& w = state.textWindow;
    return ClampToScreen(state, ClipRect{w.windowLeft, w.windowTop, w.windowRight, w.windowBottom});
}

void RenderGlyph(EngineState& state, int x, int y, uint8_t first, uint8_t second, TextColour colour) {
    state.glyphs.RenderGlyph(TextWindowStyle(state), x, y, first, second, colour, state.surfaces.display,
                             state.textLayer);
}

void TintRect(const EngineState& state, Surface& target, ClipRect rect, uint32_t rgb) {
    if ((rgb & 0xFFFFFF) == 0xFFFFFF || !Is24BitPicture(target)) return;
    std::optional<ClipRect> r = ClampToScreen(state, rect);
    if (r) r = CutTo(target, *r);
    if (!r) return;
    const uint8_t red = uint8_t(rgb >> 16), green = uint8_t(rgb >> 8), blue = uint8_t(rgb);
    for (int y = r->top; y <= r->bottom; ++y) TintRow(target.Row(y) + size_t(r->left) * 3, r->right - r->left + 1, red, green, blue);
}

void PaintWindowBackground(EngineState& state, Surface& target, ClipRect rect) {
    const std::optional<ClipRect> r = ClampToScreen(state, rect);
    if (!r) return;
    TextWindow& w = state.textWindow;
    w.windowShown = true;
    if (w.windowColour == -1) {
        // Clipped to the rectangle itself: drawing past it would cover text composed beside it.
        w.windowImage.Blit(target, *r, w.windowLeft, w.windowTop, state.screen.width, state.screen.height);
        return;
    }
    TintRect(state, target, *r, uint32_t(w.windowColour));
}

void ComposeTextWindow(EngineState& state, Surface& target, std::optional<ClipRect> clip, bool forDrawText) {
    if (!forDrawText && state.textOutput.textMode == 0) return;
    std::optional<ClipRect> rect = WindowRect(state);
    if (!rect) return;
    if (clip) {
        rect->left = std::max(rect->left, clip->left);
        rect->top = std::max(rect->top, clip->top);
        rect->right = std::min(rect->right, clip->right);
        rect->bottom = std::min(rect->bottom, clip->bottom);
        if (rect->right < rect->left || rect->bottom < rect->top) return;
    }
    PaintWindowBackground(state, target, *rect);
    if (!forDrawText && state.textOutput.textHidden) return;
    const TextLayer& layer = state.textLayer;
    if (!Is24BitPicture(target) || !Is24BitPicture(layer.colour)) return;
    rect = CutTo(target, *rect);
    if (rect) rect = CutTo(layer.colour, *rect);
    if (rect && (rect->right >= layer.coverage.width || rect->bottom >= layer.coverage.height)) rect.reset();
    if (!rect) return;
    const TextWindow& w = state.textWindow;
    if (w.shadowOffsetSet && w.shadow != 0) {
        ComposeTextOffsetShadow(layer, target, *rect, w.shadowDx, w.shadowDy);
    } else {
        ComposeTextRightShadow(layer, target, *rect, w.shadow != 0);
    }
}

void NewLine(EngineState& state) {
    FlushSaveSnapshot(state);
    AppendLookback(state, uint8_t('\n'));
    TextCursor& cursor = state.text.cursor;
    cursor.column = 0;
    if (++cursor.line == state.textWindow.lineCount) ReportError(state, "エラー", "文字が枠をはみ出してしまいました。");
}

void ApplyIndent(EngineState& state) {
    const int indent = state.textWindow.indent;
    if (indent <= 0) return;
    // No window is a million cells wide: past that the next character is refused as outside the window
    // anyway, and the column can never overflow.
    constexpr int kFarColumn = 1 << 20;
    int& column = state.text.cursor.column;
    column = int(std::min<int64_t>(int64_t(column) + indent, kFarColumn));
    // The lookback page holds a few thousand bytes; spaces beyond it would be dropped one by one.
    const int spaces = std::min<int>(indent, int(LookbackLog::kPageCapacity));
    for (int i = 0; i < spaces; ++i) AppendLookback(state, kFullWidthSpace);
}

void HideTextWindow(EngineState& state, bool forceErase) {
    TextWindow& w = state.textWindow;
    if (!w.windowShown || (state.textOutput.eraseSetting == 0 && !forceErase)) return;
    w.composeWindow = false;
    w.windowShown = false;
    AddDirty(state, w.windowLeft, w.windowTop, w.windowRight, w.windowBottom);
    const ClipRect dirty = DirtyClip(state);
    RefreshScene(state, dirty);
    const WindowEffectSetting& effect = state.textOutput.windowEffect;
    RunEffect(state, effect.number, effect.duration, effect.image, dirty);
}

void ClearTextPage(EngineState& state) {
    TextWindow& w = state.textWindow;
    state.text.cursor = TextCursor{};
    state.textLayer.Clear();
    state.text.currentFace = state.text.gameFace;
    w.vertical = w.verticalRequested;
    if (!w.windowShown) return;
    const std::optional<ClipRect> rect =
        ClampToScreen(state, ClipRect{w.windowLeft, w.windowTop, w.windowRight + 2, w.windowBottom + 2});
    if (rect) {
        RefreshScene(state, *rect);
        RunEffect(state, 1, 0, std::string(), *rect);
    }
    w.windowShown = true;
    w.composeWindow = true;
}

}  // namespace vantrelle
