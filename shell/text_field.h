// The in-window text field of `textfield`: a line of text typed over a rectangle of the game picture.
#pragma once

#include <string>

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

struct TextFieldRequest {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the rectangle, both corners inclusive, game pixels
    int fontWidth = 0, fontHeight = 0;   // "ＭＳ ゴシック" of this cell size
    bool fullWidthOnly = false;
};

// Opens the field holding `text` and runs the message loop until it ends, then stores what it holds in
// `text`. A click on the window, Return, Tab or Escape on an empty field end it; Tab also sets the plug-in
// return number to 1 (it is cleared at opening). Escape on a non-empty field only empties it. With
// `fullWidthOnly`, a non-empty text with a half-width character is refused in a box ("全て全角文字で入力して
// ください。") and the field goes on. While it waits the cell animation runs, 1 ms apart. A window closing
// while it is open ends the engine with `text` left as it was.
void RunTextField(EngineState& state, const TextFieldRequest& request, std::string& text);

// The field's share of the window's events: while a field is open, its keys (Tab, Return, Escape) act as
// above and every other key and typed character is the field's. True when `event` was the field's. Called
// by the window's handling before it looks at an event.
bool TextFieldTakesEvent(EngineState& state, const platform::Event& event);

}  // namespace vantrelle
