// Music, sound effects and voices: the MIDI, wave and music-stream channels, `loopbgm`, volumes, fades, and
// the operations the rest of the engine calls (system sounds, stopping all sound, the timer's upkeep).
// Main thread only.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;
class CommandTable;

// Stops everything as a reset does: no fades (both fade-out times count as 0 meanwhile), looping effects
// too, and the CD track and the music, wave and MIDI names are forgotten. Used by reset, `definereset` and
// the initialisation.
void StopAllSound(EngineState& state);
// The stop of loading a game and window destruction: `loopbgm` (with its fade-out), the CD (with its fade),
// MIDI, the music stream (with its fade-out); with `alsoLooping`, the looping wave sound and every looping
// numbered channel.
void StopAllSound(EngineState& state, bool alsoLooping);
// Stops every channel at once (fade-out times 0), as error boxes and the exit path do.
void StopAllSoundForExit(EngineState& state);
// Stops the CD track and closes the CD device (before `winexec` starts another program).
void StopCdAudio(EngineState& state);
void StopWaveChannel(EngineState& state);
void StopMidiChannel(EngineState& state);
// Stops the music stream, fading it out over the music fade-out time unless it serves voices.
void StopMp3Channel(EngineState& state);

// Plays a sound of the engine's own once: click voices, the selection, menu and lookback sounds. On channel
// 10 when the numbered channels are in use, else on the wave channel. An empty name plays nothing.
void PlaySystemSound(EngineState& state, std::string_view file);
// The sound a selection plays when it opens, moves onto another option, or is chosen (`selectvoice`,
// `menuselectvoice`): the same as PlaySystemSound, named for the selection code.
inline void PlaySelectionSound(EngineState& state, std::string_view file) { PlaySystemSound(state, file); }

// Whether the wave channel plays a one-shot sound (automatic mode waits for it).
bool WaveChannelPlaying(const EngineState& state);
// Whether voice channel 0 plays a one-shot sound.
bool VoiceChannelPlaying(EngineState& state);
// Whether the music stream serves `mv` voices and has one open.
bool MusicVoiceOpen(const EngineState& state);
// Whether the music stream has reached its end (or plays nothing).
bool Mp3Completed(const EngineState& state);
// A left click while a `v` voice plays on the wave channel stops it.
void StopClickVoice(EngineState& state);

// Sets music's attenuation (unless the music stream serves voices) and applies it to `loopbgm` and the
// music stream.
void SetMusicAttenuation(EngineState& state, int attenuation);

// Plays `name` on the wave channel once or looping (`wave`, `waveloop`, the `v` voices).
void PlayWaveChannel(EngineState& state, std::string_view name, bool loop);
// Plays `name` on the MIDI channel once or looping (`play`, `playonce`).
void PlayMidiChannel(EngineState& state, std::string_view name, bool loop);
// `loopbgm`: `intro` once on channel 50, then `loop` looping on channel 51 from the intro's last frame on.
void StartLoopBgm(EngineState& state, std::string_view intro, std::string_view loop);
// Stops `loopbgm`, fading out the playing part over the music fade-out time.
void StopLoopBgm(EngineState& state);
// Starts the music stream with `name` (the `mp3` family, `mv` voices); the running one stops first.
void StartMp3Channel(EngineState& state, std::string_view name, bool loop);

// The window timer's sound duty (every 10 ms): releases ended effects, restarts a finished looping music
// stream, runs the mixer when no device pulls it.
void SoundTimerTick(EngineState& state);

void RegisterSoundCommands(CommandTable& table);

}  // namespace vantrelle
