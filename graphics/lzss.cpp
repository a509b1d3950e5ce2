// LZSS decoding of archive entries, and the matching encoder of the archive tool.
#include "graphics/lzss.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "graphics/bit_stream.h"

namespace vantrelle {

namespace {

constexpr int kInitialSpaces = 239;     // ring bytes 0..238 start as ' '; the rest start as 0
constexpr int kMinCopy = 2;
constexpr int kMaxCopy = kMinCopy + 15;

using Ring = std::array<uint8_t, 256>;

Ring InitialRing() {
    Ring ring{};
    for (int i = 0; i < kInitialSpaces; ++i) ring[size_t(i)] = ' ';
    return ring;
}

}  // namespace

LzssResult DecodeLzss(std::span<const uint8_t> stored, std::span<uint8_t> out) {
    Ring ring = InitialRing();
    uint8_t write = kInitialSpaces;  // wraps modulo 256 by itself
    BitSource bits(stored);
    size_t produced = 0;
    while (produced < out.size()) {
        if (!bits.Have(9)) return LzssResult::Truncated;
        if (bits.Take(1) == 1) {
            const uint8_t byte = uint8_t(bits.Take(8));
            out[produced++] = byte;
            ring[write++] = byte;
            continue;
        }
        if (!bits.Have(12)) return LzssResult::Truncated;
        uint8_t from = uint8_t(bits.Take(8));
        const size_t length = bits.Take(4) + kMinCopy;
        if (length > out.size() - produced) return LzssResult::Overrun;
        // Byte by byte: the source may overlap the bytes this copy stores.
        for (size_t i = 0; i < length; ++i) {
            const uint8_t byte = ring[from++];
            out[produced++] = byte;
            ring[write++] = byte;
        }
    }
    return LzssResult::Ok;
}

std::vector<uint8_t> EncodeLzss(std::span<const uint8_t> data) {
    Ring ring = InitialRing();
    // Ring bytes the decoder is sure to hold: the spaces at first, then everything written. The bytes
    // 239..255 are never copied from before they are written, so their starting value does not matter.
    std::array<bool, 256> known{};
    for (int i = 0; i < kInitialSpaces; ++i) known[size_t(i)] = true;
    uint8_t write = kInitialSpaces;
    BitSink sink;

    // The byte a copy from `from` yields as its i-th byte: a ring byte, unless this copy has already
    // overwritten that position, in which case it is the input byte stored there.
    auto copyByte = [&](size_t cur, uint8_t from, int i, bool& ok) -> uint8_t {
        const uint8_t pos = uint8_t(from + i);
        const int written = uint8_t(pos - write);
        if (written < i) return data[cur + size_t(written)];
        ok = known[pos];
        return ring[pos];
    };

    size_t cur = 0;
    while (cur < data.size()) {
        const int limit = int(std::min<size_t>(kMaxCopy, data.size() - cur));
        int bestLength = 0;
        uint8_t bestFrom = 0;
        if (limit >= kMinCopy) {
            for (int p = 0; p < 256 && bestLength < limit; ++p) {
                const uint8_t from = uint8_t(p);
                if (!known[from] || ring[from] != data[cur]) continue;
                int length = 0;
                bool ok = true;
                while (length < limit) {
                    const uint8_t byte = copyByte(cur, from, length, ok);
                    if (!ok || byte != data[cur + size_t(length)]) break;
                    ++length;
                }
                if (length > bestLength) {
                    bestLength = length;
                    bestFrom = from;
                }
            }
        }
        const int produced = bestLength >= kMinCopy ? bestLength : 1;
        if (produced == 1) {
            sink.Put(1, 1);
            sink.Put(data[cur], 8);
        } else {
            sink.Put(0, 1);
            sink.Put(bestFrom, 8);
            sink.Put(uint32_t(bestLength - kMinCopy), 4);
        }
        for (int i = 0; i < produced; ++i) {
            ring[write] = data[cur + size_t(i)];
            known[write] = true;
            ++write;
        }
        cur += size_t(produced);
    }
    return sink.Finish();
}

}  // namespace vantrelle
