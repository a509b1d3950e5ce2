// The text window's page and cursor.
#include "text/text_window.h"

#include "core/engine_state.h"
#include "core/error_report.h"

namespace vantrelle {

// The text window is not drawn yet: these keep the cursor and the fonts, which the main loop (save
// snapshots at the page start) and the text commands already depend on.

void NewLine(EngineState& state) {
    TextCursor& cursor = state.text.cursor;
    cursor.column = 0;
    if (++cursor.line == state.text.lineCount) ReportError(state, "エラー", "文字が枠をはみ出してしまいました。");
}

void ClearTextPage(EngineState& state) {
    state.text.cursor = TextCursor{};
    state.text.currentFace = state.text.gameFace;
}

}  // namespace vantrelle
