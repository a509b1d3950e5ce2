// The transition kinds behind RunEffect and the per-frame pixel work of the blending kinds, shared by
// graphics/effects.cpp (the dispatcher and the finish), graphics/effect_kinds.cpp (the kinds), the tests and
// the benchmarks. Internal to the effects: scripts reach all of this through RunEffect.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

// The region of one transition: inclusive, inside the screen, never empty.
struct EffectRegion {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width - 1; }
    int Bottom() const { return top + height - 1; }
    ClipRect Clip() const { return ClipRect{left, top, Right(), Bottom()}; }
};

// ---- per-frame pixel work (24-bit screen-size surfaces; the region lies inside every one of them)

// One cross-fade frame: the bytes of each region row whose offset from the row's first region byte has the
// parity `parity` (1: odd, 0: even) become T[level][new] + T[255 − level][old] in `work`.
void CrossFadeFrame(Surface& work, const Surface& newPicture, const Surface& oldPicture, EffectRegion region,
                    int level, int parity);

// One mask-wipe frame: every region pixel whose mask value (the blue byte of `mask`) is ≤ threshold is
// copied from `newPicture` into `display`, and its mask value becomes 255 so it is copied only once.
void MaskWipeFrame(Surface& display, Surface& mask, const Surface& newPicture, EffectRegion region,
                   int threshold);

// One mask cross-fade frame at level L: for each region pixel not yet done, diff = L − mask value; diff
// above 254 copies the new pixel and marks it done (`done` holds one byte per screen pixel, row-major from
// the top); 0 < diff ≤ 254 blends T[diff][new] + T[255 − diff][old] into `display`.
void MaskFadeFrame(Surface& display, const Surface& oldPicture, const Surface& newPicture, const Surface& mask,
                   std::span<uint8_t> done, EffectRegion region, int level);

// Fills `dest` with n × n blocks of `source`, laid from the first row in memory (the picture's bottom row)
// and from x = 0, each in the colour of its first pixel in memory order (its bottom-left pixel).
void MosaicFrame(Surface& dest, const Surface& source, int n);

// Tiles the first cell (CellWidth × height) of `mask` over the whole of `work` from (0, 0); an empty or
// undrawable mask leaves `work` black (every mask value 0).
void TileMask(Surface& work, const Surface& mask);

// ---- stepping: every stepped kind takes the step's start time, draws, then ends the step here.
// Shows the window picture, pumps the window's events once (PumpMessage) and sleeps whatever is left of
// `stepTime` ms since `start` (platform ticks); a late step is not made up.
void EndStep(EngineState& state, uint32_t start, int64_t stepTime);
// Sleeps until `ms` have passed since `start` (nothing when they have).
void SleepUntil(EngineState& state, uint32_t start, int64_t ms);

// ---- the kinds: each draws the transition up to, not including, the finish; the region is final and
// the duration has been through the speed rules.
void RunShutter(EngineState& state, int kind, int duration, EffectRegion region);      // 2..5
void RunCurtain(EngineState& state, int kind, int duration, EffectRegion region);      // 6..9
void RunCrossFade(EngineState& state, int duration, EffectRegion region);              // 10
void RunScrollIn(EngineState& state, int kind, int duration);                          // 11..14
void RunMaskWipe(EngineState& state, int duration, const std::string& mask, EffectRegion region);  // 15
void RunMosaic(EngineState& state, int kind, int duration);                            // 16, 17
void RunMaskFade(EngineState& state, int duration, const std::string& mask, EffectRegion region);  // 18
void RunHold(EngineState& state, int duration);                                        // 90

}  // namespace vantrelle
