// Placeholder until these commands are written.
#include "core/command_table.h"

namespace vantrelle {

void RegisterSystemCommands(CommandTable&) {}

}  // namespace vantrelle
