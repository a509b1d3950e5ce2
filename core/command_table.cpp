// The command table and the dispatcher that runs a command statement.
#include "core/command_table.h"

#include <cstdio>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/startup.h"

namespace vantrelle {

void CommandTable::Register(std::string_view name, CommandBlock block, CommandHandler handler) {
    entries_.try_emplace(name, CommandEntry{block, handler});
}

const CommandEntry* CommandTable::Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

namespace {

void TraceCommand(const EngineState& state, std::string_view name) {
    const ScriptLocation where = LocateScriptPosition(state.script, state.statementStart);
    std::fprintf(stderr, "%s:%d %.*s\n", where.fileName.c_str(), where.line, int(name.size()), name.data());
}

bool Accepts(CommandBlock block, bool defineMode) {
    return (uint8_t(block) & uint8_t(defineMode ? CommandBlock::Define : CommandBlock::Game)) != 0;
}

}  // namespace

void DispatchCommand(EngineState& state, std::string_view name, bool defineMode) {
    if (state.life.systemResetRequested) {
        ResetGame(state);
        return;
    }
    if (state.options.trace) TraceCommand(state, name);
    if (!name.empty() && name.front() == '_') name.remove_prefix(1);
    state.currentCommand = name;
    const CommandEntry* entry = state.commands.Find(name);
    if (entry && Accepts(entry->block, defineMode)) {
        entry->handler(state);
        return;
    }
    ReportError(state, "構文エラー", FormatMessage("不正な命令\"%s\"です。", name));
}

}  // namespace vantrelle
