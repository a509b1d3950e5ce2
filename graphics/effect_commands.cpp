// The effect commands: effect, effectblank, effectcut, seteffectspeed, geteffectspeed, print.
#include "core/command_table.h"
#include "core/engine_state.h"

namespace vantrelle {

void RegisterEffectCommands(CommandTable&) {}

}  // namespace vantrelle
