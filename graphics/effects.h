// Transition effects: the effect table, the effect speed and skip rules, and RunEffect, which moves the
// recomposed part of the scene from the scene surface to the display surface and the window, at once or
// step by step on the clock. Everything runs on the main thread and pumps the window between steps.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

struct EffectEntry {
    int32_t kind = -1;      // −1: undefined
    int32_t duration = 0;   // ms
    std::string mask;       // image specification of kinds 15 and 18 (the DLL string of kind 99)
};


struct EffectState {
    std::array<EffectEntry, 256> table;  // entry 0 kind 0, entry 1 kind 1 at start-up; 2..255 by `effect`
    int effectSpeed = 0;    // 0 normal, 1 half durations, 2 every effect instant
    int effectBlank = 0;    // ms of pause after every effect other than kind 1
    bool effectCut = false; // while skipping, effects are instant instead of eight times faster
};

// The start-up values: the table as above, speed 0, blank 0, cut off. Opened plug-ins stay open.
void ResetEffectSettings(EngineState& state);

// Runs a transition of `kind` over the inclusive rectangle (the whole screen when absent) and returns when
// it is over; the display surface then holds the new picture (except kinds 16 and 90, which leave the
// screen as they say). Clears the dirty rectangle when it starts. Errors (undefined effect, unknown kind,
// bad effect plug-in) end the engine through ReportError.
void RunEffect(EngineState& state, int kind, int duration, const std::string& mask, std::optional<ClipRect> rect);
// Whether effects are being skipped: the skip mode is on or the skip key is held.
bool SkippingEffects(const EngineState& state);

// The effect plug-in path of kind 99 (plugin/effect_plugins.cpp): `dllString` is "name.dll/parameters";
// the plug-in "name.so" in the game folder gets the transition, then the region is shown as it is in the
// scene, the dirty rectangle is cleared and effectBlank passes. `duration` is as the script gave it (the
// speed and skip rules are applied here). A plug-in without `Effect` is reported through ReportError.
void RunEffectPlugin(EngineState& state, int duration, const std::string& dllString,
                     std::optional<ClipRect> rect);

// RunEffect with table entry `number` (0..255; anything else is an undefined effect).
void RunTableEffect(EngineState& state, int number, std::optional<ClipRect> rect);

}  // namespace vantrelle
