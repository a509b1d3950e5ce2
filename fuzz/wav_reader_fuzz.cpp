// Fuzz target: any bytes read as a WAV file image by the effect channels' reader; whatever decodes is made
// into a clip and mixed for a moment, at the rate the file claims.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sound/mixer.h"
#include "sound/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrelle;
    const std::span<const uint8_t> file(data, size);
    const auto layout = ParseWavLayout(file);
    if (!layout || !IsPlainPcm(*layout)) return 0;
    const platform::PcmSound pcm = DecodePlainPcm(file, *layout);
    Mixer mixer;
    // The last byte chooses looping and the volume, so the fuzzer reaches both paths of the mixer.
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    mixer.PlayClip(1, MakeClip(pcm), (pick & 1) != 0, pick % 101);
    std::vector<int16_t> out(2 * 1500);
    mixer.Mix(out);
    return 0;
}
