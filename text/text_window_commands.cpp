// The text window's commands: setwindow and its variants, tateyoko, ruby, indent, fonts, shadow, chips.
#include "core/command_table.h"
#include "core/engine_state.h"

namespace vantrelle {

void RegisterTextWindowCommands(CommandTable&) {}

}  // namespace vantrelle
