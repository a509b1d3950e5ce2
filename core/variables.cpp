// Checked access to the variable tables and the reset of local variables.
#include "core/variables.h"

#include <algorithm>

#include "core/engine_state.h"
#include "core/error_report.h"

namespace vantrelle {

int32_t& NumVar(EngineState& state, int64_t index) {
    // An index outside the table would touch other memory; it is the script's mistake, so say which index.
    if (index < 0 || index >= kVariableCount)
        ReportError(state, "実行時エラー", FormatMessage("数字変数の番号%dが範囲（0～4095）外です。", index));
    return state.vars.num[size_t(index)];
}

std::string& StrVar(EngineState& state, int64_t index) {
    if (index < 0 || index >= kVariableCount)
        ReportError(state, "実行時エラー", FormatMessage("文字列変数の番号%dが範囲（0～4095）外です。", index));
    return state.vars.str[size_t(index)];
}

int32_t ReadArrayElement(EngineState& state) {
    // Arrays (`dim`) are not part of the engine yet: say so instead of misreading the script.
    ReportError(state, "命令エラー", "配列変数はまだ実装されていません。");
}

void ResetLocalVariables(EngineState& state) {
    const int border = std::clamp(state.globalBorder, 0, kVariableCount);
    std::fill(state.vars.num.begin(), state.vars.num.begin() + border, 0);
    for (int i = 0; i < border; ++i) state.vars.str[size_t(i)].clear();
}

}  // namespace vantrelle
