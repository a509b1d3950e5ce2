// RunEffect: the effect table's start-up values, the speed and skip rules, the region, the dispatch to the
// kinds and the finish that leaves the new picture in the display surface and the window.
#include "graphics/effects.h"

#include <algorithm>
#include <utility>

#include "core/busy_loop.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/message_pump.h"
#include "graphics/effect_frames.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"

namespace vantrelle {
namespace {

// Kinds that draw their own end and skip the finish: the mosaic out and the hold leave the screen as it
// is, with everything dirty, for the transition that follows.
bool LeavesScreenAsItIs(int kind) { return kind == 16 || kind == 90; }

bool KnownKind(int kind) { return (kind >= 1 && kind <= 18) || kind == 90; }

// The rectangle (the whole screen when absent) cut to the screen. Left and top below 0 are raised to 0 as
// well, so that no pixel loop ever reads outside the surfaces.
EffectRegion RegionOf(const EngineState& state, std::optional<ClipRect> rect) {
    const int w = state.screen.width, h = state.screen.height;
    const ClipRect r = rect.value_or(ClipRect{0, 0, w - 1, h - 1});
    EffectRegion region;
    region.left = std::max(r.left, 0);
    region.top = std::max(r.top, 0);
    region.width = std::min(r.right - region.left + 1, w - region.left);
    region.height = std::min(r.bottom - region.top + 1, h - region.top);
    return region;
}

void SleepBlank(EngineState& state) {
    if (state.effects.effectBlank > 0) EngineSleep(state, uint32_t(state.effects.effectBlank));
}

// The region goes from the scene into the display surface and from there into the window at once.
void Finish(EngineState& state, int kind, EffectRegion region) {
    ScreenSurfaces& s = state.surfaces;
    s.display.BitBlt(region.left, region.top, region.width, region.height, s.scene, region.left, region.top);
    CopyToWindow(state, s.display, region.Clip());
    UpdateWindow(state);
    if (kind != 1) SleepBlank(state);
}

void RunKind(EngineState& state, int kind, int duration, const std::string& mask, EffectRegion region) {
    switch (kind) {
        case 1: break;
        case 2: case 3: case 4: case 5: RunShutter(state, kind, duration, region); break;
        case 6: case 7: case 8: case 9: RunCurtain(state, kind, duration, region); break;
        case 10: RunCrossFade(state, duration, region); break;
        case 11: case 12: case 13: case 14: RunScrollIn(state, kind, duration); break;
        case 15: RunMaskWipe(state, duration, mask, region); break;
        case 16: case 17: RunMosaic(state, kind, duration); break;
        case 18: RunMaskFade(state, duration, mask, region); break;
        case 90: RunHold(state, duration); break;
        default: break;
    }
}

}  // namespace

void ResetEffectSettings(EngineState& state) {
    EffectState& effects = state.effects;
    effects = EffectState{};
    effects.table[0].kind = 0;
    effects.table[1].kind = 1;
}

bool SkippingEffects(const EngineState& state) { return state.input.skipMode || SkipKeyHeld(state); }

void RunEffect(EngineState& state, int kind, int duration, const std::string& mask, std::optional<ClipRect> rect) {
    state.busyWork += kBusyWorkPerScreenUpdate;
    ++state.surfaces.screenWork;  // plug-in effects draw into the display and the window picture themselves
    const EffectState& effects = state.effects;
    const bool skipping = SkippingEffects(state);
    if (kind == 99 && effects.effectSpeed != 2 && !(effects.effectCut && skipping)) {
        RunEffectPlugin(state, duration, mask, rect);
        return;
    }
    if (kind == -1) ReportError(state, "エラー", "未定義のエフェクトを使いました");
    if (kind == 0) return;

    EffectRegion region = RegionOf(state, rect);
    state.scene.dirty = {};
    if (effects.effectSpeed == 1) duration /= 2;
    if (effects.effectSpeed == 2) kind = 1;
    if (skipping) {
        if (effects.effectCut) kind = 1;
        else duration /= 8;
    }
    if (region.width < 1 || region.height < 1) return;
    if (!KnownKind(kind)) ReportError(state, "エラー", "不正なエフェクト番号です。EFFECT命令をチェックしてください。");

    // The mosaic and the hold always work on the whole screen.
    if (kind == 16 || kind == 17 || kind == 90) region = RegionOf(state, std::nullopt);
    RunKind(state, kind, std::max(duration, 0), mask, region);
    if (LeavesScreenAsItIs(kind)) {
        SleepBlank(state);
        AddDirty(state, 0, 0, state.screen.width, state.screen.height);
        return;
    }
    Finish(state, kind, region);
}

void RunTableEffect(EngineState& state, int number, std::optional<ClipRect> rect) {
    if (number < 0 || number >= int(state.effects.table.size())) {
        RunEffect(state, -1, 0, std::string(), rect);
        return;
    }
    // A copy: the mask string must outlive whatever the transition's pumping does to the table.
    const EffectEntry entry = state.effects.table[size_t(number)];
    RunEffect(state, entry.kind, entry.duration, entry.mask, rect);
}

}  // namespace vantrelle
