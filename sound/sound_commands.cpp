// The script commands of the music, wave and MIDI channels, the volumes and the fades.
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "sound/cd_audio.h"
#include "sound/dsound_channels.h"
#include "sound/sound_channels.h"
#include "sound/sound_settings.h"

namespace vantrelle {
namespace {

// Turns script commands into calls on the sound channels: a handler reads its arguments in script
// order, then starts or stops a channel or writes a setting into `state.sound` or the mixer.
// RegisterSoundCommands binds the names to the handlers, so synonyms such as `bgm` and `mp3loop`
// share one function. Scripts speak of volumes from 0 to 100, while the state holds attenuations,
// 100 minus the volume; the setters and getters convert between the two. Fade times are only
// stored here and take effect when music later starts or stops.
constexpr CommandBlock D = CommandBlock::Define, G = CommandBlock::Game, B = CommandBlock::Both;

// `play "*3"` names CD track 3; anything else is a MIDI file.
void PlayMusic(EngineState& state, bool loop) {
    const std::string name(ReadString(state));
    // The empty test guards front(), which an empty string does not allow; an empty name goes on
    // to the MIDI channel.
    if (!name.empty() && name.front() == '*') {
        int track = 0;
        // Reading ends at the first non-digit, so "*12a" gives 12 and "*" alone gives 0. The bound
        // on `track` keeps the int from overflowing: at most 99999 is extended once more, to
        // 999999.
        for (size_t i = 1; i < name.size() && name[i] >= '0' && name[i] <= '9' && track < 100000; ++i)
            track = track * 10 + (name[i] - '0');
        CdPlay(state, track, loop);
        return;
    }
    PlayMidiChannel(state, name, loop);
}

void CommandPlay(EngineState& state) { PlayMusic(state, true); }
void CommandPlayonce(EngineState& state) { PlayMusic(state, false); }
void CommandPlaystop(EngineState& state) {
    // `play` may have started either a CD track or a MIDI file, so both are stopped.
    CdStop(state);
    StopMidiChannel(state);
}
// Wider than `playstop`: the wave channel and the music stream stop too. `loopbgm` has its own
// stop command, and numbered channels are stopped with `chvol` -1.
void CommandStop(EngineState& state) {
    CdStop(state);
    StopMidiChannel(state);
    StopWaveChannel(state);
    StopMp3Channel(state);
}

void CommandWave(EngineState& state) {
    const std::string name(ReadString(state));
    // The channel is about to lose any `v` voice it held; with the mark left on, a left click
    // would stop this ordinary sound as well.
    state.sound.wave.voiceClick = false;
    if (name.empty()) StopWaveChannel(state);
    else PlayWaveChannel(state, name, false);
}
void CommandWaveloop(EngineState& state) {
    const std::string name(ReadString(state));
    state.sound.wave.voiceClick = false;
    PlayWaveChannel(state, name, true);
}
void CommandWavestop(EngineState& state) { StopWaveChannel(state); }

void StartMusicCommand(EngineState& state, bool loop, bool save) {
    const std::string name(ReadString(state));
    // An empty name acts as a stop and returns early, leaving the save flag as StopMp3Channel left
    // it.
    if (name.empty()) {
        StopMp3Channel(state);
        return;
    }
    StartMp3Channel(state, name, loop);
    // Written after the start so that it describes the new name, whatever stopping the old stream
    // did to it. A plain `mp3` after `bgm` therefore takes the music out of the save files.
    state.sound.mp3.saveFlag = save;
}
void CommandMp3(EngineState& state) { StartMusicCommand(state, false, false); }
void CommandMp3save(EngineState& state) { StartMusicCommand(state, false, true); }
void CommandMp3loop(EngineState& state) { StartMusicCommand(state, true, true); }
void CommandMp3stop(EngineState& state) { StopMp3Channel(state); }

void CommandLoopbgm(EngineState& state) {
    const std::string intro(ReadString(state));
    ReadComma(state);
    const std::string loop(ReadString(state));
    StartLoopBgm(state, intro, loop);
}
void CommandLoopbgmstop(EngineState& state) { StopLoopBgm(state); }

void CommandMp3fadeout(EngineState& state) { state.sound.volumes.musicFadeOutMs = ReadNumber(state); }
void CommandMp3fadein(EngineState& state) { state.sound.volumes.musicFadeInMs = ReadNumber(state); }
void CommandBgmdownmode(EngineState& state) { state.sound.mixer->SetDucking(ReadNumber(state) != 0); }

// The attenuation is kept even when the volume is out of range; the error box follows.
int ReadVolume(EngineState& state, int& attenuation) {
    const int volume = ReadNumber(state);
    // Volume 70 gives attenuation 30; an out-of-range 130 gives -30, which still reaches the
    // caller's variable.
    attenuation = 100 - volume;
    return volume;
}
void CheckVolume(EngineState& state, int volume) {
    // Volume commands call this last because ReportError does not return: ReportUnopenableSound,
    // declared noreturn, ends with it. Both 0 and 100 pass.
    if (volume < 0 || volume > 100) ReportError(state, "エラー", "ボリュームは０～１００です。");
}

void CommandVoicevol(EngineState& state) {
    SoundVolumes& v = state.sound.volumes;
    const int volume = ReadVolume(state, v.voiceAttenuation);
    // Applies the new level to voice channel 0 at once; the stored value is also what
    // PlayVoiceShortcut gives the mixer when an `mv` voice starts.
    DsSetAttenuation(state, 0, v.voiceAttenuation);
    CheckVolume(state, volume);
}
void CommandSevol(EngineState& state) {
    SoundVolumes& v = state.sound.volumes;
    const int volume = ReadVolume(state, v.seAttenuation);
    // Channel 0 is left to `voicevol`, and 50 and 51 belong to `loopbgm`. The loop overwrites
    // levels set on single effect channels with `chvol`.
    for (int ch = 1; ch < 50; ++ch) DsSetAttenuation(state, ch, v.seAttenuation);
    CheckVolume(state, volume);
}
void CommandMp3vol(EngineState& state) {
    // A local is enough, since the music attenuation is held by the mixer and not in SoundVolumes.
    int attenuation = 0;
    const int volume = ReadVolume(state, attenuation);
    // The base is set separately because SetMusicAttenuation leaves the level alone while the
    // stream serves voices; the base takes the new value even then.
    state.sound.mixer->SetMusicBase(attenuation);
    SetMusicAttenuation(state, attenuation);
    CheckVolume(state, volume);
}

void CommandChvol(EngineState& state) {
    const int ch = ReadNumber(state);
    ReadComma(state);
    const int volume = ReadNumber(state);
    // Volume -1 is a stop request and not a level; any other value is converted, so 80 sets
    // attenuation 20.
    if (volume == -1) DsStop(state, ch);
    else DsSetAttenuation(state, ch, 100 - volume);
}

void StoreVolume(EngineState& state, const char* message, int attenuation) {
    // Converts back to the script's scale, so attenuation 30 is stored as 70. `message` is the
    // error text for an argument that is no number variable.
    ReadNumVarTarget(state, "構文エラー", message) = 100 - attenuation;
    ApplyIntLimits(state);
}
void CommandGetvoicevol(EngineState& state) {
    StoreVolume(state, "getvoicevolの第一引数は数字変数です。", state.sound.volumes.voiceAttenuation);
}
void CommandGetsevol(EngineState& state) {
    StoreVolume(state, "getsevolの第一引数は数字変数です。", state.sound.volumes.seAttenuation);
}
void CommandGetbgmvol(EngineState& state) {
    // Ducking moves the mixer's music level on the output clock, so the answer can differ from the
    // volume last set.
    StoreVolume(state, "getbgmvolの第一引数は数字変数です。", state.sound.mixer->Music().attenuation);
}

void CommandVoltest(EngineState&) {}
void CommandModeWaveDemo(EngineState& state) { state.sound.waveDemo = true; }

}  // namespace

void ResetSoundSettings(EngineState& state) {
    // Only the fade-in is cleared; `musicFadeOutMs` keeps its value.
    state.sound.volumes.musicFadeInMs = 0;
    state.sound.cd.fadeOutMs = 1000;
    state.sound.waveDemo = false;
    state.sound.noDv = false;
}

void RegisterSoundCommands(CommandTable& table) {
    table.Register("play", G, CommandPlay);
    table.Register("playonce", G, CommandPlayonce);
    table.Register("playstop", G, CommandPlaystop);
    table.Register("stop", G, CommandStop);
    table.Register("wave", G, CommandWave);
    table.Register("waveloop", G, CommandWaveloop);
    table.Register("wavestop", G, CommandWavestop);
    table.Register("mp3", G, CommandMp3);
    table.Register("bgmonce", G, CommandMp3);
    table.Register("mp3save", G, CommandMp3save);
    table.Register("bgmsave", G, CommandMp3save);
    table.Register("mp3loop", G, CommandMp3loop);
    table.Register("bgm", G, CommandMp3loop);
    table.Register("mp3stop", G, CommandMp3stop);
    table.Register("bgmstop", G, CommandMp3stop);
    table.Register("loopbgm", G, CommandLoopbgm);
    table.Register("loopbgmstop", G, CommandLoopbgmstop);
    table.Register("mp3fadeout", B, CommandMp3fadeout);
    table.Register("bgmfadeout", B, CommandMp3fadeout);
    table.Register("mp3fadein", B, CommandMp3fadein);
    table.Register("bgmfadein", B, CommandMp3fadein);
    table.Register("bgmdownmode", B, CommandBgmdownmode);
    table.Register("voicevol", G, CommandVoicevol);
    // The `def` forms run the same handlers in the define block, so they too act on the channels
    // at once and do not just record a default.
    table.Register("defvoicevol", D, CommandVoicevol);
    table.Register("sevol", G, CommandSevol);
    table.Register("defsevol", D, CommandSevol);
    table.Register("mp3vol", G, CommandMp3vol);
    table.Register("bgmvol", G, CommandMp3vol);
    table.Register("defmp3vol", D, CommandMp3vol);
    table.Register("defbgmvol", D, CommandMp3vol);
    table.Register("chvol", G, CommandChvol);
    table.Register("getvoicevol", G, CommandGetvoicevol);
    table.Register("getsevol", G, CommandGetsevol);
    table.Register("getmp3vol", G, CommandGetbgmvol);
    table.Register("getbgmvol", G, CommandGetbgmvol);
    table.Register("voltest", G, CommandVoltest);
    table.Register("mode_wave_demo", D, CommandModeWaveDemo);
    RegisterDsoundCommands(table);
    RegisterCdCommands(table);
}

}  // namespace vantrelle
