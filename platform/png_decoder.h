// PNG pictures decoded from memory (libpng) into the neutral picture of platform/jpeg_decoder.h.
#pragma once

#include <span>

#include "platform/jpeg_decoder.h"

namespace vantrelle::platform {

// Decodes the PNG file image `bytes`: every colour type and bit depth becomes 8-bit blue, green, red;
// interlaced files are de-interlaced. An alpha channel or a transparency chunk fills `out.alpha`, unless every
// pixel is fully opaque (then it stays empty). False, with `out` empty, for data that is not a PNG, is cut
// short, is corrupt, or is larger than the decoder limits. Never throws; never reads outside `bytes`.
bool DecodePng(std::span<const uint8_t> bytes, DecodedPicture& out);

}  // namespace vantrelle::platform
