// Effect plug-ins (kind 99): opening "name.so" for "name.dll/parameters", calling its Effect with the
// window and the two screen pictures, and showing the new picture when it returns.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/message_pump.h"
#include "graphics/effects.h"
#include "graphics/image_spec.h"
#include "graphics/screen_surfaces.h"
#include "platform/files.h"
#include "plugin/effect_plugin.h"
#include "plugin/plugin_library.h"

namespace vantrelle {
namespace {

// The Effect of the named plug-in, opening it on first use.
VantEffect FindEffect(EngineState& state, const std::string& dllName) {
    return reinterpret_cast<VantEffect>(
        FindPluginSymbol(state, dllName, VANT_EFFECT_NAME));
}

VantEffectSurface Describe(Surface& surface) {
    return VantEffectSurface{surface.width, surface.height, surface.Stride(), 24, surface.pixels.data()};
}

// What the window record's callbacks reach. An engine exit raised while the plug-in waits (the clock limit,
// a close) cannot unwind through the plug-in's C frames: it is kept, later waits return at once, and it is
// raised again once Effect has returned.
struct PluginCall {
    EngineState* state = nullptr;
    std::exception_ptr pending;
};

void PresentWindow(void* context) {
    auto* call = static_cast<PluginCall*>(context);
    if (call->pending) return;
    MarkWholeWindowChanged(*call->state);
    UpdateWindow(*call->state);
}

void WaitWindow(void* context, uint32_t milliseconds) {
    auto* call = static_cast<PluginCall*>(context);
    if (call->pending) return;
    try {
        WaitPumping(*call->state, milliseconds);
    } catch (...) {
        call->pending = std::current_exception();
    }
}

uint32_t WindowTicks(void* context) { return static_cast<PluginCall*>(context)->state->platform->Ticks(); }

}  // namespace

void RunEffectPlugin(EngineState& state, int duration, const std::string& dllString, std::optional<ClipRect> rect) {
    const int w = state.screen.width, h = state.screen.height;
    ClipRect r = rect.value_or(ClipRect{0, 0, w - 1, h - 1});
    r.left = std::clamp(r.left, 0, w - 1);
    r.right = std::clamp(r.right, 0, w - 1);
    r.top = std::clamp(r.top, 0, h - 1);
    r.bottom = std::clamp(r.bottom, 0, h - 1);
    if (state.effects.effectSpeed == 1) duration /= 2;
    if (SkippingEffects(state) && !state.effects.effectCut) duration /= 8;
    duration = std::max(duration, 0);  // as for the built-in kinds: a negative duration is no time at all

    const size_t slash = dllString.find('/');
    const std::string dllName = dllString.substr(0, slash);
    const std::string parameters = slash == std::string::npos ? std::string() : dllString.substr(slash + 1);
    const VantEffect effect = FindEffect(state, dllName);
    if (effect == nullptr) ReportError(state, "エラー", "エフェクトに指定したDLLが不正です");

    ScreenSurfaces& s = state.surfaces;
    PluginCall call{&state, nullptr};
    VantEffectWindow window{Describe(s.window), &call, PresentWindow, WaitWindow, WindowTicks};
    VantEffectSurface display = Describe(s.display), scene = Describe(s.scene);
    const VantEffectRect region{r.left, r.top, r.right, r.bottom};
    effect(&window, &display, &scene, s.display.pixels.data(), s.scene.pixels.data(), &region, parameters.c_str(),
           duration);
    if (call.pending) std::rethrow_exception(call.pending);

    if (r.right >= r.left && r.bottom >= r.top) {
        s.display.BitBlt(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, s.scene, r.left, r.top);
        CopyToWindow(state, s.display, r);
        // The plug-in may have drawn anywhere in the window picture: show it as it now stands.
        MarkWholeWindowChanged(state);
        UpdateWindow(state);
    }
    state.scene.dirty = {};
    if (state.effects.effectBlank > 0) EngineSleep(state, uint32_t(state.effects.effectBlank));
}

}  // namespace vantrelle
