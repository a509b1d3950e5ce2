// Music, sound effects and voices.
#pragma once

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
// The window timer's sound duty (every 10 ms): restarts finished MIDI, MP3 and wave loops.
void SoundTimerTick(EngineState& state);

}  // namespace vantrelle
