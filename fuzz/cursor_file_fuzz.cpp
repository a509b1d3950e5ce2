// Fuzzes the cursor-file reader with any bytes: it must refuse or give a picture whose sizes agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "text/cursor_file.h"

using namespace vantrelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CursorPicture picture;
    std::string error;
    if (!ReadCursorFile(std::span(data, size), picture, error)) {
        if (error.empty() || !picture.pixels.empty()) std::abort();
        return 0;
    }
    if (picture.width < 1 || picture.height < 1 || picture.width > kMaxCursorSide || picture.height > kMaxCursorSide)
        std::abort();
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    if (picture.pixels.size() != pixels * 3 || picture.alpha.size() != pixels) std::abort();
    return 0;
}
