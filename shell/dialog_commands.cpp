// The script's dialog commands: message boxes (`mesbox`, `yesnobox`, `okcancelbox`) and the input boxes
// (`input`, `inputstr`, `inputnum`), the in-window text field (`textfield`) and `createdebugwindow`.
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "platform/text_encoding.h"
#include "shell/debug_window.h"
#include "shell/input_box.h"
#include "shell/text_field.h"

namespace vantrelle {

namespace {

// Runs the script commands that ask the player something, plus two that only set or open
// something. A handler reads its arguments from the script strictly in the order they are written,
// since each read moves the script position on. Where there is a result, the target variable is
// read first and held by reference until the box has closed. Message boxes go through ScriptBox,
// text and number entry goes through RunInputBox, and RegisterDialogCommands ties the handlers to
// their script names.
constexpr std::string_view kSyntaxError = "構文エラー";

// The window's timer waits while a script's box is open, and runs again 10 ms after it closes.
platform::MessageBoxAnswer ScriptBox(EngineState& state, std::string_view text, std::string_view caption,
                                     platform::MessageBoxButtons buttons) {
    // The flag is cleared before the call because ShowMessageBox returns only with the answer, and
    // the next tick is counted from the clock after it, so the time the box stood open does not
    // count as elapsed timer time.
    state.window.timerRunning = false;
    const auto answer = state.platform->ShowMessageBox(text, caption, buttons, platform::MessageBoxIcon::None);
    state.window.timerRunning = true;
    state.window.nextTimerTick = state.platform->Ticks() + 10;
    return answer;
}

void CommandMesbox(EngineState& state) {
    // The text is copied into its own string before the caption is read, so the second read cannot
    // disturb it.
    const std::string text(ReadString(state));
    ReadComma(state);
    const std::string caption(ReadString(state));
    ScriptBox(state, text, caption, platform::MessageBoxButtons::Ok);
}

void AskBox(EngineState& state, std::string_view message, platform::MessageBoxButtons buttons,
            platform::MessageBoxAnswer yes) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, message);
    ReadComma(state);
    const std::string text(ReadString(state));
    ReadComma(state);
    const std::string caption(ReadString(state));
    // The variable changes only after the box has closed. Any answer other than the expected one,
    // such as No or Cancel, stores 0.
    target = ScriptBox(state, text, caption, buttons) == yes ? 1 : 0;
}

void CommandYesnobox(EngineState& state) {
    AskBox(state, "yesnoboxの引数は数字変数です。", platform::MessageBoxButtons::YesNo, platform::MessageBoxAnswer::Yes);
}
void CommandOkcancelbox(EngineState& state) {
    AskBox(state, "okcancelboxの引数は数字変数です。", platform::MessageBoxButtons::OkCancel,
           platform::MessageBoxAnswer::Ok);
}

// The four optional sizes of the box in points: its width and height, the edit field's width and height.
void ReadBoxSizes(EngineState& state, InputBoxRequest& request) {
    // SkipBlanks only looks at the comma, and the loop's first ReadComma consumes it. Without a
    // comma the sizes keep their 0; with one, all four must follow, because the loop reads a comma
    // before each.
    if (SkipBlanks(state) != ',') return;
    for (int* size : {&request.boxWidth, &request.boxHeight, &request.editWidth, &request.editHeight}) {
        ReadComma(state);
        *size = ReadExpression(state);
    }
}

// Serves both text commands; they differ only in the default text, which sits between the prompt
// and the length. All arguments are read before the box opens.
void ReadTextBox(EngineState& state, std::string_view message, bool withDefault) {
    std::string& target = ReadStrVarTarget(state, kSyntaxError, message);
    InputBoxRequest request;
    ReadComma(state);
    request.prompt = std::string(ReadString(state));
    if (withDefault) {
        ReadComma(state);
        request.defaultText = std::string(ReadString(state));
    }
    ReadComma(state);
    // The limit counts bytes, so 10 allows five two-byte characters. Values above 255 add nothing,
    // as RunInputBox cuts the entry to 255 bytes before it is checked.
    request.maxBytes = ReadExpression(state);
    if (request.maxBytes < 0) request.maxBytes = 0;  // a negative length would turn the box into a number box
    ReadComma(state);
    request.fullWidthOnly = ReadExpression(state) != 0;
    ReadBoxSizes(state, request);
    target = RunInputBox(state, request);
}

void CommandInput(EngineState& state) { ReadTextBox(state, "inputの第一引数は文字変数です。", true); }
// With no default text, Escape does not leave this box; it opens again until an entry is accepted.
void CommandInputstr(EngineState& state) { ReadTextBox(state, "inputstrの第一引数は文字変数です。", false); }

void CommandInputnum(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "inputnumの第一引数は数字変数です。");
    InputBoxRequest request;
    ReadComma(state);
    request.prompt = std::string(ReadString(state));
    // The negative length selects the number box: its caption and the digit check both follow from
    // it. No default is read, so Escape cannot leave this box either.
    request.maxBytes = -1;
    ReadBoxSizes(state, request);
    target = NumberEntryValue(RunInputBox(state, request));
}

void CommandTextfield(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, "エラー", "textfield命令の第一引数は文字列変数です");
    TextFieldRequest request;
    // The order of the pointers is the order of the script's arguments, so rearranging them
    // changes the command's syntax.
    int* const numbers[] = {&request.x1, &request.y1, &request.x2, &request.y2, &request.fontWidth, &request.fontHeight};
    for (int* number : numbers) {
        ReadComma(state);
        *number = ReadExpression(state);
    }
    ReadComma(state);
    request.fullWidthOnly = ReadExpression(state) != 0;
    RunTextField(state, request, target);
}

void CommandDelbgmvol(EngineState& state) { state.window.volumeDialogWithoutMusic = true; }

void CommandCreatedebugwindow(EngineState& state) { OpenDebugWindow(state); }

}  // namespace

// The handlers are local to this file, so a command can be reached only through its entry here.
// The block given with each name separates the define-time commands from the game ones, while the
// message boxes are registered for both.
void RegisterDialogCommands(CommandTable& table) {
    table.Register("mesbox", CommandBlock::Both, CommandMesbox);
    table.Register("yesnobox", CommandBlock::Both, CommandYesnobox);
    table.Register("okcancelbox", CommandBlock::Both, CommandOkcancelbox);
    table.Register("input", CommandBlock::Game, CommandInput);
    table.Register("inputstr", CommandBlock::Game, CommandInputstr);
    table.Register("inputnum", CommandBlock::Game, CommandInputnum);
    table.Register("textfield", CommandBlock::Game, CommandTextfield);
    table.Register("delbgmvol", CommandBlock::Define, CommandDelbgmvol);
    table.Register("createdebugwindow", CommandBlock::Define, CommandCreatedebugwindow);
}

}  // namespace vantrelle
