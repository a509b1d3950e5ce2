// Decoding GIF pictures with giflib: the first frame, through its own or the global colour map.
#include "platform/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

// The transparent colour index of the first frame, or −1.
int TransparentIndex(const GifFileType* gif) {
    GraphicsControlBlock control;
    if (gif->ImageCount < 1 || DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), 0, &control) != GIF_OK)
        return -1;
    return control.TransparentColor;
}

bool Fits(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
           ((width * 3 + 3) / 4 * 4) * height <= kMaxDecodedBytes;
}

}  // namespace

bool DecodeGif(std::span<const uint8_t> bytes, DecodedPicture& out) {
    out = DecodedPicture{};
    MemoryInput input{bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, ReadFromMemory, &error));
    if (!gif) return false;
    // The screen size is checked before DGifSlurp allocates the frames it describes.
    if (!Fits(gif->SWidth, gif->SHeight)) return false;
    if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) return false;
    const SavedImage& frame = gif->SavedImages[0];
    const GifImageDesc& desc = frame.ImageDesc;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!colours || !frame.RasterBits || desc.Width < 0 || desc.Height < 0) return false;

    const int width = gif->SWidth, height = gif->SHeight;
    out.width = width;
    out.height = height;
    out.stride = (width * 3 + 3) / 4 * 4;
    out.bgr.assign(size_t(out.stride) * size_t(height), 0);
    const int transparent = TransparentIndex(gif.get());
    // The frame may lie partly outside the screen; only what falls inside is drawn.
    const int left = std::max(desc.Left, 0), top = std::max(desc.Top, 0);
    const int right = std::min<int64_t>(int64_t(desc.Left) + desc.Width, width);
    const int bottom = std::min<int64_t>(int64_t(desc.Top) + desc.Height, height);
    for (int y = top; y < bottom; ++y) {
        const GifByteType* row = frame.RasterBits + size_t(y - desc.Top) * size_t(desc.Width);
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
