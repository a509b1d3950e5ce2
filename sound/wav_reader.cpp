// The WAV reader of the effect channels.
#include "sound/wav_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vantrelle {
namespace {

// The position just after the first occurrence of `tag` at or after `from`, or std::nullopt.
std::optional<size_t> FindAfter(std::span<const uint8_t> bytes, size_t from, std::string_view tag) {
    // Forming an iterator past the end is not allowed; `from` equal to the size is fine and finds
    // nothing.
    if (from > bytes.size()) return std::nullopt;
    const auto begin = bytes.begin() + std::ptrdiff_t(from);
    const auto it = std::search(begin, bytes.end(), tag.begin(), tag.end(),
                                [](uint8_t a, char b) { return a == uint8_t(b); });
    if (it == bytes.end()) return std::nullopt;
    return size_t(it - bytes.begin()) + tag.size();
}

// Does no bounds check: callers make sure that four bytes remain at `at`.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

// Searches for the tags instead of walking from chunk to chunk, so whatever lies between "fmt "
// and "data" is passed over.
std::optional<WavLayout> ParseWavLayout(std::span<const uint8_t> file) {
    const auto fmt = FindAfter(file, 0, "fmt ");
    if (!fmt || file.size() - *fmt < 4) return std::nullopt;
    const uint32_t recordLength = Le32(file, *fmt);
    const size_t record = *fmt + 4;
    // The fields read below end at byte 16 of the record, so a shorter one is refused, as is one
    // running past the file.
    if (recordLength < 16 || file.size() - record < recordLength) return std::nullopt;
    WavLayout layout;
    layout.formatTag = Le16(file, record);
    layout.channels = Le16(file, record + 2);
    // Capped before the cast, so a huge rate cannot turn negative; the range check below then
    // refuses it.
    layout.sampleRate = int(std::min<uint32_t>(Le32(file, record + 4), 0x7FFFFFFF));
    layout.blockAlign = Le16(file, record + 12);
    layout.bitsPerSample = Le16(file, record + 14);
    if (layout.channels < 1 || layout.sampleRate < 1000 || layout.sampleRate > 384000) return std::nullopt;
    // Starting after the format record keeps the bytes "data" inside or before it from matching.
    const auto data = FindAfter(file, record + recordLength, "data");
    if (!data || file.size() - *data < 4) return std::nullopt;
    layout.declaredSize = Le32(file, *data);
    layout.dataOffset = *data + 4;
    // Limited to the bytes present: a declared 1000 with 600 left gives 600, while `declaredSize`
    // keeps the header's figure.
    layout.dataSize = std::min<size_t>(layout.declaredSize, file.size() - layout.dataOffset);
    return layout;
}

bool IsPlainPcm(const WavLayout& layout) {
    // DecodePlainPcm relies on this test: 8 or 16 bits and at least one channel keep its frame
    // size from being zero.
    return layout.formatTag == kWavFormatPcm && (layout.bitsPerSample == 8 || layout.bitsPerSample == 16) &&
           layout.channels >= 1 && layout.channels <= 8;
}

platform::PcmSound DecodePlainPcm(std::span<const uint8_t> file, const WavLayout& layout) {
    platform::PcmSound out;
    out.sampleRate = layout.sampleRate;
    out.channels = layout.channels;
    const size_t bytesPerSample = size_t(layout.bitsPerSample / 8);
    const size_t frameBytes = bytesPerSample * size_t(layout.channels);
    const size_t end = std::min(file.size(), layout.dataOffset + layout.dataSize);
    if (layout.dataOffset >= end) return out;
    const auto data = file.subspan(layout.dataOffset, end - layout.dataOffset);
    // Dividing first drops a partial last frame: 1003 bytes of 16-bit stereo make 250 frames, so
    // 500 samples.
    const size_t samples = data.size() / frameBytes * size_t(layout.channels);
    out.samples.resize(samples);
    if (bytesPerSample == 1) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        for (size_t i = 0; i < samples; ++i) out.samples[i] = int16_t((int(data[i]) - 128) * 256);
    } else {
        // The cast reads the same bits as signed, so 0xFFFF becomes -1.
        for (size_t i = 0; i < samples; ++i) out.samples[i] = int16_t(Le16(data, 2 * i));
    }
    return out;
}

}  // namespace vantrelle
