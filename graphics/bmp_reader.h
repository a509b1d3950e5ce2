// The BMP file's two headers and palette entries, and the byte-level reading and writing of those headers.
//
// Surface::LoadBmpMemory and Surface::LoadBmpFile (defined in bmp_reader.cpp) read whole BMP files into a
// surface; the pieces here are also what the BMP writers of the drawing commands use to put headers out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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

// Where the parts of a BMP file lie and how its pixels are stored, as the reader takes it:
// - information headers of 40 bytes and the longer 108- and 124-byte ones that today's tools write (only
//   their first 40 bytes and, for bit fields, the masks matter);
// - the palette right after the information header (plus the three masks that follow a 40-byte header
//   with bit fields); colour count from the header, or from the bit count when 0;
// - the pixels right after the palette for a 40-byte header (the file header's offset is not used, as the
//   pictures made for this engine expect); after a longer header at the file header's offset when that lies
//   past the palette inside the file, else right after the palette;
// - compression 0, or 3 (bit fields) with the standard masks of 16-bit (5-5-5) and 32-bit (8-8-8) pictures,
//   which store their pixels exactly as plain ones; other compressions are accepted with their pixels unread.
struct BmpLayout {
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;    // height made positive
    bool topDown = false;
    int64_t width = 0, height = 0;
    int64_t rowBytes = 0;
    uint64_t paletteEntries = 0;
    uint64_t paletteStart = 0;
    uint64_t pixelStart = 0;
    bool pixelsReadable = false; // plain pixels (or standard bit fields) that lie wholly inside the file
};

// Fills `layout` from the file image; false with a short reason (Shift-JIS-free ASCII/UTF-8 text for the
// error box) when the reader cannot take the file.
bool ReadBmpLayout(std::span<const uint8_t> bytes, BmpLayout& layout, const char*& whyNot);

// Why LoadBmpMemory refused these bytes (UTF-8); empty when it takes them.
std::string DescribeBmpProblem(std::span<const uint8_t> bytes);

// Reads both headers from the first 54 bytes. False (headers untouched) when fewer bytes are given.
bool ReadBmpHeaders(std::span<const uint8_t> bytes, BmpFileHeader& fileHeader, BmpInfoHeader& infoHeader);

// Appends both headers, little-endian, 54 bytes in all.
void AppendBmpHeaders(const BmpFileHeader& fileHeader, const BmpInfoHeader& infoHeader, std::vector<uint8_t>& out);

}  // namespace vantrelle
