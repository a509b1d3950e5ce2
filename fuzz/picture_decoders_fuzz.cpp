// Fuzz target: any bytes through the PNG and the JPEG decoder wrappers, with the pixel rules of their
// contract checked on what comes out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/image_loader.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"

using namespace vantrelle;

namespace {

void CheckShape(const platform::DecodedPicture& picture) {
    const bool sized = picture.width > 0 && picture.height > 0 &&
                       int64_t(picture.width) * picture.height <= platform::kMaxDecodedPixels;
    const bool rows = picture.stride == (picture.width * 3 + 3) / 4 * 4 &&
                      picture.bgr.size() == size_t(picture.stride) * size_t(picture.height);
    const bool alpha = picture.alpha.empty() || picture.alpha.size() == size_t(picture.width) * size_t(picture.height);
    if (!sized || !rows || !alpha) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // A picture that packs well may name millions of pixels in a few bytes; the decoders take such sizes
    // (up to their limit, tested elsewhere), but the fuzzer keeps to small ones to stay fast.
    if (const auto shape = PictureHeaderSize(bytes); shape && shape->first * shape->second > (int64_t(1) << 20)) return 0;
    platform::DecodedPicture picture;
    if (platform::DecodePng(bytes, picture)) CheckShape(picture);
    else if (!picture.bgr.empty()) __builtin_trap();
    if (platform::DecodeJpeg(bytes, picture)) CheckShape(picture);
    else if (!picture.bgr.empty()) __builtin_trap();
    return 0;
}
