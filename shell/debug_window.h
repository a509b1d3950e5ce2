// The debug window: the trace of commands and variable reads while it is open.
#pragma once

#include "core/error_report.h"

namespace vantrelle {

struct EngineState;

// Appends one line to the debug window's trace. Callers test state.debugWindowOpen first, so that the
// line is only formatted when someone reads it.
void DebugTraceLine(EngineState& state, const SjisMessage& line);

}  // namespace vantrelle
