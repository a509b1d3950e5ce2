// The headless audio device: pulls the engine's audio callback in step with the virtual clock, so that
// mixing runs exactly as much as the played time needs, deterministically, on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace vantrelle::platform::headless {

class VirtualAudio {
public:
    // Fails for a format no device would take (rate or channel count out of range) or an empty callback.
    bool Open(const AudioFormat& format, AudioCallback callback);
    void Close();
    bool IsOpen() const { return static_cast<bool>(callback_); }

    // While locked the callback is not called; the frames that fall due meanwhile are pulled at the next
    // Advance after the last Unlock, so the total stays exact.
    void Lock() { ++lockDepth_; }
    void Unlock() {
        if (lockDepth_ > 0) --lockDepth_;
    }

    // The virtual clock moved on by `ms`: pulls sampleRate * ms / 1000 frames (fractions carried over) in
    // chunks of at most kChunkFrames and discards them.
    void Advance(uint32_t ms);

    // Frames handed to the callback since Open.
    uint64_t FramesPulled() const { return framesPulled_; }

    static constexpr uint32_t kChunkFrames = 1024;

private:
    AudioFormat format_;
    AudioCallback callback_;
    uint64_t remainder_ = 0;    // ms * rate not yet worth a whole frame, in thousandths of a frame
    uint64_t framesOwed_ = 0;   // due but not yet pulled (held back by Lock)
    uint64_t framesPulled_ = 0;
    int lockDepth_ = 0;
    bool inCallback_ = false;
    std::vector<int16_t> scratch_;
};

}  // namespace vantrelle::platform::headless
