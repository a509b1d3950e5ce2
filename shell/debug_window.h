// The debug window "デバッグウィンドウ": the trace of the command being run and the variables it reads, and
// step execution ("ステップ実行"), for script authors. `createdebugwindow` is in dialog_commands.cpp.
#pragma once

#include <string_view>

#include "core/engine_state.h"
#include "core/error_report.h"

namespace vantrelle {

// The most bytes of the window's text that an appended line is put after: a trace of many reads keeps the
// command and the first reads and shows the latest read below them.
inline constexpr size_t kDebugTextKept = 1000;

// Whether commands and variable reads are traced: while the debug window is open, or with --trace. Tested
// before every command and every variable read, so it is one load of one flag.
inline bool DebugTracing(const EngineState& state) { return state.debugTracing; }

// Opens the debug window (`createdebugwindow`, the "d" key of plain-text games, the menu item) with an
// empty text and the step box unticked, below the main window. Nothing when it is open.
void OpenDebugWindow(EngineState& state);

// The player closed the window with its close box (the platform's DebugWindowClosed event): tracing stops
// unless --trace goes on writing to stderr.
void DebugWindowClosed(EngineState& state);

// Called by the dispatcher before every command while tracing, with the name as read (a leading '_' kept).
// The window's text becomes "FILE line:L 命令:NAME\r\n> " and the text of the statement's script line (FILE
// and L as the error box names them); --trace writes "FILE:L NAME" to stderr.
void DebugTraceCommand(EngineState& state, std::string_view name);

// Called by the value readers for every variable read while tracing: the window's text, cut to its first
// kDebugTextKept bytes (on a character boundary), gets "\r\n" and the line; --trace writes the line to
// stderr. Callers test DebugTracing first, so that the line is only formatted when someone reads it.
void DebugAppend(EngineState& state, const SjisMessage& line);

// Called by the main loop after every command statement while tracing: with the window open and
// "ステップ実行" ticked, the box "ステップ実行中" (caption "ステップ実行", OK) waits for the author.
void DebugStepPause(EngineState& state);

}  // namespace vantrelle
