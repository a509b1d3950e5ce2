// The engine state the script benchmarks run: a script loaded as the engine holds it, without a platform.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/label_table.h"

namespace vantrelle {

// An engine state without a platform, so nothing in it may wait or draw. `script` becomes the script image
// (NUL-terminated), every command is registered and the label table is built. A script for the main loop
// runs in the define block and ends with `definereset`, which returns from the loop.
inline std::unique_ptr<EngineState> StateWithScript(const std::string& script) {
    auto state = std::make_unique<EngineState>();
    state->script.buffer.assign(script.begin(), script.end());
    state->script.buffer.push_back('\0');
    state->script.length = int32_t(script.size());
    RegisterAllCommands(*state);
    BuildLabelTable(*state);
    return state;
}

}  // namespace vantrelle
