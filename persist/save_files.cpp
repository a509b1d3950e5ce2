// Save slots and the page-start snapshot.
#include "persist/save_files.h"

namespace vantrelle {

// Saving is not part of the engine yet: there is no slot to write, so the snapshot is not taken.
void TakeSaveSnapshot(EngineState&) {}
void SaveErrorSlot(EngineState&) {}

}  // namespace vantrelle
