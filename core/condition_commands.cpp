// The condition commands: if, notif (run or skip the rest of the source line) and cmp.
#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"

namespace vantrelle {

namespace {

void SkipRestOfLine(EngineState& state) {
    while (state.script.At(state.scriptPos) != '\n' && state.script.At(state.scriptPos) != '\0') ++state.scriptPos;
}

// Steps over "&" or "&&" after a condition; false when no further condition follows.
bool NextConditionFollows(EngineState& state) {
    if (SkipBlanks(state) != '&') return false;
    ++state.scriptPos;
    if (state.script.At(state.scriptPos) == '&') ++state.scriptPos;
    return true;
}

// `if` runs the line while every condition holds; `notif` while none does. Later conditions are not read
// once the answer is known.
void RunConditional(EngineState& state, bool runWhen) {
    do {
        if (ReadCondition(state, state.life.inDefineBlock) != runWhen) {
            SkipRestOfLine(state);
            return;
        }
    } while (NextConditionFollows(state));
}

void CommandIf(EngineState& state) { RunConditional(state, true); }
void CommandNotif(EngineState& state) { RunConditional(state, false); }

void CommandCmp(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, "構文エラー", "cmpの第一引数は数字変数です。");
    ReadComma(state);
    const std::string_view a = ReadString(state);
    ReadComma(state);
    const std::string_view b = ReadString(state);
    const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
    target = c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

void RegisterConditionCommands(CommandTable& table) {
    table.Register("if", CommandBlock::Both, CommandIf);
    table.Register("notif", CommandBlock::Both, CommandNotif);
    table.Register("cmp", CommandBlock::Both, CommandCmp);
}

}  // namespace vantrelle
