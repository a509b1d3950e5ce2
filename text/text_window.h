// The text window: the page of text and the cursor that places the next character on it.
#pragma once

namespace vantrelle {

struct EngineState;

// Moves the text cursor to the start of the next line. Running past the window's last line is a script
// error ("文字が枠をはみ出してしまいました。"). Called by text output and texec.
void NewLine(EngineState& state);

// Empties the page: the cursor goes to the top-left and the current face becomes the game face (so a
// `setfont` takes effect here). Called at page waits, by texec, selections and the text commands.
void ClearTextPage(EngineState& state);

}  // namespace vantrelle
