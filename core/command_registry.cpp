// Fills the command table with every subsystem's commands.
#include "core/command_table.h"
#include "core/engine_state.h"

namespace vantrelle {

// Builds the engine's command table by passing the one table in `state` through each subsystem's
// hook in turn. The table keeps the first entry for a name, so where two hooks share a name the
// earlier call decides its block and handler.
void RegisterAllCommands(EngineState& state) {
    CommandTable& table = state.commands;
    RegisterLifecycleCommands(table);
    RegisterVariableCommands(table);
    RegisterConditionCommands(table);
    RegisterControlFlowCommands(table);
    RegisterDataCommands(table);
    RegisterSystemCommands(table);
    RegisterArchiveCommands(table);
    RegisterImageCommands(table);
    RegisterWindowCommands(table);
    RegisterSceneCommands(table);
    RegisterEffectCommands(table);
    RegisterSpriteCommands(table);
    RegisterFilterCommands(table);
    RegisterDrawingCommands(table);
    RegisterAuthoringCommands(table);
    RegisterTextWindowCommands(table);
    RegisterTextOutputCommands(table);
    RegisterInputCommands(table);
    RegisterRightClickCommands(table);
    RegisterLookbackCommands(table);
    RegisterLookbackSpriteCommands(table);
    RegisterRecordCommands(table);
    RegisterSaveCommands(table);
    RegisterSelectionCommands(table);
    RegisterButtonCommands(table);
    RegisterMenuCustomizationCommands(table);
    RegisterPluginCommands(table);
    RegisterDialectCommands(table);
    RegisterSoundCommands(table);
    RegisterMovieCommands(table);
    RegisterDialogCommands(table);
    // Moved ahead of another hook, this would claim that hook's names first, and their real
    // handlers would then be dropped without any message.
    RegisterCommandIndex(table);
}

}  // namespace vantrelle
