// JPEG (libjpeg-turbo) and PNG (libpng) encoders writing into memory, for fixtures and tools.
#include "platform/picture_encoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include "platform/jpeg_decoder.h"

namespace vantrelle::platform {
namespace {

// The byte count a packed picture of these sizes has, or 0 when the sizes are out of range. Pictures are held
// to the decoders' limits, so whatever is encoded here can also be read back.
size_t PackedBytes(int width, int height, int channels) {
    if (width < 1 || height < 1 || width > kMaxDecodedSide || height > kMaxDecodedSide) return 0;
    const int64_t bytes = int64_t(width) * height * channels;
    return bytes > kMaxDecodedBytes ? 0 : size_t(bytes);
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to CompressRows.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
void OnJpegMessage(j_common_ptr, int) {}

// Everything libjpeg touches, as plain C data owned by EncodeJpeg's frame (no destructors to skip).
struct JpegEncoder {
    jpeg_compress_struct info;
    JpegErrorManager error;
    bool created;
    unsigned char* buffer;  // malloc'd by libjpeg's memory destination
    unsigned long size;
};

// Runs every libjpeg call that may jump. Only plain data in this frame, so a longjmp out of libjpeg skips no
// destructor. Returns false on any libjpeg error.
bool CompressRows(JpegEncoder& e, int width, int height, bool grey, const uint8_t* pixels, int quality) {
    e.info.err = jpeg_std_error(&e.error.base);
    e.error.base.error_exit = OnJpegError;
    e.error.base.emit_message = OnJpegMessage;
    if (setjmp(e.error.jump)) return false;
    jpeg_create_compress(&e.info);
    e.created = true;
    jpeg_mem_dest(&e.info, &e.buffer, &e.size);
    e.info.image_width = JDIMENSION(width);
    e.info.image_height = JDIMENSION(height);
    e.info.input_components = grey ? 1 : 3;
    e.info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, quality, TRUE);
    jpeg_start_compress(&e.info, TRUE);
    const size_t rowBytes = size_t(width) * size_t(e.info.input_components);
    while (e.info.next_scanline < e.info.image_height) {
        // libjpeg takes non-const rows but only reads them.
        JSAMPROW row = const_cast<uint8_t*>(pixels + size_t(e.info.next_scanline) * rowBytes);
        if (jpeg_write_scanlines(&e.info, &row, 1) != 1) return false;
    }
    jpeg_finish_compress(&e.info);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(int width, int height, bool grey, std::span<const uint8_t> topDownPixels,
                                int quality) {
    const size_t expected = PackedBytes(width, height, grey ? 1 : 3);
    if (expected == 0 || topDownPixels.size() != expected || quality < 1 || quality > 100) return {};
    JpegEncoder e;
    std::memset(&e, 0, sizeof e);
    const bool ok = CompressRows(e, width, height, grey, topDownPixels.data(), quality);
    if (e.created) jpeg_destroy_compress(&e.info);
    std::vector<uint8_t> out;
    if (ok && e.buffer != nullptr) {
        try {
            out.assign(e.buffer, e.buffer + e.size);
        } catch (const std::bad_alloc&) {
            out.clear();
        }
    }
    std::free(e.buffer);
    return out;
}

std::vector<uint8_t> EncodePng(int width, int height, int channels, std::span<const uint8_t> topDownPixels) {
    static constexpr png_uint_32 kFormats[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    if (channels < 1 || channels > 4) return {};
    const size_t expected = PackedBytes(width, height, channels);
    if (expected == 0 || topDownPixels.size() != expected) return {};
    // libpng's simplified interface keeps its own error jumps inside the library: first the size, then the
    // file image itself.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = kFormats[channels - 1];
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, topDownPixels.data(), 0, nullptr)) return {};
    std::vector<uint8_t> out;
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, topDownPixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

}  // namespace vantrelle::platform
