// The headless audio device: the engine's callback driven by the virtual clock.
#include "platform/headless/virtual_audio.h"

#include <algorithm>
#include <utility>

namespace vantrelle::platform::headless {

bool VirtualAudio::Open(const AudioFormat& format, AudioCallback callback) {
    if (!callback || format.sampleRate < 1000 || format.sampleRate > 384000 || format.channels < 1 ||
        format.channels > 8)
        return false;
    format_ = format;
    callback_ = std::move(callback);
    remainder_ = 0;
    framesOwed_ = 0;
    framesPulled_ = 0;
    scratch_.assign(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(format.channels), 0);
    return true;
}

void VirtualAudio::Close() {
    callback_ = nullptr;
    framesOwed_ = 0;
    remainder_ = 0;
}

void VirtualAudio::Advance(uint32_t ms) {
    if (!callback_) return;
    remainder_ += static_cast<uint64_t>(ms) * static_cast<uint64_t>(format_.sampleRate);
    framesOwed_ += remainder_ / 1000;
    remainder_ %= 1000;
    // A callback that sleeps would otherwise re-enter itself; its time is pulled by the outer loop.
    if (lockDepth_ > 0 || inCallback_) return;
    inCallback_ = true;
    while (framesOwed_ > 0 && callback_) {
        const auto frames = static_cast<uint32_t>(std::min<uint64_t>(framesOwed_, kChunkFrames));
        std::span<int16_t> out(scratch_.data(), static_cast<std::size_t>(frames) * format_.channels);
        std::fill(out.begin(), out.end(), int16_t{0});
        framesOwed_ -= frames;
        framesPulled_ += frames;
        // Copied so that a callback which closes the device does not destroy itself while it runs.
        AudioCallback callback = callback_;
        callback(out);
    }
    inCallback_ = false;
}

}  // namespace vantrelle::platform::headless
