// --check (every problem of a script found without running it) and --lenient (unknown commands skipped).
#include <gtest/gtest.h>

#include <string>

#include "core/script_image.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

// The commands of the index that are not built yet are reported too; which they are changes as the engine
// grows, so those lines are left out here.
EngineRun Check(const GameFolder& game) {
    // The reports come on standard output, so the run is kept whole and only stdoutText is
    // replaced by the filtered lines; exitStatus stays as the engine returned it.
    EngineRunOptions options;
    options.extraArgs = {"--check"};
    EngineRun run = RunEngineHeadless(game, options);
    std::string kept;
    size_t start = 0;
    while (start < run.stdoutText.size()) {
        size_t end = run.stdoutText.find('\n', start);
        // Each piece takes its line feed along, so kept lines join up unchanged. With "ab\ncd" the
        // first end is 3, and the second search finds nothing and ends at the text size, 5.
        end = end == std::string::npos ? run.stdoutText.size() : end + 1;
        const std::string line = run.stdoutText.substr(start, end - start);
        if (line.find(" is not built yet in this engine") == std::string::npos) kept += line;
        start = end;
    }
    run.stdoutText = kept;
    return run;
}

TEST(ScriptCheck, ReportsOneOfEachProblemWithItsLine) {
    GameFolder game;
    // Empty files are enough, since the check only reports whether a named file is there. The
    // script writes the sound as se\here.wav, which must match the folder se with its forward
    // slash.
    game.WriteBytes("here.bmp", "");
    game.WriteBytes("se/here.wav", "");
    game.Write("0.txt",
               "*define\n"
               "numalias days,1\n"
               "numalias days,2\n"
               "stralias title,\"a\"\n"
               "stralias title,`b`\n"
               "defsub greet\n"
               "setwindw 1,2\n"
               "bg \"here.bmp\",1\n"
               "これは表示文\n"
               "game\n"
               "*start\n"
               "greet 1:_greet\n"
               "goto *nowhere\n"
               "if %0 == 1 gosub *missing\n"
               "trap *gone:mov %1,%2*3\n"
               "mov $0,\"open\n"
               "bg \"here.bmp\",1:bg \":a;gone.bmp\",1:bg `lost.bmp`,1:bg #ffffff,1\n"
               "wave \"se\\here.wav\":dwave 0,\"se/lost.wav\":play \"*2\"\n"
               "mpegplay \"intro.mpg\",1\n"
               "clickstr \"。\",1\n"
               "vnarration01\n"
               "jumpb\n"
               "*start\n"
               "jumpf\n"
               "end\n"
               "*greet\n"
               "return\n");
    const EngineRun run = Check(game);
    EXPECT_EQ(run.exitStatus, 1) << run.stderrText;
    EXPECT_EQ(run.stdoutText,
              "0.txt:3: numalias days is defined twice (first at 0.txt:2)\n"
              "0.txt:5: stralias title is defined twice (first at 0.txt:4)\n"
              "0.txt:7: unknown command setwindw\n"
              "0.txt:8: bg is a game-block command, used in the define block\n"
              "0.txt:9: text in the define block (only commands may stand there)\n"
              "0.txt:12: unknown command greet\n"
              "0.txt:13: label *nowhere does not exist\n"
              "0.txt:14: label *missing does not exist\n"
              "0.txt:15: label *gone does not exist\n"
              "0.txt:16: the string is not closed on its line\n"
              "0.txt:17: file gone.bmp is neither in the game folder nor in its archives\n"
              "0.txt:17: file lost.bmp is neither in the game folder nor in its archives\n"
              "0.txt:18: file se/lost.wav is neither in the game folder nor in its archives\n"
              "0.txt:19: file intro.mpg is neither in the game folder nor in its archives\n"
              "0.txt:20: clickstr is a define-block command, used in the game block\n"
              "0.txt:22: jumpb finds no ~ before it\n"
              "0.txt:23: label *start is defined twice (first at 0.txt:11)\n"
              "0.txt:24: jumpf finds no ~ after it\n");
}

TEST(ScriptCheck, CleanGameIsSilent) {
    GameFolder game;
    // This script has the good counterparts of the problems above: the defsub name has its label,
    // jumpb has a '~' before it, and text stands only in the game block.
    game.Write("0.txt", "*define\nnumalias x,1\ndefsub hello\ngame\n*start\n~\nhello:`Good night.`\\\n"
                        "if %x == 0 jumpb\nend\n*hello\nreturn\n");
    const EngineRun run = Check(game);
    EXPECT_EQ(run.exitStatus, 0) << run.stdoutText;
    EXPECT_EQ(run.stdoutText, "");
}

TEST(ScriptCheck, NamesTheUtf8CharacterShiftJisCannotHold) {
    GameFolder game;
    // The escapes are the UTF-8 bytes of U+D55C and of the ideographic full stop. Shift-JIS has
    // the full stop, so only the first character is reported, on the fifth line.
    game.WriteBytes("0.txt", "*define\ngame\n*start\nbg white,1\n\xED\x95\x9C\xE3\x80\x82@\nend\n");
    const EngineRun run = Check(game);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.stdoutText, "0.txt:5: a character that Shift-JIS cannot hold (U+D55C)\n");
}

TEST(ScriptCheck, ReadsTheScrambledForm) {
    GameFolder game;
    std::string bytes = "*define\ngame\n*start\nfrob\nend\n";
    // XOR with the same key both scrambles and restores. The byte is taken as unsigned first, so
    // that a negative char is not sign-extended.
    for (char& c : bytes) c = char(uint8_t(c) ^ kScrambleKeyD);
    game.WriteBytes("vantrel.dat", bytes);
    const EngineRun run = Check(game);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.stdoutText, "vantrel.dat:4: unknown command frob\n");
}

TEST(Lenient, SkipsAMisspeltSettingAndGoesOn) {
    GameFolder game;
    // Skipping must find the end of the bad statement. The colon inside "a:b" does not end it, the
    // semicolon starts a comment so %1 stays unset, and after frobnicate 1 the next colon lets mov
    // %3,4 run.
    game.Write("0.txt", "*define\nsetwindw 1,\"a:b\",2;mov %1,5\ngame\n*start\nmov %2,3:frobnicate 1:mov %3,4\n"
                        "clickstr \"。\",2:mov %4,5\nend\n");
    EngineRunOptions options;
    // The dumped variables show which statements ran: %2, %3 and %4 get their values around the
    // skipped commands, and %1 is absent.
    options.dumpVars = true;
    options.extraArgs = {"--lenient"};
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // The notices are searched for within stderrText, not compared with the whole of it, so other
    // output there does not matter.
    EXPECT_NE(run.stderrText.find("0.txt:2: unknown command setwindw (skipped)\n"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("0.txt:5: unknown command frobnicate (skipped)\n"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("0.txt:6: clickstr is not a command of the game block (skipped)\n"),
              std::string::npos) << run.stderrText;
    EXPECT_EQ(run.varsText, "%2=3\n%3=4\n%4=5\n");

    // Without it the script error stays.
    const EngineRun strict = RunEngineHeadless(game);
    EXPECT_EQ(strict.exitStatus, 1);
    EXPECT_NE(strict.stderrText.find("不正な命令\"setwindw\"です。"), std::string::npos) << strict.stderrText;
}

}  // namespace
}  // namespace vantrelle
