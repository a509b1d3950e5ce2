// The index of every command name the engine knows, with the block that accepts it.
#pragma once

#include <span>
#include <string_view>

#include "core/command_table.h"

namespace vantrelle {

struct EngineState;

struct IndexedCommand {
    std::string_view name;
    CommandBlock block;
};

// Every command of the engine, grouped by subsystem.
std::span<const IndexedCommand> CommandIndex();

// The handler of every indexed command that has no implementation yet: a script error naming
// state.currentCommand, so that a script that needs it stops visibly instead of running on wrongly.
void ReportCommandNotImplemented(EngineState& state);

}  // namespace vantrelle
