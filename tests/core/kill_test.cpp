// Killing the engine at random moments while it writes files never leaves a file half written.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "platform/text_encoding.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::GameFolder;

// Starts the engine headless with an argument vector and returns its pid (the test kills it).
pid_t StartEngine(const GameFolder& game, const std::string& events) {
    game.WriteBytes("events.txt", events);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stderr);
        const std::string eventsPath = game.FullPath("events.txt");
        execl(VANTRELLE_EXECUTABLE, VANTRELLE_EXECUTABLE, "--headless", "--max-time", "4000000000", "--events",
              eventsPath.c_str(), game.Path().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST(KillTest, FilesWrittenInALoopAreAlwaysWhole) {
    // The define block fills many variables, so each dump is large; the game block restarts for ever,
    // and every restart lets the events file ask for a fresh dump of the variables into out.txt.
    std::string define;
    for (int i = 0; i < 400; ++i) define += "mov $" + std::to_string(i) + ",\"" + std::string(200, char('a' + i % 26)) + "\"\n";
    GameFolder game;
    game.Write("0.txt", "*define\n" + define + "game\n*start\ndefinereset\n");
    std::string events;
    for (int i = 0; i < 20000; ++i) events += "+1 vars out.txt\n";

    std::string expected;
    for (int i = 0; i < 400; ++i) expected += "$" + std::to_string(i) + "=" + std::string(200, char('a' + i % 26)) + "\n";

    // The first run goes on until the file is there (start-up is slow under the sanitizers); every later
    // run is killed at a random moment while it rewrites the file.
    const pid_t first = StartEngine(game, events);
    for (int waited = 0; waited < 2000 && !game.Exists("out.txt"); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    ASSERT_TRUE(game.Exists("out.txt")) << "the engine never got to write the file";

    std::mt19937 random(12345);
    int seenWhole = 0;
    for (int run = 0; run < 15; ++run) {
        const pid_t pid = StartEngine(game, events);
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 120));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (game.Exists("out.txt")) {
            EXPECT_EQ(game.ReadBytes("out.txt"), expected) << "run " << run;
            ++seenWhole;
        }
        // Temporary files of an interrupted write may stay behind; they never replace the file itself.
        for (const auto& entry : std::filesystem::directory_iterator(game.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "0.txt" || name == "events.txt" || name == "out.txt" || name.starts_with("out.txt.tmp-"))
                << name;
        }
    }
    EXPECT_EQ(seenWhole, 15);
}

}  // namespace
}  // namespace vantrelle
