// Makes the demo game's sounds (music, effects, a voice, a MIDI piece) into a folder, so the repository
// keeps only their recipe.
//
//   demo_sounds OUT_DIR
//
// Tones and noise are computed here; the music is encoded as Ogg Vorbis with a fixed stream serial number,
// so each build makes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_writer.h"
#include "platform/sound_files.h"

namespace vantrelle {
namespace {

namespace fs = std::filesystem;

// Synthesises short music, effects and a voice in memory, then stores each as a file under one
// output folder. Lists of notes become samples through Render, while Rumble and Voice compute
// theirs directly. Wav wraps the samples in a header for Write, WriteOgg hands them to the
// encoder, and Waltz builds MIDI bytes without any samples. The generators share nothing but
// constants, so main may call them in any order; each sample-based sound uses this rate.
constexpr int kRate = 44100;

// A list of notes needs no sorting and its notes may overlap, because Render adds each one into
// the mix at its own start.
struct Note {
    double start;     // seconds
    double length;    // seconds
    double hz;
    double level;     // 0..1
};

// Equal temperament counted from key 69 at 440 Hz: twelve keys double the pitch, so key 57 gives
// 220 Hz. Dividing by 12.0 keeps the fraction for the keys between octaves.
double NoteHz(int midiKey) { return 440.0 * std::pow(2.0, (midiKey - 69) / 12.0); }

// Soft bell-like notes: a sine with its octave, a short attack and an exponential decay.
platform::PcmSound Render(const std::vector<Note>& notes, double seconds, int channels = 2) {
    const size_t frames = size_t(seconds * kRate);
    // Summed as doubles, so overlapping notes may pass 1.0 here without overflowing; limiting
    // waits until all of them are in.
    std::vector<double> mix(frames * size_t(channels), 0.0);
    for (const Note& n : notes) {
        const size_t from = size_t(n.start * kRate);
        const size_t count = size_t(n.length * kRate);
        // The second test cuts a note that runs past the end of the sound, and drops one that
        // starts after it.
        for (size_t i = 0; i < count && from + i < frames; ++i) {
            const double t = double(i) / kRate;
            // The 10 ms ramp avoids a click at the start. The decay scales with the note's length,
            // so any note has fallen to about 5% (e to the power -3) where it is cut off.
            const double envelope = std::min(1.0, t / 0.01) * std::exp(-3.0 * t / n.length);
            const double v = n.level * envelope *
                             (std::sin(2 * M_PI * n.hz * t) + 0.3 * std::sin(4 * M_PI * n.hz * t));
            // Samples are interleaved by channel. The two stereo gains add up to 2 and are equal
            // at 400 Hz; at 800 Hz they are 0.8 left and 1.2 right.
            for (int c = 0; c < channels; ++c) {
                // Higher notes lean right, lower ones left.
                const double pan = channels == 1 ? 1.0 : (c == 0 ? 1.2 - n.hz / 2000 : 0.8 + n.hz / 2000);
                mix[(from + i) * size_t(channels) + size_t(c)] += v * pan;
            }
        }
    }
    platform::PcmSound pcm{kRate, channels, std::vector<int16_t>(mix.size())};
    // Clamping comes before scaling: a sum of 2.0 would otherwise become 40000, beyond int16_t,
    // whereas now the peak is 20000.
    for (size_t i = 0; i < mix.size(); ++i)
        pcm.samples[i] = int16_t(std::lround(std::clamp(mix[i], -1.0, 1.0) * 20000));
    return pcm;
}

// Each note lasts three steps, so up to three sound together. With a step of 0.25 the notes last
// 0.75 s, and four of them start within one second.
std::vector<Note> Arpeggio(const std::vector<int>& keys, double start, double step, double level) {
    std::vector<Note> notes;
    for (size_t i = 0; i < keys.size(); ++i) notes.push_back({start + double(i) * step, step * 3, NoteHz(keys[i]), level});
    return notes;
}

// The title theme: four bars of I-vi-IV-V in C, eight seconds, looping back to its start.
platform::PcmSound Theme() {
    std::vector<Note> notes;
    const std::vector<std::vector<int>> chords = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    for (int bar = 0; bar < 4; ++bar) {
        auto a = Arpeggio(chords[size_t(bar)], bar * 2.0, 0.25, 0.18);
        auto b = Arpeggio(chords[size_t(bar)], bar * 2.0 + 1.0, 0.25, 0.15);
        notes.insert(notes.end(), a.begin(), a.end());
        notes.insert(notes.end(), b.begin(), b.end());
        // The bass holds the chord's lowest key an octave down, for nearly the whole two-second
        // bar.
        notes.push_back({bar * 2.0, 1.9, NoteHz(chords[size_t(bar)][0] - 12), 0.25});
    }
    // The last two notes would ring until 8.25 and 8.5 s; the fixed length cuts them so that the
    // loop stays exactly four bars.
    return Render(notes, 8.0);
}

// The intro of the room's music (rising once) and its loop (two bars that repeat).
platform::PcmSound Intro() { return Render(Arpeggio({62, 65, 69, 72, 74, 77}, 0.0, 0.3, 0.2), 2.0); }
platform::PcmSound Loop() {
    std::vector<Note> notes = Arpeggio({62, 69, 65, 69, 62, 69, 65, 69}, 0.0, 0.5, 0.16);
    notes.push_back({0.0, 2.0, NoteHz(50), 0.25});
    notes.push_back({2.0, 2.0, NoteHz(46), 0.25});
    // Exactly eight half-second steps; the tails of the last notes are cut to keep that length.
    return Render(notes, 4.0);
}

// Mono, so Render applies no panning. Both notes have ended by 0.8 s, which leaves the last 0.1 s
// silent.
platform::PcmSound Chime() { return Render({{0.0, 0.8, 1046.5, 0.3}, {0.08, 0.7, 1568.0, 0.2}}, 0.9, 1); }

// A short burst of noise that falls away (the shake's rumble).
platform::PcmSound Rumble() {
    platform::PcmSound pcm{kRate, 1, std::vector<int16_t>(size_t(kRate * 0.6))};
    // A fixed seed and unsigned wrap-around give the same noise on every run.
    uint32_t seed = 12345;
    int32_t low = 0;
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t white = int32_t(seed >> 16) - 32768;
        // Moves an eighth of the way towards the new value, which smooths fast changes: from 0, a
        // white value of 8000 gives 1000, and a second one gives 1875.
        low += (white - low) / 8;  // darker than white noise
        const double fall = 1.0 - double(i) / double(pcm.samples.size());
        pcm.samples[i] = int16_t(double(low) * 0.8 * fall);
    }
    return pcm;
}

// The voice line: a gliding tone with vibrato shaped into three syllables.
platform::PcmSound Voice() {
    platform::PcmSound pcm{kRate, 1, std::vector<int16_t>(size_t(kRate * 1.5))};
    double phase = 0;
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double hz = 300 + 60 * std::sin(2 * M_PI * 0.7 * t) + 8 * std::sin(2 * M_PI * 6 * t);
        // The phase is accumulated because the pitch keeps changing; multiplying the current hz by
        // t would bend the pitch wrongly and more so as t grows.
        phase += 2 * M_PI * hz / kRate;
        // One half sine per 0.5 s, so the level touches zero between syllables.
        const double syllable = std::max(0.0, std::sin(M_PI * std::fmod(t, 0.5) / 0.5));
        const double v = syllable * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase));
        // The three partials sum to at most 1.75, so the peak stays below 15750 and fits int16_t.
        pcm.samples[i] = int16_t(std::lround(v * 9000));
    }
    return pcm;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}
// Seven bits per byte, highest group first, with the top bit set on all but the last byte: 440
// becomes 0x83 0x38, and 0 still gives one byte.
void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    std::vector<uint8_t> bytes{uint8_t(v & 0x7F)};
    while ((v >>= 7) != 0) bytes.insert(bytes.begin(), uint8_t(0x80 | (v & 0x7F)));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> Wav(const platform::PcmSound& pcm) {
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    const uint32_t data = uint32_t(pcm.samples.size() * 2);
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    Put32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint16_t(pcm.channels));
    Put32(out, uint32_t(pcm.sampleRate));
    Put32(out, uint32_t(pcm.sampleRate * pcm.channels * 2));
    Put16(out, uint16_t(pcm.channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, data);
    for (int16_t s : pcm.samples) Put16(out, uint16_t(s));
    return out;
}

// A Standard MIDI File: a little waltz on the music box (program 10) with a bass on the piano.
std::vector<uint8_t> Waltz() {
    struct Event {
        uint32_t tick;
        std::vector<uint8_t> bytes;
    };
    std::vector<Event> events{{0, {0xC0, 10}}, {0, {0xC1, 0}}};
    const int melody[] = {76, 79, 84, 83, 79, 76, 74, 77, 81, 79, 76, 72};
    const int bass[] = {48, 43, 45, 41};
    for (int i = 0; i < 12; ++i) {
        events.push_back({uint32_t(i * 480), {0x90, uint8_t(melody[i]), 90}});
        events.push_back({uint32_t(i * 480 + 440), {0x80, uint8_t(melody[i]), 64}});
    }
    for (int bar = 0; bar < 4; ++bar) {
        events.push_back({uint32_t(bar * 1440), {0x91, uint8_t(bass[bar]), 70}});
        events.push_back({uint32_t(bar * 1440 + 1400), {0x81, uint8_t(bass[bar]), 64}});
    }
    // Deltas are unsigned, so ticks must not go backwards. Stability keeps the program changes
    // ahead of the first notes, which share tick 0.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    std::vector<uint8_t> track;
    uint32_t last = 0;
    for (const Event& e : events) {
        // Each event stores the distance from the previous one: ticks 0, 440, 480 are written as
        // 0, 440, 40.
        PutVarLen(track, e.tick - last);
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
        last = e.tick;
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    PutBe32(out, 6);
    // Format 0, one track, 480 ticks per quarter note; a bar of 1440 ticks is therefore three
    // quarters.
    out.insert(out.end(), {0x00, 0x00, 0x00, 0x01, 0x01, 0xE0});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBe32(out, uint32_t(track.size()));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

bool Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::string error;
    if (platform::WriteFileAtomically(path.string(), bytes, error)) return true;
    std::fprintf(stderr, "demo_sounds: %s: %s\n", path.string().c_str(), error.c_str());
    return false;
}

bool WriteOgg(const fs::path& path, const platform::PcmSound& pcm) {
    fs::create_directories(path.parent_path());
    std::string error;
    if (platform::WriteOggVorbis(path.string(), pcm, 0x56414E54, error)) return true;
    std::fprintf(stderr, "demo_sounds: %s: %s\n", path.string().c_str(), error.c_str());
    return false;
}

}  // namespace
}  // namespace vantrelle

int main(int argc, char** argv) {
    using namespace vantrelle;
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_sounds OUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    bool ok = WriteOgg(out / "bgm" / "theme.ogg", Theme());
    // Unlike &&, &= still evaluates its right side, so a failed file doesn't stop the later ones
    // from being written.
    ok &= Write(out / "bgm" / "intro.wav", Wav(Intro()));
    ok &= Write(out / "bgm" / "loop.wav", Wav(Loop()));
    ok &= Write(out / "bgm" / "waltz.mid", Waltz());
    ok &= Write(out / "se" / "chime.wav", Wav(Chime()));
    ok &= Write(out / "se" / "rumble.wav", Wav(Rumble()));
    ok &= Write(out / "voice" / "mina01.wav", Wav(Voice()));
    return ok ? 0 : 1;
}
