// The audio device of the windowed backend: an SDL device whose thread pulls samples from the engine.
#include <SDL.h>

#include <cstring>

#include "platform/sdl/sdl_platform.h"

namespace vantrelle::platform {
namespace {

constexpr int kBufferFrames = 1024;

bool SaneFormat(const AudioFormat& format) {
    return format.sampleRate >= 8000 && format.sampleRate <= 192000 && format.channels >= 1 &&
           format.channels <= 8;
}

}  // namespace

void SdlPlatform::AudioTrampoline(void* self, uint8_t* stream, int length) {
    if (length <= 0) {
        return;
    }
    // Silence first: whatever the engine leaves unwritten must not be noise.
    std::memset(stream, 0, static_cast<size_t>(length));
    auto* platform = static_cast<SdlPlatform*>(self);
    if (!platform->audioCallback_) {
        return;
    }
    std::span<int16_t> out(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / sizeof(int16_t));
    try {
        platform->audioCallback_(out);
    } catch (...) {
        // Nothing may leave SDL's audio thread; this buffer simply stays silent.
        std::memset(stream, 0, static_cast<size_t>(length));
    }
}

bool SdlPlatform::OpenAudio(const AudioFormat& format, AudioCallback callback) {
    CloseAudio();
    if (!audioAvailable_ || !callback || !SaneFormat(format)) {
        return false;
    }
    audioCallback_ = std::move(callback);
    SDL_AudioSpec wanted{};
    wanted.freq = format.sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlPlatform::AudioTrampoline;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback always gets the
    // format the engine asked for.
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audioDevice_ == 0) {
        audioCallback_ = nullptr;
        return false;
    }
    SDL_PauseAudioDevice(audioDevice_, 0);
    return true;
}

void SdlPlatform::CloseAudio() {
    if (audioDevice_ != 0) {
        SDL_CloseAudioDevice(audioDevice_);  // returns once the callback is no longer running
        audioDevice_ = 0;
    }
    audioCallback_ = nullptr;
}

void SdlPlatform::LockAudio() {
    if (audioDevice_ != 0) {
        SDL_LockAudioDevice(audioDevice_);
    }
}

void SdlPlatform::UnlockAudio() {
    if (audioDevice_ != 0) {
        SDL_UnlockAudioDevice(audioDevice_);
    }
}

}  // namespace vantrelle::platform
