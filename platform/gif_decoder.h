// GIF pictures decoded from memory (giflib) into the neutral picture the graphics code copies into a surface.
#pragma once

#include <cstdint>
#include <span>

#include "platform/jpeg_decoder.h"

namespace vantrelle::platform {

// Decodes the first image of the GIF file image `bytes` onto a canvas of the file's logical screen size:
// pixels the image does not cover, and its transparent pixels, are black. False, with `out` empty, for data
// that is not a GIF, is cut short or corrupt, has no image, or is larger than kMaxDecodedSide /
// kMaxDecodedBytes. Never throws; never reads outside `bytes`.
bool DecodeGif(std::span<const uint8_t> bytes, DecodedPicture& out);

}  // namespace vantrelle::platform
