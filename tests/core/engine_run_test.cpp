// Whole-engine runs of the vantrelle executable, headless: exit statuses, messages, trace, screenshots.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::RunEngineHeadless;

// For messages whose full wording a test leaves open. EXPECT_TRUE sees just the bool, so the
// stderr checks below also stream the searched text, or a failure would not show what the engine
// printed.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The smallest complete game: a define block closed by game, then a *start block. Stderr must be
// empty too, so a stray message fails the test even when the status is 0.
TEST(EngineRun, EndExitsWithStatusZero) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nend\n");
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");
}

TEST(EngineRun, ScriptErrorShowsTheBoxOnStderrAndExitsWithOne) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nfoo\n");
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 1);
    // The excerpt holds up to two earlier lines marked | and then the failing line marked >. Lines
    // count from 1, so foo, the fourth line, is line:4 and *define has already dropped out of the
    // excerpt.
    EXPECT_EQ(run.stderrText, "[構文エラー] 不正な命令\"foo\"です。\n\n0.txt line:4\n\n|game\n|*start\n>foo\n");
}

TEST(EngineRun, ErrorInALaterFileNamesThatFile) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\n");
    game.Write("02.txt", "\n\nbogus\n");
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(Contains(run.stderrText, "02.txt line:3\n")) << run.stderrText;
}

TEST(EngineRun, ErrorsNameTheLineTheyBelongTo) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;
        const char* stderrText;
    };
    const Case cases[] = {
        {"running off the end reports the last line of the last file",
         {{"0.txt", "*define\ngame\n*start\nmov %0,1\n\n\n"}},
         "[スクリプトエラー] ファイルの終端に達しました。\n\n0.txt line:4\n\n|game\n|*start\n>mov %0,1\n"},
        {"the last file is the last one loaded, wherever its number",
         {{"0.txt", "*define\ngame\n*start\n"}, {"07.txt", "mov %0,1\nmov %1,2\n"}},
         "[スクリプトエラー] ファイルの終端に達しました。\n\n07.txt line:2\n\n|\n|mov %0,1\n>mov %1,2\n"},
        {"a label defined twice is reported on its second line",
         {{"0.txt", "*define\ngame\n*start\n*Start  \nend\n"}},
         "[エラー] ラベル*startの多重定義です。\n\n0.txt line:4\n\n|game\n|*start\n>*Start  \n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, since a file left from the previous one, such as 07.txt,
        // would be loaded as part of the next script.
        GameFolder game;
        for (const auto& [name, text] : c.files) game.Write(name, text);
        const EngineRun run = RunEngineHeadless(game);
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.stderrText, c.stderrText) << c.what;
    }
}

TEST(EngineRun, AUtf8ScriptPlaysAsWrittenAndACharacterShiftJisLacksIsAnError) {
    GameFolder game;
    game.WriteBytes("0.txt", "*define\ngame\n*start\nmov $0,\"日本語〜\"\nend\n");
    EngineRunOptions options;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // The dump is compared with the Shift-JIS form of the text, so the UTF-8 script must have been
    // converted before the assignment stored it.
    EXPECT_EQ(run.varsText, "$0=" + testing::Sjis("日本語〜") + "\n");  // the variable's own bytes

    GameFolder bad;
    bad.WriteBytes("0.txt", "*define\ngame\n*start\n;comment\nmov $0,\"한\"\nend\n");
    const EngineRun refused = RunEngineHeadless(bad);
    EXPECT_EQ(refused.exitStatus, 1);
    // The excerpt breaks off just before the character that cannot be converted, which is why its
    // last row ends at the opening quote. The line number still counts from the top of the file:
    // the comment line is 4 and mov is 5.
    EXPECT_EQ(refused.stderrText,
              "[スクリプトエラー] UTF-8で書かれたスクリプトの文字U+D55CはShift-JISにありません。\n\n0.txt line:5\n"
              "\n|*start\n|;comment\n>mov $0,\"\n");
}

TEST(EngineRun, EventsThatDoNotTouchTheGameChangeNothingItShows) {
    // A 4000 ms shutter and a cross-fade; the game block starts at 505 ms. One run takes a single shot
    // 1500 ms into the shutter; the other takes a shot, a variable dump and a pointer move every 10 ms.
    const std::string script =
        ";mode320\n*define\neffect 2,2,4000\neffect 3,10,300\ngame\n*start\nbg white,1\nresettimer\nbg black,2\n"
        "gettimer %0\nbg white,3\ngettimer %1\nend\n";
    // Offsets count from the event before, not from the start of the run. The first shot is at 5
    // ms, s1 at 15 ms and s2 at 25 ms; +0 keeps an event at the same moment as its predecessor.
    std::string busy = "+5 shot s0.png\n";
    for (int i = 1; i <= 200; ++i) {
        busy += "+10 shot s" + std::to_string(i) + ".png\n";
        // Every tenth shot brings a dump and a move, which makes 20 of each, 100 ms apart. Because
        // they use +0 they do not shift the later shots.
        if (i % 10 == 0) busy += "+0 vars v.txt\n+0 move 300 " + std::to_string(i) + "\n";
    }
    // Holds the dumped variables followed by the PNG bytes of the frame at 2005 ms, so one
    // comparison covers both timing and picture.
    std::string varsOf[2];
    for (int run = 0; run < 2; ++run) {
        GameFolder game;
        game.Write("0.txt", script);
        EngineRunOptions options;
        options.events = run == 0 ? "+2005 shot one.png\n" : busy;
        options.dumpVars = true;
        const EngineRun result = RunEngineHeadless(game, options);
        // Stops the test here on failure, because the screenshot read below means nothing if the
        // run did not finish.
        ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
        varsOf[run] = result.varsText;
        if (run == 0) {
            varsOf[0] += game.ReadBytes("one.png");
        } else {
            varsOf[1] += game.ReadBytes("s200.png");  // due at 5 + 200 × 10 = 2005 ms as well
        }
    }
    // Compared as a bool, since EXPECT_EQ would print the binary PNG data on a mismatch.
    EXPECT_TRUE(varsOf[0] == varsOf[1]) << "the runs differ in their timings or in the frame at 2005 ms";
}

// No 0.txt exists in these folders. The names cover one digit, a leading zero and the two-digit
// number 99.
TEST(EngineRun, AGameMayStartAtAnyNumberedFile) {
    for (const char* name : {"1.txt", "05.txt", "99.txt"}) {
        GameFolder game;
        game.Write(name, "*define\ngame\n*start\nend\n");
        const EngineRun run = RunEngineHeadless(game);
        EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.stderrText;
    }
}

// A script without *define is still found and loaded, so this counts as a script error with status
// 1 and not as a bad start with status 2.
TEST(EngineRun, MissingDefineLabelIsReported) {
    GameFolder game;
    game.Write("0.txt", "*start\nend\n");
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(Contains(run.stderrText, "[ラベルエラー] ラベル*defineは存在しません")) << run.stderrText;
}

// Status 2 stands for a run refused before the script plays, as opposed to 1 for an error in the
// script. The folder stays empty in all four cases, yet the two option cases complain about the
// option, so arguments are judged before the folder's content.
TEST(EngineRun, BadStartsExitWithTwoAndSayWhy) {
    GameFolder empty;
    struct Case {
        std::vector<std::string> args;
        bool passFolder;
        const char* says;
    } cases[] = {
        {{}, true, "holds no script"},
        {{"/nonexistent/game"}, false, "does not exist"},
        {{"--bogus"}, true, "unknown option --bogus"},
        {{"--max-time", "soon"}, true, "--max-time needs a number"},
    };
    for (const auto& c : cases) {
        EngineRunOptions options;
        options.extraArgs = c.args;
        options.passGameFolder = c.passFolder;
        const EngineRun run = RunEngineHeadless(empty, options);
        EXPECT_EQ(run.exitStatus, 2) << c.says;
        EXPECT_TRUE(Contains(run.stderrText, c.says)) << run.stderrText;
    }
}

TEST(EngineRun, BadEventsFileExitsWithTwoNamingTheLine) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nend\n");
    EngineRunOptions options;
    // The first line is valid, which makes the reported 2 a true line number and not just the
    // first line read. The script alone would exit with 0, so the status comes from the events
    // file.
    options.events = "+10 click 5 5\n+10 fly\n";
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(Contains(run.stderrText, "events.txt:2: unknown event 'fly'")) << run.stderrText;
}

TEST(EngineRun, UnreadableScriptFileExitsWithTwo) {
    // Permission bits do not stop root from reading, so the chmod below would have no effect and
    // the start would succeed.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nend\n");
    // 0.txt is a complete game by itself; the unreadable second file must stop the start even
    // though the script would not need it.
    game.Write("1.txt", "x");
    chmod(game.FullPath("1.txt").c_str(), 0);
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_TRUE(Contains(run.stderrText, "1.txt")) << run.stderrText;
}

TEST(EngineRun, TimeLimitExitsWithThreeAndStillTakesTheScreenshot) {
    GameFolder game;
    // definereset leads back to the define block and from there to *start, so the script does not
    // end by itself and the 2000 ms limit has to stop it.
    game.Write("0.txt", ";mode800\n*define\ngame\n*start\n*loop\ndefinereset\n");
    EngineRunOptions options;
    options.maxTimeMs = 2000;
    options.screenshot = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 3);
    int w = 0, h = 0;
    // Must succeed before the sizes are checked, since w and h still hold 0 if the PNG could not
    // be read.
    ASSERT_TRUE(testing::PngSize(run.screenshotPath, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

TEST(EngineRun, ScreenshotHasTheGameSize) {
    struct Case {
        const char* modeLine;
        int w, h;
    } cases[] = {{"", 640, 480}, {";mode400\n", 400, 300}, {";mode320,value100\n", 320, 240}};
    for (const auto& c : cases) {
        GameFolder game;
        game.Write("0.txt", std::string(c.modeLine) + "*define\ngame\n*start\nend\n");
        EngineRunOptions options;
        options.screenshot = true;
        const EngineRun run = RunEngineHeadless(game, options);
        EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
        int w = 0, h = 0;
        ASSERT_TRUE(testing::PngSize(run.screenshotPath, w, h)) << c.modeLine;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(EngineRun, TraceShowsCommandsAndDisplayLinesWithTheirPlace) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nこんにちは\n*x:END\n");
    EngineRunOptions options;
    options.trace = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0);
    // Labels leave no line of their own: *define and *start are absent, and *x:END shows just the
    // command after the colon, in lower case. Display text appears in quotes.
    EXPECT_EQ(run.stderrText, "0.txt:2 game\n0.txt:4 \"こんにちは\"\n0.txt:5 end\n");
}

TEST(EngineRun, ScrambledScriptRuns) {
    GameFolder game;
    std::string script = "*define\ngame\n*start\nend\n";
    // XOR with the same value undoes itself, so applying 0x84 to the plain text gives the bytes
    // that the engine turns back into the script. Line breaks are changed as well.
    for (char& c : script) c = char(uint8_t(c) ^ 0x84);
    // WriteBytes, because the scrambled data is no longer text.
    game.WriteBytes("vantrel.dat", script);
    EXPECT_EQ(RunEngineHeadless(game).exitStatus, 0);
}

TEST(EngineRun, DefineresetRunsTheDefineBlockAgain) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\n*again\ndefinereset\n");
    EngineRunOptions options;
    options.trace = true;
    options.maxTimeMs = 1200;  // the define phase takes 505 ms of virtual time: two rounds fit
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 3);
    size_t rounds = 0;
    // Stepping one byte past a match keeps find from returning the same one again.
    for (size_t at = 0; (at = run.stderrText.find("0.txt:2 game\n", at)) != std::string::npos; ++at) ++rounds;
    // The game line is traced as the command starts, at 0, 505 and 1010 ms. The third round would
    // need until 1515 ms and is cut off at 1200, so it is counted although it does not finish.
    EXPECT_EQ(rounds, 3u);
}

TEST(EngineRun, CloseRequestAsksAndHonoursTheAnswer) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\n*loop\ndefinereset\n");
    EngineRunOptions options;
    options.maxTimeMs = 5000;
    // The requests fall at 100 and 200 ms, each answered at the same moment. After no the game
    // must go on, or the second question would be missing from stderr; after yes it ends with 0,
    // where reaching the 5000 ms limit would give 3.
    options.events = "+100 quit\n+0 answer no\n+100 quit\n+0 answer yes\n";
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "[終了確認] 終了しますか？\n[終了確認] 終了しますか？\n");
}

TEST(EngineRun, DumpVarsWritesTheFileAtExit) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nend\n");
    EngineRunOptions options;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0);
    // An empty varsText alone would not prove that a dump was written, so the file itself is
    // checked. This script sets no variable, hence the empty content.
    EXPECT_TRUE(game.Exists("vars.txt"));
    EXPECT_EQ(run.varsText, "");
}

TEST(EngineRun, SecondInstanceOnTheSameFolderIsRefused) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\n*loop\ndefinereset\n");
    // The first engine runs until its real-time limit kills it; the second must be refused meanwhile.
    pid_t first = fork();
    if (first == 0) {
        EngineRunOptions options;
        // About 46 days of virtual time, so that timeoutSeconds ends this run first. The value
        // fits an unsigned 32-bit number but not a signed one.
        options.maxTimeMs = 4000000000u;
        options.timeoutSeconds = 5;
        RunEngineHeadless(game, options);
        // Leaves the child without running destructors or exit handlers, so the child neither
        // destroys its copy of the game folder object nor goes on into the remaining tests.
        _exit(0);
    }
    EngineRun second;
    // The first engine needs a moment before it holds the folder, so a second run that gets in too
    // early is simply repeated. The pauses add up to 4 s, less than the 5 s the first engine may
    // run.
    for (int attempt = 0; attempt < 40; ++attempt) {
        usleep(100000);
        second = RunEngineHeadless(game);
        if (second.exitStatus == 2) break;
    }
    // Reaps the child and keeps the folder object alive until the first engine is done with it.
    waitpid(first, nullptr, 0);
    EXPECT_EQ(second.exitStatus, 2);
    EXPECT_EQ(second.stderrText, "[起動エラー] 同時に二つ実行しないでください\n");
}

TEST(EngineRun, VersionAndHelp) {
    GameFolder game;
    EngineRunOptions options;
    options.passGameFolder = false;
    options.extraArgs = {"--version"};
    EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0);
    // The first line is exactly 23 bytes with its line break; whatever follows it is left open.
    EXPECT_EQ(run.stdoutText.substr(0, 23), "Vantrelle Version 2.49\n");
    options.extraArgs = {"--help"};
    run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(Contains(run.stdoutText, "--dump-vars FILE"));
}

}  // namespace
}  // namespace vantrelle
