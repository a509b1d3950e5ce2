// The wait and input commands: click, delay, wait, timers, pointer queries, skip and automatic modes, traps.
#include "core/command_table.h"
#include "core/engine_state.h"

namespace vantrelle {

void RegisterInputCommands(CommandTable&) {}

}  // namespace vantrelle
