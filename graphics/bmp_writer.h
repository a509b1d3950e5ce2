// The BMP file writer of the authoring commands: a surface as an uncompressed BMP file, written whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

// The BMP file image of `surface`: the 14-byte file header, the 40-byte information header, the palette of
// palette pictures and the pixel rows bottom-up as the surface holds them. 24-bit (and 16-, 32-bit)
// surfaces have no palette; 1-, 4- and 8-bit ones write their colours-used count of entries, or the full
// 2^bits when that count is 0 (entries the surface lacks are written as zero). The resolutions are the
// surface's own. Empty for an empty surface or one whose pixel buffer is shorter than its rows.
std::vector<uint8_t> EncodeBmp(const Surface& surface);

// Writes EncodeBmp(surface) as the game file `name` (Shift-JIS, relative to the game folder) through the
// atomic writer: the old file stays whole when the write fails. False when nothing was written.
bool WriteBmp(EngineState& state, const Surface& surface, const std::string& name);

}  // namespace vantrelle
