// The condition commands: if, notif (run or skip the rest of the source line) and cmp.
#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/sjis.h"

namespace vantrelle {

namespace {

void SkipRestOfLine(EngineState& state) {
    while (state.script.At(state.scriptPos) != '\n' && state.script.At(state.scriptPos) != '\0') ++state.scriptPos;
}

// Where the next condition starts when "&" or "&&" follows the blanks at `pos`; -1 when none follows.
int32_t NextConditionAt(const EngineState& state, int32_t pos) {
    const ScriptImage& image = state.script;
    while (IsBlank(image.At(pos))) ++pos;
    if (image.At(pos) != '&') return -1;
    ++pos;
    return image.At(pos) == '&' ? pos + 1 : pos;
}

// Steps over "&" or "&&" after a condition; false when no further condition follows.
bool NextConditionFollows(EngineState& state) {
    const int32_t next = NextConditionAt(state, state.scriptPos);
    if (next < 0) {
        SkipBlanks(state);
        return false;
    }
    state.scriptPos = next;
    return true;
}

// A kept condition list (values): the count of conditions kept, then for each its left side's position,
// its right side's position, its comparison (plus 8 for strings) and where the next condition starts (-1:
// none follows). Conditions after the kept ones (beyond kMaxKept, or an fchk or lchk) are read afresh.
constexpr int kMaxKept = (KeptArguments::kMaxValues - 1) / 4;

void RunConditional(EngineState& state, bool runWhen);

template <bool runWhen>
void RunKeptConditional(EngineState& state, const KeptArguments& kept) {
    const int count = kept.values[0];
    for (int i = 0; i < count; ++i) {
        const int32_t* c = &kept.values[1 + 4 * i];
        if (RunKeptCondition(state, KeptCondition{c[0], c[1], uint8_t(c[2] & 7), (c[2] & 8) != 0}) != runWhen) {
            SkipRestOfLine(state);
            return;
        }
        if (c[3] < 0) {
            SkipBlanks(state);
            return;
        }
        state.scriptPos = c[3];
    }
    RunConditional(state, runWhen);
}

// `if` runs the line while every condition holds; `notif` while none does. Later conditions are not read
// once the answer is known.
void RunConditional(EngineState& state, bool runWhen) {
    KeptArguments* keep = state.keeping;
    int kept = 0;
    const auto keepCondition = [&](const KeptCondition& c) {
        if (!keep || kept == kMaxKept || c.leftAt < 0) {
            keep = nullptr;  // what follows is read afresh
            return;
        }
        int32_t* v = &keep->values[1 + 4 * kept++];
        v[0] = c.leftAt;
        v[1] = c.rightAt;
        v[2] = c.comparison | (c.strings ? 8 : 0);
        v[3] = NextConditionAt(state, state.scriptPos);
        keep->values[0] = kept;
        keep->run = runWhen ? RunKeptConditional<true> : RunKeptConditional<false>;
    };
    do {
        KeptCondition condition;
        const bool holds = ReadCondition(state, state.life.inDefineBlock, keep ? &condition : nullptr);
        if (keep) keepCondition(condition);
        if (holds != runWhen) {
            SkipRestOfLine(state);
            return;
        }
    } while (NextConditionFollows(state));
}

void CommandIf(EngineState& state) { RunConditional(state, true); }
void CommandNotif(EngineState& state) { RunConditional(state, false); }

void StoreComparison(int32_t& target, std::string_view a, std::string_view b) {
    const int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
    target = c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A kept `cmp %n, a, b` (values: n, where a starts, where b starts).
void RunKeptCmp(EngineState& state, const KeptArguments& kept) {
    int32_t& target = state.vars.num[size_t(kept.values[0])];
    state.scriptPos = kept.values[1];
    const std::string_view a = ReadString(state);
    state.scriptPos = kept.values[2];
    StoreComparison(target, a, ReadString(state));
}

void CommandCmp(EngineState& state) {
    const int32_t indexAt = state.scriptPos + (SkipBlanks(state) == '%' ? 1 : 0);
    int32_t& target = ReadNumVarTarget(state, "構文エラー", "cmpの第一引数は数字変数です。");
    const bool constant = ReadWasConstant(state, indexAt);
    ReadComma(state);
    const int32_t firstAt = state.scriptPos;
    const std::string_view a = ReadString(state);
    ReadComma(state);
    if (state.keeping && constant)
        state.keeping->Keep(RunKeptCmp, {int32_t(&target - state.vars.num.data()), firstAt, state.scriptPos});
    StoreComparison(target, a, ReadString(state));
}

}  // namespace

void RegisterConditionCommands(CommandTable& table) {
    table.Register("if", CommandBlock::Both, CommandIf);
    table.Register("notif", CommandBlock::Both, CommandNotif);
    table.Register("cmp", CommandBlock::Both, CommandCmp);
}

}  // namespace vantrelle
