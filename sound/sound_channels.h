// Music, sound effects and voices.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;

// Stops every channel (music, effects, voices, CD audio) with the current fade-out times.
void StopAllSound(EngineState& state);
// Stops every channel at once (fade-out times 0), as error boxes and the exit path do.
void StopAllSoundForExit(EngineState& state);
// Stops the CD track and closes the CD device (before `winexec` starts another program).
void StopCdAudio(EngineState& state);
// Stops the wave channel (before `winexec` starts another program).
void StopWaveChannel(EngineState& state);
// Plays a sound of the engine's own (click voices, menu sounds) once on the system channel; an empty name
// plays nothing.
void PlaySystemSound(EngineState& state, std::string_view file);
// Whether the wave channel, or the voice channel, is still playing (automatic mode waits for them).
bool WaveChannelPlaying(const EngineState& state);
bool VoiceChannelPlaying(const EngineState& state);
// The window timer's sound duty (every 10 ms): restarts finished MIDI, MP3 and wave loops.
void SoundTimerTick(EngineState& state);

}  // namespace vantrelle
