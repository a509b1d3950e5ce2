// The text drawn on the current page, kept per screen pixel so that the window can be recomposed over a
// changed background by table lookups alone, without drawing a glyph again.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/surface.h"

namespace vantrelle {

// Coverage 0..255 of the text at each screen pixel (0 = no text). Rows top-down, `width` bytes each.
struct TextCoverageMap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;  // width × height

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t At(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t* Row(int y) { return values.data() + size_t(y) * size_t(width); }
    const uint8_t* Row(int y) const { return values.data() + size_t(y) * size_t(width); }
};

// The text layer: `coverage` (TextCoverageMap) and `colour` (TextColourSurface, a screen-size 24-bit
// surface holding per pixel and channel the text colour already multiplied by the coverage, T[c][a]).
struct TextLayer {
    TextCoverageMap coverage;
    Surface colour;

    // Makes both screen-size and empty. Called at start-up with the screen size; false (and both empty)
    // for a size the surfaces refuse.
    bool Create(int width, int height);
    // Coverage 0 and colour black everywhere (ClearTextPage and reset); the sizes stay.
    void Clear();
};

}  // namespace vantrelle
