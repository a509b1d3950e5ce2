// The CD drive chosen in the menu bar's dialog: the drives it lists, and the track playing again from there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/sound/sound_fixtures.h"

namespace vantrelle::testing {
namespace {

// Tracks 1..3 in `folder` + "cd/", track n a flat level of n × 1000 + `extra`.
void WriteTracks(const GameFolder& at, const std::string& folder, int extra) {
    for (int n = 1; n <= 3; ++n)
        at.WriteBytes(folder + "cd/track0" + std::to_string(n) + ".wav",
                      WavBytes(kRate, 1, Flat(size_t(kRate) * 2, int16_t(n * 1000 + extra))));
}

// The mounted media are the folders of `media`: disc A with its own tracks (and the file chkcdfile_ex asks
// for), disc B without any.
class CdDrive : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTracks(media_, "a/", 500);
        media_.WriteBytes("a/disc.id", "x");
        media_.WriteBytes("b/readme.txt", "x");
        setenv("VANTRELLE_MEDIA_ROOTS", media_.Path().c_str(), 1);
    }
    void TearDown() override { unsetenv("VANTRELLE_MEDIA_ROOTS"); }
    GameFolder media_;
};

TEST_F(CdDrive, TheDialogListsTheMediaAndOkPlaysTheTrackAgainFromTheChosenOne) {
    struct Case {
        const char* what;
        const char* define;
        const char* answer;
        int chosenAtOpening;
        int before, after;  // the level heard before and after the dialog
    } cases[] = {
        {"disc A", "", "+0 text 1\n+0 answer ok\n", 0, 2000, 2500},
        {"cancel changes nothing", "", "+0 text 1\n+0 answer cancel\n", 0, 2000, 2000},
        {"a drive without the track: the game folder's", "", "+0 text 2\n+0 answer ok\n", 0, 2000, 2000},
        {"back to the default drive", "chkcdfile_ex %301,\"disc.id\"", "+0 text 0\n+0 answer ok\n", 1, 2500, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        WriteTracks(game, "", 0);
        const SoundRun r = RunWithAudio(game, "play \"*2\"\nwait 1000", c.define, std::string("+800 menu 40020\n") + c.answer);
        ASSERT_EQ(r.run.exitStatus, 0) << r.run.stderrText;
        const std::string line = "[ＣＤドライブ選択] {デフォルト|" + media_.Path() + "/a|" + media_.Path() + "/b} " +
                                 std::to_string(c.chosenAtOpening) + "\n";
        EXPECT_NE(r.run.stderrText.find(line), std::string::npos) << r.run.stderrText;
        EXPECT_EQ(r.audio.Left(FrameAt(700)), c.before);
        EXPECT_EQ(r.audio.Left(FrameAt(1000)), c.after);
    }
}

}  // namespace
}  // namespace vantrelle::testing
