// Placeholder until these commands are written.
#include "core/command_table.h"

namespace vantrelle {

void RegisterControlFlowCommands(CommandTable&) {}

}  // namespace vantrelle
