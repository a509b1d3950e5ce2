// The button commands.
#include "core/command_table.h"
#include "text/buttons.h"

namespace vantrelle {

void RegisterButtonCommands(CommandTable&) {}

}  // namespace vantrelle
