// The sound channels as a headless game plays them, measured in the --audio-out output.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sound/sound_fixtures.h"

namespace vantrelle::testing {
namespace {

// The level a full-scale value takes at an attenuation: 100 is silence, else -0.25 dB a unit.
int Level(int value, int attenuation) {
    // Without this cut-off 100 would still be audible: the formula gives a gain of 3685 there, and
    // 10000 would come out as 562.
    if (attenuation >= 100) return 0;
    // The gain is fixed point with 16 fraction bits, so 65536 is unity and attenuation 0 returns
    // the value unchanged. Attenuation 20 gives 36854, 50 gives 15541 and 80 gives 6554.
    const int gain = int(std::lround(65536.0 * std::pow(10.0, -attenuation / 80.0)));
    // Even 32767 * 65536 fits a 32-bit int. The shift drops the fraction: 10000 at attenuation 50
    // is 155410000 >> 16 = 2371. The tests compare for equality, so this rounding has to agree
    // with the engine's mixing.
    return (value * gain) >> 16;
}

// The expected attenuation is 100 minus the volume that governs the channel. Channel 0 follows
// voicevol, so voicevol 20 gives 80 there, while sevol 20 leaves it at 0.
TEST(SoundChannels, DwaveStartsAtItsTimeAtTheLevelItsVolumeGives) {
    struct Case {
        const char* volumeCommand;
        int channel;
        int attenuation;
    } cases[] = {
        {"", 1, 0},
        {"sevol 50", 1, 50},
        {"sevol 0", 3, 100},
        {"voicevol 20", 0, 80},
        {"sevol 20", 0, 0},  // the voice channel does not follow the effect volume
    };
    for (const Case& c : cases) {
        GameFolder game;
        // The file is stored with a slash but the script names it with a backslash, so the test
        // also needs the engine to treat the two as the same path.
        game.WriteBytes("se/tone.wav", WavBytes(kRate, 1, Flat(4410, 10000)));
        const SoundRun r = RunWithAudio(game, std::string(c.volumeCommand) + "\nwait 100\ndwave " +
                                                  std::to_string(c.channel) + ",\"se\\tone.wav\"\nwait 300");
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        // The wait puts the sound at 605 ms, which is frame 26680 after FrameAt rounds 26680.5
        // down. The checks below hold the engine to that exact frame.
        const size_t start = FrameAt(kGameStartMs + 100);
        const int level = Level(10000, c.attenuation);
        SCOPED_TRACE(c.volumeCommand);
        EXPECT_EQ(r.audio.Peak(0, start), 0);
        // At volume 0 there is no first sound to locate, so the whole output is checked for
        // silence and the position checks are skipped.
        if (level == 0) {
            EXPECT_EQ(r.audio.Peak(0, r.audio.Frames()), 0);
            continue;
        }
        EXPECT_EQ(r.audio.FirstSound(), start);
        EXPECT_EQ(r.audio.Left(start), level);
        // A mono file has to reach both sides, so the last of its 4410 frames is read on the right
        // while the first was read on the left.
        EXPECT_EQ(r.audio.Right(start + 4409), level);
        EXPECT_EQ(r.audio.Peak(start + 4410, r.audio.Frames()), 0);
    }
}

// The files last a second, longer than the script's 300 ms, so no channel runs out before it is
// measured.
TEST(SoundChannels, ChannelsSumAndClipAtFullScale) {
    GameFolder game;
    game.WriteBytes("a.wav", WavBytes(kRate, 1, Flat(44100, 4000)));
    game.WriteBytes("b.wav", WavBytes(kRate, 1, Flat(44100, 3000)));
    game.WriteBytes("loud.wav", WavBytes(kRate, 1, Flat(44100, 30000)));
    const SoundRun r = RunWithAudio(game, "dwave 1,\"a.wav\"\ndwave 2,\"b.wav\"\nwait 200\ndwave 3,\"loud.wav\"\nwait 100");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    // Halfway through the first wait only channels 1 and 2 sound: 4000 + 3000 = 7000.
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 100)), 7000);
    // With channel 3 added the sum is 37000. It has to stop at 32767; a sum that wrapped to 16
    // bits would read -28536 instead.
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 250)), 32767);
}

// The script gives three 100 ms stretches, each read at its middle: channel 3 alone, channels 3
// and 4 together, then channel 4 alone. Setting chvol before dwaveplay on channel 3 but after
// dwaveloop on channel 4 is what separates the two behaviours.
TEST(SoundChannels, ChvolLastsUntilTheChannelPlaysAgain) {
    GameFolder game;
    game.WriteBytes("a.wav", WavBytes(kRate, 1, Flat(44100, 10000)));
    const SoundRun r = RunWithAudio(game, "dwaveload 3,\"a.wav\"\nchvol 3,50\ndwaveplay 3\nwait 100\n"
                                          "dwaveloop 4,\"a.wav\"\nchvol 4,50\nwait 100\ndwavestop 3\nwait 100");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    // dwaveplay applies the effect volume again; chvol on a playing channel changes it at once.
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 50)), 10000);
    // Channel 3 is still at 10000 and channel 4 is lowered to 2371, so the sum is 12371.
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 150)), 10000 + Level(10000, 50));
    // The file on channel 3 would last until 1000 ms, so its absence here comes from dwavestop and
    // not from the end of the data.
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 250)), Level(10000, 50));
}

TEST(SoundChannels, DwaveloopLoopsUntilStopped) {
    GameFolder game;
    // 100 ms of sound then 100 ms of silence, looped.
    std::vector<int16_t> samples = Flat(4410, 6000);
    // 8820 frames are 200 ms, so the 1000 ms wait holds exactly five rounds.
    samples.resize(8820, 0);
    game.WriteBytes("blip.wav", WavBytes(kRate, 1, samples));
    const SoundRun r = RunWithAudio(game, "dwaveloop 5,\"blip.wav\"\nwait 1000\ndwavestop 5\nwait 300");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    const size_t start = FrameAt(kGameStartMs);
    for (int round = 0; round < 5; ++round) {
        // The two reads fall 100 frames into the sound and 90 frames into the silence. A loop that
        // drifted by more than that over the rounds would land in the wrong half.
        EXPECT_EQ(r.audio.Left(start + size_t(round) * 8820 + 100), 6000) << round;
        EXPECT_EQ(r.audio.Left(start + size_t(round) * 8820 + 4500), 0) << round;
    }
    // The stop comes just where a sixth round would begin with sound. The window that follows is
    // longer than a full round, so a loop still running could not hide in its silent half. The
    // extra millisecond keeps clear of the stop itself.
    EXPECT_EQ(r.audio.Peak(FrameAt(kGameStartMs + 1001), r.audio.Frames()), 0);
}

// bgmfadeout only sets the length, so it comes before bgm; the fade itself starts at bgmstop.
TEST(SoundChannels, MusicFadeOutFallsOneUnitAStep) {
    GameFolder game;
    // The file lasts 1000 ms, but step 99 is read 1095 ms after the music starts. The music
    // therefore has to repeat while it fades.
    game.WriteBytes("music.wav", WavBytes(kRate, 1, Flat(44100, 10000)));
    // 1000 ms over 100 units: one unit every 10 ms.
    const SoundRun r = RunWithAudio(game, "bgmfadeout 1000\nbgm \"music.wav\"\nwait 100\nbgmstop\nwait 100");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    const size_t fadeStart = FrameAt(kGameStartMs + 100);
    EXPECT_EQ(r.audio.Left(fadeStart - 10), 10000);
    for (int step : {1, 10, 25, 50, 80, 99}) {
        // The extra 5 ms aims at the middle of a 10 ms step, so rounding to frames cannot push the
        // read into a neighbouring step. Step 25 is read 255 ms into the fade.
        const size_t mid = fadeStart + FrameAt(step * 10 + 5);
        // The music starts at attenuation 0, so the step number is also the attenuation: step 80
        // reads 1000 and step 99 reads 578.
        EXPECT_EQ(r.audio.Left(mid), Level(10000, step)) << "step " << step;
    }
    // The fade blocks the script for its whole length; then the channel is released.
    EXPECT_EQ(r.audio.Peak(FrameAt(kGameStartMs + 1101), r.audio.Frames()), 0);
    // The script needs 100 ms of music, 1000 ms of fade and 100 ms of waiting. If the fade ran
    // beside the script, the output would end about a second sooner.
    EXPECT_GE(r.audio.Frames(), FrameAt(kGameStartMs + 1200));
}

TEST(SoundChannels, LoopbgmGoesFromIntroToLoopWithoutAGap) {
    GameFolder game;
    // 1000 frames are about 22.7 ms and the loop's 500 about 11.3 ms. Since neither is a whole
    // number of milliseconds, a join timed in milliseconds would miss the exact frame checked
    // below.
    game.WriteBytes("intro.wav", WavBytes(kRate, 1, Flat(1000, 5000)));
    game.WriteBytes("loop.wav", WavBytes(kRate, 1, Flat(500, 3000)));
    const SoundRun r = RunWithAudio(game, "loopbgm \"intro.wav\",\"loop.wav\"\nwait 200\nloopbgmstop\nwait 50");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    const size_t start = FrameAt(kGameStartMs);
    EXPECT_EQ(r.audio.FirstSound(), start);
    // This is the intro's last frame. The 7000 frames checked after it cover 14 rounds of the
    // loop, and they end before loopbgmstop at 200 ms.
    EXPECT_EQ(r.audio.Left(start + 999), 5000);
    // The loop's first frame follows the intro's last at once, and it repeats seamlessly.
    for (size_t f = start + 1000; f < start + 8000; ++f) ASSERT_EQ(r.audio.Left(f), 3000) << f - start;
    EXPECT_EQ(r.audio.Peak(FrameAt(kGameStartMs + 201), r.audio.Frames()), 0);
}

TEST(SoundChannels, DuckingLowersMusicWhileTheVoicePlaysAndRestoresIt) {
    GameFolder game;
    // Music on the left only, the voice on the right only, so the left channel shows the music level.
    std::vector<int16_t> music;
    // Each insert adds one frame, left sample first, because WavBytes expects interleaved samples.
    for (int i = 0; i < 44100; ++i) music.insert(music.end(), {10000, 0});
    std::vector<int16_t> voice;
    // 22050 frames make the voice last 500 ms, which sets the times at which the music is read
    // below.
    for (int i = 0; i < 22050; ++i) voice.insert(voice.end(), {0, 8000});
    game.WriteBytes("music.wav", WavBytes(kRate, 2, music));
    // dva1 names no channel or folder; the a1 after dv leads to this file.
    game.WriteBytes("voice/a1.wav", WavBytes(kRate, 2, voice));
    game.WriteBytes("wavevoice.wav", WavBytes(kRate, 2, voice));
    const SoundRun r = RunWithAudio(game,
                                    "bgmdownmode 1\nbgmvol 80\nbgm \"music.wav\"\nwait 100\ndva1\nwait 1000\n"
                                    "wave \"wavevoice.wav\"\nwait 600");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    // bgmvol 80 is attenuation 20, so the music plays at 5623.
    const int full = Level(10000, 20);
    // Half of volume 80 is 40, which is attenuation 60 and a level of 1778.
    const int ducked = Level(10000, 60);
    const size_t voiceStart = FrameAt(kGameStartMs + 100);
    EXPECT_EQ(r.audio.Left(voiceStart - 10), full);
    // 20 steps of 2 units, one every 9 ms, down to half the chosen volume; held while the voice lasts.
    EXPECT_LT(r.audio.Left(voiceStart + FrameAt(90)), full);
    // After 90 ms about ten of the twenty steps are done, so the level lies between the two ends.
    // The pair of comparisons rules out both a sudden drop and no drop, without fixing the exact
    // step.
    EXPECT_GT(r.audio.Left(voiceStart + FrameAt(90)), ducked);
    // The way down takes 20 * 9 = 180 ms, so by 250 ms it is complete; 490 ms is just before the
    // voice ends.
    EXPECT_EQ(r.audio.Left(voiceStart + FrameAt(250)), ducked);
    EXPECT_EQ(r.audio.Left(voiceStart + FrameAt(490)), ducked);
    // After the voice the music climbs back to its level in 20 steps.
    EXPECT_GT(r.audio.Left(voiceStart + FrameAt(600)), ducked);
    // This is 300 ms after the voice ended, which leaves the climb time to finish.
    EXPECT_EQ(r.audio.Left(voiceStart + FrameAt(800)), full);
    // A voice on the wave channel leaves the music alone.
    const size_t waveStart = FrameAt(kGameStartMs + 1100);
    // The right side shows that the wave really sounds; otherwise an unchanged music level would
    // prove nothing.
    EXPECT_EQ(r.audio.Right(waveStart + 100), 8000);
    EXPECT_EQ(r.audio.Left(waveStart + FrameAt(300)), full);
}

// Music and wave sound only on the left and the effect only on the right, so one run shows
// separately what stop ends and what it leaves.
TEST(SoundChannels, StopEndsMusicAndWaveButLeavesEffectsAndLoopbgm) {
    GameFolder game;
    std::vector<int16_t> left, right;
    for (int i = 0; i < 44100; ++i) left.insert(left.end(), {1000, 0});
    for (int i = 0; i < 44100; ++i) right.insert(right.end(), {0, 2000});
    game.WriteBytes("music.wav", WavBytes(kRate, 2, left));
    game.WriteBytes("wave.wav", WavBytes(kRate, 2, left));
    game.WriteBytes("se.wav", WavBytes(kRate, 2, right));
    const SoundRun r = RunWithAudio(game, "bgm \"music.wav\"\nwaveloop \"wave.wav\"\ndwaveloop 2,\"se.wav\"\nwait 100\n"
                                          "stop\nwait 100");
    ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
    // Music and wave add 1000 each, so 2000 shows that both were playing before stop.
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 50)), 2000);
    EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 150)), 0);
    EXPECT_EQ(r.audio.Right(FrameAt(kGameStartMs + 150)), 2000);
}

TEST(SoundChannels, VolumeCommandsCheckTheirRangeAndReportTheVolume) {
    GameFolder game;
    // Each volume is read back right after it is set. The values include 0 and 100, the two ends
    // of the accepted range.
    game.Write("0.txt", "*define\ngame\n*start\nbgmvol 30\ngetbgmvol %1\nsevol 100\ngetsevol %2\nvoicevol 0\n"
                        "getvoicevol %3\nmp3vol 55\ngetmp3vol %4\nend\n");
    EngineRunOptions options;
    options.dumpVars = true;
    const EngineRun ok = RunEngineHeadless(game, options);
    ASSERT_EQ(ok.exitStatus, 0) << ok.stderrText;
    const std::string vars = game.ReadBytes("vars.txt");
    EXPECT_EQ(DumpedNumber(vars, 1), 30);
    EXPECT_EQ(DumpedNumber(vars, 2), 100);
    EXPECT_EQ(DumpedNumber(vars, 3), 0);
    EXPECT_EQ(DumpedNumber(vars, 4), 55);
    // 101 and -1 lie just outside the range, so a limit that is off by one shows up.
    for (const char* bad : {"bgmvol 101", "bgmvol -1", "sevol 200", "voicevol -5"}) {
        // Volumes outlast a run, so each bad command gets a folder of its own.
        GameFolder g;
        g.Write("0.txt", std::string("*define\ngame\n*start\n") + bad + "\nend\n");
        const EngineRun run = RunEngineHeadless(g);
        EXPECT_NE(run.exitStatus, 0) << bad;
        EXPECT_NE(run.stderrText.find("ボリュームは０～１００です。"), std::string::npos) << bad << run.stderrText;
    }
}

// Both runs share one folder, and the second script sets no volume, so what it reads has to come
// from the first run. Three different values would reveal a mix-up between the volumes.
TEST(SoundChannels, TheChosenVolumesComeBackInTheNextRun) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nsevol 40\nvoicevol 70\nbgmvol 25\nend\n");
    ASSERT_EQ(RunEngineHeadless(game).exitStatus, 0);
    game.Write("0.txt", "*define\ngame\n*start\ngetsevol %1\ngetvoicevol %2\ngetbgmvol %3\nend\n");
    EngineRunOptions options;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const std::string vars = game.ReadBytes("vars.txt");
    EXPECT_EQ(DumpedNumber(vars, 1), 40);
    EXPECT_EQ(DumpedNumber(vars, 2), 70);
    EXPECT_EQ(DumpedNumber(vars, 3), 25);
}

TEST(SoundChannels, SkipModeAndTheSoundSwitchSilenceEffectsButNotMusic) {
    struct Case {
        const char* what;
        const char* define;
        int menuCommand;  // chosen 5 ms into the game block
        const char* command;
        bool heard;
    } cases[] = {
        {"effect in skip mode", "", 40006, "dwave 1,", false},
        {"wave in skip mode", "", 40006, "wave ", false},
        {"effect in skip mode with mode_wave_demo", "mode_wave_demo", 40006, "dwave 1,", true},
        {"music in skip mode", "", 40006, "bgm ", true},
        {"effect with sound off", "", 40018, "dwave 1,", false},
        {"music with sound off", "", 40018, "mp3 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.WriteBytes("a.wav", WavBytes(kRate, 1, Flat(44100, 2000)));
        // The opening wait keeps the sound command behind the menu choice, which arrives at 510
        // ms.
        const SoundRun r = RunWithAudio(game, std::string("wait 100\n") + c.command + "\"a.wav\"\nwait 300", c.define,
                                        "+510 menu " + std::to_string(c.menuCommand) + "\n");
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        // A silenced effect is not an error: the exit status is still 0 and only the output
        // differs.
        EXPECT_EQ(r.audio.Peak(0, r.audio.Frames()) != 0, c.heard);
    }
}

TEST(SoundChannels, TraceNamesWhatStartsAndWhatCannotBeDecoded) {
    GameFolder game;
    game.WriteBytes("a.wav", WavBytes(kRate, 1, Flat(441, 100)));
    // Four bytes are too few for a WAV header. The failure appears in the trace, yet the script
    // goes on to the music and exits with 0.
    game.WriteBytes("bad.wav", "RIFF");
    game.Write("0.txt", "*define\ngame\n*start\ndwave 3,\"a.wav\"\ndwave 4,\"bad.wav\"\nbgm \"a.wav\"\nend\n");
    EngineRunOptions options;
    options.trace = true;
    const EngineRun run = RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    // The line break is part of the search, so the trace line has to end right after the file
    // name.
    EXPECT_NE(run.stderrText.find("sound: dwave3 start a.wav\n"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("sound: dwave4 cannot decode bad.wav\n"), std::string::npos);
    EXPECT_NE(run.stderrText.find("sound: music start a.wav\n"), std::string::npos);
    // The end of the game stops what still plays.
    EXPECT_NE(run.stderrText.find("sound: music stop\n"), std::string::npos);
}

}  // namespace
}  // namespace vantrelle::testing
