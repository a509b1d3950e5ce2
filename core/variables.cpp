// Checked access to the variable tables, array references, the intlimit bounds, and the resets.
#include "core/variables.h"

#include <algorithm>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "shell/debug_window.h"

namespace vantrelle {

namespace {

// An array reference as read: the array number and the index groups.
struct ArrayReference {
    int32_t number = 0;
    int indexCount = 0;
    std::array<int32_t, kMaxArrayDimensions> index{};
};

// An index group's expression; a plain literal such as [12] (the usual case) is read in place.
int32_t ReadIndexExpression(EngineState& state) {
    const char* p = state.script.Data() + state.scriptPos;
    const char* q = p;
    int32_t value = 0;
    while (*q >= '0' && *q <= '9' && q - p < 9) value = value * 10 + (*q++ - '0');
    if (q != p && *q == ']') {
        state.scriptPos += int32_t(q - p);
        return value;
    }
    return ReadExpression(state);
}

ArrayReference ReadArrayReference(EngineState& state) {
    ArrayReference ref;
    ++state.scriptPos;  // '?'
    ref.number = ReadNumber(state);
    while (SkipBlanks(state) == '[') {
        ++state.scriptPos;
        const int32_t value = ReadIndexExpression(state);
        if (SkipBlanks(state) != ']') ReportError(state, "エラー", "配列変数指定が間違っています。");
        ++state.scriptPos;
        // More groups than any array can have can only fail the dimension check below.
        if (ref.indexCount >= kMaxArrayDimensions) ReportError(state, "エラー", "配列の添字指定が間違っています。");
        ref.index[size_t(ref.indexCount++)] = value;
    }
    return ref;
}

// The element at `ref` of an array whose dimensions are checked to be `ref.indexCount + missing`.
// With missing = 1 (movl) the last index is taken as 0 and the row follows.
int32_t& CheckedElement(EngineState& state, const ArrayReference& ref, int missing) {
    ArrayVar* found = state.vars.arrays.Find(ref.number);
    if (!found || found->dimensions != ref.indexCount + missing)
        ReportError(state, "エラー", "配列の添字指定が間違っています。");
    ArrayVar& array = *found;
    size_t offset = 0;
    for (int d = 0; d < array.dimensions; ++d) {
        const int32_t i = d < ref.indexCount ? ref.index[size_t(d)] : 0;
        const int32_t max = array.maxIndex[size_t(d)];
        if (i > max)
            ReportError(state, "エラー",
                        FormatMessage("配列の添字が宣言された範囲を超えています（第%d次元 最大値%d 指定値%d）", d + 1, max, i));
        // A negative index would reach before the elements; it is the script's mistake, named like the above.
        if (i < 0)
            ReportError(state, "エラー", FormatMessage("配列の添字が負の値です（第%d次元 指定値%d）", d + 1, i));
        offset = offset * size_t(max + 1) + size_t(i);
    }
    return array.elements[offset];
}

}  // namespace

int32_t& NumVar(EngineState& state, int64_t index) {
    // An index outside the table would touch other memory; it is the script's mistake, so say which index.
    if (index < 0 || index >= kVariableCount)
        ReportError(state, "実行時エラー", FormatMessage("数字変数の番号%dが範囲（0～4095）外です。", index));
    return state.vars.num[size_t(index)];
}

void CheckStringLength(EngineState& state, size_t length) {
    if (length <= kMaxStringBytes) return;
    const std::string size = std::to_string(length);
    ReportError(state, "実行時エラー",
                FormatMessage("文字列が長すぎます（%sバイト、16MiBまでです）。", std::string_view(size)));
}

std::string& StrVar(EngineState& state, int64_t index) {
    if (index < 0 || index >= kVariableCount)
        ReportError(state, "実行時エラー", FormatMessage("文字列変数の番号%dが範囲（0～4095）外です。", index));
    return state.vars.str[size_t(index)];
}

namespace {

int32_t ReadTargetIndex(EngineState& state, TargetIndex index) {
    ++state.scriptPos;  // the '%' or '$'
    return index == TargetIndex::Expression ? ReadExpression(state) : ReadNumber(state);
}

}  // namespace

int32_t& ReadNumVarTarget(EngineState& state, std::string_view caption, std::string_view message, TargetIndex index) {
    if (SkipBlanks(state) != '%') ReportError(state, caption, message);
    return NumVar(state, ReadTargetIndex(state, index));
}

std::string& ReadStrVarTarget(EngineState& state, std::string_view caption, std::string_view message, TargetIndex index) {
    if (SkipBlanks(state) != '$') ReportError(state, caption, message);
    return StrVar(state, ReadTargetIndex(state, index));
}

int32_t ReadArrayElement(EngineState& state) {
    const ArrayReference ref = ReadArrayReference(state);
    const int32_t value = CheckedElement(state, ref, 0);
    if (DebugTracing(state)) DebugAppend(state, FormatMessage("配列変数?%dへアクセス：値%d", ref.number, value));
    return value;
}

int32_t& ReadArrayElementRef(EngineState& state) { return CheckedElement(state, ReadArrayReference(state), 0); }

int32_t& ReadArrayRowRef(EngineState& state, int32_t& rowLength) {
    const ArrayReference ref = ReadArrayReference(state);
    int32_t& first = CheckedElement(state, ref, 1);
    const ArrayVar& array = *state.vars.arrays.Find(ref.number);
    rowLength = array.maxIndex[size_t(array.dimensions - 1)] + 1;
    return first;
}

void DeclareArray(EngineState& state) {
    // The maxima are read without the checks of a reference: the array does not exist yet.
    const ArrayReference ref = ReadArrayReference(state);
    ArrayTable& table = state.vars.arrays;
    if (table.Find(ref.number)) ReportError(state, "エラー", "配列変数の二重宣言です。");
    if (int(table.arrays.size()) >= kMaxArrays) ReportError(state, "エラー", "配列変数が多すぎます（4096個まで）。");
    ArrayVar array;
    array.number = ref.number;
    array.dimensions = ref.indexCount;
    // A maximum below 0 leaves no element: every later index fails the range checks.
    constexpr int64_t kMaxElements = int64_t(1) << 26;
    int64_t count = 1;
    for (int d = 0; d < ref.indexCount; ++d) {
        array.maxIndex[size_t(d)] = ref.index[size_t(d)];
        count *= std::max<int64_t>(0, int64_t(ref.index[size_t(d)]) + 1);
        if (count > kMaxElements) ReportError(state, "エラー", "配列が大きすぎます。");
    }
    array.elements.assign(size_t(count), 0);
    table.Add(std::move(array));
}

void SetIntLimit(EngineState& state, int32_t index, int32_t lower, int32_t upper) {
    NumVar(state, index);  // the range check
    IntLimits& limits = state.vars.limits;
    const bool wasBounded = limits.upper[size_t(index)] != -1;
    limits.lower[size_t(index)] = lower;
    limits.upper[size_t(index)] = upper;
    const bool bounded = upper != -1;
    if (bounded && !wasBounded) limits.bounded.push_back(int16_t(index));
    if (!bounded && wasBounded) std::erase(limits.bounded, int16_t(index));
}

void ApplyIntLimits(EngineState& state) {
    IntLimits& limits = state.vars.limits;
    for (int16_t i : limits.bounded) {
        int32_t& v = state.vars.num[size_t(i)];
        if (v > limits.upper[size_t(i)]) v = limits.upper[size_t(i)];
        if (v < limits.lower[size_t(i)]) v = limits.lower[size_t(i)];
    }
}

void ClearVariableDefinitions(EngineState& state) {
    state.aliases = AliasTables{};
    state.vars.arrays.Clear();
    state.vars.limits.Clear();
    state.vars.globalOn = false;
}

void ResetLocalVariables(EngineState& state) {
    const int border = std::clamp(state.globalBorder, 0, kVariableCount);
    std::fill(state.vars.num.begin(), state.vars.num.begin() + border, 0);
    for (int i = 0; i < border; ++i) state.vars.str[size_t(i)].clear();
}

}  // namespace vantrelle
