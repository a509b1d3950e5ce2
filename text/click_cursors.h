// The click-wait cursors (cursor 0 marks a click wait, cursor 1 a page wait) and the lookback buttons:
// pictures the engine loads by itself, so a game that ships none of them still starts.
#pragma once

#include <array>
#include <string>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

struct ClickCursor {
    Surface surface;
    std::string spec;  // the image specification it was loaded from (`setcursor` changes it)
    int offsetX = 0;
    int offsetY = 0;
    bool relative = true;
};

struct EngineCursors {
    std::array<ClickCursor, 2> click;
    std::array<Surface, 4> lookbackButtons;  // up on/off, down on/off
    bool lookbackButtonsSet = false;         // `lookbackbutton` chose them in the define block
};

// Reset: cursor 0 from ":l/3,160,2;cursor0.bmp" and cursor 1 from ":l/3,160,2;cursor1.bmp", offsets 0,
// relative placement. A missing picture leaves that cursor blank.
void LoadClickCursors(EngineState& state);
// Initialisation, after the define block: the default lookback buttons unless `lookbackbutton` set them.
void LoadDefaultLookbackButtons(EngineState& state);

}  // namespace vantrelle
