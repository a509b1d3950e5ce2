// The effect commands: effect, effectblank, effectcut, seteffectspeed, geteffectspeed, print.
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/scene.h"

namespace vantrelle {
namespace {

// effect number, kind [, duration [, mask]]: kind 1 has no duration; kinds 15 and 18 take a mask. Kind 99
// takes its plug-in string ("name.dll/parameters") when one follows, since the table is its only other
// way to the plug-in.
void CommandEffect(EngineState& state) {
    const int32_t number = ReadExpression(state);
    if (number < 2 || number > 255)
        ReportError(state, "パラメータエラー", "effect命令の第一パラメータは2～255です。");
    ReadComma(state);
    EffectEntry entry;
    entry.kind = ReadExpression(state);
    if (entry.kind != 1) {
        ReadComma(state);
        entry.duration = ReadExpression(state);
    }
    if (entry.kind == 15 || entry.kind == 18) {
        ReadComma(state);
        entry.mask.assign(ReadString(state));
    } else if (entry.kind == 99 && SkipBlanks(state) == ',') {
        ReadComma(state);
        entry.mask.assign(ReadString(state));
    }
    state.effects.table[size_t(number)] = std::move(entry);
}

void CommandEffectblank(EngineState& state) { state.effects.effectBlank = ReadExpression(state); }

void CommandEffectcut(EngineState& state) { state.effects.effectCut = true; }

void CommandSeteffectspeed(EngineState& state) { state.effects.effectSpeed = ReadExpression(state); }

void CommandGeteffectspeed(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, "構文エラー", "geteffectspeedの第一引数は数字変数です。");
    target = state.effects.effectSpeed;
    ApplyIntLimits(state);
}

void CommandPrint(EngineState& state) { RunEffectArgument(state); }

}  // namespace

void RegisterEffectCommands(CommandTable& table) {
    table.Register("effect", CommandBlock::Define, CommandEffect);
    table.Register("effectblank", CommandBlock::Define, CommandEffectblank);
    table.Register("effectcut", CommandBlock::Define, CommandEffectcut);
    table.Register("geteffectspeed", CommandBlock::Both, CommandGeteffectspeed);
    table.Register("print", CommandBlock::Game, CommandPrint);
    table.Register("seteffectspeed", CommandBlock::Both, CommandSeteffectspeed);
}

}  // namespace vantrelle
