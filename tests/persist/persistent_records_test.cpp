// The records kept across runs, seen as a player sees them: two runs of the engine on the same game folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::DumpedNumber;
using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

EngineRun RunGame(const GameFolder& game, const std::string& script, const std::string& events = "") {
    game.Write("0.txt", script);
    EngineRunOptions options;
    options.dumpVars = true;
    options.events = events;
    EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return run;
}

int32_t IntAt(const std::string& bytes, size_t offset) {
    if (offset + 4 > bytes.size()) return -999;
    return int32_t(uint32_t(uint8_t(bytes[offset])) | uint32_t(uint8_t(bytes[offset + 1])) << 8 |
                   uint32_t(uint8_t(bytes[offset + 2])) << 16 | uint32_t(uint8_t(bytes[offset + 3])) << 24);
}

TEST(PersistentRecords, GlobalVariablesComeBackInTheNextRun) {
    GameFolder game;
    RunGame(game, "*define\nglobalon\ngame\n*start\nmov %200,7\nmov $201,\"abc\"\nmov %4095,-3\nmov %199,5\nend\n");
    ASSERT_TRUE(game.Exists("gloval.sav"));
    // 3896 variables from the border up, each an int and a NUL-ended string.
    EXPECT_EQ(game.ReadBytes("gloval.sav").size(), size_t(3896 * 5 + 3));
    const EngineRun second = RunGame(game, "*define\ngame\n*start\nend\n");
    EXPECT_EQ(DumpedNumber(second.varsText, 200), 7);
    EXPECT_EQ(DumpedNumber(second.varsText, 4095), -3);
    EXPECT_EQ(DumpedNumber(second.varsText, 199), 0);  // below the border: the game's own, not kept
    EXPECT_NE(second.varsText.find("$201=abc"), std::string::npos);
}

TEST(PersistentRecords, WithoutGlobalonTheFileIsReadButNeverWritten) {
    GameFolder game;
    RunGame(game, "*define\nglobalon\ngame\n*start\nmov %200,7\nend\n");
    const std::string before = game.ReadBytes("gloval.sav");
    const EngineRun second = RunGame(game, "*define\ngame\n*start\nmov %200,9\nend\n");
    EXPECT_EQ(DumpedNumber(second.varsText, 200), 9);
    EXPECT_EQ(game.ReadBytes("gloval.sav"), before);
}

TEST(PersistentRecords, AShortGlobalFileFillsWhatItHolds) {
    GameFolder game;
    // %200 = 5, $200 = "x", then %201 cut off in the middle of its integer.
    game.WriteBytes("gloval.sav", std::string("\x05\0\0\0x\0\x09\0", 8));
    const EngineRun run = RunGame(game, "*define\ngame\n*start\nend\n");
    EXPECT_EQ(DumpedNumber(run.varsText, 200), 5);
    EXPECT_EQ(DumpedNumber(run.varsText, 201), 0);
    EXPECT_NE(run.varsText.find("$200=x"), std::string::npos);
}

TEST(PersistentRecords, ReadTextRecordHasOneBitPerScriptByteAndSurvivesTheNextRun) {
    GameFolder game;
    std::string script = "*define\nkidokuskip\ngame\n*start\nmov %0,1\nend\n";
    // The image is the file and one line feed for each of the 100 numbered files: 1003 bytes, whose last
    // three have no bit in the 125-byte record.
    script += std::string(903 - script.size(), ';');
    RunGame(game, script);
    const std::string record = game.ReadBytes("kidoku.dat");
    ASSERT_EQ(record.size(), 125u);
    const size_t movAt = script.find("mov %0");
    EXPECT_TRUE(uint8_t(record[movAt / 8]) >> (movAt % 8) & 1);
    // The second run starts from the first run's bits and only adds to them.
    game.Write("0.txt", script);
    RunGame(game, script);
    const std::string again = game.ReadBytes("kidoku.dat");
    for (size_t i = 0; i < record.size(); ++i) EXPECT_EQ(uint8_t(again[i]) & uint8_t(record[i]), uint8_t(record[i]));
}

TEST(PersistentRecords, EnvironmentRecordKeepsThePlayersMenuChoices) {
    GameFolder game;
    const std::string script = "*define\ngame\n*start\nwait 100\nend\n";
    RunGame(game, script, "+10 menu 40016\n+0 menu 40018\n+0 menu 40026\n");
    const std::string env = game.ReadBytes("envdata");
    ASSERT_GE(env.size(), 16u);
    EXPECT_EQ(IntAt(env, 4), 0);  // sound off
    EXPECT_EQ(IntAt(env, 8), 2);  // fast text
    // No menu events now: what the second run writes back comes from the record it read.
    RunGame(game, script);
    EXPECT_EQ(game.ReadBytes("envdata"), env);
}

TEST(PersistentRecords, EnvironmentRecordCarriesTheSaveFolderAndStaysInTheGameFolder) {
    GameFolder game;
    RunGame(game, "*define\nsavedir \"save\\\"\nglobalon\ngame\n*start\nmov %300,4\nend\n");
    EXPECT_TRUE(game.Exists("envdata"));
    EXPECT_FALSE(game.Exists("save/envdata"));
    EXPECT_TRUE(game.Exists("save/gloval.sav"));
    // The next start reads the folder from the record before its define block names it again.
    const EngineRun second = RunGame(game, "*define\ngame\n*start\nend\n");
    EXPECT_EQ(DumpedNumber(second.varsText, 300), 4);
}

TEST(PersistentRecords, LabelLogIsScrambledAndLetsLchkSeeLabelsOfEarlierRuns) {
    GameFolder game;
    RunGame(game, "*define\nlabellog\ngame\n*start\ngoto *seen\n*seen\nend\n");
    const std::string log = game.ReadBytes("Vantllog.dat");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find("SEEN"), std::string::npos);  // the names are not stored in the clear
    const EngineRun second = RunGame(game, "*define\nlabellog\ngame\n*start\nif lchk *seen mov %0,1\nend\n*seen\n");
    EXPECT_EQ(DumpedNumber(second.varsText, 0), 1);
}

TEST(PersistentRecords, DamagedRecordsAreIgnored) {
    GameFolder game;
    game.WriteBytes("Vantllog.dat", "99999\n\"abc");
    game.WriteBytes("envdata", std::string("\x01\0", 2));
    game.WriteBytes("kidoku.dat", std::string(100000, '\xff'));
    const EngineRun run = RunGame(game, "*define\nlabellog\nkidokuskip\ngame\n*start\nmov %0,1\nend\n");
    EXPECT_EQ(DumpedNumber(run.varsText, 0), 1);
    // Rewritten whole at the exit.
    EXPECT_EQ(game.ReadBytes("Vantllog.dat").substr(0, 2), "2\n");
}

// A game installed read-only: the records go to the player's own folder and come back from it. Root may
// write anywhere, so the engine runs as an unprivileged user for this when the test runs as root.
TEST(PersistentRecords, ReadOnlyGameFolderUsesThePerUserFolder) {
    GameFolder game;
    GameFolder home;
    game.Write("0.txt", "*define\nglobalon\ngame\n*start\nmov %250,%250+1\nend\n");
    ASSERT_EQ(chmod(home.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(game.Path().c_str(), 0555), 0);
    auto runOnce = [&] {
        const pid_t child = fork();
        if (child == 0) {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
            setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
            const std::string vars = home.Path() + "/vars.txt";
            execl(VANTRELLE_EXECUTABLE, VANTRELLE_EXECUTABLE, "--headless", "--dump-vars", vars.c_str(),
                  game.Path().c_str(), static_cast<char*>(nullptr));
            _exit(91);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(runOnce(), 0);
    ASSERT_EQ(runOnce(), 0);
    chmod(game.Path().c_str(), 0755);
    EXPECT_FALSE(game.Exists("gloval.sav"));
    EXPECT_EQ(DumpedNumber(home.ReadBytes("vars.txt"), 250), 2);
}

}  // namespace
}  // namespace vantrelle
