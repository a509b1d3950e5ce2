// Text output.
#include "text/text_output.h"

#include <cstdio>

#include "core/engine_state.h"
#include "platform/text_encoding.h"

namespace vantrelle {

void ResetTextOutput(EngineState& state) {
    TextOutputState& t = state.textOutput;
    t.textMode = 1;
    t.textHidden = false;
    t.eraseSetting = 1;
    t.textButtonCount = 0;
    t.clickstrChars.clear();
}

void DisplayLine(EngineState& state, std::string_view line) {
    // The text window is not drawn yet; with --trace the line is written to stderr so a game's text can be
    // followed, as "FILE:LINE "TEXT"" (UTF-8).
    if (!state.options.trace) return;
    const ScriptLocation where = LocateScriptPosition(state.script, state.statementStart);
    const std::string text = platform::SjisToUtf8(line);
    std::fprintf(stderr, "%s:%d \"%s\"\n", where.fileName.c_str(), where.line, text.c_str());
}

}  // namespace vantrelle
