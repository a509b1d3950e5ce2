// The sprite table's operations: lookup, dirty rectangles, loading and clearing, the two scene passes and
// the cell animation tick.
#include "graphics/sprites.h"

#include <algorithm>
#include <cstdint>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "plugin/layer_plugins.h"

namespace vantrelle {
namespace {

// Marks (left, top) – (right, bottom), given in 64 bits, after cutting it to the screen; a rectangle
// that misses the screen marks nothing (AddDirty would otherwise stretch the dirty rectangle to an edge).
void MarkRect(EngineState& state, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int64_t w = state.screen.width, h = state.screen.height;
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, w - 1);
    bottom = std::min<int64_t>(bottom, h - 1);
    if (left > right || top > bottom) return;
    AddDirty(state, int(left), int(top), int(right), int(bottom));
}

void MarkPictureDirty(EngineState& state, const Surface& surface, int32_t x, int32_t y) {
    if (surface.Empty()) return;
    MarkRect(state, x, y, int64_t(x) + surface.CellWidth() + 1, int64_t(y) + surface.height + 1);
}

// How long the current cell is shown, in ms; a cell outside the duration list is shown for ever.
int64_t CurrentCellDuration(const Surface& s) {
    if (s.cellDuration != -1) return s.cellDuration;
    if (s.cell < 0 || size_t(s.cell) >= s.cellDurations.size()) return INT64_MAX;
    return s.cellDurations[size_t(s.cell)];
}

// One animation step of a picture whose time is up. False when nothing changed on screen (mode 1 resting
// on its last cell).
bool StepCell(Surface& s) {
    s.cell += s.cellStep;
    if (s.cell >= s.cellCount || s.cell < 0) {
        switch (s.animMode) {
            case 0: s.cell = 0; break;
            case 1: s.cell = s.cellCount - 1; return false;
            case 2:
                s.cellStep = -s.cellStep;
                s.cell += 2 * s.cellStep;
                break;
            default: break;  // mode 3: the cell stays past the end; drawing shows the last cell
        }
    }
    return true;
}

// Whether the picture's current cell has been shown long enough.
bool Due(const Surface& s, uint32_t now) {
    if (s.cellCount < 2 || s.Empty()) return false;
    const uint32_t elapsed = now - s.animStartTime;  // the clock may wrap; the difference does not care
    return CurrentCellDuration(s) < int64_t(elapsed);
}

// Advances a due picture; true when it changed and must be redrawn (`animStartTime` is then `now`).
bool Advance(Surface& s, uint32_t now) {
    if (!StepCell(s)) return false;
    s.animStartTime = now;
    return true;
}

}  // namespace

SpriteSlot& SpriteAt(EngineState& state, int64_t number) {
    if (!ValidSpriteNumber(number))
        ReportError(state, "エラー", FormatMessage("スプライト番号%dが範囲（0～999）外です。", number));
    return state.sprites.slots[size_t(number)];
}

void MarkSpriteDirty(EngineState& state, const SpriteSlot& sprite) {
    if (!sprite.Loaded()) return;
    if (sprite.IsLayer()) {
        MarkRect(state, 0, 0, state.screen.width, state.screen.height);
        return;
    }
    MarkPictureDirty(state, sprite.surface, sprite.x, sprite.y);
}

void LoadSprite(EngineState& state, int number, std::string_view specification, bool visible, int32_t alpha) {
    SpriteSlot& sprite = SpriteAt(state, number);
    if (sprite.Loaded() && sprite.visible) MarkSpriteDirty(state, sprite);
    const std::string spec(specification.substr(0, kMaxSpriteNameBytes));  // may view the old name
    sprite.name = spec;
    LoadImage(state, sprite.surface, spec);
    sprite.visible = visible;
    if (alpha >= 0) sprite.surface.alpha = alpha;
    if (visible) MarkSpriteDirty(state, sprite);
}

void ClearSprite(EngineState& state, SpriteSlot& sprite) {
    if (!sprite.Loaded()) return;
    if (sprite.visible) MarkSpriteDirty(state, sprite);
    sprite.name.clear();
    sprite.surface.ReleaseBitmap();
}

void ResetSprites(EngineState& state) {
    for (SpriteSlot& sprite : state.sprites.slots) {
        sprite.name.clear();
        sprite.surface.Reset();
        sprite.visible = false;
        sprite.x = sprite.y = 0;
        sprite.layerLastTick = 0;
    }
    state.sprites.allSpriteHide = false;
}

void ResetSpriteFont(EngineState& state) { state.sprites.font = SpriteFont{}; }

void SetSpriteVisible(EngineState& state, int number, bool visible) {
    if (!ValidSpriteNumber(number)) return;
    SpriteSlot& sprite = state.sprites.slots[size_t(number)];
    if (!sprite.Loaded() || sprite.visible == visible) return;
    sprite.visible = visible;
    MarkSpriteDirty(state, sprite);
}

bool SpriteCoversScreen(const EngineState& state) {
    const int64_t w = state.screen.width, h = state.screen.height;
    for (const SpriteSlot& sprite : state.sprites.slots) {
        if (!sprite.visible || !sprite.Loaded()) continue;
        const Surface& s = sprite.surface;
        if (s.Empty() || s.transMode != ModeCopy || s.alpha != 255) continue;
        if (sprite.x <= 0 && sprite.y <= 0 && int64_t(sprite.x) + s.CellWidth() >= w &&
            int64_t(sprite.y) + s.height >= h)
            return true;
    }
    return false;
}

void DrawSpriteRange(EngineState& state, int from, int to, const ClipRect& clip) {
    from = std::min(from, kSpriteCount - 1);
    to = std::max(to, 0);
    Surface& scene = state.surfaces.scene;
    for (int i = from; i >= to; --i) {
        SpriteSlot& sprite = state.sprites.slots[size_t(i)];
        if (!sprite.visible || !sprite.Loaded()) continue;
        if (sprite.IsLayer()) {
            DrawLayer(state, LayerNumberOf(sprite.name), clip);
            continue;
        }
        sprite.surface.Blit(scene, clip, sprite.x, sprite.y, state.screen.width, state.screen.height);
    }
}

void AnimateCells(EngineState& state) {
    const uint32_t now = state.platform->Ticks();
    const platform::Platform& platform = *state.platform;
    bool redraw = false;
    for (SpriteSlot& sprite : state.sprites.slots) {
        if (sprite.visible && sprite.IsLayer()) {
            if (TickLayer(state, LayerNumberOf(sprite.name), now)) {
                MarkSpriteDirty(state, sprite);
                redraw = true;
            }
            continue;
        }
        if (!sprite.visible || sprite.surface.cellCount < 2 || !sprite.Loaded()) continue;
        if (!Due(sprite.surface, now)) continue;
        // Input goes first: the rest of the pass waits for the next tick.
        if (platform.EventWaiting()) break;
        if (!Advance(sprite.surface, now)) continue;
        MarkSpriteDirty(state, sprite);
        redraw = true;
    }
    for (StandingSlot& slot : state.scene.slots) {
        if (slot.name.empty() || !Due(slot.surface, now)) continue;
        if (platform.EventWaiting()) break;
        if (!Advance(slot.surface, now)) continue;
        MarkPictureDirty(state, slot.surface, slot.x, slot.y);
        redraw = true;
    }
    if (!redraw) return;
    RefreshScene(state, DirtyClip(state));
    RunEffect(state, 1, 0, std::string(), DirtyClip(state));
}

}  // namespace vantrelle
