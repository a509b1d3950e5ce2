// Encoding surfaces as BMP files and writing them through the atomic writer.
#include "graphics/bmp_writer.h"

#include <algorithm>
#include <span>

#include "core/engine_state.h"
#include "platform/file_writer.h"
#include "platform/files.h"

namespace vantrelle {

// Builds the whole BMP image in memory, then passes it to the atomic writer in one piece.
// EncodeBmp sizes the palette first, because both the file size and the pixel offset in the header
// depend on it. An empty vector is its only failure signal, and WriteBmp turns that into false
// before it touches the disk.
std::vector<uint8_t> EncodeBmp(const Surface& surface) {
    if (surface.Empty() || surface.width < 1 || surface.height < 1) return {};
    const int bitCount = surface.bitCount;
    const int64_t rowBytes = BmpRowBytes(surface.width, bitCount);
    const int64_t pixelBytes = rowBytes * surface.height;
    // The length check keeps the final copy of pixelBytes inside the pixel buffer.
    if (rowBytes < 1 || int64_t(surface.pixels.size()) < pixelBytes) return {};
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    const uint32_t coloursUsed = paletted ? surface.infoHeader.coloursUsed : 0;
    // A 4-bit surface with a count of 0 gets 16 entries, so 64 palette bytes and a pixel offset of
    // 14 + 40 + 64 = 118. An 8-bit one claiming 300 is cut to 256.
    const uint32_t entries = paletted ? (coloursUsed != 0 ? std::min<uint32_t>(coloursUsed, 1u << bitCount)
                                                          : 1u << bitCount)
                                      : 0;
    const uint32_t paletteBytes = entries * 4;

    BmpFileHeader file;
    file.fileSize = uint32_t(kBmpHeadersBytes + paletteBytes + uint64_t(pixelBytes));
    file.pixelOffset = uint32_t(kBmpHeadersBytes + paletteBytes);
    BmpInfoHeader info;
    info.width = surface.width;
    info.height = surface.height;
    info.bitCount = uint16_t(bitCount);
    info.xPelsPerMeter = surface.infoHeader.xPelsPerMeter;
    info.yPelsPerMeter = surface.infoHeader.yPelsPerMeter;
    // A count of 0 stays 0 here although the full palette is written; in a BMP header 0 means
    // 2^bits colours.
    info.coloursUsed = paletted ? std::min(coloursUsed, entries) : 0;

    std::vector<uint8_t> out;
    out.reserve(file.fileSize);
    AppendBmpHeaders(file, info, out);
    for (uint32_t i = 0; i < entries; ++i) {
        const PaletteEntry e = i < surface.palette.size() ? surface.palette[i] : PaletteEntry{};
        out.insert(out.end(), {e.blue, e.green, e.red, e.reserved});
    }
    // A surface's rows are stored exactly as a BMP stores them (bottom-up, padded to four bytes).
    out.insert(out.end(), surface.pixels.begin(), surface.pixels.begin() + pixelBytes);
    return out;
}

bool WriteBmp(EngineState& state, const Surface& surface, const std::string& name) {
    const std::vector<uint8_t> bytes = EncodeBmp(surface);
    if (bytes.empty()) return false;
    std::string error;
    return platform::WriteFileAtomically(platform::GamePathForWriting(state.gameFolder, name), std::span(bytes),
                                         error, &state.platform->Faults());
}

}  // namespace vantrelle
