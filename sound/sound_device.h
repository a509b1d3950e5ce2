// The audio device that pulls the mixer, the run without one, and the --audio-out copy of the output.
#pragma once

namespace vantrelle {

struct EngineState;

// Opens the platform's audio device at 44,100 Hz stereo with the mixer as its source (once; at the
// initialisation). Without a device the sounds still run their course: the timer runs the mixer by the clock.
// With --audio-out every frame mixed from now on is kept for the file.
void OpenSoundDevice(EngineState& state);
// Without a device: mixes (and drops, or keeps for --audio-out) the frames the clock has moved on by.
void RunMixerWithoutDevice(EngineState& state);
// At exit: closes the device and writes the --audio-out file (16-bit stereo WAV).
void CloseSoundDevice(EngineState& state);

}  // namespace vantrelle
