// Fuzzes the spb picture decoder with any stream, and checks that a decoded picture codes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "graphics/bmp_reader.h"
#include "graphics/spb.h"

using namespace vantrelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bmp;
    if (DecodeSpb(std::span(data, size), bmp) != SpbResult::Ok) {
        if (!bmp.empty()) std::abort();
        return 0;
    }
    const int width = data[0] << 8 | data[1];
    const int height = data[2] << 8 | data[3];
    if (bmp.size() != kBmpHeadersBytes + size_t(BmpRowBytes(width, 24)) * size_t(height)) std::abort();
    // Re-coding the decoded picture gives a stream that decodes to the same BMP.
    const std::optional<std::vector<uint8_t>> stream = EncodeSpb(bmp);
    std::vector<uint8_t> again;
    if (!stream || DecodeSpb(*stream, again) != SpbResult::Ok || again != bmp) std::abort();
    return 0;
}
