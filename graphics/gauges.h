// The bar gauges and three-digit number displays that scripts define with `bar` and `prnum` and that the
// scene refresh draws over the colour filters, under the text window.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

inline constexpr int kGaugeSlots = 100;  // bars 0..99 and numbers 0..99

struct BarSlot {
    int32_t value = 0;
    int32_t x = -1;  // −1: off
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t maximum = 0;
    uint32_t colour = 0;  // 0xRRGGBB
};

struct NumberSlot {
    int32_t value = 0;
    int32_t x = -1;  // −1: off
    int32_t y = 0;
    int32_t charWidth = 0;
    int32_t charHeight = 0;
    uint32_t colour = 0;  // 0xRRGGBB
};

// Held by EngineState as `gauges`; everything off at start-up.
struct GaugeState {
    std::array<BarSlot, kGaugeSlots> bars;
    std::array<NumberSlot, kGaugeSlots> numbers;
};

// Draws every bar that is on and meets `clip` (inclusive), then every number that is, onto the scene
// surface, cut to `clip`. Called by RefreshScene.
void DrawGauges(EngineState& state, const ClipRect& clip);

}  // namespace vantrelle
