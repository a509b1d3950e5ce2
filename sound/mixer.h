// The engine's own mixer: every sound channel as one voice, mixed into 44,100 Hz stereo 16-bit blocks that
// the audio device pulls. Also runs, on the output's own clock, the two duties of the sound thread: lowering
// the music while the voice channel plays, and switching `loopbgm` from its intro to its loop.
//
// Threads: Mix runs on the audio device's thread (headless: inside the virtual clock on the main thread;
// without a device: from the window timer). Every other member is called from the main thread. One mutex
// guards everything, so the two never see each other's half-done changes; no call made under it sleeps,
// pumps messages or calls back into the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/sound_files.h"

namespace vantrelle {

inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;
// The numbered effect channels 0..51 are voices 0..51; the other channels follow them.
inline constexpr int kDsoundChannels = 52;
inline constexpr int kLoopIntroChannel = 50;
inline constexpr int kLoopChannel = 51;
inline constexpr int kWaveVoice = 52;
inline constexpr int kMidiVoice = 53;
inline constexpr int kMusicVoice = 54;  // mp3/bgm and `mv` voices
inline constexpr int kCdVoice = 55;
inline constexpr int kMovieVoice = 56;  // the sound of the movie on screen
inline constexpr int kMixerVoices = 57;
// The sound thread's duties run once every 397 output frames (9 ms).
inline constexpr size_t kSoundPassFrames = 397;

// A whole sound decoded into memory: stereo 16-bit at its own rate. Shared by a loaded channel and the voice
// that plays it; never changed once made.
struct SoundClip {
    int sampleRate = kOutputRate;
    std::vector<int16_t> stereo;  // frames × 2
    size_t frames = 0;
};
using SoundClipPtr = std::shared_ptr<const SoundClip>;

// A clip of `pcm` (1 channel is doubled, more than 2 keep the first two), padded with silence up to
// `minFrames` frames.
SoundClipPtr MakeClip(const platform::PcmSound& pcm, size_t minFrames = 0);

// The linear gain (65536 = full) of an attenuation: 100 is silence, any other is attenuation × -25
// hundredths of a decibel; values outside 0..100 count as the nearest end.
int32_t GainForAttenuation(int attenuation);

// The music level that fades (main thread) and ducking (output clock) share.
struct MusicLevel {
    int attenuation = 0;      // what music plays at now
    int baseAttenuation = 0;  // what the script or the volume dialog last chose; ducking returns to it
    bool duckingOn = false;   // `bgmdownmode`
    bool musicIsVoice = false;  // the music stream has played an `mv` voice: its level is no longer music's
    bool fadingOut = false;   // the music stream fades out: ducking waits
    bool paused = false;      // a movie plays or the window closes: ducking waits
};

class Mixer {
public:
    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Fills `out` (interleaved stereo) with the next frames of every voice; silence where nothing plays.
    void Mix(std::span<int16_t> out);

    // ---- voices (main thread). `voice` is 0..kMixerVoices-1; other numbers are ignored.
    // Starts the clip from its first frame; a playing sound on the voice is replaced.
    void PlayClip(int voice, SoundClipPtr clip, bool loop, int attenuation);
    // Starts the stream; the voice owns it from now on. Looping streams are rewound at their end.
    void PlayStream(int voice, std::unique_ptr<platform::SoundStream> stream, bool loop, int attenuation);
    void Stop(int voice);
    // The voice stops looping: it plays on to its end.
    void EndLoop(int voice);
    void SetAttenuation(int voice, int attenuation);
    // A linear gain instead (65536 = full), for the CD line's volume.
    void SetGain(int voice, int32_t gain);
    // True while the voice sounds: not yet at its end and not stopped.
    bool Active(int voice) const;
    // True when the voice was started looping and still sounds.
    bool Looping(int voice) const;

    // ---- `loopbgm`: the intro on channel 50 once, then, from the very next frame, the loop on channel 51.
    void StartLoopBgm(SoundClipPtr intro, SoundClipPtr loop, int attenuation);
    // 0 idle, 1 the intro plays, 2 the loop plays (or has been stopped after it began).
    int LoopBgmPhase() const;
    void EndLoopBgm();  // stops both channels; phase 0

    // ---- the music level
    MusicLevel Music() const;
    // Music's attenuation becomes `a` unless the music stream serves voices; channels 50 and 51, a
    // playing music stream and a playing movie sound at `a`.
    void SetMusicAttenuation(int a);
    void SetMusicBase(int a);
    void SetDucking(bool on);
    void SetMusicIsVoice(bool on);
    void SetMusicFadingOut(bool on);
    void SetDuckingPaused(bool on);

    // Frames mixed since the mixer was made.
    uint64_t FramesMixed() const;

    // ---- the copy of the output that --audio-out writes
    void StartRecording();
    std::vector<int16_t> TakeRecording();

private:
    struct Voice {
        SoundClipPtr clip;
        std::unique_ptr<platform::SoundStream> stream;
        std::vector<int16_t> window;     // stream: decoded stereo frames from windowStart on
        std::vector<int16_t> readBuffer; // stream: one read in the stream's own channel layout
        uint64_t windowStart = 0;
        size_t windowFrames = 0;
        bool streamEnded = false;
        uint64_t position = 0;           // source frames, 32.32 fixed point
        uint64_t step = uint64_t(1) << 32;
        int32_t gain = 65536;
        size_t delayFrames = 0;          // frames of the current block to wait before the first sample
        bool active = false;
        bool loop = false;
    };

    void StartVoice(Voice& v, int sampleRate, bool loop, int attenuation);
    void ReleaseVoice(Voice& v);
    void MixBlock(int32_t* acc, size_t frames);
    size_t MixVoice(Voice& v, int32_t* acc, size_t frames);
    bool Refill(Voice& v, uint64_t index);
    void SoundThreadPass();
    void ApplyMusicGains(int a);

    mutable std::mutex mutex_;
    Voice voices_[kMixerVoices];
    MusicLevel music_;
    int loopPhase_ = 0;
    SoundClipPtr pendingLoop_;
    int pendingLoopAttenuation_ = 0;
    uint64_t framesMixed_ = 0;
    uint64_t lastDuckingStepMs_ = 0;
    std::vector<int32_t> accumulator_;
    bool recording_ = false;
    std::vector<int16_t> recorded_;
};

}  // namespace vantrelle
