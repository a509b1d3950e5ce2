// The state of every sound channel: volumes, the MIDI, wave and music channels, `loopbgm`, the 52 numbered
// effect channels, CD audio, and the mixer that plays them. Held by EngineState as `sound`.
//
// Everything here belongs to the main thread except the mixer, which is shared with the audio thread
// through its own lock (see sound/mixer.h): the music level that ducking moves lives there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/mixer.h"

namespace vantrelle {

// Attenuations 0 (full) .. 100 (silent); scripts speak of volume = 100 - attenuation. The music
// attenuation and its base live in the mixer (MusicLevel), since ducking changes them on the output clock.
struct SoundVolumes {
    int voiceAttenuation = 0;  // channel 0 and `mv` voices
    int seAttenuation = 0;     // channels 1..49
    int musicFadeOutMs = 0;    // `mp3fadeout`/`bgmfadeout`; 0: stop at once
    int musicFadeInMs = 0;     // `mp3fadein`/`bgmfadein`; 0: start at full level
};

// A file a channel extracted from an archive or made with a sound-press plug-in: deleted when the channel
// stops or starts again.
struct ExtractedCopy {
    std::string path;  // empty: none
};

struct MidiChannel {
    bool open = false;
    bool loop = false;
    std::string name;  // as the script gave it; empty: silent (saved in save files)
    ExtractedCopy copy;
};

struct WaveChannel {
    bool loop = false;
    std::string path;  // the file that was opened
    std::string name;  // as the script gave it (saved with the loop flag)
    ExtractedCopy copy;
    bool voiceClick = false;  // a `v` voice plays: a left click stops it
};

// The music stream of `mp3`, `bgm` and their kin, and of `mv` voices.
struct Mp3Channel {
    bool playing = false;
    bool loop = false;
    std::string name;
    bool saveFlag = false;   // the name goes into save files (mp3save, bgmsave, mp3loop, bgm)
    bool voiceFlag = false;  // set by the first `mv` voice and kept for the whole run
    ExtractedCopy copy;
};

struct LoopBgm {
    std::string intro;  // script names, both saved in save files; empty intro: idle
    std::string loop;
    ExtractedCopy introCopy;
    ExtractedCopy loopCopy;
};

// The 52 numbered channels: 0 voice, 1..49 effects (10 also the engine's own sounds), 50 and 51 `loopbgm`.
struct DsoundBank {
    bool initialised = false;
    std::array<int, kDsoundChannels> attenuation{};
    std::array<SoundClipPtr, kDsoundChannels> buffer{};  // the loaded sound; null: empty
    std::array<bool, kDsoundChannels> loop{};
    std::array<bool, kDsoundChannels> playing{};
};

// CD audio: tracks are the files "cd/trackNN.ogg" (or .mp3, .flac, .wav) of the game folder (or its
// archives, or the medium `chkcdfile_ex` found), NN from 01.
struct CdChannel {
    bool deviceOpen = false;
    int trackCount = 0;
    bool openFailed = false;
    bool playing = false;
    int currentTrack = -1;  // the track last asked for; -1: none (saved in save files)
    bool loop = false;      // saved in save files
    std::string drive;      // the medium's folder that holds "cd/"; empty: the game folder
    ExtractedCopy copy;     // the playing track, extracted from an archive
    int fadeOutMs = 1000;   // `cdfadeout`
    int notPlayingTicks = 0;
    int lineVolume = 65535;  // the CD line's volume on the mixer's scale 0..65535
    int restoreVolume = -1;  // `setcdrestorevol`; -1: none
};

struct SoundState {
    std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
    bool deviceOpen = false;      // the platform's audio device pulls the mixer
    uint64_t pulledMs = 0;        // without a device: the clock time the mixer has been run up to
    uint32_t lastPullTicks = 0;
    std::vector<int16_t> pullScratch;
    bool inTimerTick = false;     // the timer duty runs (a fade inside it pumps messages)

    SoundVolumes volumes;
    MidiChannel midi;
    WaveChannel wave;
    Mp3Channel mp3;
    LoopBgm loopBgm;
    DsoundBank bank;
    CdChannel cd;
    bool waveDemo = false;  // `mode_wave_demo`: effects play in skip mode too
    bool noDv = false;      // `nodv`: missing effect and voice files are skipped silently
};

}  // namespace vantrelle
