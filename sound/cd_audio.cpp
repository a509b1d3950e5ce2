// CD audio from track files, its fade on the CD line, and the CD commands.
#include "sound/cd_audio.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "platform/files.h"
#include "sound/sound_lookup.h"

namespace vantrelle {
namespace {

constexpr int kMaxLineVolume = 65535;
constexpr int kMaxTracks = 99;
constexpr const char* kTrackExtensions[] = {"ogg", "mp3", "flac", "wav"};

std::string DiscFolder(const CdChannel& cd) { return cd.drive.empty() ? std::string("cd") : cd.drive; }

// The file of track `n` on the disc, or std::nullopt.
std::optional<std::string> TrackFile(const EngineState& state, int n) {
    char name[32];
    for (const char* ext : kTrackExtensions) {
        std::snprintf(name, sizeof name, "track%02d.%s", n, ext);
        auto path = platform::ResolveGamePath(state.gameFolder, DiscFolder(state.sound.cd) + "/" + name);
        if (path && platform::IsRegularFile(*path)) return path;
    }
    return std::nullopt;
}

void ApplyLineVolume(EngineState& state) {
    const int v = state.sound.cd.lineVolume;
    state.sound.mixer->SetGain(kCdVoice, int32_t((int64_t(v) * 65536) / kMaxLineVolume));
}

// Opens the disc: the number of tracks is the highest track number with a file. A disc folder without
// tracks does not open.
bool CdOpen(EngineState& state) {
    CdChannel& cd = state.sound.cd;
    if (cd.deviceOpen) CdClose(state);
    cd.trackCount = 0;
    for (int n = kMaxTracks; n >= 1 && cd.trackCount == 0; --n)
        if (TrackFile(state, n)) cd.trackCount = n;
    cd.deviceOpen = cd.trackCount > 0;
    cd.openFailed = !cd.deviceOpen;
    return cd.deviceOpen;
}

// Plays the current track from its beginning.
void CdStart(EngineState& state) {
    CdChannel& cd = state.sound.cd;
    if (!state.playerSettings.cdAudioOn || cd.currentTrack <= 0) return;
    if (!cd.deviceOpen) {
        // A drive that is still spinning up is asked again, 10 ms apart, before the request is dropped.
        for (int attempt = 0; attempt < 51 && !cd.deviceOpen; ++attempt) {
            if (CdOpen(state)) break;
            state.platform->Sleep(10);
        }
        if (!cd.deviceOpen) return;
    }
    CdStopNow(state);
    // A disc of one track holds only data.
    if (cd.trackCount == 1) return;
    const int track = std::min(cd.currentTrack, cd.trackCount);
    const auto file = TrackFile(state, track);
    std::string error = "track " + std::to_string(track) + " is missing";
    auto stream = file ? platform::OpenSoundStream(*file, error) : nullptr;
    if (!stream) ReportError(state, "CD-DA再生エラー", error);
    TraceSound(state, "cd plays track " + std::to_string(track) + (cd.loop ? " looping" : ""));
    state.sound.mixer->PlayStream(kCdVoice, std::move(stream), cd.loop, 0);
    ApplyLineVolume(state);
    cd.playing = true;
}

void CommandCdfadeout(EngineState& state) { state.sound.cd.fadeOutMs = ReadNumber(state); }

void CommandGetcdvol(EngineState& state) {
    ReadNumVarTarget(state, "構文エラー", "getcdvolの第一引数は数字変数です。") = CdLineVolume(state);
    ApplyIntLimits(state);
}
void CommandSetcdvol(EngineState& state) { SetCdLineVolume(state, ReadNumber(state)); }
void CommandSetcdrestorevol(EngineState& state) { state.sound.cd.restoreVolume = std::max(0, ReadNumber(state)); }
void CommandResetcdrestorevol(EngineState& state) { state.sound.cd.restoreVolume = -1; }
void CommandRestorecdvol(EngineState& state) {
    if (state.sound.cd.restoreVolume >= 0) SetCdLineVolume(state, state.sound.cd.restoreVolume);
}
void CommandChkcdfileEx(EngineState& state) {
    int32_t& found = ReadNumVarTarget(state, "構文エラー", "chkcdfile_exの第一引数は数字変数です。");
    ReadComma(state);
    const std::string file(ReadString(state));
    found = CdFindDrive(state, file) ? 1 : 0;
    ApplyIntLimits(state);
}

}  // namespace

void CdPlay(EngineState& state, int track, bool loop) {
    CdChannel& cd = state.sound.cd;
    if (track == 0) {
        CdStop(state);
        return;
    }
    if (track == cd.currentTrack && CdIsPlaying(state)) return;
    CdStop(state);
    cd.currentTrack = track;
    cd.loop = loop;
    CdStart(state);
}

void CdStop(EngineState& state) {
    CdChannel& cd = state.sound.cd;
    if (cd.currentTrack == -1) return;
    if (cd.fadeOutMs <= 0 || state.life.cdFadeOutOff) {
        CdStopNow(state);
        cd.currentTrack = -1;
        return;
    }
    cd.currentTrack = -1;
    if (!state.playerSettings.cdAudioOn) {
        CdStopNow(state);
        return;
    }
    // The fade blocks the script without taking messages, then waits a second before the line comes back.
    platform::Platform& p = *state.platform;
    const int v = cd.lineVolume;
    const uint32_t stepTime = uint32_t(std::max(1, cd.fadeOutMs / 100));
    for (int k = 99; k >= 1; --k) {
        const uint32_t start = p.Ticks();
        SetCdLineVolume(state, v * k / 100);
        const uint32_t used = p.Ticks() - start;
        p.Sleep(used < stepTime ? stepTime - used : 1);
    }
    CdStopNow(state);
    p.Sleep(1000);
    SetCdLineVolume(state, v);
}

void CdStopNow(EngineState& state) {
    CdChannel& cd = state.sound.cd;
    if (!cd.playing) return;
    cd.playing = false;
    state.sound.mixer->Stop(kCdVoice);
}

void CdClose(EngineState& state) {
    CdStopNow(state);
    state.sound.cd.deviceOpen = false;
}

bool CdIsPlaying(EngineState& state) {
    const CdChannel& cd = state.sound.cd;
    if (!state.playerSettings.cdAudioOn || !cd.deviceOpen) return false;
    return cd.playing && state.sound.mixer->Active(kCdVoice);
}

void CdTrackEnded(EngineState& state) {
    CdChannel& cd = state.sound.cd;
    if (!cd.loop || cd.currentTrack <= 0) return;
    CdStopNow(state);
    CdStart(state);
}

bool CdFindDrive(EngineState& state, std::string_view file) {
    if (!platform::GameFileExists(state.gameFolder, "cd/" + std::string(file))) return false;
    state.sound.cd.drive.clear();
    CdStopNow(state);
    CdClose(state);
    return true;
}

int CdLineVolume(const EngineState& state) { return state.sound.cd.lineVolume; }

void SetCdLineVolume(EngineState& state, int volume) {
    state.sound.cd.lineVolume = std::clamp(volume, 0, kMaxLineVolume);
    ApplyLineVolume(state);
}

void ApplyCdRestoreVolume(EngineState& state) {
    if (state.sound.cd.restoreVolume >= 0) SetCdLineVolume(state, state.sound.cd.restoreVolume);
}

void ResumeCdTrack(EngineState& state) {
    if (state.sound.cd.currentTrack > 0) CdStart(state);
}

void CheckCdLoop(EngineState& state) {
    CdChannel& cd = state.sound.cd;
    // A disc that cannot be opened is not asked again every tenth tick: each asking waits half a second.
    if (!cd.loop || cd.currentTrack <= 0 || !cd.deviceOpen || CdIsPlaying(state)) return;
    if (++cd.notPlayingTicks <= 10) return;
    cd.notPlayingTicks = 0;
    CdTrackEnded(state);
}

void RegisterCdCommands(CommandTable& table) {
    constexpr CommandBlock B = CommandBlock::Both;
    table.Register("cdfadeout", B, CommandCdfadeout);
    table.Register("getcdvol", B, CommandGetcdvol);
    table.Register("setcdvol", B, CommandSetcdvol);
    table.Register("setcdrestorevol", B, CommandSetcdrestorevol);
    table.Register("resetcdrestorevol", B, CommandResetcdrestorevol);
    table.Register("restorecdvol", B, CommandRestorecdvol);
    table.Register("chkcdfile_ex", CommandBlock::Define, CommandChkcdfileEx);
}

}  // namespace vantrelle
