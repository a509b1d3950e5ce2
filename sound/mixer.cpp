// The engine's mixer and the sound thread's duties on the output clock.
#include "sound/mixer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrelle {
namespace {

constexpr size_t kStreamReadFrames = 2048;
// One whole source frame in the 32.32 fixed point of Voice::position and Voice::step.
constexpr uint64_t kOne = uint64_t(1) << 32;

// Entry `a` is the amplitude for -a × 0.25 dB, scaled to 65536: 0 gives 65536, 24 (-6 dB) gives
// 32846, 80 (-20 dB) gives 6554. Entry 100 is set to 0 by hand, as the formula would still leave
// about 3685. The table is built once, at the first call.
const std::array<int32_t, 101>& GainTable() {
    static const std::array<int32_t, 101> table = [] {
        std::array<int32_t, 101> t{};
        for (int a = 0; a < 100; ++a) t[size_t(a)] = int32_t(std::lround(65536.0 * std::pow(10.0, -a * 25 / 2000.0)));
        t[100] = 0;
        return t;
    }();
    return table;
}

bool ValidVoice(int voice) { return voice >= 0 && voice < kMixerVoices; }

// Appends `frames` frames of `channels`-channel samples to `stereo` as stereo.
void AppendStereo(std::vector<int16_t>& stereo, const int16_t* in, size_t frames, int channels) {
    const size_t at = stereo.size();
    // The vector grows before `out` is taken, because growing may move its storage.
    stereo.resize(at + frames * 2);
    int16_t* out = stereo.data() + at;
    if (channels == 1) {
        for (size_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
    } else {
        for (size_t i = 0; i < frames; ++i) {
            out[2 * i] = in[i * size_t(channels)];
            out[2 * i + 1] = in[i * size_t(channels) + 1];
        }
    }
}

// Source frames to advance per output frame: 22,050 Hz gives half of kOne, so each source frame
// spans two output frames. The output's own rate gives exactly kOne, which MixVoice needs for its
// plain copy.
uint64_t StepFor(int sampleRate) {
    return sampleRate == kOutputRate ? kOne : (uint64_t(sampleRate) << 32) / uint64_t(kOutputRate);
}

}  // namespace

SoundClipPtr MakeClip(const platform::PcmSound& pcm, size_t minFrames) {
    auto clip = std::make_shared<SoundClip>();
    // A rate of zero or less would stall the voice or make its step meaningless, so the output
    // rate stands in.
    clip->sampleRate = pcm.sampleRate > 0 ? pcm.sampleRate : kOutputRate;
    const size_t frames = pcm.Frames();
    clip->stereo.reserve(std::max(frames, minFrames) * 2);
    if (pcm.channels > 0) AppendStereo(clip->stereo, pcm.samples.data(), frames, pcm.channels);
    if (frames < minFrames) clip->stereo.resize(minFrames * 2, 0);
    // Counted from the vector rather than from `pcm`, so it also holds after padding and when
    // `pcm` has no channels and nothing was appended.
    clip->frames = clip->stereo.size() / 2;
    return clip;
}

int32_t GainForAttenuation(int attenuation) { return GainTable()[size_t(std::clamp(attenuation, 0, 100))]; }

// One pass is the largest block Mix ever asks for, so the buffer needs no growing on the audio
// thread.
Mixer::Mixer() { accumulator_.resize(kSoundPassFrames * 2); }

// The lock is held for the whole call, so changes from the main thread fall between two calls, not
// inside one.
void Mixer::Mix(std::span<int16_t> out) {
    std::lock_guard lock(mutex_);
    size_t done = 0;
    const size_t total = out.size() / 2;
    while (done < total) {
        // Blocks end at every pass boundary, so the duties run at the same output frames whatever
        // block sizes the device asks for.
        const size_t untilPass = kSoundPassFrames - size_t(framesMixed_ % kSoundPassFrames);
        // Example: with 300 frames mixed so far and 512 wanted, the blocks are 97, 397 and 18
        // frames, and a pass runs after each of the first two.
        const size_t frames = std::min(total - done, untilPass);
        std::fill(accumulator_.begin(), accumulator_.begin() + std::ptrdiff_t(frames * 2), 0);
        MixBlock(accumulator_.data(), frames);
        int16_t* dst = out.data() + done * 2;
        // Voices are summed in 32 bits and limited once at the end: 30000 + 10000 becomes 32767
        // instead of wrapping round.
        for (size_t i = 0; i < frames * 2; ++i) dst[i] = int16_t(std::clamp(accumulator_[i], -32768, 32767));
        done += frames;
        framesMixed_ += frames;
        if (framesMixed_ % kSoundPassFrames == 0) SoundThreadPass();
    }
    // The recording gets the limited samples, exactly as the device does.
    if (recording_) recorded_.insert(recorded_.end(), out.begin(), out.begin() + std::ptrdiff_t(total * 2));
}

void Mixer::MixBlock(int32_t* acc, size_t frames) {
    // Ascending order matters for `loopbgm`: channel 50 is mixed before 51, so a loop started
    // below still sounds in this same block.
    for (int i = 0; i < kMixerVoices; ++i) {
        Voice& v = voices_[i];
        if (!v.active) continue;
        const size_t delay = std::min(v.delayFrames, frames);
        v.delayFrames = 0;
        // `produced` counts from the block's start, delay included, which makes it the frame where
        // an ended voice fell silent.
        const size_t produced = delay + MixVoice(v, acc + 2 * delay, frames - delay);
        // The intro's last frame is followed at once by the loop's first.
        if (i == kLoopIntroChannel && !v.active && loopPhase_ == 1) {
            ReleaseVoice(v);
            Voice& loop = voices_[kLoopChannel];
            if (pendingLoop_) {
                loop.clip = std::move(pendingLoop_);
                StartVoice(loop, loop.clip->sampleRate, true, pendingLoopAttenuation_);
                // Set after StartVoice, which zeroes it. If the intro ends after 120 frames of a
                // 300-frame block, the loop skips 120 and fills the other 180.
                loop.delayFrames = produced;
            }
            // The phase moves on even when there was no loop clip to start.
            loopPhase_ = 2;
        }
    }
}

// Mixes up to `frames` frames of the voice into `acc`; returns how many it produced before its end (all of
// them while it goes on).
size_t Mixer::MixVoice(Voice& v, int32_t* acc, size_t frames) {
    const int32_t gain = v.gain;
    size_t i = 0;
    while (i < frames) {
        const uint64_t index = v.position >> 32;
        const int16_t* src;
        // `src` holds the source frames from srcStart up to srcEnd; `limit` is the first frame
        // that may not be played yet.
        uint64_t srcStart, srcEnd, limit;
        if (v.clip) {
            if (index >= v.clip->frames) {
                // The length is subtracted rather than the position zeroed, so the fraction
                // survives the wrap and the pitch stays even. The test for an empty clip prevents
                // an endless loop, since subtracting 0 would never bring the position back inside.
                if (v.loop && v.clip->frames > 0) {
                    v.position -= uint64_t(v.clip->frames) << 32;
                    continue;
                }
                v.active = false;
                return i;
            }
            src = v.clip->stereo.data();
            srcStart = 0;
            srcEnd = limit = v.clip->frames;
        } else {
            // A voice with neither clip nor stream ends after 0 frames. StartLoopBgm uses this
            // when there is no intro: the loop then starts at the block's first frame.
            if (!v.stream) {
                v.active = false;
                return i;
            }
            // Interpolation needs the frame after `index` too, unless the stream has no more.
            if (!v.streamEnded && index + 1 >= v.windowStart + v.windowFrames) {
                // Each call either adds frames or sets `streamEnded`, so this retry comes to an
                // end.
                Refill(v, index);
                continue;
            }
            src = v.window.data();
            srcStart = v.windowStart;
            srcEnd = v.windowStart + v.windowFrames;
            // While more may come, the last frame is held back until its neighbour is known; once
            // the stream has ended it may be played too.
            limit = v.streamEnded ? srcEnd : srcEnd - 1;
            if (index >= limit) {
                v.active = false;
                return i;
            }
        }
        // The position must also lie on a whole frame, or copying would drop its fraction. At full
        // gain the samples pass through unchanged.
        if (v.step == kOne && (v.position & 0xFFFFFFFFu) == 0) {
            // Same rate: the samples as they are.
            const size_t run = size_t(std::min<uint64_t>(frames - i, limit - index));
            const int16_t* s = src + (index - srcStart) * 2;
            int32_t* a = acc + i * 2;
            // Gains stop at 65536, so even -32768 × 65536 just fits in 32 bits.
            for (size_t k = 0; k < run * 2; ++k) a[k] += (int32_t(s[k]) * gain) >> 16;
            i += run;
            v.position += uint64_t(run) << 32;
            continue;
        }
        // Another rate: linear interpolation between neighbouring frames, to the end of what is at hand.
        while (i < frames) {
            const uint64_t at = v.position >> 32;
            if (at >= limit) break;
            const int16_t* s0 = src + (at - srcStart) * 2;
            // The last frame at hand blends into the first one of a looping clip, which avoids a
            // click at the join; otherwise it is blended with itself and simply held.
            const int16_t* s1 = at + 1 < srcEnd ? s0 + 2 : (v.clip && v.loop ? src : s0);
            // The upper 16 bits of the fraction are enough: halfway between samples 100 and 200 it
            // is 0x8000, giving 150.
            const int32_t frac = int32_t((v.position >> 16) & 0xFFFF);
            // A full-scale swing times the fraction needs more than 32 bits.
            const int32_t l = s0[0] + int32_t((int64_t(s1[0] - s0[0]) * frac) >> 16);
            const int32_t r = s0[1] + int32_t((int64_t(s1[1] - s0[1]) * frac) >> 16);
            acc[i * 2] += (l * gain) >> 16;
            acc[i * 2 + 1] += (r * gain) >> 16;
            v.position += v.step;
            ++i;
        }
    }
    return i;
}

// Moves the stream's window on so that it begins at `index` and holds the frames after it; at the stream's
// end a looping voice starts the stream again, any other ends. Returns false when nothing more came.
bool Mixer::Refill(Voice& v, uint64_t index) {
    const uint64_t end = v.windowStart + v.windowFrames;
    // A step above one can carry `index` past the window's end. Nothing is kept then, and MixVoice
    // calls again until the window reaches it.
    const uint64_t keepFrom = std::min(index, end);
    const size_t keep = size_t(end - keepFrom);
    // MixVoice calls this with `index` at the last frame or beyond, so at most one frame is
    // carried over. With frames 0..2047 and index 2047, the new window starts at 2047.
    std::copy(v.window.begin() + std::ptrdiff_t((keepFrom - v.windowStart) * 2), v.window.end(), v.window.begin());
    v.window.resize(keep * 2);
    v.windowStart = keepFrom;
    v.windowFrames = keep;
    const int channels = v.stream->Channels();
    v.readBuffer.resize(kStreamReadFrames * size_t(channels));
    size_t got = v.stream->Read(v.readBuffer);
    // One rewind per call: a stream that gives nothing even from its start is marked ended instead
    // of being tried for ever. The frame numbers run on across the rewind, so the join is
    // interpolated like any other place.
    if (got == 0 && v.loop && v.stream->Rewind()) got = v.stream->Read(v.readBuffer);
    if (got == 0) {
        v.streamEnded = true;
        return false;
    }
    AppendStereo(v.window, v.readBuffer.data(), got, channels);
    v.windowFrames += got;
    return true;
}

// Sets the playing state but leaves the sound source and window alone, so callers release the
// voice first and then give it its clip or stream. The mutex must be held.
void Mixer::StartVoice(Voice& v, int sampleRate, bool loop, int attenuation) {
    v.position = 0;
    v.step = StepFor(sampleRate);
    v.gain = GainForAttenuation(attenuation);
    v.loop = loop;
    v.delayFrames = 0;
    v.active = true;
}

// The caller must hold the mutex. Gain, step and position are left stale here because StartVoice
// sets them anew.
void Mixer::ReleaseVoice(Voice& v) {
    v.active = false;
    v.loop = false;
    v.clip.reset();
    v.stream.reset();
    v.window.clear();
    v.windowStart = 0;
    v.windowFrames = 0;
    v.streamEnded = false;
    v.delayFrames = 0;
}

void Mixer::PlayClip(int voice, SoundClipPtr clip, bool loop, int attenuation) {
    if (!ValidVoice(voice) || !clip) return;
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    ReleaseVoice(v);
    // Read before the move below, which empties `clip`.
    const int rate = clip->sampleRate;
    v.clip = std::move(clip);
    StartVoice(v, rate, loop, attenuation);
}

void Mixer::PlayStream(int voice, std::unique_ptr<platform::SoundStream> stream, bool loop, int attenuation) {
    if (!ValidVoice(voice) || !stream) return;
    std::lock_guard lock(mutex_);
    Voice& v = voices_[voice];
    ReleaseVoice(v);
    const int rate = stream->SampleRate();
    v.stream = std::move(stream);
    // Room for one full read plus the single frame Refill carries over, so the window need not
    // grow while mixing.
    v.window.reserve((kStreamReadFrames + 1) * 2);
    StartVoice(v, rate, loop, attenuation);
}

void Mixer::Stop(int voice) {
    if (!ValidVoice(voice)) return;
    std::lock_guard lock(mutex_);
    ReleaseVoice(voices_[voice]);
}

// A clip plays out its current round. A stream notices at its next empty read, where it would
// otherwise rewind.
void Mixer::EndLoop(int voice) {
    if (!ValidVoice(voice)) return;
    std::lock_guard lock(mutex_);
    voices_[voice].loop = false;
}

// Heard from the next Mix on. On an idle voice it has no lasting effect, as StartVoice sets the
// gain again.
void Mixer::SetAttenuation(int voice, int attenuation) {
    if (!ValidVoice(voice)) return;
    std::lock_guard lock(mutex_);
    voices_[voice].gain = GainForAttenuation(attenuation);
}

void Mixer::SetGain(int voice, int32_t gain) {
    if (!ValidVoice(voice)) return;
    std::lock_guard lock(mutex_);
    // The upper bound keeps the 32-bit product in MixVoice from overflowing.
    voices_[voice].gain = std::clamp(gain, 0, 65536);
}

// A voice counts as active from its start, before a single frame is mixed, and its end shows after
// the Mix call that reaches it.
bool Mixer::Active(int voice) const {
    if (!ValidVoice(voice)) return false;
    std::lock_guard lock(mutex_);
    return voices_[voice].active;
}

bool Mixer::Looping(int voice) const {
    if (!ValidVoice(voice)) return false;
    std::lock_guard lock(mutex_);
    return voices_[voice].active && voices_[voice].loop;
}

void Mixer::StartLoopBgm(SoundClipPtr intro, SoundClipPtr loop, int attenuation) {
    std::lock_guard lock(mutex_);
    ReleaseVoice(voices_[kLoopIntroChannel]);
    ReleaseVoice(voices_[kLoopChannel]);
    // The loop clip waits here until MixBlock sees the intro end; channel 51 stays idle meanwhile.
    pendingLoop_ = std::move(loop);
    pendingLoopAttenuation_ = attenuation;
    loopPhase_ = 1;
    if (intro) {
        Voice& v = voices_[kLoopIntroChannel];
        const int rate = intro->sampleRate;
        v.clip = std::move(intro);
        // The intro must not loop, since its end is what starts the loop.
        StartVoice(v, rate, false, attenuation);
    } else {
        // Nothing to play first: the loop begins at once.
        voices_[kLoopIntroChannel].active = true;
    }
}

int Mixer::LoopBgmPhase() const {
    std::lock_guard lock(mutex_);
    return loopPhase_;
}

void Mixer::EndLoopBgm() {
    std::lock_guard lock(mutex_);
    ReleaseVoice(voices_[kLoopChannel]);
    ReleaseVoice(voices_[kLoopIntroChannel]);
    // Dropping the waiting clip and resetting the phase keeps a loop that has not begun yet from
    // starting later.
    pendingLoop_.reset();
    loopPhase_ = 0;
}

MusicLevel Mixer::Music() const {
    std::lock_guard lock(mutex_);
    return music_;
}

// The caller must hold the mutex. The waiting loop's attenuation is updated too, so a fade or
// ducking during the intro carries over to the loop.
void Mixer::ApplyMusicGains(int a) {
    const int32_t gain = GainForAttenuation(a);
    voices_[kLoopIntroChannel].gain = gain;
    voices_[kLoopChannel].gain = gain;
    pendingLoopAttenuation_ = a;
    if (voices_[kMusicVoice].active) voices_[kMusicVoice].gain = gain;
    if (voices_[kMovieVoice].active) voices_[kMovieVoice].gain = gain;
}

void Mixer::SetMusicAttenuation(int a) {
    std::lock_guard lock(mutex_);
    // While the stream serves voices the remembered music level stays untouched, though the gains
    // below still change.
    if (!music_.musicIsVoice) music_.attenuation = a;
    ApplyMusicGains(a);
}

void Mixer::SetMusicBase(int a) {
    std::lock_guard lock(mutex_);
    // Not heard by itself: it becomes audible through SetMusicAttenuation or the next ducking
    // step.
    music_.baseAttenuation = a;
}

void Mixer::SetDucking(bool on) {
    std::lock_guard lock(mutex_);
    music_.duckingOn = on;
}

void Mixer::SetMusicIsVoice(bool on) {
    std::lock_guard lock(mutex_);
    music_.musicIsVoice = on;
}

void Mixer::SetMusicFadingOut(bool on) {
    std::lock_guard lock(mutex_);
    music_.fadingOut = on;
}

void Mixer::SetDuckingPaused(bool on) {
    std::lock_guard lock(mutex_);
    music_.paused = on;
}

uint64_t Mixer::FramesMixed() const {
    std::lock_guard lock(mutex_);
    return framesMixed_;
}

void Mixer::StartRecording() {
    std::lock_guard lock(mutex_);
    recording_ = true;
}

std::vector<int16_t> Mixer::TakeRecording() {
    std::lock_guard lock(mutex_);
    // The samples are moved out, leaving the buffer empty. Recording stays on, so a later call
    // returns what came after this one.
    return std::move(recorded_);
}

// Ducking: while the voice channel plays, music falls 2 units a step towards half its chosen volume; once
// the voice has ended it climbs back 2 units a step. Steps are more than 8 ms apart.
void Mixer::SoundThreadPass() {
    // Mix calls this with the mutex held, so it must not use the public setters, which would lock
    // it again.
    MusicLevel& m = music_;
    if (!m.duckingOn || m.paused || m.fadingOut) return;
    // Time comes from the frames mixed, not a wall clock, so the steps follow the sound itself.
    // One pass is 397 frames, just over 9 ms, which satisfies the test below.
    const uint64_t nowMs = framesMixed_ * 1000 / kOutputRate;
    if (nowMs - lastDuckingStepMs_ <= 8) return;
    const Voice& voice = voices_[0];
    // A looping sound on channel 0 does not count as a voice; it would hold the music down for as
    // long as it ran.
    const bool voicePlaying = voice.active && !voice.loop;
    const int baseVolume = 100 - m.baseAttenuation;
    // With a base attenuation of 20 the volume is 80 and the target 40, so the attenuation climbs
    // 20, 22 and so on to 60 in 20 steps, about 180 ms.
    if (voicePlaying && 100 - m.attenuation > baseVolume / 2) {
        m.attenuation += 2;
        // Catches a step that overshoots at tiny volumes: from base 99 the step gives 101, a
        // volume of -1, and the attenuation is set to 100.
        if (100 - m.attenuation < baseVolume / 4) m.attenuation = 100 - baseVolume / 2;
    } else if (!voicePlaying && m.attenuation != m.baseAttenuation) {
        // The climb stops exactly at the base: from 21 with base 20 it goes to 20, not 19. If the
        // music is louder than the base, it drops to the base in one step.
        m.attenuation = std::max(m.attenuation - 2, m.baseAttenuation);
    } else {
        // Nothing changed, so the step time is kept as well and the gains are not written again.
        return;
    }
    ApplyMusicGains(m.attenuation);
    lastDuckingStepMs_ = nowMs;
}

}  // namespace vantrelle
