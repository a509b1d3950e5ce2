// Text output: a display line shown character by character in the text window with its inline codes,
// the settings of the text commands, and the text buttons marked in display lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/surface.h"
#include "text/glyph_renderer.h"

namespace vantrelle {

struct EngineState;

struct TextButtonEntry {
    int number = 0;
    int xStart = 0;
    int xEnd = 0;
    int y = 0;
};

struct WindowEffectSetting {
    int number = 1;
    int duration = 0;
    std::string image;
};

// What the window picture holds of the text window. Right after text output copied the whole window
// rectangle into it, it equalled the display there; an instant line then draws cells into the display
// alone. While the screen work count (ScreenSurfaces::screenWork) is still the one noted after that copy,
// nothing else touched either picture, so the next copy of the window rectangle needs only the cells.
struct TextWindowCopy {
    bool noted = false;
    uint64_t screenWork = 0;
    ClipRect window;     // the rectangle copied, inclusive
    bool drawn = false;  // cells were drawn since, all inside `cells` (inclusive)
    ClipRect cells;
};

// The settings owned by text output. Reset values unless noted.
struct TextOutputState {
    int textMode = 1;                 // 0: no text may be written; the window is not composed; "@", "\" don't wait
    bool textHidden = false;          // texthide: the text layer is not composed (the background still is)
    int eraseSetting = 1;             // 1: HideTextWindow takes the window off; 0: it never does (also start-up)
    bool keepForStandingImages = false;  // erasetextwindow 2: ld/cl leave the window on screen
    WindowEffectSetting windowEffect;    // start-up only
    std::array<int, 3> defaultSpeeds{40, 10, 0};  // start-up only: slow, normal, fast (ms per character)
    int speedSliderMin = 0;           // start-up only: the text speed dialog's range
    int speedSliderMax = 100;
    std::array<int32_t, 256> colourTable{};  // "&" colours, 0xRRGGBB
    std::string clickstrChars;        // two-byte characters that end in an automatic wait
    bool notEraseMan = false;         // define block, never cleared
    bool modeToli = false;
    std::array<TextButtonEntry, 256> textButtons;
    int textButtonCount = 0;
    int pendingHookWait = 0;          // 0 after an "@", 1 after a "\" handed to the textgosub routine
    int lineCharacters = 0;           // byte length of the last display line / 2 (automatic mode)
    bool abortLine = false;           // a wait ended the display (load, reset, jump)
    std::string puttextBuffer;        // puttext's text, copied out of its variable (kept for its capacity)
    TextWindowCopy windowCopy;
};

// Reset: textMode 1, textHidden off, eraseSetting 1, text buttons 0. The clickstr characters are a define
// block setting: they start empty with the fresh record of every initialisation and survive the reset
// that precedes each run of the game block.
void ResetTextOutput(EngineState& state);

// Milliseconds per character in force: textSpeed, or the speed menu's choice when textSpeed is −1.
int EffectiveTextSpeed(const EngineState& state);
// Whether a script inserted the text-speed dialog item (`insertmenu ...,textspeed`): "!sd" and
// textspeeddefault then restore the dialog's speed (defaultSpeeds[0]) instead of handing the speed back to
// the speed menu (−1).
bool TextSpeedItemInMenu(const EngineState& state);
// textSpeed as "!sd" and textspeeddefault set it.
void RestoreDefaultTextSpeed(EngineState& state);
// Runs the window effect (windoweffect's effect, duration and image) over the inclusive `rect`, cut to the
// screen. Used when the window comes on and goes off.
void RunWindowEffect(EngineState& state, ClipRect rect);

// Shows one assembled display line (Shift-JIS, variables already substituted). Called by the main loop,
// puttext, and return (to redo an interrupted "@" or "\"). Returns when the line has been shown or a wait
// ended it early.
void DisplayLine(EngineState& state, std::string_view line);

// Draws the ruby text `ruby` (Shift-JIS, at most 99 bytes, two bytes per glyph) of a ruby group whose base
// begins at pixel (x, y): above the base row (right of the base column in vertical writing), spread over
// `span` pixels, with the ruby size and face of the text window, in `colour`, into the display surface and
// the text layer; then copies the ruby area to the window. Called by DisplayLine at ")".
void DrawRuby(EngineState& state, int x, int y, std::string_view ruby, int span, TextColour colour);

}  // namespace vantrelle
