// Sound-press plug-ins: files of an extension the channels cannot play go through the plug-in that claims it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/sound/sound_fixtures.h"

namespace vantrelle::testing {
namespace {

// Plays files ending in snd and xyz from a fresh game folder that holds a copy of the test
// plug-in, and judges the result by the captured audio or by the exit status and error text. The
// library is copied in before each run as press.so, while the scripts register it as press.dll.
void InstallPlugin(const GameFolder& game) {
    std::filesystem::copy_file(VANTRELLE_TEST_PRESS_PLUGIN, game.FullPath("press.so"));
}

TEST(SoundPress, APluginExpandsFilesOfItsExtension) {
    for (const char* command : {"dwave 1,", "wave "}) {
        SCOPED_TRACE(command);
        GameFolder game;
        InstallPlugin(game);
        // The file is the five bytes PRESS followed by a complete WAV image, whose level of 3000
        // is what must be heard.
        game.WriteBytes("tone.snd", "PRESS" + WavBytes(kRate, 1, Flat(4410, 3000)));
        const SoundRun r = RunWithAudio(game, std::string(command) + "\"tone.snd\"\nwait 200",
                                        "soundpressplgin \"press.dll|snd\"");
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 50)), 3000);
        // It plays its 100 ms once.
        EXPECT_EQ(r.audio.Left(FrameAt(kGameStartMs + 150)), 0);
    }
}

TEST(SoundPress, AnExtensionNoPluginClaimsIsAMissingFile) {
    struct Case {
        const char* define;
        // False only for the last case: its library is not in the folder, yet registering it for
        // xyz is enough to keep the run free of the error.
        bool reported;
    } cases[] = {{"", true}, {"soundpressplgin \"press.dll|snd\"", true}, {"soundpressplgin \"gone.dll|xyz\"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.define);
        GameFolder game;
        InstallPlugin(game);
        game.WriteBytes("tone.xyz", WavBytes(kRate, 1, Flat(441, 3000)));
        game.Write("0.txt", std::string("*define\n") + c.define + "\ngame\n*start\ndwave 1,\"tone.xyz\"\nend\n");
        const EngineRun run = RunEngineHeadless(game);
        EXPECT_EQ(run.exitStatus != 0, c.reported) << run.stderrText;
        EXPECT_EQ(run.stderrText.find("ファイルtone.xyzを開けません。") != std::string::npos, c.reported);
    }
}

}  // namespace
}  // namespace vantrelle::testing
