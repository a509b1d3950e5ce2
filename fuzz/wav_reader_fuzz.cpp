// Fuzz target: any bytes read as a WAV file image by the effect channels' reader: the layout search, then
// the plain PCM samples when the layout names them, checked against the frames the layout promises.
#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrelle;
    const std::span<const uint8_t> file(data, size);
    const std::optional<WavLayout> layout = ParseWavLayout(file);
    if (!layout) return 0;
    if (layout->dataOffset > size || layout->dataSize > size - layout->dataOffset) __builtin_trap();
    if (!IsPlainPcm(*layout)) return 0;
    const platform::PcmSound sound = DecodePlainPcm(file, *layout);
    if (sound.channels > 0 && sound.samples.size() % size_t(sound.channels) != 0) __builtin_trap();
    return 0;
}
