// Reading Windows cursor files: the icon directory, the bitmap header, palette, colour rows and AND mask.
#include "text/cursor_file.h"

#include <cstdlib>

namespace vantrelle {

namespace {

// Turns the bytes of a cursor file into top-down colour rows with one alpha byte per pixel.
// ReadCursorFile picks a directory entry, cuts out the bytes it names, has the bitmap header
// checked and turned into offsets, and only then converts the pixels. Offsets in Entry count from
// the start of the file, those in Bitmap from the start of the chosen picture. The low-level
// readers check no bounds themselves, so the size checks must stay ahead of them.
constexpr size_t kDirectoryHeader = 6;
constexpr size_t kDirectoryEntry = 16;
constexpr size_t kInfoHeader = 40;
constexpr int kPreferredSide = 32;

uint16_t U16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
// Each byte is widened before its shift, as a byte of 128 or more moved up 24 places would not fit
// a signed int.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// Bytes in a row of `width` pixels at `bits` per pixel, padded to 4 bytes.
uint64_t RowBytes(int width, int bits) { return (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4; }

// The result is false in every case, so a check can store its reason and leave in one return
// statement.
bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}

struct Entry {
    int hotX = 0;
    int hotY = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// The directory entry nearest the window system's pointer size.
bool PickEntry(std::span<const uint8_t> bytes, Entry& entry, std::string& error) {
    if (bytes.size() < kDirectoryHeader) return Fail(error, "the file is too short for a cursor directory");
    if (U16(bytes, 0) != 0 || U16(bytes, 2) != 2) return Fail(error, "the file is not a cursor file");
    const size_t count = U16(bytes, 4);
    if (count == 0) return Fail(error, "the cursor file holds no picture");
    // The count is a 16-bit number, so this sum stays near one megabyte at most and cannot
    // overflow.
    if (bytes.size() < kDirectoryHeader + count * kDirectoryEntry)
        return Fail(error, "the cursor directory runs past the end of the file");
    int bestDistance = -1;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kDirectoryHeader + i * kDirectoryEntry;
        // The width byte cannot hold 256, so 0 stands for it. Only the width is compared; the
        // height byte plays no part in the choice.
        const int side = bytes[at] == 0 ? 256 : bytes[at];
        const int distance = std::abs(side - kPreferredSide);
        // Only a strictly nearer entry replaces the best: of widths 24 and 40, both 8 away, the
        // one listed first stays.
        if (bestDistance >= 0 && distance >= bestDistance) continue;
        bestDistance = distance;
        // In a cursor directory these two fields hold the hot spot; an icon directory keeps planes
        // and bit count there.
        entry.hotX = U16(bytes, at + 4);
        entry.hotY = U16(bytes, at + 6);
        entry.size = U32(bytes, at + 8);
        entry.offset = U32(bytes, at + 12);
    }
    // Added in 64 bits, because a large offset plus a size could wrap round in 32 bits and pass.
    // Entries not chosen are not checked.
    if (uint64_t(entry.offset) + entry.size > bytes.size())
        return Fail(error, "the cursor picture runs past the end of the file");
    return true;
}

// Where the parts of one picture lie: palette, colour rows and mask rows follow the header in that
// order.
struct Bitmap {
    int width = 0;
    int height = 0;  // of the picture, half the header's height (the AND mask is the other half)
    int bits = 0;
    size_t paletteAt = 0;
    size_t paletteEntries = 0;
    size_t colourAt = 0;
    uint64_t colourRow = 0;
    size_t maskAt = 0;
    uint64_t maskRow = 0;
    bool hasMask = false;
};

bool ReadBitmapHeader(std::span<const uint8_t> image, Bitmap& bmp, std::string& error) {
    static constexpr uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    if (image.size() >= 4 && image[0] == kPng[0] && image[1] == kPng[1] && image[2] == kPng[2] && image[3] == kPng[3])
        return Fail(error, "PNG-compressed cursor pictures are not read");
    if (image.size() < kInfoHeader) return Fail(error, "the cursor picture is too short for its header");
    const uint32_t headerSize = U32(image, 0);
    if (headerSize < kInfoHeader || headerSize > image.size()) return Fail(error, "the cursor picture's header is bad");
    const int32_t width = int32_t(U32(image, 4));
    // Read as signed, so a negative height, which marks a top-down bitmap, is refused by the range
    // check below.
    const int32_t doubleHeight = int32_t(U32(image, 8));
    bmp.bits = U16(image, 14);
    const uint32_t compression = U32(image, 16);
    const uint32_t coloursUsed = U32(image, 32);
    if (width <= 0 || width > kMaxCursorSide || doubleHeight < 2 || doubleHeight / 2 > kMaxCursorSide)
        return Fail(error, "the cursor picture's size is out of range");
    if (bmp.bits != 1 && bmp.bits != 4 && bmp.bits != 8 && bmp.bits != 24 && bmp.bits != 32)
        return Fail(error, "the cursor picture's colour depth is not one a cursor has");
    if (compression != 0) return Fail(error, "compressed cursor pictures are not read");
    bmp.width = width;
    bmp.height = doubleHeight / 2;
    bmp.paletteAt = headerSize;
    if (bmp.bits <= 8) {
        const uint32_t most = 1u << bmp.bits;
        if (coloursUsed > most) return Fail(error, "the cursor palette is larger than its colour depth allows");
        // A count of 0 means a full palette, 16 entries at 4 bits for instance.
        bmp.paletteEntries = coloursUsed != 0 ? coloursUsed : most;
    }
    // For a 32 × 32 picture at 4 bits with a 40-byte header and full palette, colours start at 40
    // + 64 = 104, their 16-byte rows end at 616, and the 4-byte mask rows end at 744.
    bmp.colourAt = bmp.paletteAt + bmp.paletteEntries * 4;
    bmp.colourRow = RowBytes(bmp.width, bmp.bits);
    bmp.maskRow = RowBytes(bmp.width, 1);
    const uint64_t colourEnd = bmp.colourAt + bmp.colourRow * uint64_t(bmp.height);
    if (colourEnd > image.size()) return Fail(error, "the cursor picture's pixels run past its end");
    bmp.maskAt = size_t(colourEnd);
    bmp.hasMask = colourEnd + bmp.maskRow * uint64_t(bmp.height) <= image.size();
    // Only a 32-bit picture can do without its mask: its alpha says the same.
    if (!bmp.hasMask && bmp.bits != 32) return Fail(error, "the cursor picture's AND mask runs past its end");
    return true;
}

// The palette index or colour of pixel x in a colour row, as blue, green, red and (32-bit) alpha.
void ColourAt(std::span<const uint8_t> image, const Bitmap& bmp, const uint8_t* row, int x, uint8_t bgra[4]) {
    if (bmp.bits >= 24) {
        const uint8_t* p = row + size_t(x) * size_t(bmp.bits / 8);
        bgra[0] = p[0];
        bgra[1] = p[1];
        bgra[2] = p[2];
        // With 0 here a 24-bit picture never counts as having alpha, so Convert turns to the mask.
        bgra[3] = bmp.bits == 32 ? p[3] : 0;
        return;
    }
    const int perByte = 8 / bmp.bits;
    // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 gives shift 0, the low half of
    // byte 1.
    const int shift = (perByte - 1 - x % perByte) * bmp.bits;
    const size_t index = (row[x / perByte] >> shift) & ((1u << bmp.bits) - 1);
    bgra[0] = bgra[1] = bgra[2] = bgra[3] = 0;
    // An index beyond a short palette is black, as the window system draws it.
    if (index >= bmp.paletteEntries) return;
    const size_t at = bmp.paletteAt + index * 4;
    bgra[0] = image[at];
    bgra[1] = image[at + 1];
    bgra[2] = image[at + 2];
}

// Works in two passes: the first copies colours and stored alpha, the second replaces the alpha
// when no pixel had any.
void Convert(std::span<const uint8_t> image, const Bitmap& bmp, CursorPicture& out) {
    const size_t w = size_t(bmp.width), h = size_t(bmp.height);
    out.width = bmp.width;
    out.height = bmp.height;
    out.pixels.assign(w * h * 3, 0);
    out.alpha.assign(w * h, 0);
    bool anyAlpha = false;
    for (size_t y = 0; y < h; ++y) {
        // File rows are bottom-up.
        const uint8_t* row = image.data() + bmp.colourAt + (h - 1 - y) * bmp.colourRow;
        for (size_t x = 0; x < w; ++x) {
            uint8_t bgra[4];
            ColourAt(image, bmp, row, int(x), bgra);
            uint8_t* p = &out.pixels[(y * w + x) * 3];
            p[0] = bgra[0];
            p[1] = bgra[1];
            p[2] = bgra[2];
            out.alpha[y * w + x] = bgra[3];
            anyAlpha = anyAlpha || bgra[3] != 0;
        }
    }
    // A 32-bit picture whose alpha bytes are all 0 goes on to the mask, or it would come out
    // invisible. If it has no mask either, every pixel becomes opaque.
    if (anyAlpha) return;
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* mask = bmp.hasMask ? image.data() + bmp.maskAt + (h - 1 - y) * bmp.maskRow : nullptr;
        for (size_t x = 0; x < w; ++x) {
            // The highest bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
            const bool transparent = mask != nullptr && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
            out.alpha[y * w + x] = transparent ? 0 : 255;
        }
    }
}

}  // namespace

bool ReadCursorFile(std::span<const uint8_t> bytes, CursorPicture& out, std::string& error) {
    Entry entry;
    if (!PickEntry(bytes, entry, error)) return false;
    const std::span<const uint8_t> image = bytes.subspan(entry.offset, entry.size);
    Bitmap bmp;
    if (!ReadBitmapHeader(image, bmp, error)) return false;
    // Built apart and moved over at the end, so the caller's picture is not touched by a failed
    // read.
    CursorPicture picture;
    Convert(image, bmp, picture);
    // The directory may name a point outside the picture; it is pulled back to the last column or
    // row, so 40 in a 32-pixel width becomes 31.
    picture.hotX = entry.hotX < bmp.width ? entry.hotX : bmp.width - 1;
    picture.hotY = entry.hotY < bmp.height ? entry.hotY : bmp.height - 1;
    out = std::move(picture);
    return true;
}

}  // namespace vantrelle
