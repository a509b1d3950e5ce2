// The scene's commands: bg, ld, cl, repaint and the standing-image settings.
#include "core/command_table.h"
#include "core/engine_state.h"

namespace vantrelle {

void RegisterSceneCommands(CommandTable&) {}

}  // namespace vantrelle
