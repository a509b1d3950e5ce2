// The audio device, the clock-driven mixing without one, and the --audio-out file.
#include "sound/sound_device.h"

#include <cstdio>
#include <vector>

#include "core/engine_state.h"
#include "platform/file_writer.h"
#include "sound/cd_audio.h"
#include "sound/sound_channels.h"

namespace vantrelle {
namespace {

// Without a device no more than a second is made up at once: a stalled clock must not stall the engine.
constexpr uint64_t kMaxCatchUpFrames = kOutputRate;

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe32(out, 16);
    PutLe16(out, 1);
    PutLe16(out, kOutputChannels);
    PutLe32(out, kOutputRate);
    PutLe32(out, kOutputRate * kOutputChannels * 2);
    PutLe16(out, kOutputChannels * 2);
    PutLe16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe32(out, dataBytes);
    for (int16_t s : samples) PutLe16(out, uint16_t(s));
    return out;
}

}  // namespace

void OpenSoundDevice(EngineState& state) {
    SoundState& sound = state.sound;
    if (sound.deviceOpen || !state.platform) return;
    if (!state.options.audioOutPath.empty()) sound.mixer->StartRecording();
    Mixer* mixer = sound.mixer.get();
    sound.deviceOpen = state.platform->OpenAudio(platform::AudioFormat{kOutputRate, kOutputChannels},
                                                 [mixer](std::span<int16_t> out) { mixer->Mix(out); });
    if (!sound.deviceOpen)
        std::fprintf(stderr, "vantrelle: no sound device could be opened; the game plays on silently\n");
    sound.lastPullTicks = state.platform->Ticks();
    sound.pulledMs = 0;
}

void RunMixerWithoutDevice(EngineState& state) {
    SoundState& sound = state.sound;
    if (sound.deviceOpen || !state.platform) return;
    const uint32_t now = state.platform->Ticks();
    sound.pulledMs += uint32_t(now - sound.lastPullTicks);
    sound.lastPullTicks = now;
    const uint64_t due = sound.pulledMs * kOutputRate / 1000;
    const uint64_t mixed = sound.mixer->FramesMixed();
    if (due <= mixed) return;
    const uint64_t frames = std::min(due - mixed, kMaxCatchUpFrames);
    sound.pullScratch.resize(size_t(frames) * kOutputChannels);
    sound.mixer->Mix(sound.pullScratch);
    // What could not be made up is given up, so the next tick starts from the clock again.
    if (due - mixed > frames) sound.pulledMs = (mixed + frames) * 1000 / kOutputRate;
}

void CloseSoundDevice(EngineState& state) {
    SoundState& sound = state.sound;
    // What still plays stops at once, as when the window goes.
    if (state.platform) StopAllSoundForExit(state);
    if (state.platform && sound.deviceOpen) state.platform->CloseAudio();
    sound.deviceOpen = false;
    ApplyCdRestoreVolume(state);
    if (state.options.audioOutPath.empty()) return;
    std::string error;
    if (!platform::WriteFileAtomically(state.options.audioOutPath, WavFile(sound.mixer->TakeRecording()), error))
        std::fprintf(stderr, "vantrelle: cannot write the audio output %s: %s\n", state.options.audioOutPath.c_str(),
                     error.c_str());
}

}  // namespace vantrelle
