// The text field's loop and its keys.
#include "shell/text_field.h"

#include <algorithm>

#include "core/engine_state.h"
#include "core/message_pump.h"
#include "graphics/sprites.h"
#include "platform/text_encoding.h"
#include "shell/input_box.h"

namespace vantrelle {

namespace {

using platform::Event;
using platform::Key;

// The field is closed on every way out of the loop, the engine's end included.
struct OpenField {
    EngineState& state;
    // The platform field is opened before the flag is set, so TextFieldTakesEvent claims keys only
    // once there is a field to receive them.
    OpenField(EngineState& s, const platform::Platform::TextField& field) : state(s) {
        state.platform->OpenTextField(field);
        state.window.textFieldOpen = true;
    }
    ~OpenField() {
        // The reverse of opening: keys go back to the window before the field disappears.
        state.window.textFieldOpen = false;
        state.platform->CloseTextField();
    }
    // A copy would close the field a second time when destroyed.
    OpenField(const OpenField&) = delete;
    OpenField& operator=(const OpenField&) = delete;
};

platform::FrameRect FieldArea(const TextFieldRequest& r) {
    const int left = std::min(r.x1, r.x2), right = std::max(r.x1, r.x2);
    const int top = std::min(r.y1, r.y2), bottom = std::max(r.y1, r.y2);
    // Both corners count, hence the + 1: x from 110 to 10 gives left 10 and width 101. The 64-bit
    // difference keeps extreme coordinates from overflowing before the cap.
    return {left, top, int(std::min<int64_t>(int64_t(right) - left + 1, INT32_MAX)),
            int(std::min<int64_t>(int64_t(bottom) - top + 1, INT32_MAX))};
}

}  // namespace

void RunTextField(EngineState& state, const TextFieldRequest& request, std::string& text) {
    state.pluginResults.number = 0;
    platform::Platform::TextField field;
    field.area = FieldArea(request);
    field.fontWidth = request.fontWidth;
    field.fontHeight = request.fontHeight;
    field.text = text;
    OpenField open(state, field);
    InputState& input = state.input;
    while (true) {
        if (!PumpMessage(state)) {
            AnimateCells(state);
            EngineSleep(state, 1);
            continue;
        }
        // This flag is the one signal that ends the field; TextFieldTakesEvent raises it for Tab,
        // Return and Escape.
        if (!input.click) continue;
        // Cleared before the check, so a refused text waits for a new signal instead of showing
        // the box again at once.
        input.click = false;
        std::string entered = state.platform->TextFieldText();
        // An empty text passes even with `fullWidthOnly`.
        if (request.fullWidthOnly && !entered.empty() && !IsFullWidthText(entered)) {
            state.platform->ShowMessageBox(platform::Utf8ToSjis("全て全角文字で入力してください。"),
                                           platform::Utf8ToSjis("文字列入力"), platform::MessageBoxButtons::Ok,
                                           platform::MessageBoxIcon::None);
            state.platform->FocusTextField();
            continue;
        }
        // The caller's string is written only here, after acceptance; any other way out leaves it
        // untouched.
        text = std::move(entered);
        return;
    }
}

bool TextFieldTakesEvent(EngineState& state, const Event& event) {
    if (!state.window.textFieldOpen) return false;
    switch (event.type) {
    case Event::Type::KeyDown:
        // Recorded here because the window's handling does not get to see an event the field has
        // taken.
        state.window.lastMessage = WindowMessage::KeyDown;
        if (event.key == Key::Tab) {
            // The only difference from Return: RunTextField cleared this number at opening, so 1
            // tells the script that Tab was used.
            state.pluginResults.number = 1;
            state.input.click = true;
        } else if (event.key == Key::Return) {
            state.input.click = true;
        } else if (event.key == Key::Escape) {
            // A filled field therefore takes two presses: the first empties it, the second ends
            // it.
            if (state.platform->TextFieldText().empty()) state.input.click = true;
            else state.platform->SetTextFieldText({});
        }
        return true;
    case Event::Type::KeyUp: state.window.lastMessage = WindowMessage::KeyUp; return true;
    case Event::Type::Char: state.window.lastMessage = WindowMessage::Char; return true;
    // Mouse, timer and close events stay with the window even while the field is open.
    default: return false;
    }
}

}  // namespace vantrelle
