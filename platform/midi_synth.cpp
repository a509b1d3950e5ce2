// MIDI rendering through FluidSynth.
#include "platform/midi_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vantrelle::platform {
namespace {

// FluidSynth writes its warnings to stderr; the engine reports its own failures.
void SilenceFluidSynthLog() {
    static std::once_flag once;
    // The log handlers are global to the process, so they are replaced once, however many streams
    // are opened and from whichever thread.
    std::call_once(once, [] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
    });
}

// Owns three FluidSynth handles that depend on each other: the player drives the synthesizer,
// which was built from the settings. Start must succeed before Read gives sound; until then
// player_ is null and Read returns 0.
class MidiStream final : public SoundStream {
public:
    MidiStream(std::string path, int rate) : path_(std::move(path)), rate_(rate) {}
    ~MidiStream() override { Release(); }
    // The destructor deletes raw handles, so a copy would delete them a second time.
    MidiStream(const MidiStream&) = delete;
    MidiStream& operator=(const MidiStream&) = delete;

    // Options are set before new_fluid_synth because the synthesizer takes them from the settings
    // when it is made. Each failure leaves through Fail, which frees what was built so far.
    bool Start(std::string& error) {
        settings_ = new_fluid_settings();
        if (settings_ == nullptr) return Fail(error, "cannot make the synthesizer's settings");
        fluid_settings_setnum(settings_, "synth.sample-rate", double(rate_));
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        // The synthesizer's own default is quiet beside sampled music; this is about as loud.
        fluid_settings_setnum(settings_, "synth.gain", 0.6);
        // Turns off the synthesizer's own locking, so calls on one stream must not overlap between
        // threads.
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        // The song advances with the samples rendered, not with the wall clock.
        fluid_settings_setstr(settings_, "player.timing-source", "sample");
        synth_ = new_fluid_synth(settings_);
        if (synth_ == nullptr) return Fail(error, "cannot start the synthesizer");
        if (fluid_synth_sfload(synth_, DefaultSoundFontPath(), 1) == FLUID_FAILED)
            return Fail(error, std::string("cannot load the sound bank ") + DefaultSoundFontPath());
        return StartPlayer(error);
    }

    int SampleRate() const override { return rate_; }
    int Channels() const override { return 2; }
    // Counts in frames and gives at most kBlockFrames per call: room for 4096 samples is 2048
    // frames, yet 1024 come back, so the caller has to loop. 0 means the song ended or rendering
    // failed.
    size_t Read(std::span<int16_t> out) override {
        if (player_ == nullptr || fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) return 0;
        // Rendered as floats and rounded here: the synthesizer's own 16-bit output adds dither noise.
        const int frames = int(std::min<size_t>(out.size() / 2, kBlockFrames));
        if (fluid_synth_write_float(synth_, frames, left_, 0, 1, right_, 0, 1) != FLUID_OK) return 0;
        for (int i = 0; i < frames; ++i) {
            out[size_t(2 * i)] = ToSample(left_[i]);
            out[size_t(2 * i + 1)] = ToSample(right_[i]);
        }
        return size_t(frames);
    }
    // The reset silences notes still sounding; the new player then begins at the song's start. If
    // that fails, everything is released and Read returns 0.
    bool Rewind() override {
        std::string error;
        fluid_synth_system_reset(synth_);
        return StartPlayer(error);
    }

private:
    bool StartPlayer(std::string& error) {
        if (player_ != nullptr) delete_fluid_player(player_);
        player_ = new_fluid_player(synth_);
        if (player_ == nullptr) return Fail(error, "cannot make the MIDI player");
        if (fluid_player_add(player_, path_.c_str()) != FLUID_OK || fluid_player_play(player_) != FLUID_OK)
            return Fail(error, "the synthesizer refuses the song");
        return true;
    }
    // Returns false in every case, so that callers can report, clean up and leave in one
    // statement.
    bool Fail(std::string& error, std::string why) {
        error = std::move(why);
        Release();
        return false;
    }
    // Frees users before what they use: player, synthesizer, settings. The pointers are nulled
    // because the destructor calls this again after a failed Start.
    void Release() {
        if (player_ != nullptr) {
            fluid_player_stop(player_);
            delete_fluid_player(player_);
            player_ = nullptr;
        }
        if (synth_ != nullptr) delete_fluid_synth(synth_);
        synth_ = nullptr;
        if (settings_ != nullptr) delete_fluid_settings(settings_);
        settings_ = nullptr;
    }

    // Clamps before the cast, since loud passages can exceed 1.0: 1.2 would scale to 39320 and
    // becomes 32767, while 0.25 gives 8191.75 and rounds to 8192.
    static int16_t ToSample(float v) {
        const float scaled = std::clamp(v * 32767.0f, -32768.0f, 32767.0f);
        return int16_t(std::lrint(scaled));
    }
    static constexpr size_t kBlockFrames = 1024;

    std::string path_;
    int rate_;
    float left_[kBlockFrames] = {};
    float right_[kBlockFrames] = {};
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_player_t* player_ = nullptr;
};

}  // namespace

const char* DefaultSoundFontPath() { return "/usr/share/sounds/sf2/default-GM.sf2"; }

std::unique_ptr<SoundStream> OpenMidiStream(const std::string& path, int sampleRate, std::string& error) {
    SilenceFluidSynthLog();
    // Checked first, so that a wrong file costs no synthesizer and no loading of the sound bank.
    if (!fluid_is_midifile(path.c_str())) {
        error = "not a MIDI file";
        return nullptr;
    }
    auto stream = std::make_unique<MidiStream>(path, sampleRate);
    if (!stream->Start(error)) return nullptr;
    return stream;
}

}  // namespace vantrelle::platform
