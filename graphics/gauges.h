// The bar gauges and three-digit number displays that scripts define with `bar` and `prnum` and that the
// scene refresh draws over the colour filters, under the text window.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// A number display's ink as last drawn: the coverage (0..255) of each of its 3 × charWidth by charHeight
// output pixels, rows top-down, kept so that a refresh rasterises the digits only when they change.
struct NumberInk {
    bool valid = false;
    int32_t value = 0;       // what it was drawn for
    int32_t charWidth = 0;
    int32_t charHeight = 0;
    int width = 0;           // output pixels held (cut to the screen)
    int height = 0;
    std::vector<uint8_t> coverage;
};

// Held by EngineState as `gauges`; everything off at start-up.
struct GaugeState {
    std::array<BarSlot, kGaugeSlots> bars;
    std::array<NumberSlot, kGaugeSlots> numbers;
    std::array<NumberInk, kGaugeSlots> inks;  // by number; refreshed from `numbers` as needed
};

// Draws every bar that is on and meets `clip` (inclusive), then every number that is, onto the scene
// surface, cut to `clip`. Called by RefreshScene.
void DrawGauges(EngineState& state, const ClipRect& clip);

}  // namespace vantrelle
