// The numbered sound channels and their commands.
#include "sound/dsound_channels.h"

#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/script_reader.h"
#include "sound/sound_lookup.h"

namespace vantrelle {
namespace {

// Channel numbers come from scripts unchecked; a number outside the bank names no channel and does nothing.
bool ValidChannel(int ch) { return ch >= 0 && ch < kDsoundChannels; }

// `ch` must already be checked, since it indexes the bank. Channels 50 and 51 have no volume
// setting of their own here and answer with the attenuation last stored for them.
int PlayAttenuation(const EngineState& state, int ch) {
    if (ch == 0) return state.sound.volumes.voiceAttenuation;
    if (ch < 50) return state.sound.volumes.seAttenuation;
    return state.sound.bank.attenuation[size_t(ch)];
}

// The sound setting silences the effects in every mode; skip mode does so unless `waveDemo` is
// set. Channel 0 gets no exception.
bool EffectsSilenced(const EngineState& state) {
    return !state.playerSettings.soundOn || (state.input.skipMode && !state.sound.waveDemo);
}

// All arguments are read before the channel is checked, so a bad number still leaves the script
// reader behind the whole command.
void CommandDwaveWith(EngineState& state, DwaveAction action) {
    const int ch = ReadNumber(state);
    ReadComma(state);
    const std::string name(ReadString(state));
    // This happens before the channel check, so a looping request for a channel outside the bank
    // clears the flag too.
    if (action == DwaveAction::PlayLoop) state.sound.wave.voiceClick = false;
    if (!ValidChannel(ch)) return;
    if (name.empty()) {
        DsStop(state, ch);
        return;
    }
    LoadEffect(state, ch, name, action);
}

void CommandDwave(EngineState& state) { CommandDwaveWith(state, DwaveAction::Play); }
void CommandDwaveloop(EngineState& state) { CommandDwaveWith(state, DwaveAction::PlayLoop); }
void CommandDwaveload(EngineState& state) { CommandDwaveWith(state, DwaveAction::LoadOnly); }

// Plays what an earlier `dwaveload` left in the channel. A one-shot that has ended and been
// released must be loaded again first.
void CommandDwaveplay(EngineState& state) {
    const int ch = ReadNumber(state);
    if (ValidChannel(ch)) DsPlay(state, ch, false);
}
void CommandDwaveplayloop(EngineState& state) {
    const int ch = ReadNumber(state);
    if (ValidChannel(ch)) DsPlay(state, ch, true);
}
void CommandDwavestop(EngineState& state) {
    const int ch = ReadNumber(state);
    if (ValidChannel(ch)) DsStop(state, ch);
}
void CommandDsound(EngineState& state) { DsInit(state); }
// LoadEffect reads this flag to decide whether a missing file is reported.
void CommandNodv(EngineState& state) { state.sound.noDv = true; }

}  // namespace

// The early return matters: DsLoad calls this for every load, and clearing again would lose
// attenuations set since the first call.
void DsInit(EngineState& state) {
    DsoundBank& bank = state.sound.bank;
    if (bank.initialised) return;
    bank.initialised = true;
    bank.attenuation.fill(0);
}

bool DsLoad(EngineState& state, int ch, const std::string& path) {
    if (!ValidChannel(ch)) return false;
    DsInit(state);
    // The old sound goes before the new one is decoded, so a failed load leaves the channel empty
    // rather than playing on.
    DsStop(state, ch);
    SoundClipPtr clip = LoadWholeSound(state, path);
    if (!clip) return false;
    state.sound.bank.buffer[size_t(ch)] = std::move(clip);
    return true;
}

void DsPlay(EngineState& state, int ch, bool loop) {
    if (!ValidChannel(ch)) return;
    DsoundBank& bank = state.sound.bank;
    const size_t i = size_t(ch);
    // The flags are set even with an empty buffer; the next DsIsPlaying for a one-shot then finds
    // nothing to wait for and clears `playing`.
    bank.loop[i] = loop;
    bank.playing[i] = true;
    // Channels below 50 take the current volume setting at each start, which overrides an earlier
    // DsSetAttenuation. Channels 50 and 51 keep the stored value.
    if (ch < 50) bank.attenuation[i] = PlayAttenuation(state, ch);
    if (!bank.buffer[i]) return;
    state.sound.mixer->PlayClip(ch, bank.buffer[i], loop, bank.attenuation[i]);
}

// The loop flag is left as it was; DsReleaseLooping clears it itself.
void DsStop(EngineState& state, int ch) {
    if (!ValidChannel(ch)) return;
    DsoundBank& bank = state.sound.bank;
    const size_t i = size_t(ch);
    bank.playing[i] = false;
    if (!bank.buffer[i]) return;
    // This drops the channel's share of the clip. The mixer's voice holds its own share until
    // Stop.
    bank.buffer[i].reset();
    state.sound.mixer->Stop(ch);
    TraceSound(state, "dwave" + std::to_string(ch) + " stop");
}

void DsSetAttenuation(EngineState& state, int ch, int attenuation) {
    if (!ValidChannel(ch)) return;
    // Stored even while the channel is empty; the mixer hears of it at once just when a sound is
    // loaded.
    state.sound.bank.attenuation[size_t(ch)] = attenuation;
    if (state.sound.bank.buffer[size_t(ch)]) state.sound.mixer->SetAttenuation(ch, attenuation);
}

// Asking has a side effect: a one-shot found at its end is stopped and its buffer freed. A looping
// channel answers false, so nothing waits for it for ever.
bool DsIsPlaying(EngineState& state, int ch) {
    if (!ValidChannel(ch)) return false;
    const DsoundBank& bank = state.sound.bank;
    const size_t i = size_t(ch);
    if (!bank.initialised || !bank.playing[i] || bank.loop[i]) return false;
    // A channel played with nothing loaded has nothing to wait for.
    if (bank.buffer[i] && state.sound.mixer->Active(ch)) return true;
    DsStop(state, ch);
    return false;
}

// DsIsPlaying is called for its releasing side effect, and its answer is dropped.
void DsReleaseFinished(EngineState& state) {
    const DsoundBank& bank = state.sound.bank;
    for (int ch = 0; ch <= 48; ++ch)
        if (bank.playing[size_t(ch)] && !bank.loop[size_t(ch)]) DsIsPlaying(state, ch);
}

void DsReleaseLooping(EngineState& state) {
    for (int ch = 0; ch < kDsoundChannels; ++ch)
        if (state.sound.bank.loop[size_t(ch)]) {
            DsStop(state, ch);
            // DsStop does not touch this flag, so without this line the channel would count as
            // looping again at the next call.
            state.sound.bank.loop[size_t(ch)] = false;
        }
}

void DsShutdown(EngineState& state) {
    for (int ch = 0; ch < kDsoundChannels; ++ch) DsStop(state, ch);
    // Clearing the flag makes the next DsInit zero the attenuations again.
    state.sound.bank.initialised = false;
}

void LoadEffect(EngineState& state, int ch, std::string_view name, DwaveAction action) {
    if (!ValidChannel(ch)) return;
    // The stop comes before the silence check, so a command given while effects are off still ends
    // the channel's old sound.
    DsStop(state, ch);
    if (name.empty() || EffectsSilenced(state)) return;
    const bool loadOnly = action == DwaveAction::LoadOnly;
    // `nodv` lets voices whose files were never shipped pass without a word; `dwaveload` ignores it.
    const bool quiet = state.noLoadError || (state.sound.noDv && !loadOnly);
    FoundSound found;
    if (!FindSound(state, name, quiet ? MissingSound::Quiet : MissingSound::Report, found)) return;
    std::string extension(SoundExtension(found.path));
    // Only ASCII letters are lowered, for the comparison below; the plug-in gets the extension as
    // the file spells it.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // "wav" is decoded directly for every action, "ogg" just when it is to be played. With
    // `dwaveload` an ogg goes to the plug-ins like any other extension.
    if (!(extension == "wav" || (extension == "ogg" && !loadOnly))) {
        FoundSound expanded;
        bool claimed = false;
        const bool made = ExpandWithPlugin(state, found.path, SoundExtension(found.path), "Vanttmp.wav", expanded, claimed);
        DeleteFound(found);
        // With no plug-in claiming the file, the error is reported unless `quiet`. A plug-in that
        // claimed it but made nothing ends the load without a report here.
        if (!claimed) {
            if (quiet) return;
            ReportUnopenableSound(state, name);
        }
        if (!made) return;
        found = expanded;
    }
    const bool loaded = DsLoad(state, ch, found.path);
    // The clip is held in memory by now, so the file can be let go before playing starts, whether
    // decoding worked or not.
    DeleteFound(found);
    const std::string channel = "dwave" + std::to_string(ch);
    if (!loaded) {
        TraceSound(state, channel + " cannot decode " + std::string(name));
        return;
    }
    TraceSound(state, channel + (loadOnly ? " load " : " start ") + std::string(name));
    // `dwaveload` stops short here; its sound waits in the buffer for `dwaveplay` or
    // `dwaveplayloop`.
    if (!loadOnly) DsPlay(state, ch, action == DwaveAction::PlayLoop);
}

void RegisterDsoundCommands(CommandTable& table) {
    table.Register("dwave", CommandBlock::Game, CommandDwave);
    table.Register("dwaveloop", CommandBlock::Game, CommandDwaveloop);
    table.Register("dwaveload", CommandBlock::Game, CommandDwaveload);
    table.Register("dwaveplay", CommandBlock::Game, CommandDwaveplay);
    table.Register("dwaveplayloop", CommandBlock::Game, CommandDwaveplayloop);
    table.Register("dwavestop", CommandBlock::Game, CommandDwavestop);
    // These two set-up commands belong to the define block, the channel commands above to the game
    // block.
    table.Register("dsound", CommandBlock::Define, CommandDsound);
    table.Register("nodv", CommandBlock::Define, CommandNodv);
}

}  // namespace vantrelle
