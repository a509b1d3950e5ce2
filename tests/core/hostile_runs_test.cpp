// Whole-engine runs of hostile scripts, files and processes: each ends with a clear message, never hangs,
// crashes or damages what is not the engine's own.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

std::string Game(const std::string& body) { return "*define\ngame\n*start\n" + body + "\nend\n"; }

// ---- scripts that never sleep

TEST(BusyLoops, EndAtTheTimeLimitAtTheSameVirtualMoment) {
    struct Case {
        const char* loop;
        // Start-up itself waits 505 ms; loops that redraw the screen get only a little time after it, to keep
        // the test quick. The moment of the end is exact: the same on every run.
        unsigned maxTimeMs;
    };
    const Case cases[] = {
        {"*l\ngoto *l", 1000},
        {"skip (-1+%0)", 1000},
        {"for %0=2147483640 to 2147483647\nnext", 1000},  // the loop variable wraps and never passes the end
        {"*l\nresettimer\ngoto *l", 1000},
        {"*l\nprint 1\ngoto *l", 520},
        {"*l\nbg black,1\ngoto *l", 520},
        {"*l\ntextclear\ngoto *l", 520},
    };
    for (const Case& c : cases) {
        GameFolder game;
        game.Write("0.txt", Game(c.loop));
        EngineRunOptions options;
        options.maxTimeMs = c.maxTimeMs;
        options.timeoutSeconds = 20;
        const EngineRun first = RunEngineHeadless(game, options);
        EXPECT_EQ(first.exitStatus, 3) << c.loop << "\n" << first.stderrText;
        EXPECT_EQ(first.stderrText,
                  "vantrelle: the virtual clock passed --max-time (" + std::to_string(c.maxTimeMs + 1) + " ms)\n")
            << c.loop;
    }
}

TEST(BusyLoops, TimePassesForAScriptThatWaitsOnTheTimer) {
    // A busy wait on gettimer ends as it does in the window, and its exit actions run.
    GameFolder game;
    game.Write("0.txt", Game("resettimer\n*l\ngettimer %0\nif %0<100 goto *l"));
    EngineRunOptions options;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(testing::DumpedNumber(run.varsText, 0), 100);
}

TEST(BusyLoops, TheWindowStillAnswersItsCloseButton) {
    GameFolder game;
    game.Write("0.txt", Game("*l\ngoto *l"));
    EngineRunOptions options;
    options.events = "+100 quit\n";
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "[終了確認] 終了しますか？\n");
}

// ---- what the engine writes lands in the file the name stands for, and nothing else is replaced

TEST(OddTargets, DumpsAndScreenshotsGoThroughLinksAndIntoFifosAndDevices) {
    GameFolder game;
    game.Write("0.txt", Game("mov %3,7"));
    std::filesystem::create_directory(game.FullPath("real"));
    std::filesystem::create_symlink("real/vars.txt", game.FullPath("vars.lnk"));
    std::filesystem::create_symlink("real/shot.png", game.FullPath("shot.lnk"));
    EngineRunOptions options;
    options.extraArgs = {"--dump-vars", game.FullPath("vars.lnk"), "--screenshot", game.FullPath("shot.lnk")};
    EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_TRUE(std::filesystem::is_symlink(game.FullPath("vars.lnk")));
    EXPECT_TRUE(std::filesystem::is_symlink(game.FullPath("shot.lnk")));
    EXPECT_EQ(testing::DumpedNumber(game.ReadBytes("real/vars.txt"), 3), 7);
    int width = 0, height = 0;
    EXPECT_TRUE(testing::PngSize(game.FullPath("real/shot.png"), width, height));

    // A FIFO with a reader gets the dump; one without a reader is an error at once, not a hang.
    const std::string fifo = game.FullPath("vars.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    options.extraArgs = {"--dump-vars", fifo};
    run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.stderrText, "vantrelle: cannot write the variable dump: cannot write " + fifo + ": nothing reads it\n");
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    char dumped[256] = {};
    EXPECT_GT(read(reader, dumped, sizeof dumped - 1), 0);
    close(reader);
    EXPECT_EQ(testing::DumpedNumber(dumped, 3), 7);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A null device of the test's own (as root): written to, and still a device afterwards.
    const std::string device = game.FullPath("null");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return;  // not root: the rest is covered
    options.extraArgs = {"--dump-vars", device, "--screenshot", device};
    run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(OddTargets, FilecreateOntoAFolderOrALinkReplacesNeither) {
    GameFolder game;
    game.Write("keep.txt", "kept");
    std::filesystem::create_directory(game.FullPath("dir"));
    std::filesystem::create_symlink("keep.txt", game.FullPath("link.txt"));
    game.Write("0.txt", Game("filecreate \"dir\"\nfilecreate \"link.txt\""));
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_TRUE(std::filesystem::is_directory(game.FullPath("dir")));
    EXPECT_TRUE(std::filesystem::is_symlink(game.FullPath("link.txt")));
    EXPECT_EQ(game.ReadBytes("keep.txt"), "");  // the link's target was emptied, as the script asked
}

// ---- reads never wait on a FIFO

TEST(OddSources, ReadfileOfAFifoLeavesTheVariableAsItWas) {
    GameFolder game;
    ASSERT_EQ(mkfifo(game.FullPath("pipe").c_str(), 0600), 0);
    game.Write("0.txt", Game("mov $0,\"before\"\nreadfile $0,\"pipe\"\ngetini $1,\"pipe\",\"a\",\"b\""));
    EngineRunOptions options;
    options.dumpVars = true;
    options.timeoutSeconds = 10;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.varsText, "$0=before\n");
}

TEST(OddSources, AnEventsFileThatIsAFifoIsRefused) {
    GameFolder game;
    game.Write("0.txt", Game(""));
    const std::string fifo = game.FullPath("events.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EngineRunOptions options;
    options.extraArgs = {"--events", fifo};
    options.timeoutSeconds = 10;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.stderrText, "vantrelle: cannot read the events file " + fifo + ": not a regular file\n");
}

// ---- one engine per game folder, whoever starts it

// Starts an engine that keeps running on `game` after `prepare` ran in its process; returns its pid.
pid_t StartHolder(const GameFolder& game, const std::function<void()>& prepare) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prepare();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execl(VANTRELLE_EXECUTABLE, VANTRELLE_EXECUTABLE, "--headless", "--max-time", "4000000000", game.Path().c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

EngineRun SecondEngineWhileHeld(const GameFolder& game, const std::function<void()>& prepare) {
    const pid_t holder = StartHolder(game, prepare);
    EngineRun second;
    for (int attempt = 0; attempt < 50; ++attempt) {
        usleep(50000);
        second = RunEngineHeadless(game);
        if (second.exitStatus == 2) break;
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    return second;
}

TEST(InstanceRefusal, AnotherRuntimeFolderIsStillTheSameGame) {
    GameFolder game, runtime;
    game.Write("0.txt", Game("*l\ngoto *l"));
    const EngineRun second = SecondEngineWhileHeld(game, [&] { setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1); });
    EXPECT_EQ(second.exitStatus, 2);
    EXPECT_EQ(second.stderrText, "[起動エラー] 同時に二つ実行しないでください\n");
}

TEST(InstanceRefusal, AnotherUserIsStillTheSameGame) {
    if (geteuid() != 0) GTEST_SKIP() << "running the first engine as another user needs root";
    GameFolder game;
    game.Write("0.txt", Game("*l\ngoto *l"));
    chmod(game.Path().c_str(), 0755);
    chmod(game.FullPath("0.txt").c_str(), 0644);
    const EngineRun second = SecondEngineWhileHeld(game, [] {
        setenv("TMPDIR", "/tmp", 1);
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    });
    EXPECT_EQ(second.exitStatus, 2) << second.stderrText;
    EXPECT_EQ(second.stderrText, "[起動エラー] 同時に二つ実行しないでください\n");
}

}  // namespace
}  // namespace vantrelle
