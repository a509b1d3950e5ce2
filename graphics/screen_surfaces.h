// The screen-sized surfaces: what the window shows, the composed scene, the background and the work
// surfaces; and the window's own picture, through which everything reaches the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

// A picture that lies above everything the window picture receives, as a video window lies over the main
// window: the movie on screen. `pixels` holds width × height pixels (blue, green, red), rows from the top,
// borrowed from its owner, who clears the overlay before the pixels go.
struct WindowOverlay {
    std::span<const uint8_t> pixels;  // empty: no overlay
    int x = 0, y = 0, width = 0, height = 0;
};

struct ScreenSurfaces {
    Surface display;     // what the window shows after every transition (the old picture of the next one)
    Surface scene;       // the composed scene (the new picture)
    Surface background;
    Surface effectWork;
    Surface blackWork;   // filled with black at creation
    // The picture in the window right now. Transitions, text and cursors copy pieces of other surfaces into
    // it (CopyToWindow) and then show it (UpdateWindow); it is what screenshots and repaints show.
    Surface window;
    // What was copied into the window picture since the last UpdateWindow (inclusive), if anything.
    std::optional<ClipRect> windowDirty;
    // Counts the work that may set the window picture apart from the display: every change of the window
    // picture (the functions below), every transition, every command, every window message or timer turn
    // and every reset.
    // Text output notes it after copying the text window, and while it has not moved copies only the
    // cells it drew since: the rest of the window picture still equals the display.
    uint64_t screenWork = 0;
    // Put back over whatever was copied into its rectangle at every UpdateWindow.
    WindowOverlay overlay;
};

// (Re)creates every screen surface at the current screen size. Called by the initialisation.
void CreateScreenSurfaces(EngineState& state);
// Fills the display black and shows it, and fills the work surfaces with their colours (reset).
void ClearScreenForReset(EngineState& state);

// Copies the inclusive rectangle `rect` of `source` (a screen-size 24-bit surface) to the same place of the
// window picture, cut to the screen. Nothing is shown until UpdateWindow.
void CopyToWindow(EngineState& state, const Surface& source, ClipRect rect);
// Copies the w × h rectangle at (sx, sy) of `source` to (x, y) of the window picture, cut to both (the
// scrolling transitions bring the new picture in at the window's edge, not at its own place).
void CopyToWindowAt(EngineState& state, const Surface& source, int sx, int sy, int w, int h, int x, int y);
// Copies the whole of `source` to the window picture.
void CopyWholeToWindow(EngineState& state, const Surface& source);
// Moves the window picture's content by (dx, dy) pixels; what moves in from outside keeps the old pixels.
void ScrollWindow(EngineState& state, int dx, int dy);
// Widens what UpdateWindow shows by the inclusive rectangle (cut to the screen), or by the whole window
// picture, for code that draws into the window picture itself.
void MarkWindowChanged(EngineState& state, ClipRect rect);
void MarkWholeWindowChanged(EngineState& state);
// Shows what was copied into the window picture since the last call, with the overlay put back over it. The platform takes the changed part
// at once (repaints and screenshots are exact) and puts it on the screen at the display's pace, so calling
// this after every glyph or transition step costs only the copy of what changed.
void UpdateWindow(EngineState& state);
// The paint handler: the whole display surface to the window, shown at once.
void PresentDisplay(EngineState& state);

}  // namespace vantrelle
