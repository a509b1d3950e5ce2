// The engine state the script benchmarks run: a script loaded as the engine holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "platform/platform.h"

namespace vantrelle {

// An engine state without a platform, so nothing in it may wait or draw. `script` becomes the script image
// (NUL-terminated), every command is registered and the label table is built.
inline std::unique_ptr<EngineState> StateWithScript(const std::string& script) {
    auto state = std::make_unique<EngineState>();
    state->script.buffer.assign(script.begin(), script.end());
    state->script.buffer.push_back('\0');
    state->script.length = int32_t(script.size());
    RegisterAllCommands(*state);
    BuildLabelTable(*state);
    return state;
}

// The same on a headless platform with nothing scripted, for scripts run by the main loop (which lets the
// window work now and then). A script for the main loop runs in the define block and ends with
// `definereset`, which returns from the loop. Used as a pointer to the state.
struct BenchEngine {
    std::unique_ptr<platform::Platform> platform;  // outlives the state
    std::unique_ptr<EngineState> state;
    EngineState& operator*() const { return *state; }
    EngineState* operator->() const { return state.get(); }
};

inline BenchEngine RunnableStateWithScript(const std::string& script) {
    BenchEngine engine;
    std::string error;
    // The loop yields 1 ms of virtual time every so many statements: no time limit may end a measurement.
    platform::HeadlessOptions options;
    options.maxTimeMs = UINT32_MAX;
    engine.platform = platform::CreateHeadlessPlatform(options, error);
    engine.state = StateWithScript(script);
    engine.state->platform = engine.platform.get();
    return engine;
}

}  // namespace vantrelle
