// CD tracks, the music stream's voices and fades, and click voices, as a headless game plays them.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/sound_fixtures.h"

namespace vantrelle::testing {
namespace {

int Level(int value, int attenuation) {
    if (attenuation >= 100) return 0;
    const int gain = int(std::lround(65536.0 * std::pow(10.0, -attenuation / 80.0)));
    return (value * gain) >> 16;
}

// A disc of `tracks` tracks, track n a flat level of n × 1000 lasting `seconds`.
void WriteDisc(const GameFolder& game, int tracks, double seconds = 1.0) {
    for (int n = 1; n <= tracks; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "cd/track%02d.wav", n);
        game.WriteBytes(name, WavBytes(kRate, 1, Flat(size_t(seconds * kRate), int16_t(n * 1000))));
    }
}

TEST(CdAudio, TracksPlayFromTheDiscFolder) {
    struct Case {
        const char* what;
        int tracks;
        const char* command;
        int level;  // 1000 × the track heard; 0 for silence
    } cases[] = {
        {"track 2 of 3", 3, "play \"*2\"", 2000},
        {"a track past the last plays the last", 3, "playonce \"*99\"", 3000},
        {"a one-track disc holds only data", 1, "play \"*1\"", 0},
        {"track 0 stops", 3, "play \"*0\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        WriteDisc(game, c.tracks);
        const SoundRun r = RunWithAudio(game, std::string(c.command) + "\nwait 300");
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 100)), c.level);
    }
}

TEST(CdAudio, TheSameTrackIsNotRestartedAndALoopingTrackComesBack) {
    GameFolder game;
    WriteDisc(game, 2, 0.2);
    const SoundRun r = RunWithAudio(game, "cdfadeout 0\nplay \"*2\"\nwait 100\nplay \"*2\"\nwait 900");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    const size_t start = FrameAt(kGameStartMs);
    // One unbroken loop of 0.2 s rounds: the second play changed nothing.
    for (size_t f = start; f < start + FrameAt(950); ++f) ASSERT_EQ(r.audio.Left(f), 2000) << f - start;
}

TEST(CdAudio, StoppingFadesOverTheFadeTimeThenWaitsASecond) {
    struct Case {
        const char* config;
        const char* define;
        int fadeMs;
    } cases[] = {{"", "", 1000}, {"", "cdfadeout 400", 400}, {"cdfadeoff\n", "cdfadeout 400", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeMs);
        GameFolder game;
        WriteDisc(game, 2, 5.0);
        if (*c.config) game.Write("config.txt", c.config);
        const SoundRun r = RunWithAudio(game, "play \"*2\"\nwait 100\nplaystop\nmov %0,1", c.define);
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        const size_t stop = FrameAt(kGameStartMs + 100);
        EXPECT_EQ(r.audio.Left(stop - 10), 2000);
        if (c.fadeMs == 0) {
            EXPECT_EQ(r.audio.Peak(stop + 10, r.audio.Frames()), 0);
            continue;
        }
        // Half-way through the fade the line is at about half its volume; the track ends after the 99 steps and
        // the script waits one more second.
        const int half = r.audio.Left(stop + FrameAt(c.fadeMs / 2));
        EXPECT_NEAR(half, 1000, 60);
        EXPECT_EQ(r.audio.Peak(stop + FrameAt(c.fadeMs + 10), r.audio.Frames()), 0);
        EXPECT_GE(r.audio.Frames(), stop + FrameAt(c.fadeMs * 99 / 100 + 1000));
    }
}

TEST(CdAudio, ChkcdfileExLooksForTheDiscsFile) {
    GameFolder game;
    WriteDisc(game, 2);
    game.WriteBytes("disc.id", "x");
    game.Write("0.txt", "*define\nchkcdfile_ex %301,\"disc.id\"\nchkcdfile_ex %302,\"nowhere.id\"\ngame\n*start\nend\n");
    EngineRunOptions options;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const std::string vars = game.ReadBytes("vars.txt");
    // Global variables, since the game block's start clears the others.
    EXPECT_EQ(DumpedNumber(vars, 301), 1);
    EXPECT_EQ(DumpedNumber(vars, 302), 0);
}

TEST(MusicStream, AfterAnMvVoiceMusicPlaysAtTheVoiceVolumeWithoutFading) {
    GameFolder game;
    game.WriteBytes("voice/hello.mp3", WavBytes(kRate, 1, Flat(441, 0)));
    game.WriteBytes("music.wav", WavBytes(kRate, 1, Flat(44100, 10000)));
    const SoundRun r = RunWithAudio(game, "voicevol 50\nbgmvol 100\nbgmfadeout 1000\nmvhello\nwait 50\n"
                                          "bgm \"music.wav\"\nwait 100\nbgmstop\nwait 100");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 100)), Level(10000, 50));
    EXPECT_EQ(r.audio.Peak(FrameAt(kGameStartMs + 151), r.audio.Frames()), 0);
}

TEST(MusicStream, ALoopWithAFadeInFadesInAgainEveryRound) {
    GameFolder game;
    game.WriteBytes("music.wav", WavBytes(kRate, 1, Flat(22050, 10000)));
    const SoundRun r = RunWithAudio(game, "mp3fadein 200\nmp3loop \"music.wav\"\nwait 1200");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    const size_t start = FrameAt(kGameStartMs);
    EXPECT_LT(r.audio.Left(start + FrameAt(20)), 3000);
    EXPECT_EQ(r.audio.Left(start + FrameAt(400)), 10000);
    // The second round starts after the first has ended (within a timer tick) and fades in again.
    const size_t second = r.audio.FirstSound(start + FrameAt(501));
    EXPECT_LT(second, start + FrameAt(520));
    EXPECT_LT(r.audio.Left(second + FrameAt(20)), 3000);
    EXPECT_EQ(r.audio.Left(second + FrameAt(400)), 10000);
}

TEST(ClickVoice, ALeftClickStopsAWaveVoiceButNoOtherWaveSound) {
    GameFolder game;
    game.WriteBytes("voice/v1.wav", WavBytes(kRate, 1, Flat(44100, 4000)));
    game.WriteBytes("other.wav", WavBytes(kRate, 1, Flat(44100, 4000)));
    // Clicks at 700 ms and 1000 ms of the clock.
    const SoundRun r = RunWithAudio(game, "vv1\nclick\nwait 100\nwave \"other.wav\"\nclick\nwait 300", "",
                                    "+700 click\n+300 click\n");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    EXPECT_EQ(r.audio.Left(FrameAt(650)), 4000);
    EXPECT_EQ(r.audio.Peak(FrameAt(720), FrameAt(790)), 0);
    EXPECT_EQ(r.audio.Left(FrameAt(1100)), 4000);
}

}  // namespace
}  // namespace vantrelle::testing
