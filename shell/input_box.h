// The engine's text input box: the box that `input`, `inputstr`, `inputnum` and the debug variable editor
// open, with its checks of what the player typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

struct InputBoxRequest {
    std::string prompt;       // Shift-JIS
    std::string defaultText;  // Shift-JIS; empty: Escape does nothing
    int maxBytes = 255;       // the longest text accepted, in bytes; -1 makes a number box
    bool fullWidthOnly = false;
    // The script's own sizes in points (1/72 inch): the box, and its edit field, with "決定" beside the
    // field. 0 (none given) lets the box fit its prompt and field.
    int boxWidth = 0, boxHeight = 0, editWidth = 0, editHeight = 0;
};

// The dialog the box is shown as: caption, prompt, edit field holding the default text, "決定"; the sizes
// in points become dialog pixels at 96 per inch, the button 20 points short of the box's right edge.
platform::Dialog InputBoxDialog(const InputBoxRequest& request);

// Whether every second byte from the start of `sjisText` opens a two-byte character (the full-width check of
// the input box and the text field).
bool IsFullWidthText(std::string_view sjisText);

// Checks an entry as the box's "決定" does: the complaint to show (UTF-8), or empty when it is accepted.
std::string_view InputBoxComplaint(const InputBoxRequest& request, std::string_view sjisText);

// Shows the box until it is answered and returns the entered text (Shift-JIS, at most 255 bytes). Refused
// entries are told to the player in a box and the input box opens again with the text kept. Escape, while
// there is a default text, returns the default. Closing the window while the box is open asks whether to
// end, as the window's close box does; on No the box opens again.
std::string RunInputBox(EngineState& state, const InputBoxRequest& request);

// The value of a number box's accepted entry, as the C library's atoi reads it (empty: 0; wraps in 32 bits).
int32_t NumberEntryValue(std::string_view text);

// The variable editor of debug mode: a number box for the variable's number, then one for its new value,
// each showing as its prompt what the box before it left (the first: the last input box's text). A number
// outside the variables is told in a box and nothing changes.
void RunVariableEditor(EngineState& state);

}  // namespace vantrelle
