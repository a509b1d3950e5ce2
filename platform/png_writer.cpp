// Screenshots: a 24-bit frame encoded as an 8-bit RGB PNG in memory (libpng), then written whole or not at all.
#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vantrelle::platform {
namespace {

// Larger pictures are refused rather than risking size arithmetic overflow; no game screen comes close.
constexpr int kMaxSide = 1 << 15;

bool FrameIsUsable(const FrameView& frame) {
    return frame.pixels != nullptr && frame.width > 0 && frame.height > 0 && frame.width <= kMaxSide &&
           frame.height <= kMaxSide && frame.stride >= frame.width * 3;
}

// libpng reports errors by calling this; it must not return, so it jumps back to EncodeFrame's setjmp.
// Nothing is printed: the caller reports the failure by its return value.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Runs every libpng call that may jump. Only trivially destructible locals live here, so a longjmp out of
// libpng skips no destructor; `row` is owned by the caller for the same reason.
// Appends libpng's output to the caller's buffer; a failed allocation becomes a libpng error rather than
// an exception thrown through C frames.
void AppendOutput(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool grown = true;
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        grown = false;
    }
    if (!grown) png_error(png, "out of memory");
}
void FlushNothing(png_structp) {}

bool EncodeFrame(png_structp png, png_infop info, std::vector<uint8_t>* out, const FrameView& frame, uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, AppendOutput, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto stride = static_cast<std::size_t>(frame.stride);
    for (int y = 0; y < frame.height; ++y) {
        // PNG rows run top to bottom; a bottom-up frame keeps its top row last in memory.
        const int sourceRow = frame.bottomUp ? frame.height - 1 - y : y;
        const uint8_t* src = frame.pixels + static_cast<std::size_t>(sourceRow) * stride;
        for (int x = 0; x < frame.width; ++x) {
            row[x * 3 + 0] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3 + 0];
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

bool EncodeToMemory(std::vector<uint8_t>& out, const FrameView& frame) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<uint8_t> row(static_cast<std::size_t>(frame.width) * 3);
    const bool ok = EncodeFrame(png, info, &out, frame, row.data());
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace

bool WritePng(const std::string& path, const FrameView& frame, FileFaults* faults) {
    if (!FrameIsUsable(frame) || path.empty()) return false;
    std::vector<uint8_t> encoded;
    if (!EncodeToMemory(encoded, frame)) return false;
    std::string error;
    return WriteFileAtomically(path, encoded, error, faults);
}

}  // namespace vantrelle::platform
