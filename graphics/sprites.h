// The sprite table: the 1000 numbered free-standing pictures of scripts, their switches and text-image font,
// the operations other layers use on them (lookup with the range check, rectangles for dirty marking,
// loading, visibility), the two sprite passes of RefreshScene and the cell animation tick of the waits.
//
// Everything here runs on the main thread. The table is created once with EngineState and never resized,
// so a SpriteSlot& stays valid for the life of the state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

inline constexpr int kSpriteCount = 1000;           // sprites 0..999
inline constexpr size_t kMaxSpriteNameBytes = 255;  // an image specification is kept to this many bytes

// One sprite.
struct SpriteSlot {
    // The image specification shown; empty: no sprite (nothing is drawn, most commands do nothing). A name
    // of "*" and a number is a layer plug-in sprite, whose surface is a 1×1 placeholder and whose rectangle
    // is the whole screen.
    std::string name;
    // The picture with its cell, animation, transparency and `alpha` attributes. The drawing commands and
    // the plug-in calls set `surface.cell` and `surface.alpha` before drawing; the animation tick advances
    // `cell` and stamps `animStartTime`.
    Surface surface;
    bool visible = false;  // drawn, and animated, only when set
    int32_t x = 0;         // top-left position on the screen (any value; off-screen parts are not drawn)
    int32_t y = 0;
    uint32_t layerLastTick = 0;  // layer sprites: platform clock (ms) of the layer's last Timer call

    bool Loaded() const { return !name.empty(); }
    bool IsLayer() const { return !name.empty() && name[0] == '*'; }
    // The width of one cell as drawn (half the cell for ModeAlpha pictures); 0 without a picture.
    int VisibleWidth() const { return surface.Empty() ? 0 : surface.CellWidth(); }
    int Height() const { return surface.Empty() ? 0 : surface.height; }
};

// The text-image font that `spfont` sets; `width` −1 means unset (text images then use the text window's).
struct SpriteFont {
    std::string face;      // Shift-JIS face name
    int32_t width = -1;    // character cell size in pixels
    int32_t height = 0;
    int32_t advance = 0;      // width + horizontal pitch
    int32_t lineAdvance = 0;  // height + vertical pitch
    bool bold = false;
    bool shadow = false;
};

// Held by EngineState as `sprites`.
struct SpriteState {
    SpriteState() : slots(kSpriteCount) {}

    std::vector<SpriteSlot> slots;  // always kSpriteCount entries; index = sprite number
    bool allSpriteHide = false;     // `allsphide`: no sprite is composed (standing images follow notEraseMan)
    SpriteFont font;                // `spfont`
};

// ---- lookup
// Sprite `number`; a number outside 0..999 is a script error (caption "エラー"), which does not return.
// Every command and call that takes a sprite number from a script goes through here.
SpriteSlot& SpriteAt(EngineState& state, int64_t number);
// Whether `number` names a sprite (0..999).
constexpr bool ValidSpriteNumber(int64_t number) { return number >= 0 && number < kSpriteCount; }

// ---- rectangles
// Marks the sprite's rectangle (x, y) – (x + visibleWidth + 1, y + height + 1) dirty, or the whole screen
// for a layer sprite. Computed in 64 bits and cut to the screen first, so no position or size overflows;
// a rectangle wholly off the screen marks nothing. Nothing for a sprite without a picture.
void MarkSpriteDirty(EngineState& state, const SpriteSlot& sprite);

// ---- changes other layers make (each marks what it changes dirty; the caller refreshes)
// Loads `specification` into the sprite as `lsp` does, without the text window's erase step and without
// reading the script: the old rectangle is marked when the sprite was shown, the name stored, the picture
// loaded (the same specification again only returns to cell 0), and the new rectangle marked when
// `visible`. `alpha` ≥ 0 replaces the opacity; −1 keeps it. For save-file loading and other layers that
// put a picture into a sprite.
void LoadSprite(EngineState& state, int number, std::string_view specification, bool visible, int32_t alpha = -1);
// Empties the sprite (name, picture) and marks its rectangle when it was shown. Position kept.
void ClearSprite(EngineState& state, SpriteSlot& sprite);
// Every sprite empty and hidden at (0, 0), allsphide off (reset and before a load). Marks nothing.
void ResetSprites(EngineState& state);
// The text-image font back to unset (initialisation).
void ResetSpriteFont(EngineState& state);
// Sets the visibility of sprite `number`; out-of-range numbers and unnamed sprites are ignored. Marks the
// rectangle when the flag changed. For `textoff`/`texton` and the window chips.
void SetSpriteVisible(EngineState& state, int number, bool visible);

// ---- the scene and the waits
// Whether a visible, opaque (ModeCopy, alpha exactly 255) sprite covers the whole screen, so the scene may
// skip drawing the background under it.
bool SpriteCoversScreen(const EngineState& state);
// Composes the visible sprites numbered `from` down to `to` (inclusive, from ≥ to, both in 0..999) onto
// the scene surface, clipped to `clip`; a layer sprite calls its layer plug-in's Draw. Called by
// RefreshScene for its two passes.
void DrawSpriteRange(EngineState& state, int from, int to, const ClipRect& clip);
// The animation tick: calls the Timer of every visible layer sprite whose interval has passed, advances
// every visible animated sprite, then every standing image, whose cell time
// is over; marks only the changed rectangles, and when anything changed refreshes the dirty rectangle and
// shows it with an instant transition. Stops looking further as soon as an input event waits. Called on
// every pass of every wait.
void AnimateCells(EngineState& state);

}  // namespace vantrelle
