// Fuzzes the GIF decoder behind convgif with any bytes: it must refuse or decode without reading or writing
// outside its buffers, and a decoded picture must hold exactly its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/gif_decoder.h"

using namespace vantrelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::DecodedPicture picture;
    if (platform::DecodeGif(std::span(data, size), picture) &&
        (picture.width < 1 || picture.height < 1 ||
         picture.bgr.size() != size_t(picture.stride) * size_t(picture.height)))
        std::abort();
    return 0;
}
