// The LZSS compression of archive entries: a 256-byte ring dictionary whose first 239 bytes start as spaces,
// a bit stream read most significant bit first, literals of 1 + 8 bits and copies of 1 + 8 + 4 bits.
//
// Stream: a flag bit 1 is followed by one literal byte; a flag bit 0 by a dictionary position (8 bits) and a
// length code (4 bits) that copies code + 2 bytes from position, position + 1, ... (modulo 256). Every byte
// produced is also stored at the ring's write position, which starts at 239 and advances modulo 256, so a
// copy may read bytes it has just written. The stream has no end mark: it ends with its stored size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantrelle {

enum class LzssResult {
    Ok,         // exactly out.size() bytes were produced
    Truncated,  // the stream ended before out.size() bytes were produced
    Overrun,    // a copy would produce bytes past out.size()
};

// Decodes `stored` (an entry's stored bytes) into `out`, whose size is the entry's uncompressed size.
// Decoding stops as soon as `out` is full; bits left after that (the padding of the last byte) are ignored.
// On a failure `out` holds what was decoded before it; nothing is ever read or written out of bounds.
LzssResult DecodeLzss(std::span<const uint8_t> stored, std::span<uint8_t> out);

// Compresses `data` into a stream that DecodeLzss turns back into `data` (given data.size() as the size).
// The last byte is padded with zero bits. Used by the archive tool.
std::vector<uint8_t> EncodeLzss(std::span<const uint8_t> data);

// The largest uncompressed size a stream of `storedSize` bytes can describe: no token gives more than 17
// bytes for 13 bits. Readers refuse larger stated sizes before allocating anything.
constexpr uint64_t LzssLargestOutput(uint64_t storedSize) { return storedSize * 8 * 17 / 13; }

}  // namespace vantrelle
