// The text input box: the dialog's description, the entry checks and the loop that reopens it.
#include "shell/input_box.h"

#include <algorithm>

#include "core/engine_state.h"
#include "core/sjis.h"
#include "core/variables.h"
#include "platform/text_encoding.h"
#include "shell/main_window.h"

namespace vantrelle {

namespace {

// Builds the entry dialog, checks what was typed and repeats until there is an answer to return.
// RunInputBox shows the dialog from InputBoxDialog, cuts the entry to the field's length and
// passes it to InputBoxComplaint; a complaint is shown and the dialog reopened. A negative
// maxBytes turns the same path into number entry, whose text NumberEntryValue converts. The window
// state's inputBoxText holds the prompt while a box is open and the returned text afterwards,
// which RunVariableEditor uses to chain its two boxes.
constexpr size_t kLongestEntry = 255;

// The edit field holds at most 255 bytes; a two-byte character is never cut in half.
std::string CutToField(std::string_view text) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t width = IsSjisLeadByte(uint8_t(text[end])) ? 2 : 1;
        // After 254 single bytes a two-byte character would reach 256, so the cut stays at 254.
        // The second test drops a lead byte that ends the text without its partner.
        if (end + width > kLongestEntry || end + width > text.size()) break;
        end += width;
    }
    return std::string(text.substr(0, end));
}

// Empty text and a lone "-" pass as well, and NumberEntryValue reads both as 0.
bool IsNumberEntry(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-' && i == 0) continue;
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// Points to dialog pixels at the usual 96 per inch, rounded as the window system's MulDiv rounds; a size
// of 0 or below asks for nothing.
int PointsToPixels(int points) {
    if (points <= 0) return 0;
    // Adding 36, half of 72, rounds to nearest: 20 points give 1956 / 72 = 27 pixels. The product
    // is formed in 64 bits so a huge script value cannot overflow, and the result is capped at
    // 65536.
    return int(std::min<int64_t>((int64_t(points) * 96 + 36) / 72, 1 << 16));
}

constexpr int kButtonMarginPoints = 20;

}  // namespace

platform::Dialog InputBoxDialog(const InputBoxRequest& request) {
    platform::Dialog dialog;
    dialog.caption = platform::Utf8ToSjis(request.maxBytes < 0 ? "数値入力" : "文字列入力");
    // The label must stay field 0 and the edit field 1, because the size test below and
    // RunInputBox address the edit by that index.
    dialog.fields.push_back(platform::DialogLabel(request.prompt));
    platform::DialogField edit;
    edit.kind = platform::DialogField::Kind::Edit;
    edit.text = CutToField(request.defaultText);
    edit.width = PointsToPixels(request.editWidth);
    edit.height = PointsToPixels(request.editHeight);
    dialog.fields.push_back(std::move(edit));
    dialog.buttons.push_back(platform::Utf8ToSjis("決定"));
    dialog.width = PointsToPixels(request.boxWidth);
    dialog.height = PointsToPixels(request.boxHeight);
    // One positive size out of the four is enough to move the button beside the edit field.
    const bool sized = dialog.width > 0 || dialog.height > 0 || dialog.fields[1].width > 0 || dialog.fields[1].height > 0;
    if (sized) dialog.buttonsBesideEdit = PointsToPixels(kButtonMarginPoints);
    return dialog;
}

bool IsFullWidthText(std::string_view text) {
    for (size_t i = 0; i < text.size(); i += 2)
        if (!IsSjisLeadByte(uint8_t(text[i]))) return false;
    return true;
}

std::string_view InputBoxComplaint(const InputBoxRequest& request, std::string_view text) {
    // This must come first: cast to size_t below, a negative limit would become huge and accept
    // text of any length.
    if (request.maxBytes < 0) return IsNumberEntry(text) ? std::string_view() : "数値を入力してください。";
    if (text.empty()) return "文字列を入力してください。";
    if (text.size() > size_t(request.maxBytes)) return "文字列が長すぎます。";
    if (request.fullWidthOnly && !IsFullWidthText(text)) return "全て全角文字で入力してください。";
    return {};
}

int32_t NumberEntryValue(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    uint32_t value = 0;
    for (size_t i = negative ? 1 : 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967295" gives -1,
    // and "-5" becomes 0 - 5, which converts back to -5.
    return int32_t(negative ? 0u - value : value);
}

std::string RunInputBox(EngineState& state, const InputBoxRequest& request) {
    state.window.inputBoxText = request.prompt;
    platform::Dialog dialog = InputBoxDialog(request);
    for (;;) {
        const int answer = state.platform->ShowDialog(dialog);
        if (answer == platform::kDialogUnanswered) {
            ConfirmClose(state);  // ends the engine on Yes
            continue;
        }
        if (answer == platform::kDialogCancelled) {
            // With no default there is nothing to return, so the box opens again.
            if (request.defaultText.empty()) continue;
            state.window.inputBoxText = CutToField(request.defaultText);
            return state.window.inputBoxText;
        }
        std::string text = CutToField(dialog.fields[1].text);
        const std::string_view complaint = InputBoxComplaint(request, text);
        if (complaint.empty()) {
            state.window.inputBoxText = text;
            return text;
        }
        state.platform->ShowMessageBox(platform::Utf8ToSjis(complaint), dialog.caption, platform::MessageBoxButtons::Ok,
                                       platform::MessageBoxIcon::Error);
        // The cut entry goes back into the same dialog object, so the player corrects it instead
        // of typing it anew.
        dialog.fields[1].text = std::move(text);
    }
}

void RunVariableEditor(EngineState& state) {
    InputBoxRequest request;
    request.maxBytes = -1;
    request.prompt = state.window.inputBoxText;
    const int32_t index = NumberEntryValue(RunInputBox(state, request));
    // The first box has left its entry in inputBoxText, so after typing 12 the second box shows
    // "12" as its prompt.
    request.prompt = state.window.inputBoxText;
    const int32_t value = NumberEntryValue(RunInputBox(state, request));
    // A variable number typed by hand must not end the game the way a script's bad index does.
    if (index < 0 || index >= kVariableCount) {
        state.platform->ShowMessageBox(platform::Utf8ToSjis("変数の番号は０～４０９５です。"),
                                       platform::Utf8ToSjis("変数の設定"), platform::MessageBoxButtons::Ok,
                                       platform::MessageBoxIcon::Error);
        return;
    }
    NumVar(state, index) = value;
}

}  // namespace vantrelle
