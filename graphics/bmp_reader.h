// The BMP file's two headers and palette entries, and the byte-level reading and writing of those headers.
//
// Surface::LoadBmpMemory and Surface::LoadBmpFile (defined in bmp_reader.cpp) read whole BMP files into a
// surface; the pieces here are also what the BMP writers of the drawing commands use to put headers out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrelle {

inline constexpr size_t kBmpFileHeaderBytes = 14;
inline constexpr size_t kBmpInfoHeaderBytes = 40;
inline constexpr size_t kBmpHeadersBytes = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;  // where the palette starts
inline constexpr uint16_t kBmpSignature = 0x4D42;  // "BM" read as a little-endian word

// The 14-byte file header, field for field as the file holds it (little-endian on disk).
struct BmpFileHeader {
    uint16_t type = kBmpSignature;
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t pixelOffset = 0;  // where the file says the pixels start; the reader does not consult it
};

// The 40-byte information header. A positive height means bottom-up rows.
struct BmpInfoHeader {
    uint32_t size = kBmpInfoHeaderBytes;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;  // 0: plain pixels; anything else is not decoded
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
};

// One palette entry as a BMP stores it: blue, green, red, reserved.
struct PaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

// Palette entries implied by a bit count when the header gives no colour count: 2, 16 or 256 for 1-, 4- and
// 8-bit pictures, 0 otherwise.
int DefaultPaletteEntries(int bitCount);

// Bytes in one stored row: the bits of `width` pixels rounded up to whole bytes, then to a multiple of four.
// 0 for a negative width or bit count.
int64_t BmpRowBytes(int64_t width, int64_t bitCount);

// Reads both headers from the first 54 bytes. False (headers untouched) when fewer bytes are given.
bool ReadBmpHeaders(std::span<const uint8_t> bytes, BmpFileHeader& fileHeader, BmpInfoHeader& infoHeader);

// Appends both headers, little-endian, 54 bytes in all.
void AppendBmpHeaders(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader, std::vector<uint8_t>& out);

}  // namespace vantrelle
