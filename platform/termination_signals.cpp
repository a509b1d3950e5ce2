// The termination signals' handler and the note it leaves.
#include "platform/termination_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace vantrelle::platform {
namespace {

// Keeps the latest termination signal in one flag that the handler sets and the engine polls;
// nothing here clears it.
volatile std::sig_atomic_t pendingSignal = 0;

void NoteSignal(int signal) { pendingSignal = signal; }

}  // namespace

void CatchTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can restart resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int PendingTerminationSignal() { return pendingSignal; }

}  // namespace vantrelle::platform
