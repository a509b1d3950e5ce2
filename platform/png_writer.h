// Writes a 24-bit frame as an 8-bit RGB PNG (libpng). Used for screenshots by both backends.
#pragma once

#include <string>

#include "platform/platform.h"

namespace vantrelle::platform {

// False when the file cannot be written; a partial file is removed.
bool WritePng(const std::string& path, const FrameView& frame);

}  // namespace vantrelle::platform
