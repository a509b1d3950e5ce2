// The text output commands: puttext, br, locate, the text clear/show/hide family, speeds, clickstr.
#include "core/command_table.h"
#include "core/engine_state.h"

namespace vantrelle {

void RegisterTextOutputCommands(CommandTable&) {}

}  // namespace vantrelle
