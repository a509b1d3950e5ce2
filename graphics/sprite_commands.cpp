// The sprite commands: lsp, lsph, csp, vsp, cell, msp, amsp, allsphide, allspresume, spreload, spstr,
// spfont, sp_rgb_gradation, getspsize, and spwait, the wait for a sprite's animation.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/sprite_strings.h"
#include "graphics/sprites.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {
namespace {

constexpr CommandBlock D = CommandBlock::Define, G = CommandBlock::Game;

int32_t ReadNextNumber(EngineState& state) {
    ReadComma(state);
    return ReadExpression(state);
}

// Script positions add and wrap as the script's 32-bit numbers do, never as undefined overflow.
int32_t WrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

SpriteSlot& ReadSprite(EngineState& state) { return SpriteAt(state, ReadExpression(state)); }

// lsp and lsph: n, specification, x, y [, alpha].
void LoadSpriteCommand(EngineState& state, bool visible) {
    HideTextWindow(state);
    SpriteSlot& sprite = ReadSprite(state);
    if (sprite.Loaded() && sprite.visible) MarkSpriteDirty(state, sprite);
    ReadComma(state);
    const std::string name(ReadString(state).substr(0, kMaxSpriteNameBytes));
    if (name.empty() || name[0] != '*') {
        sprite.x = ReadNextNumber(state);
        sprite.y = ReadNextNumber(state);
    }
    sprite.name = name;
    LoadImage(state, sprite.surface, name);
    sprite.visible = visible;
    if (visible) MarkSpriteDirty(state, sprite);
    if (SkipBlanks(state) == ',') sprite.surface.alpha = ReadNextNumber(state);
}

void CommandLsp(EngineState& state) { LoadSpriteCommand(state, true); }
void CommandLsph(EngineState& state) { LoadSpriteCommand(state, false); }

void CommandCsp(EngineState& state) {
    HideTextWindow(state);
    const int32_t number = ReadExpression(state);
    if (number != -1) {
        ClearSprite(state, SpriteAt(state, number));
        return;
    }
    for (SpriteSlot& sprite : state.sprites.slots) {
        if (!sprite.Loaded()) continue;
        ClearSprite(state, sprite);
        sprite.x = sprite.y = -1000;
    }
}

void CommandVsp(EngineState& state) {
    HideTextWindow(state);
    SpriteSlot& sprite = ReadSprite(state);
    const bool visible = ReadNextNumber(state) != 0;
    if (!sprite.Loaded() || sprite.visible == visible) return;
    sprite.visible = visible;
    MarkSpriteDirty(state, sprite);
}

void CommandCell(EngineState& state) {
    SpriteSlot& sprite = ReadSprite(state);
    const int32_t cell = ReadNextNumber(state);
    if (!sprite.Loaded()) return;
    sprite.surface.cell = cell;  // drawing clamps a cell beyond the last
    sprite.surface.animStartTime = state.platform->Ticks();
    if (sprite.visible) MarkSpriteDirty(state, sprite);
}

// msp and amsp: n, x, y [, alpha], relative or absolute.
void MoveSpriteCommand(EngineState& state, bool relative) {
    HideTextWindow(state);
    const int32_t number = ReadExpression(state);
    SpriteSlot& sprite = SpriteAt(state, number);
    const int32_t x = ReadNextNumber(state);
    const int32_t y = ReadNextNumber(state);
    if (!sprite.Loaded())
        ReportError(state, "エラー", FormatMessage("定義されていないスプライト%dを使おうとしました。", number));
    if (sprite.visible) MarkSpriteDirty(state, sprite);
    sprite.x = relative ? WrappingAdd(sprite.x, x) : x;
    sprite.y = relative ? WrappingAdd(sprite.y, y) : y;
    if (sprite.visible) MarkSpriteDirty(state, sprite);
    if (SkipBlanks(state) != ',') return;
    const int64_t alpha = ReadNextNumber(state);
    Surface& s = sprite.surface;
    const int64_t base = relative ? (s.alpha == -1 ? 255 : s.alpha) : 0;
    s.alpha = int32_t(std::clamp<int64_t>(base + alpha, 0, 255));
}

void CommandMsp(EngineState& state) { MoveSpriteCommand(state, true); }
void CommandAmsp(EngineState& state) { MoveSpriteCommand(state, false); }

void SetAllSpriteHide(EngineState& state, bool hide) {
    state.sprites.allSpriteHide = hide;
    AddDirty(state, 0, 0, state.screen.width, state.screen.height);
}

void CommandAllsphide(EngineState& state) { SetAllSpriteHide(state, true); }
void CommandAllspresume(EngineState& state) { SetAllSpriteHide(state, false); }

// Loads the surface's picture again from its own specification, so that the file is read afresh.
void ReloadSurface(EngineState& state, Surface& surface, std::string_view specification) {
    const std::string specText(specification);
    surface.name.clear();
    LoadImage(state, surface, specText);
}

void CommandSpreload(EngineState& state) {
    const int32_t number = ReadExpression(state);
    if (number == -1) {
        Surface& image = state.textWindow.windowImage;
        if (!image.name.empty()) ReloadSurface(state, image, image.name);
        return;
    }
    SpriteSlot& sprite = SpriteAt(state, number);
    if (!sprite.Loaded()) return;
    ReloadSurface(state, sprite.surface, sprite.name);
    if (sprite.visible) MarkSpriteDirty(state, sprite);
}

void CommandSpstr(EngineState& state) { RunExtendedButtonString(state, ReadString(state)); }

void CommandSpfont(EngineState& state) {
    SpriteFont& font = state.sprites.font;
    font.face.assign(ReadString(state).substr(0, kMaxFaceBytes));
    font.width = ReadNextNumber(state);
    font.height = ReadNextNumber(state);
    font.advance = WrappingAdd(font.width, ReadNextNumber(state));
    font.lineAdvance = WrappingAdd(font.height, ReadNextNumber(state));
    font.bold = ReadNextNumber(state) != 0;
    font.shadow = ReadNextNumber(state) != 0;
}

// Colour bytes as the surface holds them: blue, green, red.
struct Bgr {
    int b = 0, g = 0, r = 0;
};

// ", r, g, b".
Bgr ReadColour(EngineState& state) {
    Bgr c;
    c.r = ReadNextNumber(state);
    c.g = ReadNextNumber(state);
    c.b = ReadNextNumber(state);
    return c;
}

bool IsKey(const uint8_t* p, const Bgr& key) { return p[0] == key.b && p[1] == key.g && p[2] == key.r; }

// The vertical gradient over the key-coloured pixels of the first cell's picture part, and the mask
// value into their mask pixels (visibleWidth to the right, where the row holds them).
void Gradate(Surface& s, const Bgr& top, const Bgr& bottom, const Bgr& key, int maskValue) {
    if (s.Empty() || s.bitCount != 24 || s.paletteEntries != 0 || !s.HoldsRows(24)) return;
    const int visible = std::min(s.CellWidth(), s.width);
    int first = -1, last = -1;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* row = s.Row(y);
        for (int x = 0; x < visible; ++x) {
            if (!IsKey(row + size_t(x) * 3, key)) continue;
            if (first < 0) first = y;
            last = y;
            break;
        }
    }
    if (first < 0) return;
    // One row of key colour has no span to spread the gradient over: it takes the first colour.
    const int64_t span = last - first;
    const auto mix = [span](int a, int b, int64_t k) {
        return uint8_t(span == 0 ? a : (int64_t(a) * (span - k) + int64_t(b) * k) / span);
    };
    const uint8_t mask = uint8_t(maskValue);
    for (int y = first; y <= last; ++y) {
        uint8_t* row = s.Row(y);
        const int64_t k = y - first;
        const uint8_t b = mix(top.b, bottom.b, k), g = mix(top.g, bottom.g, k), r = mix(top.r, bottom.r, k);
        for (int x = 0; x < visible; ++x) {
            uint8_t* p = row + size_t(x) * 3;
            if (!IsKey(p, key)) continue;
            p[0] = b, p[1] = g, p[2] = r;
            if (int64_t(x) + visible < s.width) {
                uint8_t* m = row + size_t(x + visible) * 3;
                m[0] = m[1] = m[2] = mask;
            }
        }
    }
}

void CommandSpRgbGradation(EngineState& state) {
    const int32_t number = ReadExpression(state);
    const Bgr top = ReadColour(state);
    const Bgr bottom = ReadColour(state);
    const Bgr key = ReadColour(state);
    const int32_t mask = ReadNextNumber(state);
    if (number == -1) {
        Gradate(state.textWindow.windowImage, top, bottom, key, mask);
        if (const auto rect = WindowRect(state)) AddDirty(state, rect->left, rect->top, rect->right, rect->bottom);
        return;
    }
    SpriteSlot& sprite = SpriteAt(state, number);
    if (!sprite.Loaded()) return;
    Gradate(sprite.surface, top, bottom, key, mask);
    MarkSpriteDirty(state, sprite);
}

// getspsize n, %w, %h: the visible width of one cell and the height; 0 and 0 for an unnamed sprite.
void CommandGetspsize(EngineState& state) {
    const SpriteSlot& sprite = ReadSprite(state);
    ReadComma(state);
    int32_t& width = ReadNumVarTarget(state, "構文エラー", "getspsizeの第二引数は数字変数です。");
    ReadComma(state);
    int32_t& height = ReadNumVarTarget(state, "構文エラー", "getspsizeの第三引数は数字変数です。");
    const bool named = sprite.Loaded();
    width = named ? sprite.VisibleWidth() : 0;
    height = named ? sprite.Height() : 0;
}

// One millisecond of waiting, not skippable; false when the wait must end (a reset or the end asked for).
bool WaitOneTick(EngineState& state) {
    TimedWait(state, 1, false);
    return !ResetRequested(state) && !state.life.terminating;
}

// Whether the tick can ever move this sprite's cell: a one-cell, stopped (mode 3), hidden or empty sprite
// would keep spwait waiting for ever, so spwait returns at once for those.
bool CanAnimate(const SpriteSlot& sprite) {
    const Surface& s = sprite.surface;
    return sprite.Loaded() && sprite.visible && !s.Empty() && s.cellCount >= 2 && s.animMode != 3;
}

// How long the cell `cell` is shown: the picture's one duration, or its own from the list.
uint32_t CellDurationOf(const Surface& s, int cell) {
    if (s.cellDuration != -1) return uint32_t(std::max(s.cellDuration, 0));
    if (cell < 0 || size_t(cell) >= s.cellDurations.size()) return 0;
    return uint32_t(std::max(s.cellDurations[size_t(cell)], 0));
}

void CommandSpwait(EngineState& state) {
    SpriteSlot& sprite = ReadSprite(state);
    Surface& s = sprite.surface;
    if (s.animMode != 1) {
        while (CanAnimate(sprite) && s.cell == 0)
            if (!WaitOneTick(state)) return;
    }
    while (CanAnimate(sprite)) {
        if (!WaitOneTick(state)) return;
        const int last = s.cellCount - 1;
        if (s.animMode == 1) {
            if (s.cell < last) continue;
            TimedWait(state, CellDurationOf(s, last), false);
            return;
        }
        if (s.cell != (s.animMode == 2 ? 0 : last)) continue;
        // The awaited cell stays for its time: the duration is held out of reach meanwhile. A picture with
        // one duration per cell waits that cell's own time (the single duration would be −1).
        const int32_t kept = s.cellDuration;
        const uint32_t wait = CellDurationOf(s, s.cell);
        s.cellDuration = 99999;
        TimedWait(state, wait, false);
        s.cellDuration = kept;
        s.animStartTime = 0;
        return;
    }
}

}  // namespace

void RegisterSpriteCommands(CommandTable& table) {
    table.Register("allsphide", G, CommandAllsphide);
    table.Register("allspresume", G, CommandAllspresume);
    table.Register("amsp", G, CommandAmsp);
    table.Register("cell", G, CommandCell);
    table.Register("csp", G, CommandCsp);
    table.Register("getspsize", G, CommandGetspsize);  // an extension beside the index
    table.Register("lsp", G, CommandLsp);
    table.Register("lsph", G, CommandLsph);
    table.Register("msp", G, CommandMsp);
    table.Register("sp_rgb_gradation", G, CommandSpRgbGradation);
    table.Register("spfont", D, CommandSpfont);
    table.Register("spreload", G, CommandSpreload);
    table.Register("spstr", G, CommandSpstr);
    table.Register("spwait", G, CommandSpwait);
    table.Register("vsp", G, CommandVsp);
}

}  // namespace vantrelle
