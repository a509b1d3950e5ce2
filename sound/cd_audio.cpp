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
#include "graphics/archives.h"
#include "platform/files.h"
#include "platform/media_folders.h"
#include "sound/sound_lookup.h"

namespace vantrelle {
namespace {

constexpr int kMaxLineVolume = 65535;
constexpr int kMaxTracks = 99;
constexpr const char* kTrackExtensions[] = {"ogg", "mp3", "flac", "wav"};

// "cd\trackNN.EXT", the name of a track's file on the disc.
std::string TrackName(int n, const char* ext) {
    char name[32];
    std::snprintf(name, sizeof name, "cd\\track%02d.%s", n, ext);
    return name;
}

// Whether the disc holds track `n`: in the folder of the chosen drive (the CD drive dialog's, or the medium
// where `chkcdfile_ex` found its file), else in the game folder (or its archives), the default drive.
bool TrackExists(EngineState& state, int n) {
    const std::string& drive = state.sound.cd.drive;
    for (const char* ext : kTrackExtensions) {
        const std::string name = TrackName(n, ext);
        if (!drive.empty() && platform::GameFileExists(drive, name)) return true;
    }
    for (const char* ext : kTrackExtensions) {
        const std::string name = TrackName(n, ext);
        if (platform::GameFileExists(state.gameFolder, name)) return true;
        if (state.archives.archivesOn && FindInArchives(state, name)) return true;
    }
    return false;
}

// The file to play for track `n`, looked for as TrackExists looks (an archived track is extracted to the
// temporary folder).
bool FindTrack(EngineState& state, int n, FoundSound& out) {
    const std::string& drive = state.sound.cd.drive;
    for (const char* ext : kTrackExtensions) {
        if (drive.empty()) break;
        if (auto path = platform::ResolveGamePath(drive, TrackName(n, ext)); path && platform::IsRegularFile(*path)) {
            out = FoundSound{*path, false};
            return true;
        }
    }
    for (const char* ext : kTrackExtensions)
        if (FindSound(state, TrackName(n, ext), MissingSound::Quiet, out)) return true;
    return false;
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
        if (TrackExists(state, n)) cd.trackCount = n;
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
    FoundSound file;
    std::string error = "track " + std::to_string(track) + " is missing";
    auto stream = FindTrack(state, track, file) ? platform::OpenSoundStream(file.path, error) : nullptr;
    if (!stream) {
        DeleteFound(file);
        ReportError(state, "CD-DA再生エラー", error);
    }
    cd.copy.path = file.extracted ? file.path : std::string();
    TraceSound(state, "cd start track" + std::to_string(track));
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
    DeleteCopy(cd.copy);
    TraceSound(state, "cd stop");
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
    // The game folder stands for the disc in the drive; a medium mounted on the desktop may hold it too.
    std::string found;
    if (!platform::GameFileExists(state.gameFolder, file)) {
        for (const std::string& folder : platform::MountedMediaFolders())
            if (platform::GameFileExists(folder, file)) {
                found = folder;
                break;
            }
        if (found.empty()) return false;
    }
    state.sound.cd.drive = found;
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

void CdChangeDrive(EngineState& state, std::string_view drive) {
    state.sound.cd.drive = std::string(drive);
    CdClose(state);
    ResumeCdTrack(state);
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
