// The row loops behind the text window's background tint and its text composition over the scene, each in
// a fast form and a plain reference form that gives the same bytes (the tests hold them to that).
//
// Rows are 24-bit (blue, green, red bytes), `pixels` long, starting at the first pixel to change.
#pragma once

#include <cstdint>

namespace vantrelle {

// Every channel multiplied by the window colour's channel: p ← T[c][p] (T = MulTable). The fast form works
// on 32 pixels at a time with AVX2 where the processor has it.
void TintRow(uint8_t* row, int pixels, uint8_t red, uint8_t green, uint8_t blue);
void TintRowPlain(uint8_t* row, int pixels, uint8_t red, uint8_t green, uint8_t blue);

// The text layer over a row: for each pixel x in [0, pixels) with coverage a = coverage[x] ≠ 0, the target
// pixel p becomes min(255, T[p][255 − a] + colour[x]) per channel and, with `shadow` and a pixel to its right
// within `room` pixels, that pixel becomes T[p][255 − a] (composed in its own turn afterwards). The fast form
// passes over runs of zero coverage eight bytes at a time.
void ComposeTextRow(const uint8_t* coverage, const uint8_t* colour, uint8_t* target, int pixels, int room, bool shadow);
void ComposeTextRowPlain(const uint8_t* coverage, const uint8_t* colour, uint8_t* target, int pixels, int room,
                         bool shadow);

}  // namespace vantrelle
