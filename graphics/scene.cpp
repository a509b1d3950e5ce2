// Composing the scene: the dirty rectangle, RefreshScene's layer order and the effect tail of picture commands.
#include "graphics/scene.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/engine_state.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "graphics/effects.h"
#include "graphics/gauges.h"
#include "graphics/mul_table.h"
#include "graphics/sprites.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

// The part of the screen one RefreshScene recomposes, and the clip its layers are drawn with.
struct Region {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ClipRect clip;
};

bool SlotCoversScreen(const EngineState& state) {
    const int w = state.screen.width, h = state.screen.height;
    for (const StandingSlot& slot : state.scene.slots) {
        const Surface& s = slot.surface;
        // A translucent slot blends with what lies beneath, so only a fully opaque one may hide the background.
        const bool opaque = s.transMode == ModeCopy && (s.alpha == -1 || s.alpha == 255);
        if (!slot.name.empty() && opaque && slot.x <= 0 && slot.y <= 0 && slot.x + s.CellWidth() >= w &&
            slot.y + s.height >= h)
            return true;
    }
    return false;
}

void DrawBackground(EngineState& state, const Region& r) {
    SceneState& scene = state.scene;
    Surface& target = state.surfaces.scene;
    const Surface& background = state.surfaces.background;
    if (scene.bgOffsetX == -1) {
        target.BitBlt(r.x, r.y, r.width, r.height, background, r.x, r.y);
        return;
    }
    // The placed background shows only inside its rectangle; the rest of the screen is black.
    target.name.clear();
    target.FillRect(r.x, r.y, r.x + r.width, r.y + r.height, 0x000000);
    const int sx = r.x - scene.bgOffsetX, sy = r.y - scene.bgOffsetY;
    const int width = std::min(r.width, scene.bgWidth - sx);
    const int height = std::min(r.height, scene.bgHeight - sy);
    target.BitBlt(r.x, r.y, width, height, background, sx, sy);
}

// The slot index a humanorder character names; -1 for a character that draws nothing.
int SlotOfOrderCharacter(char c) {
    switch (c) {
        case 'l': case 'L': return 0;
        case 'c': case 'C': return 1;
        case 'r': case 'R': return 2;
        default: return -1;
    }
}

void DrawStandingSlots(EngineState& state, const Region& r) {
    SceneState& scene = state.scene;
    std::array<int, 3> order{0, 1, 2};
    if (!scene.humanOrder.empty()) {
        // The last of the first three characters is drawn first; characters beyond the string draw nothing.
        for (int i = 0; i < 3; ++i) {
            const size_t at = size_t(2 - i);
            order[size_t(i)] = at < scene.humanOrder.size() ? SlotOfOrderCharacter(scene.humanOrder[at]) : -1;
        }
    }
    for (const int index : order) {
        if (index < 0) continue;
        StandingSlot& slot = scene.slots[size_t(index)];
        if (slot.name.empty()) continue;
        slot.surface.Blit(state.surfaces.scene, r.clip, slot.x, slot.y, state.screen.width, state.screen.height);
    }
}

// Negative mode, monochrome and the second negative mode over the region, in one pass per pixel.
void ApplyColourFilters(EngineState& state, const Region& r) {
    const ColourFilters& f = state.scene.filters;
    if (f.negativeMode != 1 && f.negativeMode != 2 && !f.monochrome) return;
    Surface& target = state.surfaces.scene;
    if (target.bitCount != 24 || !target.HoldsRows(24)) return;
    const int right = std::min(r.x + r.width, target.width), bottom = std::min(r.y + r.height, target.height);
    if (right <= r.x || bottom <= r.y) return;
    const bool whole = r.x == 0 && r.y == 0 && right == target.width && bottom == target.height &&
                       target.Stride() == target.width * 3;
    const auto eachRow = [&](auto&& filterRow) {
        if (whole) {
            filterRow(target.pixels.data(), size_t(target.width) * size_t(target.height));
            return;
        }
        for (int y = r.y; y < bottom; ++y) filterRow(target.Row(y) + size_t(r.x) * 3, size_t(right - r.x));
    };
    if (!f.monochrome) {
        // Either negative mode alone inverts every byte once: a plain XOR the compiler widens.
        eachRow([](uint8_t* p, size_t pixels) {
            for (size_t i = 0; i < pixels * 3; ++i) p[i] = uint8_t(p[i] ^ 0xFF);
        });
        return;
    }
    // With the tint every output byte depends only on the sum of the pixel's three bytes: inverting
    // first turns a sum s into 765 − s, the gray level is that sum / 3, and inverting after flips the
    // tinted byte. So one table per channel, indexed by the sum, holds all three steps.
    std::array<uint8_t, 766> toBlue{}, toGreen{}, toRed{};
    const uint8_t after = f.negativeMode == 2 ? 0xFF : 0x00;
    for (int sum = 0; sum <= 765; ++sum) {
        const int gray = (f.negativeMode == 1 ? 765 - sum : sum) / 3;
        toBlue[size_t(sum)] = uint8_t(Mul(gray, f.monoBlue) ^ after);
        toGreen[size_t(sum)] = uint8_t(Mul(gray, f.monoGreen) ^ after);
        toRed[size_t(sum)] = uint8_t(Mul(gray, f.monoRed) ^ after);
    }
    eachRow([&](uint8_t* p, size_t pixels) {
        for (size_t i = 0; i < pixels; ++i, p += 3) {
            const size_t sum = size_t(p[0]) + p[1] + p[2];
            p[0] = toBlue[sum];
            p[1] = toGreen[sum];
            p[2] = toRed[sum];
        }
    });
}

void ComposeWindowIfShown(EngineState& state, const Region& r) {
    if (state.textWindow.composeWindow) ComposeTextWindow(state, state.surfaces.scene, r.clip);
}

}  // namespace

void ResetSceneSettings(EngineState& state) {
    SceneState& scene = state.scene;
    scene = SceneState{};
    const int w = state.screen.width, h = state.screen.height;
    scene.anchorX = {w / 4, w / 2, (w / 4) * 3};
    scene.underline = h;
}

void AddDirty(EngineState& state, int left, int top, int right, int bottom) {
    DirtyRect& d = state.scene.dirty;
    if (d.Empty()) {
        d = DirtyRect{left, top, right, bottom};
    } else {
        d.left = std::min(d.left, left);
        d.top = std::min(d.top, top);
        d.right = std::max(d.right, right);
        d.bottom = std::max(d.bottom, bottom);
    }
    d.left = std::max(d.left, 0);
    d.top = std::max(d.top, 0);
    d.right = std::min(d.right, state.screen.width - 1);
    d.bottom = std::min(d.bottom, state.screen.height - 1);
}

ClipRect DirtyClip(const EngineState& state) {
    const DirtyRect& d = state.scene.dirty;
    return ClipRect{d.left, d.top, d.right, d.bottom};
}

void RefreshScene(EngineState& state, std::optional<ClipRect> rect) {
    const int w = state.screen.width, h = state.screen.height;
    Region r;
    if (rect) {
        // One pixel beyond the rectangle on the far sides, as the callers' rectangles are one short of it.
        r = Region{rect->left, rect->top, rect->right - rect->left + 2, rect->bottom - rect->top + 2,
                   ClipRect{rect->left, rect->top, rect->right + 1, rect->bottom + 1}};
    } else {
        r = Region{0, 0, w + 1, h + 1, ClipRect{0, 0, w, h}};
    }
    // A region starting left of or above the screen is cut there, so the filters never leave the buffer.
    if (r.x < 0) r.width += r.x, r.x = 0;
    if (r.y < 0) r.height += r.y, r.y = 0;
    r.width = std::min(r.width, w - r.x);
    r.height = std::min(r.height, h - r.y);
    if (r.width < 1 || r.height < 1) return;

    const SceneState& scene = state.scene;
    const bool spritesHidden = state.sprites.allSpriteHide;
    if (!SpriteCoversScreen(state) && !SlotCoversScreen(state)) DrawBackground(state, r);
    // While the special mode and the system menu are both on, sprites 0 to 9 are left out of both passes
    // (those modes are not built yet).
    if (!spritesHidden && scene.humanZ + 1 <= 999) DrawSpriteRange(state, 999, scene.humanZ + 1, r.clip);
    if (!spritesHidden || state.textOutput.notEraseMan) DrawStandingSlots(state, r);
    if (scene.windowBack) {
        ApplyColourFilters(state, r);
        ComposeWindowIfShown(state, r);
    }
    if (!spritesHidden && scene.humanZ >= 0) DrawSpriteRange(state, scene.humanZ, 0, r.clip);
    if (!scene.windowBack) ApplyColourFilters(state, r);
    // The bar and number displays, over the filters and under the text window.
    DrawGauges(state, r.clip);
    if (!scene.windowBack) ComposeWindowIfShown(state, r);
}

void RunEffectArgument(EngineState& state) {
    const int32_t number = ReadExpression(state);
    if (SkipBlanks(state) == ',') {
        // "kind, duration[, mask]": the number is the kind itself.
        ReadComma(state);
        const int32_t duration = ReadExpression(state);
        std::string mask;
        if (SkipBlanks(state) == ',') {
            ReadComma(state);
            mask.assign(ReadString(state));
        }
        RefreshScene(state, DirtyClip(state));
        RunEffect(state, number, duration, mask, DirtyClip(state));
        return;
    }
    if (number == 0) return;  // the change waits for the next transition
    RefreshScene(state, DirtyClip(state));
    RunTableEffect(state, number, DirtyClip(state));
}

}  // namespace vantrelle
