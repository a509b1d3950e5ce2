// Fuzzes the archive LZSS decoder with any stream and stated size, and the encoder's round trip.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "graphics/lzss.h"

using namespace vantrelle;

// The first three bytes are the uncompressed size (big-endian), the rest the stored stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t fullSize = size_t(data[0]) << 16 | size_t(data[1]) << 8 | data[2];
    const std::span<const uint8_t> stored(data + 3, size - 3);
    // The readers refuse sizes the stream cannot describe before they allocate; so does this.
    if (fullSize <= LzssLargestOutput(stored.size())) {
        std::vector<uint8_t> out(fullSize);
        DecodeLzss(stored, out);
    }
    // Any bytes survive the encoder: the stream itself is taken as the data (small, the encoder is slow).
    const std::span<const uint8_t> plain = stored.first(std::min<size_t>(stored.size(), 4096));
    const std::vector<uint8_t> encoded = EncodeLzss(plain);
    std::vector<uint8_t> back(plain.size());
    if (plain.size() > LzssLargestOutput(encoded.size()) || DecodeLzss(encoded, back) != LzssResult::Ok ||
        !std::equal(back.begin(), back.end(), plain.begin()))
        std::abort();
    return 0;
}
