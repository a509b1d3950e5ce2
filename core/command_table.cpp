// The command table and the dispatcher that runs a command statement.
#include "core/command_table.h"

#include <cstdio>

#include "core/control_flow.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/statement_cache.h"
#include "core/sjis.h"
#include "core/startup.h"
#include "shell/debug_window.h"
#include "sound/voice_shortcuts.h"

namespace vantrelle {

namespace {

bool Accepts(CommandBlock block, bool defineMode) {
    return (uint8_t(block) & uint8_t(defineMode ? CommandBlock::Define : CommandBlock::Game)) != 0;
}

// In the game block an unknown name that begins with "dv", "v" or "mv" plays the voice the rest names.
bool IsVoiceShortcut(std::string_view name) {
    return name.starts_with('v') || name.starts_with("dv") || name.starts_with("mv");
}

// --lenient: the statement of a command this engine does not know is passed over, to the ':' or ';' that
// ends it outside strings or to its line end, with a line on stderr.
// A command of the other block is named as such.
void SkipUnknownStatement(EngineState& state, std::string_view name, bool otherBlock, bool defineMode) {
    const ScriptLocation where = LocateScriptPosition(state.script, state.statementStart);
    if (otherBlock)
        std::fprintf(stderr, "%s:%d: %.*s is not a command of the %s block (skipped)\n", where.fileName.c_str(),
                     where.line, int(name.size()), name.data(), defineMode ? "define" : "game");
    else
        std::fprintf(stderr, "%s:%d: unknown command %.*s (skipped)\n", where.fileName.c_str(), where.line,
                     int(name.size()), name.data());
    const ScriptImage& image = state.script;
    uint8_t quote = 0;
    while (true) {
        const uint8_t b = image.At(state.scriptPos);
        if (b == '\0' || b == '\n') return;
        if (quote == 0 && (b == ':' || b == ';')) return;
        if (quote != 0 && b == quote) quote = 0;
        else if (quote == 0 && IsStringQuote(b)) quote = b;
        const uint8_t next = image.At(state.scriptPos + 1);
        state.scriptPos += IsSjisLeadByte(b) && next != '\0' && next != '\n' ? 2 : 1;
    }
}

constexpr std::string_view kUserCommandOverflow = "defsub文のせいでスタックが溢れました。";

// Lets a handler keep its arguments while it runs, and no longer: also not after a script error, which
// in-process runs see as an exception.
struct KeepingScope {
    EngineState& state;
    KeepingScope(EngineState& s, KeptArguments* arguments) : state(s) { state.keeping = arguments; }
    ~KeepingScope() { state.keeping = nullptr; }
};

// Runs `name` as DispatchCommand describes. When its statement is read for the first time (`kept`, its
// slot in the statement cache), what the name resolved to is kept with it, and a built-in handler may keep
// its arguments. Nothing changes the cache while a command runs, so the slot stays valid.
void Dispatch(EngineState& state, std::string_view name, bool defineMode, KeptStatement* kept) {
    // Any command may draw into the display without showing it.
    ++state.surfaces.screenWork;
    if (state.life.systemResetRequested) {
        ResetGame(state);
        return;
    }
    if (DebugTracing(state)) DebugTraceCommand(state, name);
    // "_name" always runs the built-in command, even when a user command of that name exists.
    const bool builtInOnly = !name.empty() && name.front() == '_';
    if (builtInOnly) name.remove_prefix(1);
    state.currentCommand = name;
    const uint32_t hash = HashCommandName(name);
    if (!builtInOnly && state.userCommands.Contains(name, hash)) {
        // The return position is the command's arguments, which the routine reads with getparam.
        PushSubroutineFrame(state, state.scriptPos, kUserCommandOverflow);
        const int label = JumpToLabel(state, name);
        if (kept) {
            kept->target = KeptStatement::Target::UserCommand;
            kept->userCommandsVersion = state.userCommands.Version();
            kept->label = label;
        }
        return;
    }
    const CommandEntry* entry = state.commands.Find(name, hash);
    if (entry && Accepts(entry->block, defineMode)) {
        if (!kept) {
            entry->handler(state);
            return;
        }
        kept->target = KeptStatement::Target::BuiltIn;
        kept->userCommandsVersion = state.userCommands.Version();
        kept->entry = entry;
        // The handler keeps what it has read without an error, so a later run from the kept arguments meets
        // an error that follows them exactly where reading afresh would.
        kept->arguments.run = nullptr;
        kept->arguments.argumentsAt = state.scriptPos;
        KeepingScope scope(state, &kept->arguments);
        entry->handler(state);
        return;
    }
    if (!defineMode && IsVoiceShortcut(name)) {
        PlayVoiceShortcut(state, name);
        return;
    }
    if (state.options.lenient) {
        SkipUnknownStatement(state, name, entry != nullptr, defineMode);
        return;
    }
    ReportError(state, "構文エラー", FormatMessage("不正な命令\"%s\"です。", name));
}

// Whether a kept statement may run without its name: never while commands are traced or a reset waits
// (the dispatcher handles both), nor when the user commands changed since its target was resolved.
bool RunsFromKept(const EngineState& state, const KeptStatement& kept, bool defineMode) {
    if (state.life.systemResetRequested || DebugTracing(state) || state.freshReads) return false;
    if (kept.userCommandsVersion != state.userCommands.Version()) return false;
    if (kept.target == KeptStatement::Target::BuiltIn) return Accepts(kept.entry->block, defineMode);
    return kept.target == KeptStatement::Target::UserCommand;
}

}  // namespace

void DispatchCommand(EngineState& state, std::string_view name, bool defineMode) {
    Dispatch(state, name, defineMode, nullptr);
}

void RunCommandStatement(EngineState& state, bool defineMode) {
    StatementCache& cache = state.script.statements;
    const int32_t start = state.scriptPos;
    if (KeptStatement* kept = cache.Find(start); kept && RunsFromKept(state, *kept, defineMode)) {
        ++state.surfaces.screenWork;
        state.scriptPos = kept->end;
        std::string_view name = kept->Name();
        if (name.front() == '_') name.remove_prefix(1);
        state.currentCommand = name;
        if (kept->target == KeptStatement::Target::UserCommand) {
            PushSubroutineFrame(state, state.scriptPos, kUserCommandOverflow);
            if (kept->label < state.labels.Count()) JumpToLabelNumber(state, kept->label);
            else JumpToLabel(state, name);
            return;
        }
        const KeptArguments& arguments = kept->arguments;
        if (arguments.run) arguments.run(state, arguments);
        else kept->entry->handler(state);
        return;
    }
    TokenBuffer buffer;
    const std::string_view name = ReadTokenView(state, buffer);
    // A statement that cannot be kept (a long name) is dispatched as read.
    Dispatch(state, name, defineMode, state.freshReads ? nullptr : cache.Insert(start, state.scriptPos, name));
}

}  // namespace vantrelle
