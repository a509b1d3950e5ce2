// Text output: a display line shown character by character in the text window.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;

// Shows one assembled display line (Shift-JIS, variables already substituted). Called by the main loop.
void DisplayLine(EngineState& state, std::string_view line);

}  // namespace vantrelle
