// Sound test support: WAV and MIDI file images made from numbers, and headless runs whose --audio-out
// output is read back as samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle::testing {

inline constexpr int kRate = 44100;
// The game block begins 505 ms after the output starts (the initialisation's two waits).
inline constexpr int kGameStartMs = 505;

inline size_t FrameAt(int ms) { return size_t(ms) * kRate / 1000; }

// A WAV file image: 16-bit (or 8-bit) PCM, `samples` interleaved.
std::string WavBytes(int rate, int channels, const std::vector<int16_t>& samples, int bits = 16);
// `frames` frames of the same value on every channel (a level that is easy to measure after mixing).
std::vector<int16_t> Flat(size_t frames, int16_t value, int channels = 1);
// A sine of `hz` at `amplitude`, mono.
std::vector<int16_t> Sine(size_t frames, int rate, double hz, double amplitude);
// A Standard MIDI File of one track playing middle C for `ms` milliseconds at 120 beats a minute.
std::string MidiBytes(int ms);

// The --audio-out output as stereo samples.
struct AudioOut {
    std::vector<int16_t> samples;
    size_t Frames() const { return samples.size() / 2; }
    int Left(size_t frame) const { return frame < Frames() ? samples[frame * 2] : 0; }
    int Right(size_t frame) const { return frame < Frames() ? samples[frame * 2 + 1] : 0; }
    // The largest |left| in [from, to).
    int Peak(size_t from, size_t to) const;
    // The root mean square of the left channel in [from, to).
    double Rms(size_t from, size_t to) const;
    // The first frame at or after `from` whose left sample is not 0; Frames() when none.
    size_t FirstSound(size_t from = 0) const;
};

struct SoundRun {
    EngineRun run;
    AudioOut audio;
};

// Runs the game (define block `define`, game block `body` then `end`) headless with --audio-out.
SoundRun RunWithAudio(const GameFolder& game, const std::string& body, const std::string& define = "",
                      const std::string& events = "", unsigned maxTimeMs = 60000);

}  // namespace vantrelle::testing
