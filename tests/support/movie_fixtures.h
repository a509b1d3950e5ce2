// Movie test support: small AVI movies of solid-colour frames with a tone, made with the engine's own writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/game_folder.h"

namespace vantrelle::testing {

// A movie of `colours.size()` frames at 25 a second, frame i filled with colours[i] (0xRRGGBB); with
// `toneHz` > 0 a mono sine of that pitch at amplitude 8000 as long as the pictures. Written as `name`.
void WriteColourMovie(const GameFolder& game, const std::string& name, int width, int height,
                      const std::vector<uint32_t>& colours, double toneHz);
// A silent movie of `frames` frames at 25 a second, each with its left half `left` and its right half `right`.
void WriteHalvesMovie(const GameFolder& game, const std::string& name, int width, int height, uint32_t left,
                      uint32_t right, int frames);
// `count` frames of `first`, then `count` frames of `second`.
std::vector<uint32_t> TwoColours(uint32_t first, uint32_t second, int count);
// Whether each of red, green and blue of `got` is within `tolerance` of `want` (the encoder is lossy).
bool NearColour(uint32_t got, uint32_t want, int tolerance = 20);

}  // namespace vantrelle::testing
