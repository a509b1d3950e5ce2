// The records kept across runs: global variables, the read-text record, the environment, the logs.
#pragma once

namespace vantrelle {

struct EngineState;

// Reads the player's environment settings ("envdata"). Initialisation, before the define block.
void LoadEnvironment(EngineState& state);
// Reads the global variables from "gloval.sav"; a missing file leaves them 0 and empty.
void LoadGlobalVariables(EngineState& state);
// Reads the file and label logs when the define block asked for them (after the define block).
void LoadLogs(EngineState& state);
// Fills the read-text record that `kidokuskip` just made from "kidoku.dat": a shorter file fills its start,
// a longer one is read up to the record's size.
void LoadReadTextRecord(EngineState& state);
// Writes every record back: "kidoku.dat" when the read-text record exists, "gloval.sav" after `globalon`,
// "envdata" always, the logs when the define block kept them. Each is written to a temporary file and
// renamed, so a crash never leaves a torn record; one that cannot be written is skipped and written at the
// next call. Called after a second of waiting at a click or button wait, and on the exit path.
void PersistAll(EngineState& state);

}  // namespace vantrelle
