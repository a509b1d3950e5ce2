// JPEG decoding from memory with libjpeg-turbo, straight into bottom-up blue-green-red rows.
#include "platform/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace vantrelle::platform {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the setjmp of
// the phase that is running. A file cut short is only a warning to libjpeg (it pads the picture with grey);
// we count it as a failure, so that a truncated picture is refused instead of shown half grey. (A file that
// lacks only its end marker looks the same to libjpeg and is refused too.)
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool truncated;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr info, int level) {
    // Nothing is printed; a premature end is remembered.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<ErrorManager*>(info->err)->truncated = true;
}

// Everything libjpeg touches, as plain C data owned by DecodeJpeg's frame (no destructors to skip).
struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager error;
    bool created;
    bool cmyk;
};

// Phase one: header and start of decompression. Only plain data in this frame, so a longjmp out of libjpeg
// skips no destructor. Returns false on any error or a picture over the limits.
bool StartDecoding(Decoder& d, const uint8_t* data, size_t size) {
    d.info.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = OnJpegError;
    d.error.base.emit_message = OnJpegMessage;
    d.error.truncated = false;
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
    const int64_t width = d.info.image_width, height = d.info.image_height;
    if (width < 1 || height < 1 || width > kMaxDecodedSide || height > kMaxDecodedSide) return false;
    if (width * height > kMaxDecodedPixels) return false;
    if ((width * 3 + 3) / 4 * 4 * height > kMaxDecodedBytes) return false;
    d.cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = d.cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&d.info);
    return d.info.output_width == d.info.image_width && d.info.output_height == d.info.image_height;
}

// CMYK rows to blue, green, red. Adobe's files store the inks inverted, which is the common case.
void ConvertCmykRow(const uint8_t* cmyk, uint8_t* bgr, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x) {
        unsigned c = cmyk[x * 4], m = cmyk[x * 4 + 1], y = cmyk[x * 4 + 2], k = cmyk[x * 4 + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        bgr[x * 3 + 0] = uint8_t(y * k / 255);
        bgr[x * 3 + 1] = uint8_t(m * k / 255);
        bgr[x * 3 + 2] = uint8_t(c * k / 255);
    }
}

// Phase two: the rows, each written where a bottom-up picture keeps it. `cmykRow` (width × 4 bytes) is the
// caller's scratch row for CMYK files. Plain data only in this frame, as above.
bool ReadRows(Decoder& d, uint8_t* pixels, size_t stride, uint8_t* cmykRow) {
    if (setjmp(d.error.jump)) return false;
    const unsigned height = d.info.output_height;
    while (d.info.output_scanline < height) {
        uint8_t* target = pixels + size_t(height - 1 - d.info.output_scanline) * stride;
        JSAMPROW row = d.cmyk ? cmykRow : target;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) return false;
        if (d.cmyk) ConvertCmykRow(cmykRow, target, d.info.output_width, d.info.saw_Adobe_marker);
    }
    if (d.error.truncated) return false;
    jpeg_finish_decompress(&d.info);
    return !d.error.truncated;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> bytes, DecodedPicture& out) {
    out = DecodedPicture{};
    if (bytes.empty()) return false;
    Decoder d;
    std::memset(&d, 0, sizeof d);
    bool ok = StartDecoding(d, bytes.data(), bytes.size());
    if (ok) {
        out.width = int(d.info.output_width);
        out.height = int(d.info.output_height);
        out.stride = (out.width * 3 + 3) / 4 * 4;
        out.bgr.assign(size_t(out.stride) * size_t(out.height), 0);
        std::vector<uint8_t> cmykRow(d.cmyk ? size_t(out.width) * 4 : 0);
        ok = ReadRows(d, out.bgr.data(), size_t(out.stride), cmykRow.data());
    }
    if (d.created) jpeg_destroy_decompress(&d.info);
    if (!ok) out = DecodedPicture{};
    return ok;
}

}  // namespace vantrelle::platform
