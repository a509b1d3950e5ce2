// The shakes and the flash: animations drawn straight into the window's picture from the display surface,
// frame by frame on the clock, without pumping events. Headless runs show each frame at a fixed virtual
// time. The display surface is never changed (the flash excepted, which leaves everything white).
#pragma once

#include <cstdint>

namespace vantrelle {

struct EngineState;

// `quake`: duration / 100 passes of 100 ms, each showing the display moved by a random multiple of
// `amplitude` in −3..3 on each axis with black where it leaves the window uncovered; then the display at
// its place.
void RunQuake(EngineState& state, int32_t amplitude, int32_t duration);
// `quakex` / `quakey`: `amplitude` damped swings left and right (up and down), each position held
// duration / (16 × amplitude) ms; then the display at its place. Nothing but that for amplitude ≤ 0 or a
// hold of 0 ms.
void RunQuakeX(EngineState& state, int32_t amplitude, int32_t duration);
void RunQuakeY(EngineState& state, int32_t amplitude, int32_t duration);
// `flushout` / `yugami`: 28 frames zooming into the centre of the display while fading to white, each at
// least duration / 27 ms; then the display, the scene and the background are white.
void RunFlushOut(EngineState& state, int32_t duration);

}  // namespace vantrelle
