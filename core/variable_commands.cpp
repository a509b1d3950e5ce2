// The assignment and declaration commands: mov, mov3..mov10, movl, dim, numalias, stralias, intlimit, globalon.
#include <cstdlib>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"

namespace vantrelle {

namespace {

// A kept `mov %n, expression` (values: n, where the expression starts): the index was a literal or an
// alias and the comma is fixed text, so only the expression is read again.
void RunKeptMovNumber(EngineState& state, const KeptArguments& kept) {
    // No second range check is needed: CommandMov keeps the index only after NumVar has accepted
    // it, as the target's offset in the table.
    int32_t& target = state.vars.num[size_t(kept.values[0])];
    // Going back to the expression's start evaluates it anew on each run, with the variables'
    // current values.
    state.scriptPos = kept.values[1];
    target = ReadExpression(state);
    ApplyIntLimits(state);
}

// A kept `mov $n, string` (values: n, where the string starts).
void RunKeptMovString(EngineState& state, const KeptArguments& kept) {
    std::string& target = state.vars.str[size_t(kept.values[0])];
    state.scriptPos = kept.values[1];
    target.assign(ReadString(state));
}

void CommandMov(EngineState& state) {
    switch (SkipBlanks(state)) {
    case '%': {
        const int32_t indexAt = ++state.scriptPos;
        int32_t& target = NumVar(state, ReadNumber(state));
        const bool constant = ReadWasConstant(state, indexAt);
        ReadComma(state);
        // The index is recovered from the target's position in the table. Keeping comes after
        // ReadComma and before ReadExpression, while scriptPos is at the expression: `mov %5,%6`
        // keeps 5 and the position of `%6`.
        if (state.keeping && constant)
            state.keeping->Keep(RunKeptMovNumber, {int32_t(&target - state.vars.num.data()), state.scriptPos});
        target = ReadExpression(state);
        ApplyIntLimits(state);
        return;
    }
    case '$': {
        const int32_t indexAt = ++state.scriptPos;
        std::string& target = StrVar(state, ReadNumber(state));
        const bool constant = ReadWasConstant(state, indexAt);
        ReadComma(state);
        if (state.keeping && constant)
            state.keeping->Keep(RunKeptMovString, {int32_t(&target - state.vars.str.data()), state.scriptPos});
        target.assign(ReadString(state));  // safe when the text is the target's own
        return;
    }
    case '?': {
        // This form is read in full every time. ApplyIntLimits is not called because the bounds
        // cover the numeric table, not array elements.
        int32_t& target = ReadArrayElementRef(state);
        ReadComma(state);
        target = ReadExpression(state);
        return;
    }
    default:
        ReportError(state, "構文エラー", "movの第一引数は数字／文字変数／配列です。");
    }
}

// mov3 .. mov10: the count is in the command's name.
void CommandMovN(EngineState& state) {
    const int count = std::atoi(state.currentCommand.data() + 3);
    if (SkipBlanks(state) != '%')
        ReportError(state, "構文エラー", FormatMessage("mov%dの第一引数は数字変数です。", count));
    ++state.scriptPos;
    const int32_t first = ReadNumber(state);
    // Each value is stored before the next expression is read, so later ones see earlier results:
    // `mov3 %10,1,%10,%11` sets all three to 1. The bounds wait until the loop ends, so those
    // reads see unclamped values.
    for (int k = 0; k < count; ++k) {
        ReadComma(state);
        const int32_t value = ReadExpression(state);
        // The 64-bit sum cannot overflow, and NumVar checks each index as it is reached: `mov3
        // %4094,1,2,3` stores 1 and 2, then reports 4096.
        NumVar(state, int64_t(first) + k) = value;
    }
    ApplyIntLimits(state);
}

void CommandMovl(EngineState& state) {
    if (SkipBlanks(state) != '?') ReportError(state, "エラー", "movlの第一引数は?数字です。");
    int32_t rowLength = 0;
    // After `dim ?0[2][3]`, `movl ?0[1]` gets a row of 4 starting at element 1*4+0 = 4, so the
    // loop fills elements 4 to 7.
    int32_t* row = &ReadArrayRowRef(state, rowLength);
    for (int32_t t = 0; t < rowLength; ++t) {
        ReadComma(state);
        row[t] = ReadExpression(state);
    }
}

void CommandDim(EngineState& state) {
    if (SkipBlanks(state) != '?') ReportError(state, "エラー", "Dim文の第一引数は~数字です。");
    // The numbers are highest indices, not sizes: `dim ?0[2][3]` makes 3*4 = 12 elements.
    DeclareArray(state);
}

void CommandNumalias(EngineState& state) {
    AliasTables& aliases = state.aliases;
    if (aliases.numbers.size() >= size_t(kMaxAliases)) ReportError(state, "エラー", "数字エイリアスが多すぎます。");
    TokenBuffer name;
    ReadToken(state, name);
    // emplace leaves an existing entry untouched, so without this check a repeated name would
    // silently keep its first value.
    if (aliases.numbers.count(std::string_view(name)))
        ReportError(state, "エラー", FormatMessage("数字エイリアス%sが二重定義されています。", std::string_view(name)));
    ReadComma(state);
    const int32_t value = ReadExpression(state);
    aliases.numbers.emplace(name, value);
}

void CommandStralias(EngineState& state) {
    AliasTables& aliases = state.aliases;
    if (aliases.strings.size() >= size_t(kMaxAliases)) ReportError(state, "エラー", "文字列エイリアスが多すぎます。");
    TokenBuffer name;
    ReadToken(state, name);
    if (aliases.strings.count(std::string_view(name)))
        ReportError(state, "エラー", FormatMessage("文字列エイリアス%sが二重定義されています。", std::string_view(name)));
    ReadComma(state);
    aliases.strings.emplace(name, std::string(ReadString(state)));
}

void CommandIntlimit(EngineState& state) {
    const int32_t index = ReadNumber(state);
    ReadComma(state);
    const int32_t lower = ReadExpression(state);
    ReadComma(state);
    const int32_t upper = ReadExpression(state);
    // The variable's present value is not clamped here; that waits for the next ApplyIntLimits. If
    // lower exceeds upper, lower wins, being applied last.
    SetIntLimit(state, index, lower, upper);
}

void CommandGlobalon(EngineState& state) { state.vars.globalOn = true; }

}  // namespace

void RegisterVariableCommands(CommandTable& table) {
    table.Register("mov", CommandBlock::Both, CommandMov);
    // CommandMovN parses the count from the name, so each name here must be `mov` followed by
    // digits.
    for (const char* name : {"mov3", "mov4", "mov5", "mov6", "mov7", "mov8", "mov9", "mov10"})
        table.Register(name, CommandBlock::Both, CommandMovN);
    table.Register("movl", CommandBlock::Both, CommandMovl);
    table.Register("dim", CommandBlock::Define, CommandDim);
    table.Register("numalias", CommandBlock::Define, CommandNumalias);
    table.Register("stralias", CommandBlock::Define, CommandStralias);
    table.Register("intlimit", CommandBlock::Define, CommandIntlimit);
    table.Register("globalon", CommandBlock::Define, CommandGlobalon);
}

}  // namespace vantrelle
