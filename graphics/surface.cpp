// The surface life cycle, its layout queries, and the rectangle fills and copies.
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>

namespace vantrelle {

// Keeps a picture's pixels, palette, headers and size fields in step, and fills or copies
// rectangles of pixels. CreateBlank starts from ReleaseBitmap, which drops the picture but leaves
// the cell, animation, alpha and transMode settings alone; Reset puts those back to their defaults
// as well. Rows are stored bottom-up, and RowOffset turns a y counted from the top into a position
// in the buffer. FillRect and BitBlt check the buffer with HoldsRows and cut their rectangles
// before they touch a pixel.
void Surface::ReleaseBitmap() {
    pixels = {};
    palette = {};
    fileHeader = {};
    infoHeader = {};
    width = height = imageSize = paletteEntries = bitCount = 0;
    premultiplied = false;
    name.clear();
}

void Surface::Reset() {
    ReleaseBitmap();
    cellStep = 1;
    cellCount = 1;
    animStartTime = 0;
    alpha = -1;
    transMode = ModeCopy;
    cell = 0;
    cellDuration = 0;
    animMode = 0;
    cellDurations = {};
}

void Surface::Free() { Reset(); }

bool Surface::CreateBlank(int w, int h, int bits) {
    // The old picture goes before the arguments are checked, so a refused size or depth leaves the
    // surface without one.
    ReleaseBitmap();
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!knownBits || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels) return false;
    const int64_t bytes = BmpRowBytes(w, bits) * h;
    if (bytes > kMaxPixelBytes) return false;

    infoHeader = BmpInfoHeader{};
    infoHeader.width = w;
    infoHeader.height = h;
    infoHeader.bitCount = uint16_t(bits);
    infoHeader.imageSize = uint32_t(bytes);
    width = w;
    height = h;
    bitCount = bits;
    imageSize = int32_t(bytes);
    paletteEntries = DefaultPaletteEntries(bits);
    palette.assign(size_t(paletteEntries), PaletteEntry{});
    pixels.assign(size_t(bytes), 0);
    return true;
}

int Surface::Stride() const { return int(BmpRowBytes(width, bitCount)); }

// A picture 400 wide with 4 cells gives 100, or 50 in ModeAlpha. A count below 1 gives 0 instead
// of being divided by.
int Surface::CellWidth() const {
    if (cellCount < 1) return 0;
    const int cellWidth = width / cellCount;
    return transMode == ModeAlpha ? cellWidth / 2 : cellWidth;
}

// With height 10, y 0 starts 9 strides in and y 9 starts at offset 0. The range of y is not
// checked here.
size_t Surface::RowOffset(int y) const { return size_t(height - 1 - y) * size_t(Stride()); }

void Surface::SetName(std::string_view specification) {
    name.assign(specification.substr(0, std::min(specification.size(), kMaxNameBytes)));
}

bool Surface::HoldsRows(int bitsPerPixel) const {
    return !pixels.empty() && height > 0 && int64_t(pixels.size()) >= BmpRowBytes(width, bitsPerPixel) * height;
}

void Surface::FillRect(int left, int top, int right, int bottom, uint32_t colorref) {
    // Cleared ahead of the checks, so even a call that paints nothing leaves the surface unnamed.
    name.clear();
    if (bitCount != 24 || !HoldsRows(24)) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (left >= right || top >= bottom) return;
    // A COLORREF has blue in its third byte and red in its lowest, while the pixel stores blue
    // first: 0x0080FF becomes 00 80 FF.
    const uint8_t colour[3] = {uint8_t(colorref >> 16), uint8_t(colorref >> 8), uint8_t(colorref)};
    for (int y = top; y < bottom; ++y) {
        uint8_t* p = Row(y) + size_t(left) * 3;
        for (int x = left; x < right; ++x, p += 3) std::memcpy(p, colour, 3);
    }
}

void Surface::Fill(uint32_t rgb) {
    // 0xRRGGBB is a COLORREF with red and blue exchanged.
    const uint32_t colorref = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    FillRect(0, 0, width, height, colorref);
}

void Surface::BitBlt(int x, int y, int w, int h, const Surface& source, int sx, int sy) {
    if (&source == this || Empty() || source.Empty()) return;
    const bool sameBits = bitCount == source.bitCount && (bitCount == 8 || bitCount == 24 || bitCount == 32);
    // A copy into a full-colour surface converts a palette picture of any depth, as the platform's copy does.
    const int indexBits = source.bitCount;
    const bool throughPalette = bitCount == 24 && (indexBits == 1 || indexBits == 4 || indexBits == 8);
    if (!sameBits && !throughPalette) return;
    if (!HoldsRows(bitCount) || !source.HoldsRows(source.bitCount)) return;

    // Cut the rectangle to the source, then to this surface, moving both origins together.
    auto cut = [&](int& pos, int& other, int& size, int limit) {
        // Copying 20 pixels to x -5 from sx 0 becomes 15 pixels to x 0 from sx 5.
        if (pos < 0) {
            other -= pos;
            size += pos;
            pos = 0;
        }
        size = std::min(size, limit - pos);
    };
    // The later cuts to this surface raise sx and sy only by what they take off w and h, so the
    // rectangle stays inside the source.
    cut(sx, x, w, source.width);
    cut(sy, y, h, source.height);
    cut(x, sx, w, width);
    cut(y, sy, h, height);
    if (w <= 0 || h <= 0) return;

    const int pixelBytes = bitCount / 8;
    const int perByte = 8 / std::max(indexBits, 1);
    const unsigned mask = (1u << indexBits) - 1;
    for (int row = 0; row < h; ++row) {
        const uint8_t* from = source.Row(sy + row);
        uint8_t* to = Row(y + row) + size_t(x) * size_t(pixelBytes);
        // Only pixel bytes are copied: 8-bit pixels keep their index values, and this surface's
        // palette is left as it was.
        if (sameBits) {
            std::memmove(to, from + size_t(sx) * size_t(pixelBytes), size_t(w) * size_t(pixelBytes));
            continue;
        }
        for (int i = 0; i < w; ++i, to += 3) {
            unsigned index = from[sx + i];
            if (indexBits < 8) {
                // The leftmost pixel sits in the highest bits of its byte.
                const int column = sx + i;
                // For 4-bit pixels, column 4 is in byte 2 with shift 4, the high half, and column
                // 5 is in the same byte with shift 0.
                const int shift = (perByte - 1 - column % perByte) * indexBits;
                index = (unsigned(from[column / perByte]) >> shift) & mask;
            }
            // A palette shorter than the depth allows (the file's colour count) has black past its end.
            const PaletteEntry e = index < source.palette.size() ? source.palette[index] : PaletteEntry{};
            to[0] = e.blue;
            to[1] = e.green;
            to[2] = e.red;
        }
    }
}

}  // namespace vantrelle
