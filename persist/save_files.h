// Save slots and the snapshot of the game state taken at each page start.
#pragma once

namespace vantrelle {

struct EngineState;

// Takes the snapshot that a later save writes out (main loop, at the start of each page).
void TakeSaveSnapshot(EngineState& state);
// Saves the game into slot 999 before an error box (`errorsave`).
void SaveErrorSlot(EngineState& state);

}  // namespace vantrelle
