// How a channel finds the file a script names: the game folder first, then the archives (an extracted copy
// in the temporary folder), then the sound-press plug-ins for extensions the channel cannot play; and the
// whole-file loader the numbered channels and `loopbgm` share.
#pragma once

#include <string>
#include <string_view>

#include "sound/sound_state.h"

namespace vantrelle {

struct EngineState;

// A file found for a script's sound name.
struct FoundSound {
    std::string path;           // host path to open
    bool extracted = false;     // `path` is a copy in the temporary folder, to delete when done
};

// Where to look when the name is neither a file nor archived.
enum class MissingSound {
    Report,  // the error box "ファイル%sを開けません。" (caption "ロードエラー"), unless `noloaderror`
    Quiet,   // answer false without a word
};

// Finds `name` in the game folder, else extracts it from the archives. False when neither has it (after
// the error box unless `noloaderror` is on or `missing` is Quiet).
bool FindSound(EngineState& state, std::string_view name, MissingSound missing, FoundSound& out);

// The error box for a sound file that cannot be opened (never returns).
[[noreturn]] void ReportUnopenableSound(EngineState& state, std::string_view name);

// The text after the last "." of `path` (empty when there is none).
std::string_view SoundExtension(std::string_view path);

// Runs the sound-press plug-in claiming `extension` (exact match) on `source`, writing the temporary file
// `tempName` ("Vanttmp.wav", "Vanttmp.mid") in the engine's temporary folder. True with `out` set to that
// file (extracted: to delete); false when no entry claims the extension (`claimed` false) or the plug-in
// or its `expand` cannot be found or made nothing (`claimed` true).
bool ExpandWithPlugin(EngineState& state, const std::string& source, std::string_view extension,
                      const char* tempName, FoundSound& out, bool& claimed);

// Deletes an extracted copy and forgets it.
void DeleteCopy(ExtractedCopy& copy);
void DeleteFound(const FoundSound& found);

// Decodes the whole file for a numbered channel: a path whose last three characters are "ogg" is Ogg
// Vorbis (held for at least one second), anything else a WAV file (PCM read directly, other encodings
// through the platform's decoders). Null when the file cannot be read or is no sound.
SoundClipPtr LoadWholeSound(EngineState& state, const std::string& path);

// Writes "sound: TEXT" to stderr when --trace is on (TEXT is Shift-JIS, written as UTF-8).
void TraceSound(const EngineState& state, std::string_view text);

}  // namespace vantrelle
