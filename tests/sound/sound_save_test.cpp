// What a save slot brings back of the sound: looping sounds and kept music play again after a load in a
// fresh process, a one-shot wave does not.
#include <gtest/gtest.h>

#include <string>

#include "tests/sound/sound_fixtures.h"

namespace vantrelle {
namespace {

using testing::AudioOut;
using testing::FrameAt;
using testing::GameFolder;
using testing::kGameStartMs;
using testing::RunWithAudio;
using testing::SoundRun;
using testing::WavBytes;

// A second of a flat level: easy to find in the output.
void WriteTone(const GameFolder& game, const std::string& name, int16_t level) {
    game.WriteBytes(name, WavBytes(testing::kRate, 1, testing::Flat(size_t(testing::kRate), level)));
}

TEST(SoundSave, LoopingSoundsPlayAgainAfterALoadAndAOneShotWaveDoesNot) {
    struct Case {
        const char* name;
        const char* play;
        bool heardAfterLoad;
    };
    const Case cases[] = {
        {"waveloop", "waveloop \"tone.wav\"", true},
        {"wave", "wave \"tone.wav\"", false},
        {"bgm", "bgm \"tone.wav\"", true},
        {"dwaveloop is not kept", "dwaveloop 3,\"tone.wav\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        WriteTone(game, "tone.wav", 8000);
        // The first run saves while the sound plays; the second loads at once and then waits in silence.
        const SoundRun first = RunWithAudio(game, std::string(c.play) + "\nwait 100\nsavegame 1\nstop");
        ASSERT_EQ(first.run.exitStatus, 0) << first.run.stderrText;
        const SoundRun second = RunWithAudio(game, "savefileexist %0,1\nif %0==1 loadgame 1\nwait 300");
        ASSERT_EQ(second.run.exitStatus, 0) << second.run.stderrText;
        // After the load the script goes on from the save (the `stop`), so the sound is heard only between
        // the load and that stop: a few milliseconds after the start of the game block.
        const size_t start = FrameAt(kGameStartMs);
        const size_t firstSound = second.audio.FirstSound(start);
        if (c.heardAfterLoad) {
            EXPECT_LT(firstSound, FrameAt(kGameStartMs + 50));
        } else {
            EXPECT_EQ(firstSound, second.audio.Frames());
        }
    }
}

}  // namespace
}  // namespace vantrelle
