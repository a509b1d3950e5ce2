// The debug window's trace.
#include "shell/debug_window.h"

#include <cstdio>

#include "core/engine_state.h"
#include "platform/text_encoding.h"

namespace vantrelle {

void DebugTraceLine(EngineState& state, const SjisMessage& line) {
    // The debug window itself is not drawn yet; --trace shows its lines on stderr.
    if (state.options.trace) std::fprintf(stderr, "%s\n", platform::SjisToUtf8(line.bytes).c_str());
}

void ShowDebugWindow(EngineState& state) {
    state.platform->ShowMessageBox(platform::Utf8ToSjis("デバッグウィンドウはまだありません。"),
                                   platform::Utf8ToSjis("デバッグウィンドウ"), platform::MessageBoxButtons::Ok,
                                   platform::MessageBoxIcon::Information);
}

}  // namespace vantrelle
