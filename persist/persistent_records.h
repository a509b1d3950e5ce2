// The records kept across runs: global variables, the read-text record, the environment, the logs.
#pragma once

namespace vantrelle {

struct EngineState;

// Reads the player's environment settings ("envdata"). Initialisation, before the define block.
void LoadEnvironment(EngineState& state);
// Reads the global variables from "gloval.sav"; a missing file leaves them 0 and empty.
void LoadGlobalVariables(EngineState& state);
// Reads the file and label logs when the define block asked for them.
void LoadLogs(EngineState& state);
// Writes every record back (exit path).
void PersistAll(EngineState& state);

}  // namespace vantrelle
