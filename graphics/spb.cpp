// Decoding and encoding of "spb" pictures.
#include "graphics/spb.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "graphics/bit_stream.h"
#include "graphics/bmp_reader.h"
#include "platform/jpeg_decoder.h"

namespace vantrelle {

namespace {

constexpr int kMaxSide = 65535;

// Value widths of the 3-bit group codes; code 7 takes one more bit.
constexpr int kWidthOfCode[7] = {0, 3, 4, 5, 6, 7, 8};

bool ReadGroupWidth(BitSource& bits, int& width) {
    uint32_t code = 0;
    if (!bits.Take(3, code)) return false;
    if (code < 7) {
        width = kWidthOfCode[code];
        return true;
    }
    uint32_t extra = 0;
    if (!bits.Take(1, extra)) return false;
    width = extra == 0 ? 1 : 2;
    return true;
}

// The running value after a change code m of 0..7 bits: odd m add (m + 1) / 2, even m subtract m / 2.
// Written without a branch: odd and even codes come in no predictable order.
inline uint8_t Changed(uint8_t v, uint32_t m) {
    const uint32_t half = (m + 1) >> 1;  // (m + 1) / 2 for odd m, m / 2 for even m
    const uint32_t negate = (m & 1) - 1;  // 0 for odd m, all ones for even m
    return uint8_t(v + ((half ^ negate) - negate));
}

// Decodes one channel into `plane`, one byte per pixel in scan order.
bool DecodeChannel(BitSource& bits, std::span<uint8_t> plane) {
    uint32_t value = 0;
    if (!bits.Take(8, value)) return false;
    uint8_t v = uint8_t(value);
    uint8_t* out = plane.data();
    uint8_t* const end = out + plane.size();
    *out++ = v;
    while (out != end) {
        int width = 0;
        if (!ReadGroupWidth(bits, width)) return false;
        // The four values of a group are read as one field of 4 × width bits.
        uint32_t group = 0;
        if (!bits.Take(4 * width, group)) return false;
        uint8_t values[4];
        if (width == 8) {
            for (int i = 0; i < 4; ++i) values[i] = uint8_t(group >> (24 - 8 * i));
        } else {
            // Width 0: a mask of 0 gives code 0, which leaves the value as it is.
            const uint32_t mask = (1u << width) - 1;
            for (int i = 0; i < 4; ++i) values[i] = v = Changed(v, (group >> (width * (3 - i))) & mask);
        }
        v = values[3];
        // The last group may run past the last pixel.
        const size_t count = std::min<size_t>(4, size_t(end - out));
        std::copy_n(values, count, out);
        out += count;
    }
    return true;
}

// Lays the three planes (scan order: even rows left to right, odd rows right to left, from the top) into
// bottom-up 24-bit rows.
void InterleavePlanes(const std::vector<uint8_t>& planes, int width, int height, int64_t stride, uint8_t* rows) {
    const size_t pixels = size_t(width) * size_t(height);
    const uint8_t* blue = planes.data();
    const uint8_t* green = blue + pixels;
    const uint8_t* red = green + pixels;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(stride) * size_t(height - 1 - y);
        const size_t first = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const size_t i = first + size_t(y % 2 == 0 ? x : width - 1 - x);
            row[3 * x] = blue[i];
            row[3 * x + 1] = green[i];
            row[3 * x + 2] = red[i];
        }
    }
}

// The fewest bits a stream of a picture of `pixels` pixels can have: every channel's first value and a
// 3-bit width-0 code for each group.
uint64_t FewestBits(uint64_t pixels) {
    const uint64_t groups = (pixels - 1 + 3) / 4;
    return 32 + 3 * (8 + 3 * groups);
}

// m for a change of `delta`: odd m add (m + 1) / 2, even m subtract m / 2.
uint32_t ChangeCode(uint8_t from, uint8_t to) {
    const int delta = int8_t(uint8_t(to - from));
    return delta > 0 ? uint32_t(2 * delta - 1) : uint32_t(-2 * delta);
}

int BitsFor(uint32_t m) {
    int bits = 0;
    while (m >> bits) ++bits;
    return bits;
}

void PutGroupWidth(BitSink& sink, int width) {
    if (width == 1 || width == 2) {
        sink.Put(7, 3);
        sink.Put(width == 2 ? 1 : 0, 1);
    } else {
        sink.Put(width == 0 ? 0 : uint32_t(width - 2), 3);
    }
}

void EncodeChannel(BitSink& sink, const std::vector<uint8_t>& values) {
    sink.Put(values[0], 8);
    for (size_t first = 1; first < values.size(); first += 4) {
        const size_t count = std::min<size_t>(4, values.size() - first);
        uint32_t codes[4] = {0, 0, 0, 0};
        int width = 0;
        for (size_t i = 0; i < count; ++i) {
            codes[i] = ChangeCode(values[first + i - 1], values[first + i]);
            width = std::max(width, BitsFor(codes[i]));
        }
        if (width > 7) width = 8;
        PutGroupWidth(sink, width);
        for (size_t i = 0; i < 4; ++i) {
            if (width == 8) sink.Put(values[first + std::min(i, count - 1)], 8);
            else if (width > 0) sink.Put(codes[i], width);
        }
    }
}

}  // namespace

SpbResult DecodeSpb(std::span<const uint8_t> stream, std::vector<uint8_t>& bmpFile) {
    bmpFile.clear();
    BitSource bits(stream);
    uint32_t width = 0, height = 0;
    if (!bits.Take(16, width) || !bits.Take(16, height)) return SpbResult::Truncated;
    if (width == 0 || height == 0) return SpbResult::BadSize;
    const int64_t stride = BmpRowBytes(width, 24);
    const int64_t imageBytes = stride * int64_t(height);
    if (imageBytes > kSpbMaxPixelBytes) return SpbResult::BadSize;
    if (uint64_t(stream.size()) * 8 < FewestBits(uint64_t(width) * height)) return SpbResult::Truncated;
    if (int64_t(width) * height > platform::kMaxDecodedPixels) return SpbResult::BadSize;

    BmpFileHeader fileHeader;
    fileHeader.fileSize = uint32_t(kBmpHeadersBytes + size_t(imageBytes));
    fileHeader.pixelOffset = uint32_t(kBmpHeadersBytes);
    BmpInfoHeader infoHeader;
    infoHeader.width = int32_t(width);
    infoHeader.height = int32_t(height);
    infoHeader.bitCount = 24;
    infoHeader.imageSize = uint32_t(imageBytes);
    std::vector<uint8_t> image;
    image.reserve(kBmpHeadersBytes + size_t(imageBytes));
    AppendBmpHeaders(fileHeader, infoHeader, image);
    image.resize(kBmpHeadersBytes + size_t(imageBytes), 0);

    // Each channel is decoded into a plane of its own and the planes laid into rows at the end: the
    // serpentine writes then run through memory in order instead of striding across the whole picture.
    const size_t pixels = size_t(width) * height;
    std::vector<uint8_t> planes(3 * pixels);
    for (size_t channel = 0; channel < 3; ++channel) {
        if (!DecodeChannel(bits, std::span(planes).subspan(channel * pixels, pixels))) return SpbResult::Truncated;
    }
    InterleavePlanes(planes, int(width), int(height), stride, image.data() + kBmpHeadersBytes);
    bmpFile = std::move(image);
    return SpbResult::Ok;
}

std::vector<uint8_t> EncodeSpbPixels(int width, int height, std::span<const uint8_t> topDownBgr) {
    BitSink sink;
    sink.Put(uint32_t(width), 16);
    sink.Put(uint32_t(height), 16);
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> values(pixels);
    for (size_t channel = 0; channel < 3; ++channel) {
        size_t i = 0;
        for (int y = 0; y < height; ++y) {
            for (int step = 0; step < width; ++step) {
                const int x = (y % 2 == 0) ? step : width - 1 - step;
                values[i++] = topDownBgr[(size_t(y) * size_t(width) + size_t(x)) * 3 + channel];
            }
        }
        EncodeChannel(sink, values);
    }
    return sink.Finish();
}

std::optional<std::vector<uint8_t>> EncodeSpb(std::span<const uint8_t> bmpFile) {
    BmpFileHeader fileHeader;
    BmpInfoHeader info;
    if (!ReadBmpHeaders(bmpFile, fileHeader, info)) return std::nullopt;
    if (fileHeader.type != kBmpSignature || info.size < kBmpInfoHeaderBytes || info.bitCount != 24 ||
        info.compression != 0)
        return std::nullopt;
    const int64_t width = info.width;
    const int64_t height = info.height < 0 ? -int64_t(info.height) : info.height;
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return std::nullopt;
    const int64_t stride = BmpRowBytes(width, 24);
    // The pixels start where the file header says, or right after the information header when it names an
    // earlier byte.
    const int64_t afterHeaders = int64_t(kBmpFileHeaderBytes) + info.size;
    const int64_t start = std::max<int64_t>(fileHeader.pixelOffset, afterHeaders);
    if (start + stride * height > int64_t(bmpFile.size())) return std::nullopt;

    std::vector<uint8_t> topDown(size_t(width * height * 3));
    for (int64_t y = 0; y < height; ++y) {
        const int64_t storedRow = info.height < 0 ? y : height - 1 - y;
        const uint8_t* row = bmpFile.data() + start + storedRow * stride;
        std::copy(row, row + width * 3, topDown.begin() + y * width * 3);
    }
    return EncodeSpbPixels(int(width), int(height), topDown);
}

}  // namespace vantrelle
