// Save slots and the snapshot of the game state that a save writes out.
//
// The snapshot is the state at the start of the last statement that began on an empty text page while
// snapshots were on. Serializing it at every such statement would cost more than the statements, so the
// main loop only notes the position (TakeSaveSnapshot); the fields are serialized when they are about to
// stop being that state: before the page's first text or line break (FlushSaveSnapshot), before snapshots
// are switched off, and when a save is made.
#pragma once

#include <cstdint>
#include <string>

#include "persist/record_bytes.h"

namespace vantrelle {

struct EngineState;

struct SaveSnapshot {
    RecordWriter bytes;         // fields 1–78, then the tail once a save appended it
    int32_t position = 0;       // the position mark: where a load resumes
    bool tailAppended = false;  // the first save after the snapshot appended the lookback pages and position
    bool taken = false;         // a snapshot exists at all
    bool pending = false;       // a newer statement start is noted but not serialized yet
    int32_t pendingPosition = 0;
};

// The main loop, at a statement that starts on an empty page with snapshots on: notes the position.
void TakeSaveSnapshot(EngineState& state);
// The same on the snapshot itself, inline: the main loop does it at every byte it steps over on an empty page.
inline void TakeSaveSnapshot(SaveSnapshot& snapshot, int32_t position) {
    snapshot.pending = true;
    snapshot.pendingPosition = position;
}
// Serializes a noted snapshot now, while the state is still that of its statement's start. Called before a
// display line draws on an empty page, before the first line break, by `locate` and before snapshots are
// switched off.
void FlushSaveSnapshot(EngineState& state);
// `saveoff` and the subroutine calls that stop snapshots: the noted snapshot is taken first.
void SwitchSaveSnapshotsOff(EngineState& state);
// Writes the snapshot into slot `slot` ("save%d.dat", in the save folder when one is set) through the
// atomic writer. Sets pluginReturnNumber to 1 when the file could not be written whole, else 0.
bool SaveSlot(EngineState& state, int slot);
// Loads slot `slot`: nothing happens when it has no file. The whole file is read and checked first; a
// damaged one is refused with "セーブデータが壊れています。" and leaves the game as it was (false). Otherwise
// the state is rebuilt, the script resumes at the saved statement and the load hook runs (true).
bool LoadSlot(EngineState& state, int slot);
// The game-relative name of a slot's file.
std::string SlotFileName(const EngineState& state, int slot);
// Saves the game into slot 999 before an error box (`errorsave`).
void SaveErrorSlot(EngineState& state);

}  // namespace vantrelle
