// The selection commands: select, selgosub, selnum, the custom selection csel with getcselnum, getcselstr,
// cselgoto and cselbtn, and the define-block settings selectcolor and selectvoice.
#include <algorithm>
#include <array>
#include <string>

#include "core/command_table.h"
#include "core/control_flow.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/label_table.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "text/buttons.h"
#include "text/lookback.h"
#include "text/selections.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

constexpr const char* kSyntaxError = "構文エラー";

uint8_t Peek(const EngineState& state) { return uint8_t(state.script.Data()[state.scriptPos]); }

// A comma between two items of an option list, with blanks and line feeds on either side.
void ReadListComma(EngineState& state) {
    SkipBlanksAndLines(state);
    ReadComma(state);
    SkipBlanksAndLines(state);
}

// Whether another item follows: a comma after blanks and line feeds (consumed with them). Otherwise the
// position stays where the list ended, so the line feed still ends the statement.
bool NextItemFollows(EngineState& state) {
    const int32_t end = state.scriptPos;
    SkipBlanksAndLines(state);
    if (Peek(state) == ',') {
        ++state.scriptPos;
        SkipBlanksAndLines(state);
        return true;
    }
    state.scriptPos = end;
    return false;
}

void ReportTooManyOptions(EngineState& state, size_t limit) {
    ReportError(state, "エラー", FormatMessage("選択肢が多すぎます（%d個まで）。", int(limit)));
}

// Reads "string[, label] { , string[, label] }" into `texts` and `labels` (either may be absent). Items
// whose text is empty are left out together with their label. Returns the number of options kept.
int ReadOptionList(EngineState& state, std::string* texts, std::string* labels, size_t capacity) {
    int count = 0;
    SkipBlanksAndLines(state);
    do {
        const std::string_view text = ReadString(state);
        const bool kept = !text.empty();
        if (kept && size_t(count) >= capacity) ReportTooManyOptions(state, capacity);
        if (kept && texts != nullptr) texts[count].assign(text);
        if (labels != nullptr) {
            ReadListComma(state);
            TokenBuffer label;
            ReadLabel(state, label);
            if (kept) labels[count].assign(label);
        }
        if (kept) ++count;
    } while (NextItemFollows(state));
    if (count == 0) ReportError(state, "エラー", "表示する選択肢がひとつもありません。");
    return count;
}

// Runs the selection routine over the first `count` texts from the text cursor.
template <size_t N>
int ShowOptions(EngineState& state, const std::array<std::string, N>& texts, int count) {
    std::array<std::string_view, N> views;
    for (int k = 0; k < count; ++k) views[size_t(k)] = texts[size_t(k)];
    state.waits.rightClickSubroutineEntered = false;
    return RunSelection(state, std::span<const std::string_view>(views.data(), size_t(count)), state.text.cursor,
                        ScriptSelectionLook(state));
}

// What happened during the wait ends the command at once: a right-click subroutine (its return goes on
// after the command, without showing the selection again), a reset, a reset from the menu bar.
bool SelectionInterrupted(EngineState& state) {
    if (state.waits.rightClickSubroutineEntered) {
        state.hooks.resumeWaitPending = false;
        return true;
    }
    if (state.life.systemResetRequested) {
        CarryOutPendingReset(state);
        return true;
    }
    return state.life.menuResetRequested;
}

// The page the options were drawn on is over: cleared, and its lookback page ended.
void EndSelectionPage(EngineState& state) {
    ClearTextPage(state);
    StartLookbackPage(state);
}

void CommandSelect(EngineState& state) {
    SelectionState& s = state.selections;
    s.count = ReadOptionList(state, s.texts.data(), s.labels.data(), kMaxSelectionOptions);
    const int chosen = ShowOptions(state, s.texts, s.count);
    if (SelectionInterrupted(state) || chosen < 0) return;
    EndSelectionPage(state);
    JumpToLabel(state, s.labels[size_t(chosen)]);
}

void CommandSelgosub(EngineState& state) {
    SelectionState& s = state.selections;
    s.count = ReadOptionList(state, s.texts.data(), s.labels.data(), kMaxSelectionOptions);
    const int chosen = ShowOptions(state, s.texts, s.count);
    if (SelectionInterrupted(state) || chosen < 0) return;
    EndSelectionPage(state);
    CallSubroutine(state, state.scriptPos, s.labels[size_t(chosen)], "gosub文のせいでスタックが溢れました。");
}

void CommandSelnum(EngineState& state) {
    SelectionState& s = state.selections;
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "selnumの第一引数は数値変数です。");
    ReadListComma(state);
    s.count = ReadOptionList(state, s.texts.data(), nullptr, kMaxSelectionOptions);
    const int chosen = ShowOptions(state, s.texts, s.count);
    EndSelectionPage(state);
    if (SelectionInterrupted(state)) return;
    target = chosen;
}

void CommandCsel(EngineState& state) {
    SelectionState& s = state.selections;
    s.customCount = ReadOptionList(state, s.customTexts.data(), s.labels.data(), kMaxCustomOptions);
    s.count = s.customCount;
    TextWindow& w = state.textWindow;
    w.composeWindow = true;
    RefreshScene(state, std::nullopt);
    RunEffect(state, 1, 0, std::string(), std::nullopt);
    JumpToLabel(state, "customsel");
}

void CommandGetcselnum(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "getcselnumの第一引数は数字変数です。");
    target = state.selections.customCount;
    ApplyIntLimits(state);
}

// The index of a csel option, read as an expression; −1 when the last csel had no such option.
int ReadCustomIndex(EngineState& state) {
    const int32_t i = ReadExpression(state);
    return i >= 0 && i < state.selections.customCount ? i : -1;
}

void CommandGetcselstr(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, kSyntaxError, "getcselstrの第一引数は文字変数です。");
    ReadComma(state);
    const int i = ReadCustomIndex(state);
    // An option the last csel did not have reads as empty text.
    if (i < 0) target.clear();
    else target = state.selections.customTexts[size_t(i)];
}

void CommandCselgoto(EngineState& state) {
    const int32_t given = ReadExpression(state);
    const SelectionState& s = state.selections;
    if (given < 0 || given >= s.customCount)
        ReportError(state, "エラー", FormatMessage("cselgotoの選択肢番号%dはありません。", given));
    EndSelectionPage(state);
    JumpToLabel(state, s.labels[size_t(given)]);
}

// A caption button: the option's text at pixel (x, y), as wide as its cells and one line high.
void CommandCselbtn(EngineState& state) {
    const int i = ReadCustomIndex(state);
    ReadComma(state);
    const int32_t number = ReadExpression(state);
    ReadComma(state);
    const int32_t x = ReadExpression(state);
    ReadComma(state);
    const int32_t y = ReadExpression(state);
    if (i < 0) return;  // no such option: no button, as for a sprite that is not loaded
    const TextWindow& w = state.textWindow;
    const int64_t length = int64_t(state.selections.customTexts[size_t(i)].size()) * w.pitchX / 2;
    ButtonEntry entry;
    entry.kind = ButtonKind::Caption;
    entry.number = number;
    entry.x = x;
    entry.y = y;
    entry.w = int(std::min<int64_t>(length, 1 << 20));
    entry.h = w.pitchY;
    if (w.vertical) std::swap(entry.w, entry.h);
    entry.caption = i;
    AddButton(state, entry);
}

// A "#rrggbb" colour of selectcolor.
uint32_t ReadSelectColour(EngineState& state) {
    if (SkipBlanks(state) != '#') ReportError(state, "エラー", "selectcolorのパラメータが違います。");
    const int32_t digitsAt = state.scriptPos + 1;
    const size_t available = size_t(std::max(0, state.script.length - digitsAt));
    const std::string_view digits(state.script.Data() + digitsAt, std::min<size_t>(6, available));
    const uint32_t colour = ParseColourDigits(state, digits);
    state.scriptPos = digitsAt + int32_t(digits.size());
    SkipBlanks(state);
    return colour;
}

void CommandSelectcolor(EngineState& state) {
    const uint32_t highlighted = ReadSelectColour(state);
    ReadComma(state);
    const uint32_t normal = ReadSelectColour(state);
    state.selections.highlightedColour = highlighted;
    state.selections.normalColour = normal;
}

void CommandSelectvoice(EngineState& state) {
    SelectionState& s = state.selections;
    std::string open(ReadString(state));
    ReadComma(state);
    std::string move(ReadString(state));
    ReadComma(state);
    s.chooseSound.assign(ReadString(state));
    s.openSound = std::move(open);
    s.moveSound = std::move(move);
}

}  // namespace

void RegisterSelectionCommands(CommandTable& table) {
    constexpr CommandBlock G = CommandBlock::Game, D = CommandBlock::Define;
    table.Register("select", G, CommandSelect);
    table.Register("selgosub", G, CommandSelgosub);
    table.Register("selnum", G, CommandSelnum);
    table.Register("csel", G, CommandCsel);
    table.Register("getcselnum", G, CommandGetcselnum);
    table.Register("getcselstr", G, CommandGetcselstr);
    table.Register("cselgoto", G, CommandCselgoto);
    table.Register("cselbtn", G, CommandCselbtn);
    table.Register("selectcolor", D, CommandSelectcolor);
    table.Register("selectvoice", D, CommandSelectvoice);
}

}  // namespace vantrelle
