// CD audio: `play "*N"` plays track N. The disc's tracks are the files "cd/trackNN.ogg", ".mp3", ".flac" or
// ".wav" (NN two digits from 01; track 01 is the data track of a mixed disc), looked for first in the drive's
// folder (the mounted medium chosen in the CD drive dialog or found by `chkcdfile_ex`), then in the game
// folder (with its archives), which stands for the default drive. The CD line's volume is the mixer's own,
// 0..65535.
// Main thread only.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;
class CommandTable;

// Plays `track` (0 stops) once or looping; the same track while it plays is left alone, any other first
// stops the current one with its fade.
void CdPlay(EngineState& state, int track, bool loop);
// Stops with the fade-out (which blocks the script for its length plus one second), forgetting the track.
void CdStop(EngineState& state);
void CdStopNow(EngineState& state);
void CdClose(EngineState& state);
bool CdIsPlaying(EngineState& state);
// The end of a track: a looping one plays again at once.
void CdTrackEnded(EngineState& state);
// Looks for `file` in the game folder, then in every mounted medium; true when found (the folder found
// becomes the disc, closed to be opened again).
bool CdFindDrive(EngineState& state, std::string_view file);
// The line volume on the mixer's scale; setting it applies to the playing track at once.
int CdLineVolume(const EngineState& state);
void SetCdLineVolume(EngineState& state, int volume);
// At exit: the restore volume of `setcdrestorevol`, when one was given, is put on the line.
void ApplyCdRestoreVolume(EngineState& state);

// The CD drive dialog's OK: `drive` (a folder; empty for the default drive) becomes the drive, the disc is
// stopped and closed, and the current track, when there is one, plays again with its loop flag from there.
void CdChangeDrive(EngineState& state, std::string_view drive);
// The player switched CD audio back on (menu 40021): the current track, when there is one, plays again
// with its loop flag.
void ResumeCdTrack(EngineState& state);
// The timer's CD duty (every 10 ms): a looping track that is no longer heard starts again after more than
// ten such ticks.
void CheckCdLoop(EngineState& state);

void RegisterCdCommands(CommandTable& table);

}  // namespace vantrelle
