// Small pictures for the graphics tests: BMP file images built byte by byte, and pixel access by colour.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/bmp_reader.h"
#include "graphics/surface.h"

namespace vantrelle::testing {

using Bgr = std::array<uint8_t, 3>;

inline Bgr PixelAt(const Surface& s, int x, int y) {
    const uint8_t* p = s.Row(y) + size_t(x) * 3;
    return {p[0], p[1], p[2]};
}
inline void SetPixel(Surface& s, int x, int y, Bgr c) { std::memcpy(s.Row(y) + size_t(x) * 3, c.data(), 3); }
inline Bgr Grey(uint8_t v) { return {v, v, v}; }

// A 24-bit surface filled with one colour.
inline Surface Solid(int w, int h, Bgr colour) {
    Surface s;
    s.CreateBlank(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(s, x, y, colour);
    return s;
}

// A 24-bit surface whose pixel (x, y) has the bytes (x, y, 100): every pixel tells where it came from.
inline Surface Numbered(int w, int h) {
    Surface s;
    s.CreateBlank(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(s, x, y, {uint8_t(x), uint8_t(y), 100});
    return s;
}

// The description of a BMP file to build. Rows are given top row first, each `rowBytes` of packed pixels
// (without padding; the builder pads them).
struct BmpSpec {
    int width = 1;
    int height = 1;  // positive; `topDown` stores it negated with rows top first
    int bitCount = 24;
    bool topDown = false;
    uint32_t compression = 0;
    uint32_t headerSize = kBmpInfoHeaderBytes;
    uint32_t coloursUsed = 0;
    std::vector<PaletteEntry> palette;
    std::vector<std::vector<uint8_t>> rows;
};

inline std::vector<uint8_t> BuildBmp(const BmpSpec& bmp) {
    const size_t stride = size_t(BmpRowBytes(bmp.width, bmp.bitCount));
    BmpFileHeader file;
    BmpInfoHeader info;
    info.size = bmp.headerSize;
    info.width = bmp.width;
    info.height = bmp.topDown ? -bmp.height : bmp.height;
    info.bitCount = uint16_t(bmp.bitCount);
    info.compression = bmp.compression;
    info.imageSize = uint32_t(stride * size_t(bmp.height));
    info.coloursUsed = bmp.coloursUsed;
    file.pixelOffset = uint32_t(kBmpHeadersBytes + bmp.palette.size() * 4);
    file.fileSize = uint32_t(file.pixelOffset + info.imageSize);
    std::vector<uint8_t> out;
    AppendBmpHeaders(file, info, out);
    for (const PaletteEntry& e : bmp.palette) out.insert(out.end(), {e.blue, e.green, e.red, e.reserved});
    for (int i = 0; i < bmp.height; ++i) {
        // Files hold bottom-up rows unless marked top-down.
        const std::vector<uint8_t>& row = bmp.rows[size_t(bmp.topDown ? i : bmp.height - 1 - i)];
        std::vector<uint8_t> padded(stride, 0);
        std::memcpy(padded.data(), row.data(), std::min(row.size(), stride));
        out.insert(out.end(), padded.begin(), padded.end());
    }
    return out;
}

// A 3×2 8-bit picture with a 256-entry palette: entry i is (i, 255 − i, i / 2, 0); pixels top row 1 2 3,
// bottom row 4 5 6.
inline BmpSpec EightBitSpec() {
    BmpSpec bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.bitCount = 8;
    for (int i = 0; i < 256; ++i) bmp.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
    bmp.rows = {{1, 2, 3}, {4, 5, 6}};
    return bmp;
}

// A 3×2 24-bit picture: top row red, green, blue; bottom row white, black, grey 128.
inline BmpSpec TwentyFourBitSpec() {
    BmpSpec bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.bitCount = 24;
    bmp.rows = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 128, 128, 128}};
    return bmp;
}

}  // namespace vantrelle::testing
