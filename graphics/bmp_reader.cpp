// The engine's own BMP reader: headers, palette and uncompressed pixels, every size checked before reading.
#include "graphics/bmp_reader.h"

#include <algorithm>
#include <cstring>

#include "graphics/surface.h"
#include "platform/files.h"

namespace vantrelle {
namespace {

// The bytes are joined by hand, so the result depends neither on the machine's byte order nor on
// alignment: the file header's 32-bit fields sit at offsets 2 and 10.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; otherwise a top byte of 0x80 or more would be shifted
// into the sign bit of an int.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Only the low 16 bits of `v` go out. Put32 counts on this when it passes the whole value first
// and its upper half second.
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

// The sum is in bits and 64-bit, so wide rows do not overflow. Five pixels at 24 bits are 120
// bits, 15 bytes, stored as 16; three pixels at 1 bit need one byte, stored as 4.
int64_t BmpRowBytes(int64_t width, int64_t bitCount) {
    if (width < 0 || bitCount < 0) return 0;
    return ((width * bitCount + 7) / 8 + 3) / 4 * 4;
}

bool ReadBmpHeaders(std::span<const uint8_t> bytes, BmpFileHeader& fileHeader, BmpInfoHeader& infoHeader) {
    // This one check covers every read below, the last of which ends at byte 14 + 36 + 4 = 54.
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
    // The cast keeps the bit pattern, so a negative height survives the trip: -2 is written as FE
    // FF FF FF and ReadBmpHeaders turns it back into -2.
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

namespace {

constexpr uint32_t kCompressionBitFields = 3;

// The masks of a bit-field picture: after a 40-byte header they follow it, in a longer header they are in it.
bool ReadMasks(std::span<const uint8_t> bytes, const BmpInfoHeader& info, uint32_t masks[3]) {
    const size_t at = kBmpHeadersBytes;
    // Either way the masks are the 12 bytes after the 40-byte header, which a cut file may not hold.
    if (info.size != kBmpInfoHeaderBytes && info.size < kBmpInfoHeaderBytes + 12) return false;
    if (bytes.size() < at + 12) return false;
    for (int i = 0; i < 3; ++i) masks[i] = Get32(bytes.data() + at + 4 * size_t(i));
    return true;
}

// Masks come in the order red, green, blue. A 5-6-5 picture fails here, as does any bit count
// other than 16 or 32.
bool StandardMasks(int bitCount, const uint32_t masks[3]) {
    if (bitCount == 16) return masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F;
    if (bitCount == 32) return masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
    return false;
}

// 16-bit (5-5-5) and 32-bit rows as 24-bit rows, both bottom-up.
std::vector<uint8_t> ToTwentyFourBits(const std::vector<uint8_t>& rows, int64_t w, int64_t h, int bitCount) {
    // The two strides differ by more than the pixel size, since each is padded on its own: 5
    // pixels take 20 bytes at 32 bits and 16 at 24. Padding in the new rows stays zero.
    const int64_t fromStride = BmpRowBytes(w, bitCount), toStride = BmpRowBytes(w, 24);
    std::vector<uint8_t> out(size_t(toStride * h), 0);
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* from = rows.data() + y * fromStride;
        uint8_t* to = out.data() + y * toStride;
        for (int64_t x = 0; x < w; ++x, to += 3) {
            if (bitCount == 32) {
                // The stored order is already blue, green, red; the fourth byte is dropped.
                std::memcpy(to, from + 4 * x, 3);
                continue;
            }
            const unsigned v = Get16(from + 2 * x);
            // Repeating the top bits at the bottom spreads 0..31 over the full 0..255: 31 gives
            // 248 | 7 = 255, and 16 gives 128 | 4 = 132. A bare shift would leave white at 248.
            const auto widen = [](unsigned five) { return uint8_t((five << 3) | (five >> 2)); };
            to[0] = widen(v & 0x1F);
            to[1] = widen((v >> 5) & 0x1F);
            to[2] = widen((v >> 10) & 0x1F);
        }
    }
    return out;
}

}  // namespace

// The checks run in dependency order: sizes are bounded before they are multiplied, and offsets
// before they are subtracted. `whyNot` is set only on refusal, when `layout` may be partly filled.
bool ReadBmpLayout(std::span<const uint8_t> bytes, BmpLayout& layout, const char*& whyNot) {
    BmpFileHeader& file = layout.fileHeader;
    BmpInfoHeader& info = layout.infoHeader;
    if (!ReadBmpHeaders(bytes, file, info) || file.type != kBmpSignature) {
        whyNot = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' ? "BMPのヘッダが途中で切れています"
                                                                          : "BMPファイルではありません";
        return false;
    }
    if (info.size != kBmpInfoHeaderBytes && info.size != 108 && info.size != 124) {
        whyNot = "この情報ヘッダの大きさ（40、108、124バイト以外）には対応していません";
        return false;
    }
    if (!KnownBitCount(info.bitCount)) {
        whyNot = "この色数（ビット数）には対応していません";
        return false;
    }
    layout.topDown = info.height < 0;
    layout.width = info.width;
    // Widened before negating, because the lowest 32-bit height has no positive 32-bit
    // counterpart.
    layout.height = layout.topDown ? -int64_t(info.height) : int64_t(info.height);
    if (layout.width <= 0 || layout.height <= 0 || layout.width > Surface::kMaxSide || layout.height > Surface::kMaxSide) {
        whyNot = "画像の幅か高さが不正です";
        return false;
    }
    info.height = int32_t(layout.height);
    layout.rowBytes = BmpRowBytes(layout.width, info.bitCount);
    // Pixels are limited apart from bytes because low bit counts pack tightly: 8000 by 8000 at 1
    // bit is only 8,000,000 bytes but 64,000,000 pixels.
    if (layout.rowBytes * layout.height > Surface::kMaxPixelBytes || layout.width * layout.height > Surface::kMaxPixels) {
        whyNot = "画像が大きすぎます";
        return false;
    }
    bool standardBitFields = false;
    if (info.compression == kCompressionBitFields) {
        uint32_t masks[3] = {};
        if (!ReadMasks(bytes, info, masks)) {
            whyNot = "BMPのヘッダが途中で切れています";
            return false;
        }
        standardBitFields = StandardMasks(info.bitCount, masks);
        if (!standardBitFields) {
            whyNot = "このビットフィールド（標準の5-5-5、8-8-8以外）には対応していません";
            return false;
        }
    }
    // A colour count in the header is taken at any bit count, so a 24-bit file may carry a palette
    // too, and its entries must be stepped over to find the pixels.
    layout.paletteEntries = info.coloursUsed != 0 ? info.coloursUsed : uint64_t(DefaultPaletteEntries(info.bitCount));
    layout.paletteStart = kBmpFileHeaderBytes + uint64_t(info.size) +
                          (info.size == kBmpInfoHeaderBytes && standardBitFields ? 12 : 0);
    // In 64 bits a huge colour count cannot wrap round to a small end and slip past the next
    // check. An 8-bit file with a 40-byte header and count 0 gives 54 + 256 * 4 = 1078.
    const uint64_t paletteEnd = layout.paletteStart + layout.paletteEntries * 4;
    if (paletteEnd > bytes.size()) {
        whyNot = "パレットが途中で切れています";
        return false;
    }
    layout.pixelStart = paletteEnd;
    const uint64_t imageBytes = uint64_t(layout.rowBytes * layout.height);
    // The offset is compared with the file size before being subtracted from it, as the unsigned
    // difference would otherwise wrap. An offset that fails any test is ignored, not refused.
    if (info.size != kBmpInfoHeaderBytes && file.pixelOffset >= paletteEnd && file.pixelOffset <= bytes.size() &&
        imageBytes <= bytes.size() - file.pixelOffset)
        layout.pixelStart = file.pixelOffset;
    const bool plain = info.compression == 0 || standardBitFields;
    // `pixelStart` is at most the file size by now, so the subtraction cannot wrap. Compressed
    // pictures skip the length test since their pixels are not read.
    if (plain && imageBytes > bytes.size() - layout.pixelStart) {
        whyNot = "画素データが途中で切れています";
        return false;
    }
    layout.pixelsReadable = plain;
    return true;
}

std::string DescribeBmpProblem(std::span<const uint8_t> bytes) {
    BmpLayout layout;
    const char* whyNot = "";
    return ReadBmpLayout(bytes, layout, whyNot) ? std::string() : std::string(whyNot);
}

bool Surface::LoadBmpMemory(std::span<const uint8_t> bytes) {
    // Runs before any check, so a refused file does not leave the former picture in place.
    ReleaseBitmap();
    BmpLayout layout;
    const char* whyNot = nullptr;
    if (!ReadBmpLayout(bytes, layout, whyNot)) return false;
    const int64_t h = layout.height, rowBytes = layout.rowBytes, imageBytes = rowBytes * h;

    // ReadBmpLayout has already made sure that this many entries lie inside the bytes, which
    // bounds both the allocation and the loop.
    palette.resize(size_t(layout.paletteEntries));
    const uint8_t* p = bytes.data() + layout.paletteStart;
    for (PaletteEntry& e : palette) {
        e = PaletteEntry{p[0], p[1], p[2], p[3]};
        p += 4;
    }
    // Compressed pictures keep black pixels: the engine draws what it can rather than refusing the file.
    pixels.assign(size_t(imageBytes), 0);
    if (layout.pixelsReadable) {
        // A negative height marks top-down rows; they are turned bottom-up so that every surface has one layout.
        const uint8_t* from = bytes.data() + layout.pixelStart;
        if (!layout.topDown) {
            // File rows carry the same four-byte padding as the surface's, so one copy takes them
            // all.
            std::memcpy(pixels.data(), from, size_t(imageBytes));
        } else {
            // With three rows, file row 0 lands in row 2, row 1 stays, and row 2 lands in row 0.
            for (int64_t row = 0; row < h; ++row)
                std::memcpy(pixels.data() + size_t((h - 1 - row) * rowBytes), from + size_t(row * rowBytes),
                            size_t(rowBytes));
        }
    }

    fileHeader = layout.fileHeader;
    infoHeader = layout.infoHeader;
    infoHeader.size = kBmpInfoHeaderBytes;  // what the surface keeps is the plain header's part
    width = int32_t(layout.width);
    height = int32_t(h);
    bitCount = infoHeader.bitCount;
    // The conversion needs the old bit count, so it comes before the fields change. Clearing the
    // palette matters: BlitTransformed takes zero palette entries to mean three bytes per pixel.
    if (bitCount == 16 || bitCount == 32) {
        pixels = ToTwentyFourBits(pixels, layout.width, h, bitCount);
        bitCount = 24;
        palette.clear();
        infoHeader.bitCount = 24;
        infoHeader.compression = 0;
    }
    // Both counts are taken last, so that they describe the converted pixels and the cleared
    // palette.
    imageSize = int32_t(pixels.size());
    paletteEntries = int32_t(palette.size());
    return true;
}

bool Surface::LoadBmpFile(const std::string& gameFolder, std::string_view fileName) {
    // Needed here as well, because a failed file read returns before LoadBmpMemory gets to release
    // anything.
    ReleaseBitmap();
    std::vector<uint8_t> bytes;
    if (!platform::ReadGameFile(gameFolder, fileName, bytes)) return false;
    return LoadBmpMemory(bytes);
}

}  // namespace vantrelle
