// SIGTERM, SIGINT and SIGHUP as requests to end the engine: caught, noted, and read by the engine's waits.
//
// The handler only notes the signal (an async-signal-safe store); the engine reads the note wherever it
// sleeps or pumps events and ends as after `end`, with no question the player might never see.
#pragma once

namespace vantrelle::platform {

// Installs the handlers for SIGTERM, SIGINT and SIGHUP (again after a library installed its own).
void CatchTerminationSignals();

// The signal that asked the engine to end, or 0 when none has.
int PendingTerminationSignal();

}  // namespace vantrelle::platform
