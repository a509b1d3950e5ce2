// Decoding GIF pictures with giflib: the first frame, through its own or the global colour map.
#include "platform/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vantrelle::platform {
namespace {

// giflib pulls its input through this; it reads from the caller's span and never past its end.
struct MemoryInput {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int wanted) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    if (wanted <= 0) return 0;
    const size_t count = std::min(size_t(wanted), input->bytes.size() - input->position);
    std::memcpy(buffer, input->bytes.data() + input->position, count);
    input->position += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

bool Fits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
           ((width * 3 + 3) / 4 * 4) * height <= kMaxDecodedBytes;
}

// Reads the records up to the first image's descriptor, taking the transparent index from a graphic
// control extension on the way. False at the end of the file or on a broken record.
bool ReadUpToFirstImage(GifFileType* gif, int& transparent) {
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
        }
        while (block != nullptr)
            if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
}

// The first image's colour indices, rows top-down, de-interlaced.
bool ReadIndices(GifFileType* gif, std::vector<GifByteType>& indices) {
    const int width = gif->Image.Width, height = gif->Image.Height;
    indices.assign(size_t(width) * size_t(height), 0);
    const auto readRow = [&](int y) { return DGifGetLine(gif, indices.data() + size_t(y) * size_t(width), width) == GIF_OK; };
    if (!gif->Image.Interlace) {
        for (int y = 0; y < height; ++y)
            if (!readRow(y)) return false;
        return true;
    }
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass])
            if (!readRow(y)) return false;
    return true;
}

}  // namespace

bool DecodeGif(std::span<const uint8_t> bytes, DecodedPicture& out) {
    out = DecodedPicture{};
    MemoryInput input{bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFromMemory, &error));
    if (!gif || !Fits(gif->SWidth, gif->SHeight)) return false;
    int transparent = -1;
    if (!ReadUpToFirstImage(gif.get(), transparent)) return false;
    // The frame's own size is checked before its indices take any memory.
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colours || !Fits(desc.Width, desc.Height)) return false;
    std::vector<GifByteType> indices;
    if (!ReadIndices(gif.get(), indices)) return false;

    const int width = gif->SWidth, height = gif->SHeight;
    out.width = width;
    out.height = height;
    out.stride = (width * 3 + 3) / 4 * 4;
    out.bgr.assign(size_t(out.stride) * size_t(height), 0);
    // The frame may lie partly outside the screen; only what falls inside is drawn.
    const int left = std::max(desc.Left, 0), top = std::max(desc.Top, 0);
    const int right = int(std::min<int64_t>(int64_t(desc.Left) + desc.Width, width));
    const int bottom = int(std::min<int64_t>(int64_t(desc.Top) + desc.Height, height));
    for (int y = top; y < bottom; ++y) {
        const GifByteType* row = indices.data() + size_t(y - desc.Top) * size_t(desc.Width);
        uint8_t* dst = out.bgr.data() + size_t(height - 1 - y) * size_t(out.stride);
        for (int x = left; x < right; ++x) {
            const int index = row[x - desc.Left];
            if (index == transparent || index >= colours->ColorCount) continue;
            const GifColorType& c = colours->Colors[index];
            dst[size_t(x) * 3] = c.Blue;
            dst[size_t(x) * 3 + 1] = c.Green;
            dst[size_t(x) * 3 + 2] = c.Red;
        }
    }
    return true;
}

}  // namespace vantrelle::platform
