// The field order of a save slot, visited by one function for writing the snapshot, checking a file and
// reading it back, so the three can never disagree on the layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "persist/record_bytes.h"

namespace vantrelle {

struct EngineState;

// String fields are cut to their engine capacity (the NUL included) when read.
inline constexpr size_t kSpecCapacity = 256;
inline constexpr size_t kMp3NameCapacity = 768;

// The pictures of a slot as the file names them: read aside, then loaded by the caller once the file
// has been read, so that a load never mixes the old pictures with the new names.
struct SavedPicture {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    bool visible = false;
    int32_t cell = 0;
};
// The sounds a slot names, started again once the load has stopped what played before.
struct SavedSound {
    std::string midi;
    std::string wave;
    int32_t cdTrack = -1;
    bool midiLoop = false;
    bool waveLoop = false;
    bool cdLoop = false;
    bool mp3Loop = false;
    bool mp3Save = false;
    std::string mp3;
    std::string loopIntro;
    std::string loopBody;
};
struct SavedPictures {
    SavedPicture standing[3];
    std::vector<SavedPicture> sprites;  // kSpriteCount entries once read
    SavedSound sound;
};

// The three passes over the layout. Each visits int and string fields in file order.
enum class SavePass { Write, Check, Read };

// A slot's fields 1–78 (the snapshot proper): written from `state` into `out` (SavePass::Write), or read
// from `in` into `state` (Read), or read from `in` only to see that every field is there (Check: `state`
// is not changed). Returns the format version read (1 when writing), or -1 when a field holds what no
// save can (a call-stack depth beyond the stack).
// `pictures` receives the standing images and sprites in the Read pass (and is unused otherwise).
int32_t VisitSnapshotFields(EngineState& state, SavePass pass, RecordWriter* out, RecordReader* in,
                            SavedPictures* pictures = nullptr);

}  // namespace vantrelle
