// The 52 numbered sound channels (`dwave` and its family): each holds one whole decoded sound. Channel 0 is
// the voice channel, 1..49 effects (10 also the engine's own sounds), 50 and 51 carry `loopbgm`.
// Main thread only; the mixer does the playing.
#pragma once

#include <string>
#include <string_view>

namespace vantrelle {

struct EngineState;
class CommandTable;

// Makes the bank ready (at the first use, or `dsound`); clears every channel's attenuation.
void DsInit(EngineState& state);
// Loads the file at host path `path` into channel `ch`, replacing what it held. False when the file cannot
// be read or is no recognisable sound.
bool DsLoad(EngineState& state, int ch, const std::string& path);
// Plays the loaded channel once or looping, at the voice (0) or effect (1..49) volume; a channel with
// nothing loaded only takes the flags.
void DsPlay(EngineState& state, int ch, bool loop);
// Stops the channel and releases its sound.
void DsStop(EngineState& state, int ch);
void DsSetAttenuation(EngineState& state, int ch, int attenuation);
// True while a one-shot channel has not reached its end; a channel found ended is released.
bool DsIsPlaying(EngineState& state, int ch);
// The window timer: releases the ended one-shot sounds of channels 0..48.
void DsReleaseFinished(EngineState& state);
// Stops and releases every looping channel (before a saved game is loaded).
void DsReleaseLooping(EngineState& state);
// Releases every channel and forgets the bank (window destruction).
void DsShutdown(EngineState& state);

// What the `dwave` loader does with a file once found.
enum class DwaveAction { Play, PlayLoop, LoadOnly };
// The loader of `dwave`, `dwaveloop`, `dwaveload`, the `dv` voices and the engine's own sounds: stops the
// channel, then (unless the name is empty, sounds are off, or skip mode runs without `mode_wave_demo`)
// finds, decodes and plays the file.
void LoadEffect(EngineState& state, int ch, std::string_view name, DwaveAction action);

void RegisterDsoundCommands(CommandTable& table);

}  // namespace vantrelle
