// Sprite and extended buttons: how they are defined over a sprite, their hover pictures (the sprite's
// second cell, the command strings) and their hit test on the sprite's own pixels.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;
struct ButtonEntry;

// Which sprites a sprite-button command takes.
enum class SpriteButtonRule {
    Loaded,        // spbtn, existspbtn, exbtn, bsp: only a loaded sprite
    SeveralCells,  // cellcheckspbtn, cellcheckexbtn: only a loaded sprite of more than one cell
    Replace,       // spbtn2: any sprite; a button of the same number is replaced instead of added
    Dialect,       // bsp: as Loaded, marked so that bexec answers with the sprite
};

// Adds a button covering sprite `sprite` (its position, visible cell width and height): a sprite button,
// or with non-empty `commands` an extended button. A sprite number outside 0..999 is a script error; a
// sprite the rule does not take is silently left without a button.
void AddSpriteButton(EngineState& state, int sprite, int number, SpriteButtonRule rule, std::string_view commands);

// Before a button wait: every sprite button's sprite back at cell 0 and shown, the default command string
// run when any extended button exists, and the change shown at once.
void ShowSpriteButtonsAtRest(EngineState& state);
// The hover pictures: the button's sprite back to normal (with `noneHoveredNow`, the default command string
// of extended buttons runs as well), or hovered; each change is shown at once.
void ShowSpriteButtonNormal(EngineState& state, const ButtonEntry& entry, bool noneHoveredNow);
void ShowSpriteButtonHovered(EngineState& state, const ButtonEntry& entry);
// transbtn: whether (x, y) inside sprite `sprite`'s current cell is transparent.
bool SpriteTransparentAt(const EngineState& state, int sprite, int x, int y);
// The first pixel of the sprite's first cell that is not transparent (rows from the top, pixels from the
// left), as a screen position in x, y; unchanged when every pixel is transparent.
void FirstOpaquePixel(const EngineState& state, int sprite, int& x, int& y);

}  // namespace vantrelle
