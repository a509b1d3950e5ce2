// Music, sound effects and voices: channel operations, fades, `loopbgm`, stopping all sound, the timer duty.
#include "sound/sound_channels.h"

#include <algorithm>
#include <memory>
#include <string>

#include "core/engine_state.h"
#include "platform/midi_synth.h"
#include "sound/cd_audio.h"
#include "sound/dsound_channels.h"
#include "sound/sound_device.h"
#include "sound/sound_lookup.h"
#include "text/waits.h"

namespace vantrelle {
namespace {

// Changes only the ASCII letters A to Z and leaves other bytes as they are, whatever the locale,
// so "WAV" and "Wav" both compare equal to "wav".
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Skip mode silences effects unless `waveDemo` is set; the player's sound switch silences them in
// either case. PlayWaveChannel asks this after stopping the old sound, so a silenced request still
// ends what was playing.
bool EffectsSilenced(const EngineState& state) {
    return !state.playerSettings.soundOn || (state.input.skipMode && !state.sound.waveDemo);
}

int MusicAttenuationNow(const EngineState& state) { return state.sound.mixer->Music().attenuation; }

// A fade of `timeMs` from attenuation `from` to `to` (one of them 100), applied by `apply` step by step; it
// blocks the script, pumping one window message a step. Steps are 1 unit, each over an equal share of the
// time; a step that overran its share doubles both the step and its time.
template <typename Apply>
void RunFade(EngineState& state, int timeMs, int from, int to, Apply apply) {
    // Time and step are worked out once, before the first step. Example: 2000 ms from 40 to 100
    // gives 2000 / 60 = 33 ms for each of 60 steps; while skipping, the time is 250 ms and the
    // share 4 ms.
    int time = timeMs;
    if (state.input.skipMode || SkipKeyHeld(state)) time /= 8;
    const int a0 = std::min(from, to);
    // The test for 100 keeps the division from being by zero. When the time is shorter than the
    // distance the share rounds down to 0, so every step counts as overrun: 50 ms from 0 to 100
    // applies 0, 2, 6, 14, 30 and 62, then ends.
    uint32_t stepTime = (a0 != 100 && time != 0) ? uint32_t(time / (100 - a0)) : 10u;
    int stepSize = 1;
    const int direction = to > from ? 1 : -1;
    int a = from;
    platform::Platform& p = *state.platform;
    while (a != to) {
        const uint32_t start = p.Ticks();
        apply(a);
        PumpMessageNoSleep(state);
        // Closing the window abandons the fade wherever it stands, and the caller carries on with
        // its own clean-up.
        if (state.window.closing) return;
        const uint32_t used = p.Ticks() - start;
        if (used < stepTime) {
            p.Sleep(stepTime - used);
        } else {
            p.Sleep(1);
            // Doubling both keeps the pace: after one overrun a fade of 1 unit per 33 ms goes on
            // with 2 units per 66 ms, making half as many calls.
            stepSize *= 2;
            stepTime *= 2;
        }
        a += direction * stepSize;
        // A doubled step can jump past the end, such as 96 + 8 = 104, and without this clamp the
        // loop would never meet `to`. The loop ends on reaching `to` without applying it, so a
        // caller that needs the exact end value sets it itself.
        if ((direction > 0 && a > to) || (direction < 0 && a < to)) a = to;
    }
}

// Leaves `voiceFlag` and the music attenuation alone. The voice is stopped before the archive copy
// is deleted, because the stream was opened from that file.
void ReleaseMp3(EngineState& state) {
    Mp3Channel& mp3 = state.sound.mp3;
    mp3.playing = false;
    mp3.loop = false;
    state.sound.mixer->Stop(kMusicVoice);
    DeleteCopy(mp3.copy);
    mp3.name.clear();
}

// Stops the music stream; with `fade`, over the music fade-out time unless it serves voices.
void StopMp3(EngineState& state, bool fade) {
    SoundState& sound = state.sound;
    // A piece that has run out by itself still has `playing` set, so it passes this test and is
    // released like a sounding one.
    if (!sound.mp3.playing || sound.mp3.name.empty()) return;
    TraceSound(state, "music stop");
    if (fade && sound.volumes.musicFadeOutMs > 0 && !sound.mp3.voiceFlag) {
        // The fade ends at 100, the silent end of the scale, so the present value is kept for the
        // next piece.
        const int a0 = MusicAttenuationNow(state);
        sound.mixer->SetMusicFadingOut(true);
        RunFade(state, sound.volumes.musicFadeOutMs, a0, 100, [&](int a) { SetMusicAttenuation(state, a); });
        sound.mixer->SetMusicFadingOut(false);
        ReleaseMp3(state);
        // Put back only after the release; the other way round, the old piece would be heard again
        // at its former volume for a moment.
        SetMusicAttenuation(state, a0);
        return;
    }
    ReleaseMp3(state);
}

std::unique_ptr<platform::SoundStream> OpenMusicStream(const std::string& path, std::string& error) {
    // The extension is compared in lower case here, so the music stream takes ".MID" as MIDI,
    // while PlayMidiChannel accepts only ".mid" directly.
    if (Lower(SoundExtension(path)) == "mid") return platform::OpenMidiStream(path, kOutputRate, error);
    return platform::OpenSoundStream(path, error);
}

// The channel that `loopbgm` sounds on now.
int LoopBgmPlayingChannel(const EngineState& state) {
    return state.sound.mixer->LoopBgmPhase() == 2 ? kLoopChannel : kLoopIntroChannel;
}

// Once the intro has ended the bank's flags follow what the mixer did: 50 released, 51 looping.
void FollowLoopBgmSwitch(EngineState& state) {
    // A non-empty intro name is the mark that `loopbgm` is in use; StartLoopBgm sets it and
    // StopLoopBgm clears it.
    if (state.sound.loopBgm.intro.empty() || state.sound.mixer->LoopBgmPhase() != 2) return;
    DsoundBank& bank = state.sound.bank;
    // The flags have already been switched on an earlier tick, so there is nothing to do again.
    if (!bank.playing[kLoopIntroChannel] && bank.loop[kLoopChannel]) return;
    bank.buffer[kLoopIntroChannel].reset();
    bank.playing[kLoopIntroChannel] = false;
    bank.loop[kLoopChannel] = true;
    bank.playing[kLoopChannel] = true;
}

// Resets only the bank's record and keeps the channel's attenuation. The mixer is not told, so the
// caller has to end or start `loopbgm` there itself.
void ForgetLoopBgmChannel(DsoundBank& bank, int ch) {
    bank.buffer[size_t(ch)].reset();
    bank.playing[size_t(ch)] = false;
    bank.loop[size_t(ch)] = false;
}

}  // namespace

// ---- volumes

void SetMusicAttenuation(EngineState& state, int attenuation) {
    // The two `loopbgm` channels follow the music volume, so their values in the bank are kept
    // equal to the mixer's.
    state.sound.mixer->SetMusicAttenuation(attenuation);
    state.sound.bank.attenuation[kLoopIntroChannel] = attenuation;
    state.sound.bank.attenuation[kLoopChannel] = attenuation;
}

// ---- the wave channel

void StopWaveChannel(EngineState& state) {
    // Works on an idle channel too, and PlayWaveChannel relies on that by calling it first.
    // `voiceClick` is left as it is; StopClickVoice clears it.
    WaveChannel& wave = state.sound.wave;
    if (!wave.name.empty()) TraceSound(state, "wave stop");
    wave.loop = false;
    state.sound.mixer->Stop(kWaveVoice);
    DeleteCopy(wave.copy);
    wave.name.clear();
}

// Whatever was on the channel ends first, even when the new name is empty or effects are silenced.
// A file that is not a wave goes through a plug-in, and its expanded result then takes the place
// of the found file.
void PlayWaveChannel(EngineState& state, std::string_view name, bool loop) {
    StopWaveChannel(state);
    if (name.empty() || EffectsSilenced(state)) return;
    FoundSound found;
    if (!FindSound(state, name, MissingSound::Report, found)) return;
    if (Lower(SoundExtension(found.path)) != "wav") {
        FoundSound expanded;
        bool claimed = false;
        const bool made = ExpandWithPlugin(state, found.path, SoundExtension(found.path), "Vanttmp.wav", expanded, claimed);
        DeleteFound(found);
        // The error is shown only when no plug-in claimed the file. If one claimed it but produced
        // nothing, the function just returns.
        if (!claimed && !state.noLoadError) ReportUnopenableSound(state, name);
        if (!made) return;
        found = expanded;
    }
    WaveChannel& wave = state.sound.wave;
    // Only an extracted file is noted as a copy, so a file found in the game folder is not handed
    // to DeleteCopy later.
    wave.copy.path = found.extracted ? found.path : std::string();
    wave.path = found.path;
    wave.loop = loop;
    wave.name = std::string(name);
    std::string error;
    auto stream = platform::OpenSoundStream(found.path, error);
    if (!stream) {
        TraceSound(state, "wave cannot decode " + wave.name);
        return;
    }
    TraceSound(state, "wave start " + wave.name);
    state.sound.mixer->PlayStream(kWaveVoice, std::move(stream), loop, 0);
}

bool WaveChannelPlaying(const EngineState& state) {
    // A looping sound counts as not playing, since it has no end to wait for. After StopAllSound
    // has cleared `loop` on a sound that plays on, this turns true until that sound ends.
    return !state.sound.wave.loop && state.sound.mixer->Active(kWaveVoice);
}

void StopClickVoice(EngineState& state) {
    // Acts only on a sound marked as a click voice; other wave sounds play on.
    if (!state.sound.wave.voiceClick) return;
    StopWaveChannel(state);
    state.sound.wave.voiceClick = false;
}

// ---- the MIDI channel

void StopMidiChannel(EngineState& state) {
    MidiChannel& midi = state.sound.midi;
    // `open` is set only after a successful start, so a failed one leaves nothing to stop here,
    // though its name stays in `midi.name`.
    if (!midi.open) return;
    TraceSound(state, "midi stop");
    state.sound.mixer->Stop(kMidiVoice);
    DeleteCopy(midi.copy);
    midi.open = false;
    midi.name.clear();
}

void PlayMidiChannel(EngineState& state, std::string_view name, bool loop) {
    MidiChannel& midi = state.sound.midi;
    StopMidiChannel(state);
    midi.loop = false;
    if (name.empty()) return;
    midi.name = std::string(name);
    FoundSound found;
    if (!FindSound(state, name, MissingSound::Report, found)) return;
    // Only ".mid" as written is MIDI; any other spelling needs a plug-in that claims it.
    if (SoundExtension(found.path) != "mid") {
        FoundSound expanded;
        bool claimed = false;
        const bool made = ExpandWithPlugin(state, found.path, SoundExtension(found.path), "Vanttmp.mid", expanded, claimed);
        // The plug-in has read the source by now, so an extracted source goes whether or not the
        // expansion worked.
        DeleteFound(found);
        if (!claimed && !state.noLoadError) ReportUnopenableSound(state, name);
        if (!made) return;
        found = expanded;
    }
    std::string error;
    auto stream = platform::OpenMidiStream(found.path, kOutputRate, error);
    if (!stream) {
        TraceSound(state, "midi cannot decode " + midi.name);
        // The copy is not yet noted in `midi.copy`, so it has to be deleted here or
        // StopMidiChannel would not know of it.
        DeleteFound(found);
        return;
    }
    midi.copy.path = found.extracted ? found.path : std::string();
    midi.open = true;
    midi.loop = loop;
    TraceSound(state, "midi start " + midi.name);
    state.sound.mixer->PlayStream(kMidiVoice, std::move(stream), loop, 0);
}

// ---- the music stream

void StopMp3Channel(EngineState& state) { StopMp3(state, true); }

void StartMp3Channel(EngineState& state, std::string_view name, bool loop) {
    SoundState& sound = state.sound;
    Mp3Channel& mp3 = sound.mp3;
    // The old piece fades out completely, blocking the script, before the new file is even looked
    // up.
    StopMp3(state, true);
    mp3.loop = false;
    if (name.empty()) return;
    mp3.name = std::string(name);
    FoundSound found;
    if (!FindSound(state, name, MissingSound::Report, found)) return;
    std::string error;
    auto stream = OpenMusicStream(found.path, error);
    if (!stream) {
        TraceSound(state, "music cannot decode " + mp3.name);
        DeleteFound(found);
        return;
    }
    mp3.copy.path = found.extracted ? found.path : std::string();
    mp3.playing = true;
    // Without a fade-in the stream loops in the mixer, seamlessly; with one, the timer starts it again so
    // that every round fades in.
    const int fadeIn = sound.volumes.musicFadeInMs;
    const bool mixerLoops = loop && fadeIn <= 0;
    TraceSound(state, "music start " + mp3.name);
    if (fadeIn > 0) {
        // Read before the fade begins, because each fade step overwrites the music attenuation.
        const int target = MusicAttenuationNow(state);
        sound.mixer->PlayStream(kMusicVoice, std::move(stream), mixerLoops, 100);
        // Set ahead of the fade, which pumps messages, so that code run by them already sees
        // whether this piece loops.
        mp3.loop = loop;
        RunFade(state, fadeIn, 100, target, [&](int a) { SetMusicAttenuation(state, a); });
        // RunFade stops short of applying its end value, and a closing window can cut it off
        // earlier; this line brings the volume to the target in both cases.
        SetMusicAttenuation(state, target);
    } else {
        const int a = mp3.voiceFlag ? sound.volumes.voiceAttenuation : MusicAttenuationNow(state);
        sound.mixer->PlayStream(kMusicVoice, std::move(stream), mixerLoops, a);
    }
    mp3.loop = loop;
}

// Also true when no music was ever started, so SoundTimerTick checks `playing` along with it.
bool Mp3Completed(const EngineState& state) { return !state.sound.mixer->Active(kMusicVoice); }

bool MusicVoiceOpen(const EngineState& state) { return state.sound.mp3.voiceFlag && state.sound.mp3.playing; }

// ---- `loopbgm`

void StopLoopBgm(EngineState& state) {
    SoundState& sound = state.sound;
    LoopBgm& lb = sound.loopBgm;
    if (lb.intro.empty()) return;
    TraceSound(state, "loopbgm stop");
    if (sound.volumes.musicFadeOutMs > 0) {
        const int ch = LoopBgmPlayingChannel(state);
        // Only the sounding channel's attenuation is moved, not through SetMusicAttenuation, so
        // there is no value to put back afterwards as in StopMp3.
        RunFade(state, sound.volumes.musicFadeOutMs, MusicAttenuationNow(state), 100,
                [&](int a) { sound.mixer->SetAttenuation(ch, a); });
    }
    sound.mixer->EndLoopBgm();
    ForgetLoopBgmChannel(sound.bank, kLoopChannel);
    ForgetLoopBgmChannel(sound.bank, kLoopIntroChannel);
    DeleteCopy(lb.introCopy);
    DeleteCopy(lb.loopCopy);
    lb.intro.clear();
    lb.loop.clear();
}

void StartLoopBgm(EngineState& state, std::string_view intro, std::string_view loop) {
    StopLoopBgm(state);
    if (intro.empty()) return;
    SoundState& sound = state.sound;
    FoundSound introFile, loopFile;
    if (!FindSound(state, intro, MissingSound::Report, introFile)) return;
    // Both files must be found before anything is recorded; without the loop the intro is dropped
    // too and nothing plays.
    if (!FindSound(state, loop, MissingSound::Report, loopFile)) {
        DeleteFound(introFile);
        return;
    }
    sound.loopBgm.intro = std::string(intro);
    sound.loopBgm.loop = std::string(loop);
    // Both are decoded whole before the intro starts, so the loop can follow the intro's last frame at once.
    SoundClipPtr introClip = LoadWholeSound(state, introFile.path);
    SoundClipPtr loopClip = LoadWholeSound(state, loopFile.path);
    // The clips are in memory by now, so extracted files can go before playback starts.
    DeleteFound(introFile);
    DeleteFound(loopFile);
    DsInit(state);
    DsoundBank& bank = sound.bank;
    const int a = MusicAttenuationNow(state);
    ForgetLoopBgmChannel(bank, kLoopIntroChannel);
    ForgetLoopBgmChannel(bank, kLoopChannel);
    // The bank takes its references before the clips are moved into the mixer below; after the
    // move these pointers would no longer hold them.
    bank.buffer[kLoopIntroChannel] = introClip;
    bank.buffer[kLoopChannel] = loopClip;
    bank.attenuation[kLoopIntroChannel] = bank.attenuation[kLoopChannel] = a;
    // Only the intro is marked as playing. The loop channel gets its flags from
    // FollowLoopBgmSwitch once the mixer has gone over to it.
    bank.playing[kLoopIntroChannel] = true;
    TraceSound(state, "loopbgm start " + sound.loopBgm.intro + "," + sound.loopBgm.loop);
    sound.mixer->StartLoopBgm(std::move(introClip), std::move(loopClip), a);
}

// ---- everything at once

void StopAllSound(EngineState& state, bool alsoLooping) {
    SoundState& sound = state.sound;
    StopLoopBgm(state);
    // Remembered because the flag is cleared just below, before the test that needs it.
    const bool waveLooped = sound.wave.loop;
    sound.cd.loop = false;
    sound.midi.loop = false;
    sound.wave.loop = false;
    // Cleared before StopMp3, whose fade pumps messages: a timer tick arriving then must not take
    // an ended piece for one to start again.
    sound.mp3.loop = false;
    // A wave sound that looped plays on to its end unless looping sounds are stopped too.
    sound.mixer->EndLoop(kWaveVoice);
    CdStop(state);
    StopMidiChannel(state);
    if (alsoLooping) {
        if (waveLooped) StopWaveChannel(state);
        // Effects that do not loop are left to play to their end.
        for (int ch = 0; ch < kDsoundChannels; ++ch)
            if (sound.bank.loop[size_t(ch)]) {
                DsStop(state, ch);
                sound.bank.loop[size_t(ch)] = false;
            }
    }
    StopMp3(state, true);
}

void StopAllSound(EngineState& state) {
    SoundState& sound = state.sound;
    // With both fade times at 0 the stops below take effect at once instead of blocking the
    // script; the settings are restored afterwards.
    const int cdFade = sound.cd.fadeOutMs;
    const int musicFade = sound.volumes.musicFadeOutMs;
    sound.cd.fadeOutMs = 0;
    sound.volumes.musicFadeOutMs = 0;
    StopAllSound(state, true);
    CdStop(state);
    sound.cd.fadeOutMs = cdFade;
    sound.volumes.musicFadeOutMs = musicFade;
    sound.cd.currentTrack = -1;
    // StopMp3 and StopMidiChannel return early when nothing plays, so a name left by a failed
    // start is cleared here.
    sound.mp3.name.clear();
    sound.wave.name.clear();
    sound.midi.name.clear();
}

void StopAllSoundForExit(EngineState& state) {
    // This call spares a wave sound and effects that do not loop, so the following lines stop
    // those as well.
    StopAllSound(state);
    StopWaveChannel(state);
    for (int ch = 0; ch < kDsoundChannels; ++ch) DsStop(state, ch);
}

void StopCdAudio(EngineState& state) {
    CdStop(state);
    CdClose(state);
}

void PlaySystemSound(EngineState& state, std::string_view file) {
    if (file.empty()) return;
    // With the bank in use the sound goes to effect channel 10 and leaves the wave channel alone.
    // Otherwise it replaces the wave sound and is subject to the same silencing.
    if (state.sound.bank.initialised) LoadEffect(state, 10, file, DwaveAction::Play);
    else PlayWaveChannel(state, file, false);
}

// Voices are played on effect channel 0.
bool VoiceChannelPlaying(EngineState& state) { return DsIsPlaying(state, 0); }

void SoundTimerTick(EngineState& state) {
    // A restart that fades in pumps messages, which may deliver this timer again: that one does nothing.
    bool& busy = state.sound.inTimerTick;
    if (busy) return;
    busy = true;
    // Clears the mark on every way out of the function; if it stayed set, all later ticks would
    // return at once.
    struct Leave {
        bool& busy;
        ~Leave() { busy = false; }
    } leave{busy};
    // Comes first because the checks below read the mixer's state.
    RunMixerWithoutDevice(state);
    FollowLoopBgmSwitch(state);
    DsReleaseFinished(state);
    Mp3Channel& mp3 = state.sound.mp3;
    // Reached for a loop that fades in; a stream looping inside the mixer does not run out.
    if (mp3.loop && mp3.playing && Mp3Completed(state)) {
        // A copy is needed: StartMp3Channel takes a view, and stopping the old piece clears
        // `mp3.name` before the view is used.
        const std::string name = mp3.name;
        const int fadeOut = state.sound.volumes.musicFadeOutMs;
        // The finished piece still counts as playing, so StopMp3 would otherwise spend the whole
        // fade-out time on silence before the next round.
        state.sound.volumes.musicFadeOutMs = 0;
        StartMp3Channel(state, name, true);
        state.sound.volumes.musicFadeOutMs = fadeOut;
    }
}

}  // namespace vantrelle
