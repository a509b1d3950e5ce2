// Sound test support.
#include "tests/sound/sound_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vantrelle::testing {
namespace {

// WAV fields are little-endian. Shifting gives the same bytes on every host: 44100 becomes 44 AC
// 00 00.
void Le32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}
void Le16(std::string& out, uint16_t v) {
    out.push_back(char(v));
    out.push_back(char(v >> 8));
}
// MIDI chunk lengths are big-endian, so 6 becomes 00 00 00 06.
void Be32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(char(v >> (8 * i)));
}

}  // namespace

// `bits` has to be 8 or 16: other values would go into the header while the samples are still
// written as 16-bit.
std::string WavBytes(int rate, int channels, const std::vector<int16_t>& samples, int bits) {
    std::string data;
    for (int16_t s : samples) {
        // 8-bit WAV samples are unsigned with silence at 128. The shift keeps the high byte, so
        // 12000 becomes 46 + 128 = 174, and -32768 becomes 0.
        if (bits == 8) data.push_back(char(uint8_t((s >> 8) + 128)));
        else Le16(data, uint16_t(s));
    }
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
    // data.
    Le32(out, uint32_t(36 + data.size()));
    out += "WAVEfmt ";
    Le32(out, 16);
    Le16(out, 1);
    Le16(out, uint16_t(channels));
    Le32(out, uint32_t(rate));
    // Bytes a second, then bytes a frame: 88200 and 2 for 16-bit mono at 44100 Hz.
    Le32(out, uint32_t(rate * channels * bits / 8));
    Le16(out, uint16_t(channels * bits / 8));
    Le16(out, uint16_t(bits));
    out += "data";
    Le32(out, uint32_t(data.size()));
    return out + data;
}

std::vector<int16_t> Flat(size_t frames, int16_t value, int channels) {
    return std::vector<int16_t>(frames * size_t(channels), value);
}

std::vector<int16_t> Sine(size_t frames, int rate, double hz, double amplitude) {
    std::vector<int16_t> out(frames);
    // The first sample is sin(0) = 0, so FirstSound would find a sine one frame or more after it
    // starts.
    for (size_t i = 0; i < frames; ++i) out[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
    return out;
}

std::string MidiBytes(int ms) {
    // 480 ticks a quarter note at 500,000 µs a quarter: one tick is 1.0417 ms.
    const uint32_t ticks = uint32_t(ms) * 480 / 500;
    // The track sets no tempo and relies on the MIDI default of 120 beats a minute.
    std::string track;
    // The explicit lengths are needed because the events contain zero bytes, at which a plain
    // literal would be cut off.
    track += std::string("\x00\xC0\x00", 3);  // program 0 (piano)
    track += std::string("\x00\x90\x3C\x64", 4);  // note on, middle C
    std::string delta;
    // Variable-length quantity.
    uint32_t v = ticks;
    // Seven bits go in each byte, and every byte but the last has its top bit set. 400 ms are 384
    // ticks, written as 83 00.
    std::string bytes(1, char(v & 0x7F));
    while ((v >>= 7) != 0) bytes.insert(bytes.begin(), char(0x80 | (v & 0x7F)));
    track += bytes + std::string("\x80\x3C\x40", 3);
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string out = "MThd";
    Be32(out, 6);
    // Format 0, one track, and 0x01E0 = 480 ticks a quarter, which has to match the tick
    // calculation above.
    out += std::string("\x00\x00\x00\x01\x01\xE0", 6);
    out += "MTrk";
    Be32(out, uint32_t(track.size()));
    return out + track;
}

// Reads the left side only, so sound that is purely on the right counts as silence. An empty range
// gives 0.
int AudioOut::Peak(size_t from, size_t to) const {
    int peak = 0;
    for (size_t f = from; f < to && f < Frames(); ++f) peak = std::max(peak, std::abs(Left(f)));
    return peak;
}

double AudioOut::Rms(size_t from, size_t to) const {
    double sum = 0;
    size_t n = 0;
    for (size_t f = from; f < to && f < Frames(); ++f, ++n) sum += double(Left(f)) * Left(f);
    // Only frames that exist are counted, so a range past the end is not diluted with silence, and
    // an empty one avoids dividing by zero.
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

size_t AudioOut::FirstSound(size_t from) const {
    for (size_t f = from; f < Frames(); ++f)
        if (Left(f) != 0) return f;
    return Frames();
}

SoundRun RunWithAudio(const GameFolder& game, const std::string& body, const std::string& define,
                      const std::string& events, unsigned maxTimeMs) {
    // Replaces the folder's 0.txt; the sound files have to be written before the call.
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.events = events;
    options.maxTimeMs = maxTimeMs;
    const std::string out = game.FullPath("out.wav");
    options.extraArgs = {"--audio-out", out};
    SoundRun result;
    result.run = RunEngineHeadless(game, options);
    const std::string bytes = game.ReadBytes("out.wav");
    // The samples are taken to start after a 44-byte header. The check also keeps the unsigned
    // subtraction below from wrapping.
    if (bytes.size() >= 44) {
        result.audio.samples.resize((bytes.size() - 44) / 2);
        std::memcpy(result.audio.samples.data(), bytes.data() + 44, result.audio.samples.size() * 2);
    } else {
        // With no samples every read gives 0, so a test that expects silence would pass if the
        // failure were not recorded here.
        ADD_FAILURE() << "no audio output; stderr: " << result.run.stderrText;
    }
    return result;
}

}  // namespace vantrelle::testing
