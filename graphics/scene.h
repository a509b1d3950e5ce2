// The scene: the background, the three standing images, the layer order in which RefreshScene composes
// them with the sprites, filters and the text window, and the one dirty rectangle that says what changed.
//
// Commands never draw to the window. They change this state and widen `dirty`; the next transition
// (RunEffect) first recomposes the dirty rectangle into the scene surface, then moves it to the display
// surface and the window. Everything here runs on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

// A standing image: 0 left, 1 centre, 2 right.
struct StandingSlot {
    std::string name;  // the image specification shown; empty: the slot is empty and not drawn
    Surface surface;
    int32_t x = 0;     // top-left position on the screen
    int32_t y = 0;
};

// The dirty rectangle, inclusive; all four 0 means empty.
struct DirtyRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// The colour filters applied over the composed scene (set by the filter commands).
struct ColourFilters {
    int negativeMode = 0;     // 0 off; 1 inverted before monochrome; 2 after it
    bool monochrome = false;
    uint8_t monoRed = 0;      // the monochrome colour's bytes
    uint8_t monoGreen = 0;
    uint8_t monoBlue = 0;
};

struct SceneState {
    DirtyRect dirty;
    std::string bgName;       // the last `bg` argument (colour or specification), for saving
    int bgOffsetX = -1;       // `bgalia` placement; −1: off, the background fills the screen
    int bgOffsetY = 0;
    int bgWidth = 0;
    int bgHeight = 0;
    std::array<StandingSlot, 3> slots;
    std::array<int, 3> anchorX{};  // horizontal centres of the slots (W/4, W/2, W/4×3 by default)
    int underline = 0;             // the line the slots stand on (H by default)
    int humanZ = 499;              // sprites above this number are behind the standing images
    std::string humanOrder;        // drawing order of the slots, last character first; empty: l, c, r
    bool windowBack = false;       // the text window is composed between the standing images and the front sprites
    ColourFilters filters;
};

// The start-up values (screen size known): everything above to its default, slots empty.
void ResetSceneSettings(EngineState& state);

// Widens the dirty rectangle to include (left, top)–(right, bottom), then clamps it to the screen. Callers
// pass right = x + width + 1 and bottom = y + height + 1 for a picture at (x, y).
void AddDirty(EngineState& state, int left, int top, int right, int bottom);
// Recomposes the inclusive rectangle (the whole screen when absent) into the scene surface, in the layer
// order. Touches neither the display surface nor the window.
void RefreshScene(EngineState& state, std::optional<ClipRect> rect);
// The dirty rectangle as a clip rectangle (what RefreshScene and RunEffect take after a change).
ClipRect DirtyClip(const EngineState& state);
// Sets the background from the text `bg` takes: "#rrggbb", "black", "white" or an image specification
// (a save slot's background is rebuilt through here). Marks nothing.
void SetBackgroundFromText(EngineState& state, const std::string& text);
// Reads the position letter of the standing-image commands (a word or a string, case ignored): 0 "l",
// 1 "c", 2 "r", 3 "a" when `allowAll`; -1 for anything else, which names no slot.
int ReadSlotPosition(EngineState& state, bool allowAll);
// The effect tail of every picture command, read from scriptPos: an effect number, optionally ", duration"
// and ", mask specification"; then RefreshScene(dirty) and RunEffect. Effect 0 does nothing.
void RunEffectArgument(EngineState& state);

}  // namespace vantrelle
