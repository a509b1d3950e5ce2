// The save commands of the define and game blocks.
#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "persist/record_folder.h"
#include "persist/save_files.h"
#include "platform/clock_time.h"
#include "platform/file_status.h"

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

void CommandSavegame(EngineState& state) { SaveSlot(state, ReadExpression(state)); }

void CommandLoadgame(EngineState& state) {
    LoadSlot(state, ReadExpression(state));
    state.textOutput.abortLine = true;
}

void CommandSavefileexist(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, "エラー", "savefileexistの第一引数は数字変数です。");
    ReadComma(state);
    target = RecordPathForReading(state, SlotFileName(state, ReadExpression(state))) ? 1 : 0;
    ApplyIntLimits(state);
}

void CommandSavetime(EngineState& state) {
    const int32_t slot = ReadExpression(state);
    static constexpr const char* kMessages[4] = {"savedateの第二引数は数字変数です。", "savedateの第三引数は数字変数です。",
                                                 "savedateの第四引数は数字変数です。", "savedateの第五引数は数字変数です。"};
    int32_t* targets[4];
    for (int k = 0; k < 4; ++k) {
        ReadComma(state);
        targets[k] = &ReadNumVarTarget(state, "構文エラー", kMessages[k]);
    }
    const std::optional<std::string> path = RecordPathForReading(state, SlotFileName(state, slot));
    const std::optional<platform::FileStatus> status = path ? platform::StatFile(*path) : std::nullopt;
    if (!status) {
        *targets[0] = 0;
    } else {
        const platform::DateTime when = platform::LocalDateTimeOf(status->modifiedNs / 1000000000);
        *targets[0] = when.month;
        *targets[1] = when.day;
        *targets[2] = when.hour;
        *targets[3] = when.minute;
    }
    ApplyIntLimits(state);
}

void CommandSaveon(EngineState& state) { state.saveSnapshotsOn = true; }
void CommandSaveoff(EngineState& state) { SwitchSaveSnapshotsOff(state); }

void CommandSavenumber(EngineState& state) { state.saves.slotCount = ReadExpression(state); }

void CommandSavename(EngineState& state) {
    state.saves.saveTitle = std::string(ReadString(state));
    ReadComma(state);
    state.saves.loadTitle = std::string(ReadString(state));
    ReadComma(state);
    state.saves.slotLabel = std::string(ReadString(state));
}

void CommandErrorsave(EngineState& state) { state.errorSave = true; }
void CommandNoloaderror(EngineState& state) { state.noLoadError = true; }

}  // namespace

void RegisterSaveCommands(CommandTable& table) {
    constexpr CommandBlock game = CommandBlock::Game, define = CommandBlock::Define, both = CommandBlock::Both;
    table.Register("savedir", define, CommandSavedir);
    table.Register("savegame", game, CommandSavegame);
    table.Register("loadgame", game, CommandLoadgame);
    table.Register("savefileexist", game, CommandSavefileexist);
    table.Register("savetime", both, CommandSavetime);
    // Define blocks of today's scripts use them too; there they change nothing the game block keeps.
    table.Register("saveon", both, CommandSaveon);
    table.Register("saveoff", both, CommandSaveoff);
    table.Register("savenumber", define, CommandSavenumber);
    table.Register("savename", define, CommandSavename);
    table.Register("errorsave", define, CommandErrorsave);
    table.Register("noloaderror", define, CommandNoloaderror);
}

}  // namespace vantrelle
