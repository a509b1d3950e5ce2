// Text images: the pictures that ":s" image specifications draw from text, one cell per colour, each cell
// the text in that colour on black beside its coverage mask, laid over the scene as a premultiplied
// ModeAlpha picture. Their main users are sprites (menu items, name plates).
//
// Font: with a size part, the `spfont` face when `spfont` was given (else the text window's face), the
// part's width, height and pitch, the text window's bold and shadow; without it, all of `spfont`'s settings
// when given, else the text window's current font settings.
//
// Cell: width = byte length of the text × advance / 2 (plus width − advance when a size part's advance is
// below its width), one pixel more for the shadow (the shadow offset when the window has one, which also
// adds its y offset to the height), 2 more each way for style 2; height = the character height.
//
// Drawing: two bytes at a time from pen x 0 (a lone space or tab byte is passed over without moving the
// pen), the pen moving by the advance; the text ends at its end, at a pair holding a NUL, or once the pen
// passes the cell width. Style 0 blends the glyph renderer's smoothed coverage c (three times the size,
// 3 × 3 kernel) into each pixel D as min(255, T[D][255 − c] + T[colour][c]), the font's weight bold with the
// window's bold and the over-strike with the chosen bold, and with the shadow darkens the pixel to the right
// (or at the shadow offset) to T[D][255 − c]. Style 1 blends the plain-size coverage the same way; style 2
// blends it in black at (x+1, 0), (x, 1), (x+2, 1), (x+1, 2), then in the colour at (x+1, 1). The mask starts
// white and is drawn in black by the same steps. Ink never leaves its own half-cell.
#pragma once

#include "graphics/image_spec.h"
#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

// Renders the text image into `surface` (already reset, its name not yet set) and sets its attributes:
// premultiplied, ModeAlpha, one cell per colour, cell 0, animation mode 3 with the stop duration, the
// animation clock now. A size beyond what a surface may hold, or below one pixel, leaves it empty.
void RenderTextImage(EngineState& state, Surface& surface, const TextImageSpec& spec);

}  // namespace vantrelle
