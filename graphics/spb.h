// The archive picture format "spb": a 24-bit picture whose three colour channels are each coded as a walk
// through the pixels, storing the change from one pixel to the next in as few bits as a group of four needs.
//
// Stream (bits most significant first, nothing aligned): width (16 bits), height (16 bits), then for each
// byte of a pixel in memory order (blue, green, red) one channel. The pixels of a channel are visited in a
// serpentine: the top row left to right, the next row right to left, and so on. A channel is the top-left
// pixel's value (8 bits), then groups of four pixels until every pixel is done: a 3-bit code k (0: width 0,
// 1..6: width k + 2, 7: one more bit, 0 → width 1, 1 → width 2), then four values of that width. With width
// 8 a value is the pixel itself; with widths 1..7 it is m, changing the running value by +(m + 1) / 2 for
// odd m and by −m / 2 for even m (modulo 256); with width 0 the running value stays. The last group may run
// past the last pixel: its extra values are read and dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrelle {

enum class SpbResult {
    Ok,
    BadSize,    // a width or height of 0, or a picture larger than the engine holds
    Truncated,  // the stream ends before every pixel of every channel is known
};

// The largest picture decoded: the same bound on pixel bytes as every surface.
inline constexpr int64_t kSpbMaxPixelBytes = int64_t(1) << 28;

// Decodes a whole spb stream (an archive entry's stored bytes, or an ".spb" file) into a BMP file image:
// 54 bytes of headers, then 24-bit rows bottom-up, each padded to four bytes. Bytes after the last channel
// are ignored. The stated size is checked against the stream's length before anything is allocated, so a
// short stream never makes a large picture. On a failure `bmpFile` is left empty.
SpbResult DecodeSpb(std::span<const uint8_t> stream, std::vector<uint8_t>& bmpFile);

// Codes a picture of `width` × `height` (1..65535 each) given as top-down rows of blue, green, red bytes
// without padding (width × height × 3 bytes). Used by the archive tool and the tests.
std::vector<uint8_t> EncodeSpbPixels(int width, int height, std::span<const uint8_t> topDownBgr);

// Codes a BMP file image; std::nullopt unless it is an uncompressed 24-bit BMP of at most 65535 pixels
// each way whose pixels all lie inside the given bytes.
std::optional<std::vector<uint8_t>> EncodeSpb(std::span<const uint8_t> bmpFile);

}  // namespace vantrelle
