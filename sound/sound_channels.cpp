// Music, sound effects and voices.
#include "sound/sound_channels.h"

namespace vantrelle {

// Sound playback is not part of the engine yet: nothing plays, so there is nothing to stop.
void StopAllSound(EngineState&) {}
void StopAllSoundForExit(EngineState&) {}
void StopCdAudio(EngineState&) {}
void StopWaveChannel(EngineState&) {}
void SoundTimerTick(EngineState&) {}
void PlaySystemSound(EngineState&, std::string_view) {}
bool WaveChannelPlaying(const EngineState&) { return false; }
bool VoiceChannelPlaying(const EngineState&) { return false; }

}  // namespace vantrelle
