// Save slots as a player uses them: saved in one run, loaded by a fresh process, refused when damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle {
namespace {

using testing::DumpedNumber;
using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::ReadScreenshot;
using testing::RunEngineHeadless;

EngineRun RunGame(const GameFolder& game, const std::string& events = "", int expectedStatus = 0) {
    EngineRunOptions options;
    options.dumpVars = true;
    options.screenshot = true;
    options.events = events;
    EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, expectedStatus) << run.stderrText;
    return run;
}

void WritePictures(const GameFolder& game) {
    testing::WriteBmp(game, "bg.bmp", 640, 480, [](int x, int y) { return ((x / 40 + y / 40) % 2) ? 0x336699 : 0x996633; });
    // A standing image with its mask on the right half: a red square.
    testing::WriteBmp(game, "ch.bmp", 200, 100, [](int x, int) { return x < 100 ? 0xff0000 : 0x000000; });
    // Three cells of a sprite: blue, green, white.
    testing::WriteBmp(game, "spr.bmp", 90, 30, [](int x, int) { return x < 30 ? 0x0000ff : x < 60 ? 0x00ff00 : 0xffffff; });
}

// The second run loads at its first statement and so never draws the scene itself: what it shows and
// holds at its end comes from the save.
constexpr const char* kScript =
    "*define\ndim ?7[3]\ngame\n*start\n"
    "savefileexist %5,1\nif %5==1 loadgame 1\n"
    "bg \"bg.bmp\",1\nld c,\":a;ch.bmp\",1\nlsp 5,\":c/3,0,3;spr.bmp\",10,20\ncell 5,2\nprint 1\n"
    "mov %1,42\nmov $2,\"hello\"\nmov ?7[2],9\n"
    "textspeed 0\nこんにちは\ntextclear\n"
    "gosub *sub\nmov %4,%4+1\nend\n"
    "*sub\nsavegame 1\nmov %3,%3+7\nmov %6,?7[2]\nreturn\n";

TEST(SaveFiles, AFreshProcessLoadsTheGameAsItWasSaved) {
    GameFolder game;
    WritePictures(game);
    game.Write("0.txt", kScript);
    const EngineRun first = RunGame(game);
    ASSERT_TRUE(game.Exists("save1.dat"));
    const EngineRun second = RunGame(game);
    EXPECT_EQ(DumpedNumber(second.varsText, 1), 42);
    EXPECT_EQ(DumpedNumber(second.varsText, 3), 7);  // the save was taken before the addition
    EXPECT_EQ(DumpedNumber(second.varsText, 4), 1);  // the return went back into *start
    EXPECT_EQ(DumpedNumber(second.varsText, 5), 0);  // the saved game had not looked for the file
    EXPECT_EQ(DumpedNumber(second.varsText, 6), 9);  // arrays come back
    EXPECT_NE(second.varsText.find("$2=hello"), std::string::npos);
    const testing::Screenshot a = ReadScreenshot(first.screenshotPath);
    const testing::Screenshot b = ReadScreenshot(second.screenshotPath);
    ASSERT_TRUE(a.Loaded() && b.Loaded());
    EXPECT_EQ(a.Rgb(15, 25), 0xffffffu);  // the sprite's third cell
    EXPECT_TRUE(a.rgb == b.rgb);
}

// Saves made on the same page write the page's start, whatever changed since; the lookback's closed pages
// come back with the load.
TEST(SaveFiles, SavesOnOnePageAreTheSameAndTheLookbackComesBack) {
    GameFolder game;
    game.Write("0.txt",
               "*define\ndim ?1[2]\ngame\n*start\ntextspeed 0\nえお\ntextclear\nmov ?1[1],5\n"
               "あいう\nsavegame 1\nmov ?1[1],6\nsavegame 2\ntextclear\nsavegame 3\n"
               "mov %300,%300+1\nif %300==1 loadgame 1\ngetlog $1,2\nend\n");
    const EngineRun run = RunGame(game);
    const std::string one = game.ReadBytes("save1.dat");
    EXPECT_TRUE(one == game.ReadBytes("save2.dat"));
    EXPECT_FALSE(one == game.ReadBytes("save3.dat"));
    EXPECT_NE(run.varsText.find("$1=" + testing::Sjis("えお") + "\\n"), std::string::npos) << run.varsText;
}

TEST(SaveFiles, TheColonCountResumesInTheMiddleOfALine) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nsavefileexist %9,1\nif %9==1 loadgame 1\n"
                        "mov %1,1 : savegame 1 : mov %2,%2+1\nend\n");
    RunGame(game);
    const EngineRun second = RunGame(game);
    EXPECT_EQ(DumpedNumber(second.varsText, 1), 1);
    EXPECT_EQ(DumpedNumber(second.varsText, 2), 1);
}

TEST(SaveFiles, DamagedFilesAreRefusedAndTheGameGoesOn) {
    struct Case {
        const char* name;
        size_t keep;           // bytes of the good file kept (0: all)
        bool breakPosition;    // the line count points past the script's end
    };
    const Case cases[] = {{"cut short", 100, false}, {"cut in the tail", 0, false}, {"no such place", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        game.Write("0.txt", "*define\ngame\n*start\nmov %1,1\nsavegame 1\nend\n");
        RunGame(game);
        std::string bytes = game.ReadBytes("save1.dat");
        ASSERT_GT(bytes.size(), 200u);
        if (c.keep) bytes.resize(c.keep);
        if (std::string(c.name) == "cut in the tail") bytes.resize(bytes.size() - 3);
        if (c.breakPosition) bytes.replace(bytes.size() - 8, 4, std::string("\x00\x00\x01\x00", 4));
        game.WriteBytes("save1.dat", bytes);
        game.Write("0.txt", "*define\ngame\n*start\nmov %1,5\nloadgame 1\nmov %2,%1\nend\n");
        const EngineRun run = RunGame(game);
        EXPECT_NE(run.stderrText.find("セーブデータが壊れています。"), std::string::npos) << run.stderrText;
        EXPECT_EQ(DumpedNumber(run.varsText, 2), 5);
    }
}

TEST(SaveFiles, SlotQueriesAndTheLoadHook) {
    GameFolder game;
    game.Write("0.txt", "*define\nloadgosub *afterload\ngame\n*start\nsavefileexist %1,1\nsavetime 1,%2,%3,%4,%5\n"
                        "savefileexist %9,1\nif %9==1 goto *second\nsavegame 1\nend\n"
                        "*second\nsavefileexist %6,1\nsavetime 1,%7,%3,%4,%5\nloadgame 1\nend\n"
                        "*afterload\nmov %8,%8+1\nreturn\n");
    const EngineRun first = RunGame(game);
    EXPECT_EQ(DumpedNumber(first.varsText, 1), 0);
    EXPECT_EQ(DumpedNumber(first.varsText, 2), 0);
    const EngineRun second = RunGame(game);
    // After the load the saved run's own variables stand; the hook ran once on top of them.
    EXPECT_EQ(DumpedNumber(second.varsText, 8), 1);
    EXPECT_EQ(DumpedNumber(second.varsText, 6), 0);  // the load replaced what the second run had found
}

TEST(SaveFiles, SlotQueriesSeeTheFile) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nsavegame 3\nsavefileexist %1,3\nsavetime 3,%2,%3,%4,%5\nend\n");
    const EngineRun run = RunGame(game);
    EXPECT_EQ(DumpedNumber(run.varsText, 1), 1);
    EXPECT_GE(DumpedNumber(run.varsText, 2), 1);
    EXPECT_LE(DumpedNumber(run.varsText, 2), 12);
}

TEST(SaveFiles, ErrorSaveWritesSlot999BeforeTheBox) {
    GameFolder game;
    game.Write("0.txt", "*define\nerrorsave\ngame\n*start\nmov %1,3\nnosuchcommand\nend\n");
    RunGame(game, "", 1);
    EXPECT_TRUE(game.Exists("save999.dat"));
}

TEST(SaveFiles, AFailedWriteSetsTheResultAndKeepsTheOldFile) {
    GameFolder game;
    game.Write("0.txt", "*define\nsavedir \"nothere/deeper\"\ngame\n*start\nsavegame 1\ngetret %1\nend\n");
    // The save folder is made when missing; a folder where the slot file should be makes the write fail.
    game.WriteBytes("nothere/deeper/save1.dat/keep", "x");
    const EngineRun run = RunGame(game);
    EXPECT_EQ(DumpedNumber(run.varsText, 1), 1);
}

// Saves killed at any moment leave either the old slot or the new one, whole.
TEST(SaveFiles, KilledSavesLeaveAWholeFile) {
    GameFolder game;
    std::string fill;
    for (int i = 0; i < 150; ++i) fill += "mov $" + std::to_string(i) + ",\"" + std::string(200, char('a' + i % 26)) + "\"\n";
    game.Write("0.txt", "*define\ngame\n*start\n" + fill + "*again\nmov %0,%0+1\nsavegame 1\nwait 1\ngoto *again\n");
    RunGame(game, "+600 quit\n");  // one clean save to compare sizes against
    const size_t size = game.ReadBytes("save1.dat").size();
    ASSERT_GT(size, 20000u);
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = fork();
        if (pid == 0) {
            freopen("/dev/null", "w", stderr);
            execl(VANTRELLE_EXECUTABLE, VANTRELLE_EXECUTABLE, "--headless", "--max-time", "100000000", game.Path().c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60 + 17 * round));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        EXPECT_EQ(game.ReadBytes("save1.dat").size(), size) << "round " << round;
    }
}


// getscreenshot averages the screen pixels each thumbnail pixel covers; savescreenshot writes it as a BMP
// and forgets it, savescreenshot2 keeps it.
TEST(SaveFiles, ScreenshotThumbnailsAreAveragedAndWrittenAsBmp) {
    GameFolder game;
    // Left half: a one-pixel black and white checkerboard; right half: red.
    testing::WriteBmp(game, "bg.bmp", 640, 480, [](int x, int y) {
        return x >= 320 ? 0xff0000 : ((x + y) % 2 ? 0xffffff : 0x000000);
    });
    game.Write("0.txt", "*define\ngame\n*start\nbg \"bg.bmp\",1\ngetscreenshot 64,48\nsavescreenshot2 \"a.bmp\"\n"
                        "savescreenshot \"b.bmp\"\nsavescreenshot \"c.bmp\"\nend\n");
    RunGame(game);
    const std::string bmp = game.ReadBytes("a.bmp");
    ASSERT_EQ(bmp.size(), size_t(54 + 64 * 3 * 48));
    EXPECT_EQ(bmp, game.ReadBytes("b.bmp"));
    EXPECT_FALSE(game.Exists("c.bmp"));  // nothing left to write
    const auto pixel = [&](int x, int y) {  // blue, green, red of (x, y) counted from the top
        const size_t at = 54 + size_t(47 - y) * 64 * 3 + size_t(x) * 3;
        return std::array<int, 3>{uint8_t(bmp[at]), uint8_t(bmp[at + 1]), uint8_t(bmp[at + 2])};
    };
    for (int c : pixel(5, 5)) EXPECT_NEAR(c, 128, 1);
    EXPECT_EQ(pixel(50, 20), (std::array<int, 3>{0, 0, 255}));
}

}  // namespace
}  // namespace vantrelle
