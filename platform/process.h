// Starting other programs (winexec, shell) with an argument vector, and the signals they send back.
//
// A program started by the engine finds the engine's process id in the environment variable VANTRELLE_PID
// and hands control back with a signal: SIGUSR1 asks the engine to continue, SIGUSR2 to end. Programs are
// started with posix_spawn (never through a shell), with the game folder as their working folder and none
// of the engine's open files. Command lines and names are Shift-JIS, as scripts write them; they are
// converted to UTF-8 here when they are valid non-ASCII Shift-JIS. Nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle::platform {

// Splits a command line into arguments as Windows programs split theirs: blanks (space, tab) separate
// arguments; a double quote starts or ends a quoted part, in which blanks are kept; 2n backslashes before a
// quote give n backslashes and the quote counts as quoting, 2n+1 give n backslashes and a literal quote;
// inside a quoted part a doubled quote gives one literal quote; other backslashes are literal. The first
// argument (the program) follows the simpler rule of program names: a leading quote runs to the next quote,
// otherwise it ends at the first blank; backslashes are literal in it. Leading blanks are skipped.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// A started program; pid 0 means none was started.
struct StartedProgram {
    int pid = 0;
};

// Starts the program of a Windows-style command line. The program name is looked up as a game file under
// `gameFolder` first (Windows-style: '\' separators, any case); a name without separators that is no game file
// is looked up on PATH. Returns pid 0 when the program cannot be found or started.
StartedProgram StartCommandLine(const std::string& gameFolder, std::string_view sjisCommandLine);

// Asks the desktop to open a document or an address with its program (`xdg-open TARGET`). A target that
// names a game file is passed as its host path. False when xdg-open could not be started.
bool OpenWithDesktop(const std::string& gameFolder, std::string_view sjisTarget);

// What a started program has said since ForgetProgramReplies: the last signal wins.
enum class ProgramReply { None, Continue, End, Exited };

// Forgets the signals received so far (before starting a program whose reply will be awaited).
void ForgetProgramReplies();

// Waits at most `maxMs` real milliseconds for SIGUSR1 (Continue), SIGUSR2 (End) or the exit of `program`
// (Exited; also when nothing was started). Returns None when the time passed without any of them.
ProgramReply WaitForProgramReply(StartedProgram program, uint32_t maxMs);

}  // namespace vantrelle::platform
