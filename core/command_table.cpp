// The command table and the dispatcher that runs a command statement.
#include "core/command_table.h"

#include <cstdio>

#include "core/control_flow.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/startup.h"
#include "sound/voice_shortcuts.h"

namespace vantrelle {

void CommandTable::Register(std::string_view name, CommandBlock block, CommandHandler handler) {
    const uint32_t hash = HashCommandName(name);
    if (Find(name, hash)) return;
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].entry.handler) i = (i + 1) & mask;
    slots_[i] = Slot{name, CommandEntry{block, handler}};
    ++count_;
}

const CommandEntry* CommandTable::Find(std::string_view name, uint32_t hash) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.entry.handler) return nullptr;
        if (slot.name == name) return &slot.entry;
    }
}

void CommandTable::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 512 : old.size() * 2, Slot{});
    count_ = 0;
    for (const Slot& slot : old)
        if (slot.entry.handler) Register(slot.name, slot.entry.block, slot.entry.handler);
}

void UserCommands::Clear() {
    slots_.clear();
    count_ = 0;
}

void UserCommands::Add(std::string_view lowerName) {
    const uint32_t hash = HashCommandName(lowerName);
    if (Contains(lowerName, hash)) return;
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = Slot{std::string(lowerName), true};
    ++count_;
}

bool UserCommands::Find(std::string_view lowerName, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.used) return false;
        if (slot.name == lowerName) return true;
    }
}

void UserCommands::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    count_ = 0;
    for (Slot& slot : old)
        if (slot.used) Add(slot.name);
}

namespace {

void TraceCommand(const EngineState& state, std::string_view name) {
    const ScriptLocation where = LocateScriptPosition(state.script, state.statementStart);
    std::fprintf(stderr, "%s:%d %.*s\n", where.fileName.c_str(), where.line, int(name.size()), name.data());
}

bool Accepts(CommandBlock block, bool defineMode) {
    return (uint8_t(block) & uint8_t(defineMode ? CommandBlock::Define : CommandBlock::Game)) != 0;
}

// In the game block an unknown name that begins with "dv", "v" or "mv" plays the voice the rest names.
bool IsVoiceShortcut(std::string_view name) {
    return name.starts_with('v') || name.starts_with("dv") || name.starts_with("mv");
}

}  // namespace

void DispatchCommand(EngineState& state, std::string_view name, bool defineMode) {
    if (state.life.systemResetRequested) {
        ResetGame(state);
        return;
    }
    if (state.options.trace) TraceCommand(state, name);
    // "_name" always runs the built-in command, even when a user command of that name exists.
    const bool builtInOnly = !name.empty() && name.front() == '_';
    if (builtInOnly) name.remove_prefix(1);
    state.currentCommand = name;
    const uint32_t hash = HashCommandName(name);
    if (!builtInOnly && state.userCommands.Contains(name, hash)) {
        // The return position is the command's arguments, which the routine reads with getparam.
        CallSubroutine(state, state.scriptPos, name, "defsub文のせいでスタックが溢れました。");
        return;
    }
    const CommandEntry* entry = state.commands.Find(name, hash);
    if (entry && Accepts(entry->block, defineMode)) {
        entry->handler(state);
        return;
    }
    if (!defineMode && IsVoiceShortcut(name)) {
        PlayVoiceShortcut(state, name);
        return;
    }
    ReportError(state, "構文エラー", FormatMessage("不正な命令\"%s\"です。", name));
}

}  // namespace vantrelle
