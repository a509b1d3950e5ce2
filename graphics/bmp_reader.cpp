// The engine's own BMP reader: headers, palette and uncompressed pixels, every size checked before reading.
#include "graphics/bmp_reader.h"

#include <algorithm>
#include <cstring>

#include "graphics/surface.h"
#include "platform/files.h"

namespace vantrelle {
namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

bool KnownBitCount(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

int DefaultPaletteEntries(int bitCount) {
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

int64_t BmpRowBytes(int64_t width, int64_t bitCount) {
    if (width < 0 || bitCount < 0) return 0;
    return ((width * bitCount + 7) / 8 + 3) / 4 * 4;
}

bool ReadBmpHeaders(std::span<const uint8_t> bytes, BmpFileHeader& fileHeader, BmpInfoHeader& infoHeader) {
    if (bytes.size() < kBmpHeadersBytes) return false;
    const uint8_t* f = bytes.data();
    fileHeader.type = Get16(f);
    fileHeader.fileSize = Get32(f + 2);
    fileHeader.reserved1 = Get16(f + 6);
    fileHeader.reserved2 = Get16(f + 8);
    fileHeader.pixelOffset = Get32(f + 10);
    const uint8_t* i = f + kBmpFileHeaderBytes;
    infoHeader.size = Get32(i);
    infoHeader.width = int32_t(Get32(i + 4));
    infoHeader.height = int32_t(Get32(i + 8));
    infoHeader.planes = Get16(i + 12);
    infoHeader.bitCount = Get16(i + 14);
    infoHeader.compression = Get32(i + 16);
    infoHeader.imageSize = Get32(i + 20);
    infoHeader.xPelsPerMeter = int32_t(Get32(i + 24));
    infoHeader.yPelsPerMeter = int32_t(Get32(i + 28));
    infoHeader.coloursUsed = Get32(i + 32);
    infoHeader.coloursImportant = Get32(i + 36);
    return true;
}

void AppendBmpHeaders(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader, std::vector<uint8_t>& out) {
    Put16(out, fileHeader.type);
    Put32(out, fileHeader.fileSize);
    Put16(out, fileHeader.reserved1);
    Put16(out, fileHeader.reserved2);
    Put32(out, fileHeader.pixelOffset);
    Put32(out, infoHeader.size);
    Put32(out, uint32_t(infoHeader.width));
    Put32(out, uint32_t(infoHeader.height));
    Put16(out, infoHeader.planes);
    Put16(out, infoHeader.bitCount);
    Put32(out, infoHeader.compression);
    Put32(out, infoHeader.imageSize);
    Put32(out, uint32_t(infoHeader.xPelsPerMeter));
    Put32(out, uint32_t(infoHeader.yPelsPerMeter));
    Put32(out, infoHeader.coloursUsed);
    Put32(out, infoHeader.coloursImportant);
}

bool Surface::LoadBmpMemory(std::span<const uint8_t> bytes) {
    ReleaseBitmap();
    BmpFileHeader file;
    BmpInfoHeader info;
    if (!ReadBmpHeaders(bytes, file, info)) return false;
    // Only the 40-byte header is understood: with a longer one the palette would not start at 54.
    if (info.size != kBmpInfoHeaderBytes || !KnownBitCount(info.bitCount)) return false;

    // A negative height marks top-down rows; they are turned bottom-up so that every surface has one layout.
    const int64_t w = info.width;
    const bool topDown = info.height < 0;
    const int64_t h = topDown ? -int64_t(info.height) : int64_t(info.height);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    const int64_t rowBytes = BmpRowBytes(w, info.bitCount);
    const int64_t imageBytes = rowBytes * h;
    if (imageBytes > kMaxPixelBytes) return false;

    const uint64_t entries = info.coloursUsed != 0 ? info.coloursUsed : uint64_t(DefaultPaletteEntries(info.bitCount));
    const uint64_t pixelStart = kBmpHeadersBytes + entries * 4;
    if (pixelStart > bytes.size()) return false;
    const bool plain = info.compression == 0;
    if (plain && uint64_t(imageBytes) > bytes.size() - pixelStart) return false;

    palette.resize(size_t(entries));
    const uint8_t* p = bytes.data() + kBmpHeadersBytes;
    for (PaletteEntry& e : palette) {
        e = PaletteEntry{p[0], p[1], p[2], p[3]};
        p += 4;
    }
    // Compressed pictures keep black pixels: the engine draws what it can rather than refusing the file.
    pixels.assign(size_t(imageBytes), 0);
    if (plain) {
        const uint8_t* from = bytes.data() + pixelStart;
        if (!topDown) {
            std::memcpy(pixels.data(), from, size_t(imageBytes));
        } else {
            for (int64_t row = 0; row < h; ++row)
                std::memcpy(pixels.data() + size_t((h - 1 - row) * rowBytes), from + size_t(row * rowBytes),
                            size_t(rowBytes));
        }
    }

    fileHeader = file;
    infoHeader = info;
    infoHeader.height = int32_t(h);
    width = int32_t(w);
    height = int32_t(h);
    bitCount = info.bitCount;
    imageSize = int32_t(imageBytes);
    paletteEntries = int32_t(entries);
    return true;
}

bool Surface::LoadBmpFile(const std::string& gameFolder, std::string_view fileName) {
    ReleaseBitmap();
    std::vector<uint8_t> bytes;
    if (!platform::ReadGameFile(gameFolder, fileName, bytes)) return false;
    return LoadBmpMemory(bytes);
}

}  // namespace vantrelle
