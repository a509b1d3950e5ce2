// Voice shortcuts.
#include "sound/voice_shortcuts.h"

#include <string>

#include "core/engine_state.h"
#include "sound/dsound_channels.h"
#include "sound/sound_channels.h"

namespace vantrelle {

// Picks the channel by the leading letters and builds the voice file's path from the rest: "dv12"
// loads voice\12.wav on channel 0.
void PlayVoiceShortcut(EngineState& state, std::string_view name) {
    // The dispatcher hands the name lower-cased; the rest after the letters names the file.
    if (name.starts_with("dv")) {
        LoadEffect(state, 0, "voice\\" + std::string(name.substr(2)) + ".wav", DwaveAction::Play);
    } else if (name.starts_with("mv")) {
        SoundState& sound = state.sound;
        sound.mp3.voiceFlag = true;
        sound.mixer->SetMusicIsVoice(true);
        // The stream now carries a voice, so it takes the voice level before it starts.
        sound.mixer->SetAttenuation(kMusicVoice, sound.volumes.voiceAttenuation);
        StartMp3Channel(state, "voice\\" + std::string(name.substr(2)) + ".mp3", false);
    } else if (name.starts_with('v')) {
        PlayWaveChannel(state, "voice\\" + std::string(name.substr(1)) + ".wav", false);
        // Set after the start, so nothing done there can clear it.
        state.sound.wave.voiceClick = true;
    }
}

}  // namespace vantrelle
