// The text window's page and cursor.
#include "text/text_window.h"

#include "core/engine_state.h"
#include "core/error_report.h"

namespace vantrelle {

void ResetTextWindow(EngineState& state) {
    TextWindow& w = state.textWindow;
    const TextColour link = w.linkColour;
    std::vector<int> chips = std::move(w.windowChips);
    w = TextWindow{};
    w.linkColour = link;
    w.windowChips = std::move(chips);
    w.windowRight = state.screen.width;
    w.windowBottom = state.screen.height;
    state.text.cursor = TextCursor{};
    state.textLayer.Clear();
}

void NewLine(EngineState& state) {
    TextCursor& cursor = state.text.cursor;
    cursor.column = 0;
    if (++cursor.line == state.textWindow.lineCount) ReportError(state, "エラー", "文字が枠をはみ出してしまいました。");
}

void ClearTextPage(EngineState& state) {
    state.text.cursor = TextCursor{};
    state.text.currentFace = state.text.gameFace;
}

GlyphStyle TextWindowStyle(const EngineState& state) { (void)state; return GlyphStyle{}; }
void CellPosition(const EngineState&, int, int, int& x, int& y) { x = y = 0; }
std::optional<ClipRect> WindowRect(const EngineState&) { return std::nullopt; }
void RenderGlyph(EngineState&, int, int, uint8_t, uint8_t, TextColour) {}
void PaintWindowBackground(EngineState&, Surface&, ClipRect) {}
void ComposeTextWindow(EngineState&, Surface&, std::optional<ClipRect>, bool) {}
void ApplyIndent(EngineState&) {}
int LineBreakLookahead(std::string_view) { return 0; }
void HideTextWindow(EngineState&, bool) {}
int DrawString(EngineState&, std::string_view, int&, int&, uint32_t) { return 0; }

}  // namespace vantrelle
