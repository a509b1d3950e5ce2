// The debug window: the trace of commands and variable reads while it is open.
#pragma once

#include "core/engine_state.h"
#include "core/error_report.h"

namespace vantrelle {

// Whether variable reads are traced: while the debug window is open, or with --trace (which stands in for
// the debug window until it exists). Tested on every variable read, so it is one load.
inline bool DebugTracing(const EngineState& state) { return state.debugWindowOpen; }

// Appends one line to the debug window's trace (and, with --trace, writes it to stderr). Callers test
// DebugTracing first, so that the line is only formatted when someone reads it.
void DebugTraceLine(EngineState& state, const SjisMessage& line);

// Opens the debug window (the "d" key while an author plays from the plain script files). It does not
// exist yet: the author is told so in a message box.
void ShowDebugWindow(EngineState& state);

}  // namespace vantrelle
