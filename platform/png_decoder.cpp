// PNG decoding from memory with libpng: every format expanded to 8-bit blue, green, red (and alpha).
#include "platform/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace vantrelle::platform {
namespace {

// libpng's error callback must not return: it jumps back to the setjmp of the phase that is running.
// Nothing is printed; the caller reports the failure by its return value.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// The bytes being decoded and how far libpng has read them.
struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Reads past the end are an error (a file cut short), never a read outside the buffer.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (count > input->size - input->position) png_error(png, "truncated");
    std::memcpy(out, input->data + input->position, count);
    input->position += count;
}

struct PictureShape {
    uint32_t width;
    uint32_t height;
    int channels;   // 3 (blue, green, red) or 4 (with alpha)
    size_t rowBytes;
};

// Phase one: signature, header and the transformations to 8-bit BGR(A). Only plain data in this frame, so
// a longjmp out of libpng skips no destructor.
bool ReadHeader(png_structp png, png_infop info, MemoryInput& input, PictureShape& shape) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &input, ReadFromMemory);
    png_set_user_limits(png, kMaxDecodedSide, kMaxDecodedSide);
    png_read_info(png, info);
    png_set_expand(png);            // palettes, low-depth grey and the transparency chunk
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    shape.width = png_get_image_width(png, info);
    shape.height = png_get_image_height(png, info);
    shape.channels = png_get_channels(png, info);
    shape.rowBytes = png_get_rowbytes(png, info);
    if (shape.width < 1 || shape.height < 1 || shape.width > uint32_t(kMaxDecodedSide) ||
        shape.height > uint32_t(kMaxDecodedSide))
        return false;
    if (png_get_bit_depth(png, info) != 8 || (shape.channels != 3 && shape.channels != 4)) return false;
    if (shape.rowBytes != size_t(shape.width) * size_t(shape.channels)) return false;
    if (int64_t(shape.width) * shape.height > kMaxDecodedPixels) return false;
    const int64_t stride = (int64_t(shape.width) * 3 + 3) / 4 * 4;
    return stride * shape.height <= kMaxDecodedBytes;
}

// Phase two: every row (all passes of an interlaced file) into the caller's row pointers.
bool ReadPixels(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// Copies the top-down BGR(A) rows into the bottom-up layout; the alpha plane is kept only when some pixel
// is not fully opaque.
void StorePicture(const std::vector<uint8_t>& rowsTopDown, const PictureShape& shape, DecodedPicture& out) {
    out.width = int(shape.width);
    out.height = int(shape.height);
    out.stride = (out.width * 3 + 3) / 4 * 4;
    out.bgr.assign(size_t(out.stride) * size_t(out.height), 0);
    const bool hasAlpha = shape.channels == 4;
    if (hasAlpha) out.alpha.assign(size_t(out.width) * size_t(out.height), 255);
    bool translucent = false;
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* src = rowsTopDown.data() + size_t(y) * shape.rowBytes;
        const size_t bottomUpRow = size_t(out.height - 1 - y);
        uint8_t* dst = out.bgr.data() + bottomUpRow * size_t(out.stride);
        uint8_t* alpha = hasAlpha ? out.alpha.data() + bottomUpRow * size_t(out.width) : nullptr;
        for (int x = 0; x < out.width; ++x, src += shape.channels) {
            dst[x * 3 + 0] = src[0];
            dst[x * 3 + 1] = src[1];
            dst[x * 3 + 2] = src[2];
            if (alpha) {
                alpha[x] = src[3];
                translucent |= src[3] != 255;
            }
        }
    }
    if (!translucent) out.alpha.clear();
}

}  // namespace

bool DecodePng(std::span<const uint8_t> bytes, DecodedPicture& out) {
    out = DecodedPicture{};
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryInput input{bytes.data(), bytes.size(), 0};
    PictureShape shape{};
    bool ok = ReadHeader(png, info, input, shape);
    if (ok) {
        std::vector<uint8_t> rowsTopDown(shape.rowBytes * shape.height);
        std::vector<png_bytep> rows(shape.height);
        for (uint32_t y = 0; y < shape.height; ++y) rows[y] = rowsTopDown.data() + size_t(y) * shape.rowBytes;
        ok = ReadPixels(png, rows.data());
        if (ok) StorePicture(rowsTopDown, shape, out);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

}  // namespace vantrelle::platform
