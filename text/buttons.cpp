// The button table, the hit test and the hover pictures, and the button waits.
#include "text/buttons.h"

#include "core/engine_state.h"
#include "core/error_report.h"

#include <algorithm>

namespace vantrelle {

void ResetButtonsForReset(EngineState& state) {
    ButtonState& b = state.buttons;
    b.image.Reset();
    b.imageName.clear();
    b.timeOut = -1;
}

void AddButton(EngineState& state, const ButtonEntry& entry) {
    ButtonState& b = state.buttons;
    if (b.count >= kMaxButtons)
        ReportError(state, "エラー", "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
    ButtonEntry& e = b.entries[size_t(b.count++)];
    e = entry;
    e.right = int(std::clamp<int64_t>(int64_t(e.x) + e.w - 1, INT32_MIN, INT32_MAX));
    e.bottom = int(std::clamp<int64_t>(int64_t(e.y) + e.h - 1, INT32_MIN, INT32_MAX));
}

}  // namespace vantrelle
