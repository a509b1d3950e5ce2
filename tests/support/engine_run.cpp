// Test support: runs the engine executable headless with an argument vector and collects its output.
#include "tests/support/engine_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Starts the engine as a child process, gathers its two output streams through pipes under a
// real-time limit and returns the result as an EngineRun. RunEngineHeadless turns the options into
// arguments, spawns, collects and reaps the child, and only then reads the variable dump.
// RunGameWithEvents wraps this for a script given as text, and DumpedNumber picks single values
// out of the dump. PngSize works apart from the rest, on an image file's header.
extern char** environ;

namespace vantrelle::testing {
namespace {

// Besides building the list, this writes events.txt into the game folder and stores the screenshot
// path in `run`. The executable must come first, since argv[0] is also the path that gets spawned.
std::vector<std::string> EngineArguments(const GameFolder& game, const EngineRunOptions& options,
                                         EngineRun& run) {
    std::vector<std::string> args{VANTRELLE_EXECUTABLE, "--headless", "--max-time",
                                  std::to_string(options.maxTimeMs)};
    if (!options.events.empty()) {
        game.WriteBytes("events.txt", options.events);
        args.insert(args.end(), {"--events", game.FullPath("events.txt")});
    }
    if (options.trace) args.push_back("--trace");
    if (options.screenshot) {
        run.screenshotPath = game.FullPath("screenshot.png");
        args.insert(args.end(), {"--screenshot", run.screenshotPath});
    }
    if (options.dumpVars) args.insert(args.end(), {"--dump-vars", game.FullPath("vars.txt")});
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    if (options.passGameFolder) args.push_back(game.Path());
    return args;
}

// Owns a file descriptor so that every exit path closes it.
struct Fd {
    // -1 means nothing is held, so Reset can be repeated and the destructor does nothing after an
    // early close.
    int fd = -1;
    ~Fd() { Reset(); }
    void Reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

struct Pipe {
    Fd read, write;
    bool Open() {
        int fds[2];
        // Close-on-exec keeps the original pipe ends out of the engine; the copies made by dup2
        // for its output streams do not carry the flag.
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read.fd = fds[0];
        write.fd = fds[1];
        return true;
    }
};

// Reads whatever one pipe has; closes it at end of file.
void Drain(Fd& from, std::string& into) {
    std::array<char, 65536> buffer;
    ssize_t got = ::read(from.fd, buffer.data(), buffer.size());
    if (got > 0) {
        into.append(buffer.data(), static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of file and real errors both close the descriptor, which is what lets the loop in
        // Collect finish. An interrupted or empty read leaves it open for the next round.
        from.Reset();
    }
}

// Collects both pipes until both close or the deadline passes, polling so that neither can fill up and
// stall the child while the other is being read. False when the deadline passed.
bool Collect(Fd& out, Fd& err, EngineRun& run, std::chrono::steady_clock::time_point deadline) {
    while (out.fd >= 0 || err.fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // A pipe that is already closed has descriptor -1, which poll skips and reports with
        // revents 0, so it is not drained again.
        std::array<pollfd, 2> fds{{{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}}};
        // The cap of one second keeps the value within an int; a poll that merely times out goes
        // round and checks the deadline again.
        int ready = poll(fds.data(), fds.size(), static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        // Any event counts, not just POLLIN: a hang-up can arrive alone, and ignoring it would
        // make the loop spin without reaching end of file.
        if (fds[0].revents != 0) Drain(out, run.stdoutText);
        if (fds[1].revents != 0) Drain(err, run.stderrText);
    }
    return true;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

EngineRun RunEngineHeadless(const GameFolder& game, const EngineRunOptions& options) {
    EngineRun run;
    std::vector<std::string> args = EngineArguments(game, options, run);
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so that vector must stay unchanged until the
    // spawn is done.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string workingDirectory = options.workingDirectory.empty()
                                       ? std::filesystem::path(game.Path()).parent_path().string()
                                       : options.workingDirectory;

    Pipe out, err;
    if (!out.Open() || !err.Open()) {
        ADD_FAILURE() << "cannot make pipes: " << std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.fd, STDERR_FILENO);
    // The directory changes before the executable is started, so a relative executable path would
    // be resolved from there.
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence the separate variable.
    int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the write ends must go, or the pipes never reach end of file.
    out.write.Reset();
    err.write.Reset();
    if (spawnError != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawnError);
        return run;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    if (!Collect(out.read, err.read, run, deadline)) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a kill, take what is still buffered, without waiting on anything the engine may have started.
    Collect(out.read, err.read, run, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after the child has been reaped, when it can no longer be writing the file; a
    // missing file gives an empty string.
    if (options.dumpVars) run.varsText = ReadText(game.FullPath("vars.txt"));
    return run;
}

bool PngSize(const std::string& path, int& width, int& height) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::ifstream file(path, std::ios::binary);
    std::array<uint8_t, 24> header{};
    // 24 bytes cover the signature (0 to 7), the first chunk's length and type (8 to 15), the
    // width at 16 and the height at 20. On failure the caller's width and height stay untouched.
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
    if (std::memcmp(header.data(), kSignature, sizeof kSignature) != 0) return false;
    if (std::memcmp(header.data() + 12, "IHDR", 4) != 0) return false;
    auto bigEndian = [&](size_t at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) | (uint32_t(header[at + 2]) << 8) |
               uint32_t(header[at + 3]);
    };
    uint32_t w = bigEndian(16), h = bigEndian(20);
    // PNG allows sizes from 1 to 2^31 - 1, which also makes the casts to int below lossless.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::string RunGameWithEvents(const std::string& body, const std::string& events, const std::string& define) {
    GameFolder game;
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.events = events;
    options.dumpVars = true;
    options.maxTimeMs = 30000;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return run.varsText;
}

int DumpedNumber(const std::string& vars, int index) {
    const std::string key = "%" + std::to_string(index) + "=";
    // The leading newline ties the match to the start of a line, so the same characters inside a
    // value are not taken; the first line has no newline before it and is tested separately. With
    // "%5=7" and index 5, the text after the three-character key is "7".
    size_t at = vars.rfind("\n" + key);
    if (at != std::string::npos) ++at;
    else if (vars.rfind(key, 0) == 0) at = 0;
    else return 0;
    return std::stoi(vars.substr(at + key.size()));
}

}  // namespace vantrelle::testing
