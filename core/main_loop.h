// The main script loop: one statement at a time out of the script image, to the dispatcher or to text output.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;

// Runs statements from state.scriptPos (in define mode, from *define) until `game` ends the define block,
// a restart or termination is requested, or a script error ends the engine.
void RunMainLoop(EngineState& state, bool defineMode);

// Assembles the display line at scriptPos into `out` (at most kDisplayLineCapacity bytes): copies the text,
// substitutes $n and %n (as full-width digits), appends the linepage waits; leaves scriptPos at its end.
inline constexpr size_t kDisplayLineCapacity = 499;
std::string_view AssembleDisplayLine(EngineState& state, char (&out)[kDisplayLineCapacity + 1]);

}  // namespace vantrelle
