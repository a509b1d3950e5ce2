// Movies as a headless game plays them: frames in the movie rectangle at fixed virtual times, the last frame
// kept, the sound in the output, click-stop, asynchronous movies beside the script, and files that cannot
// be played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tests/sound/sound_fixtures.h"
#include "tests/support/movie_fixtures.h"
#include "tests/support/screenshot.h"

namespace vantrelle::testing {
namespace {

constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kGreen = 0x00ff00;

// A second of movie: half a second red, half a second blue, with a 441 Hz tone.
void WriteRedBlue(const GameFolder& game, const char* name = "m.avi") {
    WriteColourMovie(game, name, 64, 48, TwoColours(kRed, kBlue, 13), 441);
}

struct Shots {
    SoundRun run;
    std::vector<Screenshot> shots;
};

// Runs `body` with --audio-out, taking the screenshots s0.png, s1.png… at the given virtual times (ms from
// the start of the output; the game block starts at kGameStartMs).
Shots RunWithShots(const GameFolder& game, const std::string& body, std::vector<int> atMs, std::string events = "",
                   const std::string& define = "") {
    int last = 0;
    for (size_t i = 0; i < atMs.size(); ++i) {
        events += "+" + std::to_string(atMs[i] - last) + " shot s" + std::to_string(i) + ".png\n";
        last = atMs[i];
    }
    Shots result;
    result.run = RunWithAudio(game, body, define, events);
    for (size_t i = 0; i < atMs.size(); ++i)
        result.shots.push_back(ReadScreenshot(game.FullPath("s" + std::to_string(i) + ".png")));
    return result;
}

TEST(Movies, FramesShowInTheRectangleByTheirTimesAndTheLastOneStays) {
    GameFolder game;
    WriteRedBlue(game);
    const Shots r = RunWithShots(game, "bg #00ff00,1\nmovie \"m.avi\",pos,100,80,320,240\nwait 500",
                                 {kGameStartMs + 200, kGameStartMs + 800, kGameStartMs + 1300});
    ASSERT_EQ(r.run.run.exitStatus, 0) << r.run.run.stderrText;
    for (const Screenshot& s : r.shots) ASSERT_TRUE(s.Loaded());
    struct Probe {
        int shot, x, y;
        uint32_t colour;
    } probes[] = {
        {0, 260, 200, kRed},   {0, 100, 80, kRed},   {0, 419, 319, kRed},  // inside, at both corners
        {0, 99, 200, kGreen},  {0, 420, 200, kGreen}, {0, 260, 79, kGreen}, {0, 260, 320, kGreen},
        {1, 260, 200, kBlue},  {1, 50, 50, kGreen},
        {2, 260, 200, kBlue},  {2, 419, 319, kBlue},  {2, 99, 79, kGreen},  // after the end: the last frame
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(NearColour(r.shots[size_t(p.shot)].Rgb(p.x, p.y), p.colour))
            << "shot " << p.shot << " at " << p.x << "," << p.y << ": " << std::hex << r.shots[size_t(p.shot)].Rgb(p.x, p.y);
}

TEST(Movies, MpegplayAndAviCoverTheWindowAndGiveItBackAtTheEnd) {
    for (const char* command : {"mpegplay \"m.avi\",0", "avi \"m.avi\",0"}) {
        SCOPED_TRACE(command);
        GameFolder game;
        WriteRedBlue(game);
        const Shots r = RunWithShots(game, std::string("bg #00ff00,1\n") + command + "\nwait 500",
                                     {kGameStartMs + 200, kGameStartMs + 1300});
        ASSERT_EQ(r.run.run.exitStatus, 0) << r.run.run.stderrText;
        EXPECT_TRUE(NearColour(r.shots[0].Rgb(0, 0), kRed));
        EXPECT_TRUE(NearColour(r.shots[0].Rgb(639, 479), kRed));
        EXPECT_EQ(r.shots[1].Rgb(320, 240), kGreen);
    }
}

// avi shows the whole movie over the whole screen in every screen mode.
TEST(Movies, AviCoversTheScreenInEveryMode) {
    struct Mode {
        const char* line;
        int width, height;
    } modes[] = {{";mode400", 400, 300}, {";mode320", 320, 240}, {";mode800", 800, 600}, {"", 640, 480}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.width);
        GameFolder game;
        WriteHalvesMovie(game, "h.avi", 64, 48, kRed, kBlue, 25);
        game.Write("0.txt", std::string(m.line) + "\n*define\ngame\n*start\navi \"h.avi\",0\nend\n");
        EngineRunOptions options;
        options.events = "+" + std::to_string(kGameStartMs + 300) + " shot s.png\n";
        const EngineRun run = RunEngineHeadless(game, options);
        ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
        const Screenshot shot = ReadScreenshot(game.FullPath("s.png"));
        ASSERT_TRUE(shot.Loaded());
        const int w = m.width, h = m.height;
        EXPECT_TRUE(NearColour(shot.Rgb(w / 4, h / 2), kRed)) << std::hex << shot.Rgb(w / 4, h / 2);
        EXPECT_TRUE(NearColour(shot.Rgb(w * 3 / 4, h / 2), kBlue)) << std::hex << shot.Rgb(w * 3 / 4, h / 2);
        EXPECT_TRUE(NearColour(shot.Rgb(w - 1, h - 1), kBlue)) << std::hex << shot.Rgb(w - 1, h - 1);
    }
}

// A file with a sound and no picture plays its sound, as long as it lasts.
TEST(Movies, TheSoundPlaysThroughTheMixerWhileThePictureRuns) {
    for (const char* file : {"m.avi", "tone.wav"}) {
        SCOPED_TRACE(file);
        GameFolder game;
        WriteRedBlue(game);
        game.WriteBytes("tone.wav", WavBytes(kRate, 1, Sine(size_t(kRate), kRate, 441, 8000)));
        const SoundRun r = RunWithAudio(game, std::string("mpegplay \"") + file + "\",0\nwait 500");
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        const size_t start = FrameAt(kGameStartMs);
        EXPECT_NEAR(r.audio.Rms(start + FrameAt(100), start + FrameAt(900)), 8000 / std::sqrt(2.0), 700);
        EXPECT_EQ(r.audio.Peak(start + FrameAt(1150), start + FrameAt(1450)), 0) << "silent after the movie";
    }
}

// How long the script stood in the movie command: `resettimer` before and `gettimer %1` after.
TEST(Movies, AClickEndsTheMovieOnlyWhenTheCommandAllowsIt) {
    struct Case {
        const char* command;
        bool clickStops;
        const char* input = "click 10 10";  // Enter and Space are clicks too
    } cases[] = {
        {"mpegplay \"m.avi\",1", true},
        {"mpegplay \"m.avi\",0", false},
        {"avi \"m.avi\",1", true},
        {"avi \"m.avi\",0", false},
        {"movie \"m.avi\",click", true},
        {"movie \"m.avi\"", false},
        {"mpegplay2 %2,\"m.avi\",1", true},
        {"mpegplay \"m.avi\",1", true, "key Return"},
        {"movie \"m.avi\",click", true, "char space"},
        {"avi \"m.avi\",0", false, "key Return"},
        {"mpegplay \"m.avi\",1", false, "rclick 10 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " / " + c.input);
        GameFolder game;
        WriteRedBlue(game);
        game.Write("0.txt", std::string("*define\ngame\n*start\nresettimer\n") + c.command + "\ngettimer %1\nend\n");
        EngineRunOptions options;
        options.dumpVars = true;
        options.events = "+" + std::to_string(kGameStartMs + 300) + " " + c.input + "\n";
        const EngineRun run = RunEngineHeadless(game, options);
        ASSERT_EQ(run.exitStatus, 0) << run.stdoutText << run.stderrText;
        const int ms = DumpedNumber(run.varsText, 1);
        if (c.clickStops) {
            EXPECT_GE(ms, 290);
            EXPECT_LE(ms, 400);
        } else {
            EXPECT_GE(ms, 1030);
            EXPECT_LE(ms, 1200);
        }
    }
}

TEST(Movies, AnAsynchronousMoviePlaysBesideTheScriptUntilMovieStop) {
    GameFolder game;
    WriteColourMovie(game, "long.avi", 64, 48, TwoColours(kRed, kBlue, 50), 441);  // four seconds
    const Shots r = RunWithShots(
        game, "movie \"long.avi\",pos,0,0,200,100,async\nmov %1,7\nwait 2500\nmovie stop\nmov %2,8\nwait 1000",
        {kGameStartMs + 300, kGameStartMs + 2300, kGameStartMs + 3000});
    ASSERT_EQ(r.run.run.exitStatus, 0) << r.run.run.stderrText;
    EXPECT_TRUE(NearColour(r.shots[0].Rgb(100, 50), kRed));
    EXPECT_TRUE(NearColour(r.shots[1].Rgb(100, 50), kBlue));
    EXPECT_TRUE(NearColour(r.shots[2].Rgb(100, 50), kBlue)) << "the frame shown at the stop stays";
    EXPECT_EQ(r.shots[2].Rgb(300, 300), 0u);
    const size_t start = FrameAt(kGameStartMs);
    EXPECT_GT(r.run.audio.Rms(start + FrameAt(200), start + FrameAt(2400)), 4000);
    EXPECT_EQ(r.run.audio.Peak(start + FrameAt(2550), start + FrameAt(3400)), 0) << "movie stop ends the sound";
}

// A movie plays above the picture: what the script shows meanwhile (a background, text) stays under the
// movie's rectangle even between two of its frames, and shows there once `movie stop` has ended it.
TEST(Movies, AnAsynchronousMovieStaysAboveWhatTheScriptShows) {
    GameFolder game;
    WriteColourMovie(game, "long.avi", 64, 48, TwoColours(kRed, kBlue, 50), 441);  // four seconds
    const Shots r = RunWithShots(game,
                                 "movie \"long.avi\",pos,0,0,320,240,async\nwait 300\nbg #00ff00,1\n"
                                 "wait 300\nbg #ffffff,1\nwait 300\nmovie stop\nbg #00ff00,1\nwait 300",
                                 {kGameStartMs + 305, kGameStartMs + 315, kGameStartMs + 605, kGameStartMs + 1050});
    ASSERT_EQ(r.run.run.exitStatus, 0) << r.run.run.stderrText;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(NearColour(r.shots[size_t(i)].Rgb(160, 120), kRed)) << "shot " << i << ": " << std::hex << r.shots[size_t(i)].Rgb(160, 120);
        EXPECT_EQ(r.shots[size_t(i)].Rgb(400, 300), i < 2 ? kGreen : 0xffffffu) << "shot " << i;
    }
    EXPECT_EQ(r.shots[3].Rgb(160, 120), kGreen) << "after movie stop";
}

// An asynchronous movie without `loop` that has come to its end keeps its last frame on top until
// `movie stop`, which leaves the frame in the picture the next change of the screen replaces.
TEST(Movies, AnEndedAsynchronousMovieKeepsItsLastFrameOnTopUntilMovieStop) {
    GameFolder game;
    WriteRedBlue(game);
    const Shots r = RunWithShots(game,
                                 "movie \"m.avi\",pos,0,0,320,240,async\nwait 1500\nbg #00ff00,1\nwait 300\n"
                                 "movie stop\nwait 300\nbg #ffffff,1\nwait 300",
                                 {kGameStartMs + 1700, kGameStartMs + 2000, kGameStartMs + 2300});
    ASSERT_EQ(r.run.run.exitStatus, 0) << r.run.run.stderrText;
    const uint32_t want[] = {kBlue, kBlue, 0xffffff};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(NearColour(r.shots[i].Rgb(160, 120), want[i])) << "shot " << i << ": " << std::hex << r.shots[i].Rgb(160, 120);
    EXPECT_EQ(r.shots[0].Rgb(400, 300), kGreen);
}

// A movie started while another plays takes the other off the screen: the picture under its rectangle
// shows again.
TEST(Movies, ANewMovieTakesTheOneBeforeItOffTheScreen) {
    GameFolder game;
    WriteColourMovie(game, "long.avi", 64, 48, TwoColours(kRed, kBlue, 50), 441);
    const Shots r = RunWithShots(game,
                                 "bg #00ff00,1\nmovie \"long.avi\",pos,0,0,200,100,async\nwait 300\n"
                                 "movie \"long.avi\",pos,300,300,100,100,async\nwait 300\nmovie stop",
                                 {kGameStartMs + 200, kGameStartMs + 500});
    ASSERT_EQ(r.run.run.exitStatus, 0) << r.run.run.stderrText;
    EXPECT_TRUE(NearColour(r.shots[0].Rgb(100, 50), kRed));
    EXPECT_EQ(r.shots[1].Rgb(100, 50), kGreen) << std::hex << r.shots[1].Rgb(100, 50);
    EXPECT_TRUE(NearColour(r.shots[1].Rgb(350, 350), kRed));
}

TEST(Movies, ALoopingAsynchronousMovieStartsAgainAtItsEnd) {
    GameFolder game;
    WriteRedBlue(game);
    const Shots r = RunWithShots(game, "movie \"m.avi\",loop,async\nwait 2000\nmovie stop",
                                 {kGameStartMs + 1200, kGameStartMs + 1800});
    ASSERT_EQ(r.run.run.exitStatus, 0) << r.run.run.stderrText;
    EXPECT_TRUE(NearColour(r.shots[0].Rgb(320, 240), kRed)) << std::hex << r.shots[0].Rgb(320, 240);
    EXPECT_TRUE(NearColour(r.shots[1].Rgb(320, 240), kBlue)) << std::hex << r.shots[1].Rgb(320, 240);
}

// Every kind of reset takes an asynchronous movie off: its picture and its sound end with the reset, and
// the title that follows is not drawn over. %300 is global, so the second round skips the movie.
TEST(Movies, AResetStopsAnAsynchronousMovieAndItsSound) {
    struct Case {
        const char* how;
        const char* define;
        const char* trigger;  // what the first round does after starting the movie
        const char* events;   // delivered before the screenshots
    } cases[] = {
        {"the reset command", "", "wait 500\nreset", ""},
        {"the right-click menu's reset", "rmenu \"リセット\",reset", "textspeed 0\nあいう@",
         "+800 rclick\n+150 key Down\n+150 key Return\n+150 key Left\n+150 key Return\n"},
        {"the menu bar's reset", "", "wait 1000", "+800 menu 40028\n+0 answer yes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        GameFolder game;
        WriteColourMovie(game, "long.avi", 64, 48, TwoColours(kRed, kBlue, 50), 441);  // four seconds
        const std::string body = std::string("mov %300,%300+1\nif %300>1 goto *again\n") +
                                 "movie \"long.avi\",pos,0,0,200,100,loop,async\n" + c.trigger +
                                 "\n*again\nmov %1,%300\nwait 1500";
        // The screenshot and the silence are taken 2.2 s after the start, when every reset has happened.
        int delivered = 0;
        for (const char* p = c.events; *p == '+'; p = std::strchr(p, '\n') + 1) delivered += std::atoi(p + 1);
        ASSERT_LE(delivered, 1500);
        const std::string events = std::string(c.events) + "+" + std::to_string(2200 - delivered) + " shot after.png\n+0 vars vars.txt\n";
        const SoundRun r = RunWithAudio(game, body, c.define, events);
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        EXPECT_EQ(DumpedNumber(game.ReadBytes("vars.txt"), 1), 2) << "the game block ran a second time";
        const Screenshot after = ReadScreenshot(game.FullPath("after.png"));
        ASSERT_TRUE(after.Loaded());
        EXPECT_EQ(after.Rgb(100, 50), 0u) << "the movie's picture after the reset: " << std::hex << after.Rgb(100, 50);
        const size_t start = FrameAt(kGameStartMs);
        EXPECT_GT(r.audio.Rms(start + FrameAt(100), start + FrameAt(400)), 4000) << "the movie plays before the reset";
        EXPECT_EQ(r.audio.Peak(FrameAt(2100), FrameAt(3500)), 0) << "the reset ends the movie's sound";
    }
}

// definereset loads the script and runs the define block again (half a second of waits) before the reset:
// the movie is silent from the command on. The run ends at --max-time in the second define block.
TEST(Movies, DefineresetStopsAnAsynchronousMovieAtOnce) {
    GameFolder game;
    WriteColourMovie(game, "long.avi", 64, 48, TwoColours(kRed, kBlue, 50), 441);
    const SoundRun r = RunWithAudio(game, "movie \"long.avi\",async\nwait 500\ndefinereset", "", "", kGameStartMs + 900);
    EXPECT_EQ(r.run.exitStatus, 3) << r.run.stderrText;
    const size_t start = FrameAt(kGameStartMs);
    EXPECT_GT(r.audio.Rms(start + FrameAt(100), start + FrameAt(400)), 4000);
    EXPECT_EQ(r.audio.Peak(start + FrameAt(550), start + FrameAt(900)), 0);
}

TEST(Movies, FilesThatCannotBePlayed) {
    struct Case {
        const char* what;
        const char* define;
        const char* body;
        int status;
        const char* output;  // expected in what the run printed; empty: nothing to check
        int result;          // %1 after the run (when it ended normally)
    } cases[] = {
        {"a good movie gives 1", "", "mpegplay2 %1,\"m.avi\",0", 0, "", 1},
        {"a file that is no movie gives 0", "", "mov %1,5\nmpegplay2 %1,\"bad.avi\",0", 0, "", 0},
        {"a sound without a picture gives 1", "", "mpegplay2 %1,\"tone.wav\",0", 0, "", 1},
        {"movie on a file that is no movie goes on", "", "movie \"bad.avi\"\nmov %1,3", 0, "", 3},
        {"a missing file is a load error", "", "mpegplay \"none.avi\",0", 1, "ファイルnone.aviを開けません。", 0},
        {"the load error titled", "", "movie \"none.avi\"", 1, "[ロードエラー]", 0},
        {"noloaderror goes on", "noloaderror", "avi \"none.avi\",0\nmov %1,4", 0, "", 4},
        {"avi on a file that is no movie", "", "avi \"bad.avi\",0", 1, "[AVI Error 1]", 0},
        {"movie with a wrong word", "", "movie \"m.avi\",fast", 1, "movie命令に与えるパラメータが間違っています。", 0},
        {"movie s… other than stop", "", "movie start", 1, "movie命令への指定が間違っています。", 0},
        {"mpegplay2 without a variable", "", "mpegplay2 \"m.avi\",0", 1, "mpegplay2の第一引数は数字変数です。", 0},
        {"movie stop with nothing playing", "", "movie stop\nmov %1,6", 0, "", 6},
        {"swf does nothing", "", "swf \"x.swf\"\nmov %1,2", 0, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        WriteRedBlue(game);
        game.WriteBytes("bad.avi", "RIFF\x10\0\0\0AVI LIST garbage");
        game.WriteBytes("tone.wav", WavBytes(kRate, 1, Sine(size_t(kRate / 10), kRate, 441, 8000)));
        game.Write("0.txt", std::string("*define\n") + c.define + "\ngame\n*start\n" + c.body + "\nend\n");
        EngineRunOptions options;
        options.dumpVars = true;
        const EngineRun run = RunEngineHeadless(game, options);
        EXPECT_EQ(run.exitStatus, c.status) << run.stdoutText << run.stderrText;
        if (*c.output) {
            const std::string said = run.stdoutText + run.stderrText;
            EXPECT_NE(said.find(c.output), std::string::npos) << said;
        }
        if (c.status == 0) {
            EXPECT_EQ(DumpedNumber(run.varsText, 1), c.result);
        }
    }
}

}  // namespace
}  // namespace vantrelle::testing
