// How the engine ends from outside: termination signals during a wait, and a windowed start without a display.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::GameFolder;

// Starts the engine with `args` (an argument vector, no shell), stderr into `stderrFile`; without a display
// when `noDisplay` is set. Returns its pid.
pid_t StartEngine(std::vector<std::string> args, const std::string& stderrFile, bool noDisplay) {
    args.insert(args.begin(), VANTRELLE_EXECUTABLE);
    const pid_t pid = fork();
    if (pid == 0) {
        if (noDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        if (!freopen(stderrFile.c_str(), "w", stderr)) _exit(126);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    for (int waited = 0; waited < 1000; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;  // it did not end by itself
}

TEST(Signals, EachTerminationSignalEndsAWaitAtOnceWithTheRecordsWritten) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        GameFolder game;
        // A global variable goes to gloval.sav when the engine ends; the wait would last for days.
        game.Write("0.txt", "*define\nglobalon\ngame\n*start\nmov %250,7\n*again\nwait 100000\ngoto *again\n");
        game.WriteBytes("events.txt", "+600 vars ready.txt\n");
        const pid_t pid = StartEngine({"--headless", "--max-time", "4000000000", "--events", game.FullPath("events.txt"),
                                       "--dump-vars", game.FullPath("vars.txt"), game.Path()},
                                      game.FullPath("stderr.txt"), false);
        for (int waited = 0; waited < 1000 && !game.Exists("ready.txt"); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(game.Exists("ready.txt")) << "the engine never reached the wait";
        kill(pid, signal);
        EXPECT_EQ(WaitForExit(pid), 0) << "signal " << signal << ": " << game.ReadBytes("stderr.txt");
        EXPECT_TRUE(game.Exists("gloval.sav")) << signal;
        EXPECT_EQ(game.ReadBytes("vars.txt"), "%250=7\n") << signal;
        EXPECT_EQ(game.ReadBytes("stderr.txt"), "vantrelle: ended by signal " + std::to_string(signal) + "\n");
        // The lock went with the engine: the next run of the same folder starts.
        game.Write("0.txt", "*define\ngame\n*start\nend\n");
        EXPECT_EQ(testing::RunEngineHeadless(game).exitStatus, 0) << signal;
    }
}

TEST(Signals, ATerminationSignalEndsTheEngineWhileTheDesktopsBoxWaits) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "the desktop's box needs a display";
    GameFolder game;
    // An error in the define block comes before the window is shown: the desktop's own box reports it.
    game.Write("0.txt", "*define\nnosuchcommand\ngame\n*start\nend\n");
    const pid_t pid = StartEngine({game.Path()}, game.FullPath("stderr.txt"), false);
    // The box's line goes to stderr just before the box opens; give the box a moment to come up.
    for (int waited = 0; waited < 1000 && game.ReadBytes("stderr.txt").find('[') == std::string::npos; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(game.ReadBytes("stderr.txt").find('['), std::string::npos) << "no box was shown";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    EXPECT_NE(WaitForExit(pid), -2) << "the engine still waited for the box\n" << game.ReadBytes("stderr.txt");
}

TEST(Signals, WithoutADisplayAWindowedStartSaysSoAndExitsWithTwo) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\n*again\nwait 1000\ngoto *again\n");
    const pid_t pid = StartEngine({game.Path()}, game.FullPath("stderr.txt"), true);
    EXPECT_EQ(WaitForExit(pid), 2);
    EXPECT_NE(game.ReadBytes("stderr.txt").find("vantrelle: no display: use --headless to run without a window\n"),
              std::string::npos)
        << game.ReadBytes("stderr.txt");
}

}  // namespace
}  // namespace vantrelle
