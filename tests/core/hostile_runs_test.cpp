// Whole-engine runs of hostile scripts, files and processes: each ends with a clear message, never hangs,
// crashes or damages what is not the engine's own.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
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

TEST(OddSources, SoundsThatAreFifosNeverHangThePlay) {
    for (const char* play : {"wave \"se.wav\"", "mp3 \"bgm.ogg\"", "play \"bgm.ogg\""}) {
        GameFolder game;
        ASSERT_EQ(mkfifo(game.FullPath("se.wav").c_str(), 0600), 0);
        ASSERT_EQ(mkfifo(game.FullPath("bgm.ogg").c_str(), 0600), 0);
        game.Write("0.txt", Game(std::string(play) + "\nwait 100"));
        EngineRunOptions options;
        options.timeoutSeconds = 10;
        const EngineRun run = RunEngineHeadless(game, options);
        EXPECT_NE(run.exitStatus, -1) << play << ": hung or crashed\n" << run.stderrText;
    }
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

// True when process `pid` holds a flock on the folder `path`, read from /proc/locks: probing with a flock of
// our own would, for a moment, keep the starting engine out.
bool HoldsFolderLock(pid_t pid, const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    const std::string owner = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line)) {
        if (line.find("FLOCK") != std::string::npos && line.find(owner) != std::string::npos &&
            line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

// Starts the first engine, waits until it holds the game's lock (a second engine started sooner would take
// the lock itself and send the first one away), then runs the second one once.
EngineRun SecondEngineWhileHeld(const GameFolder& game, const std::function<void()>& prepare) {
    const pid_t holder = StartHolder(game, prepare);
    EngineRun second;
    bool held = false;
    for (int attempt = 0; attempt < 1500 && !held; ++attempt) {  // up to 30 s for a slow, loaded machine
        if (waitpid(holder, nullptr, WNOHANG) == holder) {
            ADD_FAILURE() << "the first engine ended before it took the lock";
            return second;
        }
        held = HoldsFolderLock(holder, game.Path());
        if (!held) usleep(20000);
    }
    if (held) {
        // A second engine that is let in after all runs the same endless loop: a short clock limit ends it.
        EngineRunOptions options;
        options.maxTimeMs = 100;
        second = RunEngineHeadless(game, options);
    } else {
        ADD_FAILURE() << "the first engine never took the lock";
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

// ---- nothing left behind by a killed engine

TEST(Leftovers, TheNextStartRemovesWhatAKilledEngineLeft) {
    GameFolder game, temp;
    game.Write("0.txt", Game("*l\ngoto *l"));
    // A writer's temporary file from a killed write, an hour old, and one of another program.
    game.WriteBytes("save1.dat.tmp-AbC123", "half a save");
    game.WriteBytes("notes.tmp-1", "not ours");
    const struct timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, game.FullPath("save1.dat.tmp-AbC123").c_str(), hourAgo, 0), 0);

    const pid_t holder = StartHolder(game, [&] { setenv("TMPDIR", temp.Path().c_str(), 1); });
    std::string left;
    for (int attempt = 0; attempt < 100 && left.empty(); ++attempt) {
        usleep(20000);
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) left = entry.path();
    }
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_NE(left, "");
    EXPECT_EQ(left, temp.Path() + "/vantrelle-" + std::to_string(holder) + "-" + left.substr(left.size() - 6));
    EXPECT_TRUE(std::filesystem::is_directory(left));

    game.Write("0.txt", Game(""));
    const char* oldTmpdir = std::getenv("TMPDIR");
    const std::string saved = oldTmpdir ? oldTmpdir : "";
    setenv("TMPDIR", temp.Path().c_str(), 1);
    const EngineRun run = RunEngineHeadless(game);
    if (oldTmpdir) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
    EXPECT_FALSE(game.Exists("save1.dat.tmp-AbC123"));
    EXPECT_TRUE(game.Exists("notes.tmp-1"));
}

// ---- limits instead of crashes

TEST(Limits, AScriptOverTheLimitIsRefusedBeforeItIsRead) {
    GameFolder game;
    game.Write("0.txt", Game(""));
    // 300 MiB of nothing: a sparse file, so the test takes no disk.
    game.WriteBytes("1.txt", "");
    ASSERT_EQ(truncate(game.FullPath("1.txt").c_str(), off_t(300) << 20), 0);
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 1);
    const std::string bytes = std::to_string((int64_t(300) << 20) + int64_t(Game("").size()));
    EXPECT_EQ(run.stderrText.rfind("[スクリプトエラー] スクリプトが大きすぎます（" + bytes + "バイト、256MiBまでです）。\n", 0), 0u)
        << run.stderrText;
}

// A PNG that names a huge size in its header: refused from the header, before anything is decoded.
std::string PngHeaderOf(uint32_t width, uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    for (uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(char((v >> shift) & 0xFF));
    }
    png += std::string("\x08\x02\0\0\0", 5);
    png += std::string(4, '\0');  // the checksum is never reached
    return png;
}

TEST(Limits, APictureOverThePixelLimitIsRefusedWithItsSize) {
    GameFolder game;
    game.WriteBytes("bomb.png", PngHeaderOf(8000, 8000));
    game.Write("0.txt", Game("bg \"bomb.png\",1"));
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.stderrText.rfind("[エラー] ロード失敗!\nbomb.png: 画像が大きすぎます（8000×8000、33554432画素まで）\n", 0), 0u)
        << run.stderrText;
}

TEST(Limits, AStringOverTheLimitIsAnError) {
    GameFolder game;
    // 16 bytes doubled 20 times is exactly the limit; the 21st doubling passes it.
    game.Write("0.txt", Game("mov $0,\"0123456789abcdef\"\nfor %0=1 to 21\nadd $0,$0\nnext"));
    EngineRunOptions options;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.stderrText.rfind("[実行時エラー] 文字列が長すぎます（33554432バイト、16MiBまでです）。\n", 0), 0u)
        << run.stderrText;
    EXPECT_EQ(testing::DumpedNumber(run.varsText, 0), 21);
}

// ---- out of memory

TEST(OutOfMemory, EndsWithTheErrorBoxAndTheExitActions) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    GameFolder game;
    // 240 MB of array under a 300 MiB address-space limit (the shared libraries, the movie decoders among
    // them, map about 210 MiB before the script starts).
    game.Write("0.txt", "*define\nmov %5,9\ndim ?0[60000000]\ngame\n*start\nend\n");
    const std::string vars = game.FullPath("vars.txt"), err = game.FullPath("stderr.txt");
    const pid_t child = fork();
    if (child == 0) {
        const struct rlimit limit{rlim_t(300) << 20, rlim_t(300) << 20};
        setrlimit(RLIMIT_AS, &limit);
        const int out = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 2);
        execl(VANTRELLE_EXECUTABLE, VANTRELLE_EXECUTABLE, "--headless", "--dump-vars", vars.c_str(),
              game.Path().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(game.ReadBytes("stderr.txt").rfind("[実行時エラー] メモリが足りません。\n", 0), 0u) << game.ReadBytes("stderr.txt");
    EXPECT_EQ(testing::DumpedNumber(game.ReadBytes("vars.txt"), 5), 9);
}

}  // namespace
}  // namespace vantrelle
