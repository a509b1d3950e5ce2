// The commands that change the engine's life cycle: game, end, reset, definereset.
#include "core/command_table.h"
#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/startup.h"
#include "plugin/layer_plugins.h"
#include "shell/menu_bar.h"
#include "sound/movie_player.h"
#include "sound/sound_channels.h"

namespace vantrelle {

namespace {

// Ends the define block; the game block starts from *start after the loop returns.
void CommandGame(EngineState& state) {
    state.text.gameFace = state.text.defineFace;
    state.text.currentFace = state.text.defineFace;
    state.life.gameStarted = true;
    InitializeLayerPlugins(state);
    ApplyMenuAtGameStart(state);
}

void CommandEnd(EngineState& state) {
    FinalizeLayerPlugins(state);
    throw EngineExit{kExitNormal};
}

void CommandReset(EngineState& state) { ResetGame(state); }

void CommandDefinereset(EngineState& state) {
    StopAllSound(state);
    // An asynchronous movie would play on while the script loads and the define block runs again.
    MovieRelease(state);
    state.life.restartRequested = true;
}

}  // namespace

void RegisterLifecycleCommands(CommandTable& table) {
    table.Register("game", CommandBlock::Define, CommandGame);
    table.Register("end", CommandBlock::Both, CommandEnd);
    table.Register("reset", CommandBlock::Game, CommandReset);
    table.Register("definereset", CommandBlock::Both, CommandDefinereset);
}

}  // namespace vantrelle
