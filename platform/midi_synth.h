// MIDI music through FluidSynth with the system's General MIDI sound bank, rendered on demand as a stream.
#pragma once

#include <memory>
#include <string>

#include "platform/sound_files.h"

namespace vantrelle::platform {

// The sound bank the synthesizer loads ("default-GM.sf2" of the system's sound-font folder).
const char* DefaultSoundFontPath();

// Opens the Standard MIDI File `path` (a host path) as a stereo stream at `sampleRate`. The song's clock
// follows the frames rendered, so the same file always renders the same samples. nullptr with `error` set
// when the file is missing or not a MIDI file, the sound bank cannot be loaded, or the synthesizer refuses
// the song.
std::unique_ptr<SoundStream> OpenMidiStream(const std::string& path, int sampleRate, std::string& error);

}  // namespace vantrelle::platform
