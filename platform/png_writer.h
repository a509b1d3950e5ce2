// Writes a 24-bit frame as an 8-bit RGB PNG (libpng). Used for screenshots by both backends.
#pragma once

#include <string>

#include "platform/file_writer.h"
#include "platform/platform.h"

namespace vantrelle::platform {

// False when the file cannot be written; an earlier file of that name is then unchanged.
bool WritePng(const std::string& path, const FrameView& frame, FileFaults* faults = nullptr);

}  // namespace vantrelle::platform
