// The WAV reader of the effect channels: finds the "fmt " record and the "data" chunk the way the loader
// always has (a byte-wise search, so files with odd chunk layouts still load) and turns 8- and 16-bit PCM
// into samples. Other encodings are handed to the platform's decoders by the caller.
//
// Every size and offset is checked against the bytes given: no read goes past them, and a data size that
// claims more than the file holds is cut to what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/sound_files.h"

namespace vantrelle {

inline constexpr uint16_t kWavFormatPcm = 1;

struct WavLayout {
    uint16_t formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    size_t dataOffset = 0;      // where the sample bytes begin
    size_t dataSize = 0;        // sample bytes present in the file (at most the declared size)
    uint32_t declaredSize = 0;  // the size the "data" chunk claims
};

// The layout of a WAV file image: the first "fmt " in the bytes, its 4-byte little-endian length and that
// many bytes of format record (at least the 16 of a PCM record), then the first "data" after the record and
// its size. std::nullopt when either is missing, the record is short or cut off, or the format names no
// channels or a sample rate outside 1,000..384,000 Hz.
std::optional<WavLayout> ParseWavLayout(std::span<const uint8_t> file);

// Whether the samples are PCM this reader decodes itself (8-bit unsigned or 16-bit signed, 1..8 channels).
bool IsPlainPcm(const WavLayout& layout);

// The samples of a plain-PCM file as signed 16-bit, interleaved as stored; a last partial frame is dropped.
platform::PcmSound DecodePlainPcm(std::span<const uint8_t> file, const WavLayout& layout);

}  // namespace vantrelle
