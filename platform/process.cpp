// Starting programs with posix_spawn, Windows-style command-line splitting, and the reply signals.
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "platform/files.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// The last reply signal received (0: none). Written by the signal handler, read by the main thread.
volatile std::sig_atomic_t lastReplySignal = 0;

void OnReplySignal(int signal) { lastReplySignal = signal; }

// Installed once, before the first program is started, and kept: a program may signal long after the engine
// stopped waiting for it, and SIGUSR1's default action would end the engine.
void InstallReplyHandlers() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = OnReplySignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &action, nullptr);
        sigaction(SIGUSR2, &action, nullptr);
        return true;
    }();
    (void)installed;
}

// Programs started without waiting are reaped at the next start, so they do not stay behind as zombies.
// Child processes belong to the process, so this record is process-wide like the signal flag above.
constexpr size_t kTrackedPrograms = 64;
std::array<pid_t, kTrackedPrograms> startedPrograms{};

void ReapFinishedPrograms() {
    for (pid_t& pid : startedPrograms) {
        if (pid != 0 && waitpid(pid, nullptr, WNOHANG) != 0) pid = 0;
    }
}

void Track(pid_t pid) {
    ReapFinishedPrograms();
    auto slot = std::find(startedPrograms.begin(), startedPrograms.end(), 0);
    if (slot != startedPrograms.end()) *slot = pid;
}

bool HasExited(pid_t pid) {
    if (pid <= 0) return true;
    const pid_t result = waitpid(pid, nullptr, WNOHANG);
    if (result == 0) return false;
    // Reaped now, or already reaped earlier (ECHILD): either way it is gone.
    std::replace(startedPrograms.begin(), startedPrograms.end(), pid, 0);
    return true;
}

// A reply that the kernel holds for delivery: a program that signals and exits at once must be heard.
bool ReplyPending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGUSR1) == 1 || sigismember(&pending, SIGUSR2) == 1;
}

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The form of a script's name or argument that the OS sees: UTF-8 when it is non-ASCII Shift-JIS.
std::string HostForm(std::string_view sjis) {
    const bool ascii = std::all_of(sjis.begin(), sjis.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii || !IsValidSjis(sjis)) return std::string(sjis);
    return SjisToUtf8(sjis);
}

bool HasSeparator(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b == '/' || b == '\\') return true;
        if (IsSjisLead(b)) ++i;
    }
    return false;
}

// The engine's environment with VANTRELLE_PID set to its own process id.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> env;
    constexpr std::string_view kPidVariable = "VANTRELLE_PID=";
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with(kPidVariable)) env.emplace_back(*entry);
    }
    env.push_back(std::string(kPidVariable) + std::to_string(getpid()));
    return env;
}

std::vector<char*> PointerArray(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `program` (a host path, or a bare name looked up on PATH when `searchPath`). Returns the pid or 0.
pid_t Spawn(const std::string& program, bool searchPath, std::vector<std::string> args,
            const std::string& workingFolder) {
    std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> argv = PointerArray(args);
    std::vector<char*> envp = PointerArray(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // The engine's own descriptors (the instance lock among them) stay with the engine.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGCHLD);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int result = searchPath
                           ? posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data())
                           : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) return 0;
    Track(pid);
    return pid;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && IsBlank(line[i])) ++i;
    if (i == n) return args;

    std::string program;
    if (line[i] == '"') {
        for (++i; i < n && line[i] != '"'; ++i) program += line[i];
        if (i < n) ++i;
    } else {
        for (; i < n && !IsBlank(line[i]); ++i) program += line[i];
    }
    args.push_back(std::move(program));

    while (true) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i == n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            const auto b = static_cast<unsigned char>(line[i]);
            // A two-byte character is one character: its second byte may be 0x5C and is no backslash.
            if (IsSjisLead(b) && i + 1 < n) {
                arg.append(line.substr(i, 2));
                i += 2;
            } else if (b == '\\') {
                size_t end = i;
                while (end < n && line[end] == '\\') ++end;
                const size_t count = end - i;
                if (end < n && line[end] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++end;
                    }
                } else {
                    arg.append(count, '\\');
                }
                i = end;
            } else if (b == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

StartedProgram StartCommandLine(const std::string& gameFolder, std::string_view sjisCommandLine) {
    std::vector<std::string> words = SplitCommandLine(sjisCommandLine);
    if (words.empty() || words[0].empty()) return {};
    std::string program;
    bool searchPath = false;
    if (auto found = ResolveGamePath(gameFolder, words[0]); found && IsRegularFile(*found)) {
        program = *found;
    } else if (!HasSeparator(words[0])) {
        program = HostForm(words[0]);
        searchPath = true;
    } else {
        return {};
    }
    std::vector<std::string> args;
    args.reserve(words.size());
    for (const std::string& word : words) args.push_back(HostForm(word));
    InstallReplyHandlers();
    return StartedProgram{Spawn(program, searchPath, std::move(args), gameFolder)};
}

bool OpenWithDesktop(const std::string& gameFolder, std::string_view sjisTarget) {
    std::string target = HostForm(sjisTarget);
    if (auto found = ResolveGamePath(gameFolder, sjisTarget)) target = *found;
    return Spawn("xdg-open", true, {"xdg-open", target}, gameFolder) != 0;
}

void ForgetProgramReplies() { lastReplySignal = 0; }

ProgramReply WaitForProgramReply(StartedProgram program, uint32_t maxMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(maxMs);
    while (true) {
        // The exit is looked at first: a signal sent before it is then either seen in the flag or pending.
        const bool exited = HasExited(program.pid);
        const int last = lastReplySignal;
        if (last == SIGUSR2) return ProgramReply::End;
        if (last == SIGUSR1) return ProgramReply::Continue;
        if (exited && !ReplyPending()) return ProgramReply::Exited;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return ProgramReply::None;
        // Short sleeps rather than waiting for the signal to interrupt one: another thread may take it.
        const auto step = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(1));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
        const timespec pause{0, static_cast<long>(ns)};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace vantrelle::platform
