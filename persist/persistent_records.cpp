// The records kept across runs.
#include "persist/persistent_records.h"

#include "core/engine_state.h"

namespace vantrelle {

// The record files are not part of the engine yet: nothing is read, so every global variable starts at 0
// and the empty string, and nothing is written at exit.
void LoadEnvironment(EngineState&) {}

void LoadGlobalVariables(EngineState& state) {
    for (int i = state.globalBorder; i < kVariableCount; ++i) {
        state.vars.num[size_t(i)] = 0;
        state.vars.str[size_t(i)].clear();
    }
}

void LoadLogs(EngineState&) {}
void PersistAll(EngineState&) {}

}  // namespace vantrelle
