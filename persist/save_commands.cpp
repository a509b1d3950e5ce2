// The save commands of the define and game blocks.
#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/script_reader.h"

namespace vantrelle {
namespace {

// The logs move into the folder as the script spells it; the folder itself then loses one trailing '\'.
void CommandSavedir(EngineState& state) {
    std::string folder(ReadString(state));
    state.saves.fileLogName = folder + "\\Vantflog.dat";
    state.saves.labelLogName = folder + "\\Vantllog.dat";
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    state.saves.saveFolder = std::move(folder);
}

}  // namespace

void RegisterSaveCommands(CommandTable& table) {
    table.Register("savedir", CommandBlock::Define, CommandSavedir);
}

}  // namespace vantrelle
