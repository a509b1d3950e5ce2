// The demo game, as the build assembles it, plays from start to end headless with a player who clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the assembled demo, so the run's own files (records, logs) stay out of the build tree.
void CopyDemo(const GameFolder& game) {
    fs::copy(VANTRELLE_DEMO_GAME, game.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST(Demo, PlaysToTheEndWithClicksAndShowsPictures) {
    GameFolder game;
    CopyDemo(game);
    std::string events = "+3000 shot early.png\n";
    for (int i = 0; i < 400; ++i) events += "+400 click\n";
    EngineRunOptions options;
    options.events = events;
    options.maxTimeMs = 300000;
    options.timeoutSeconds = 120;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText.find('['), std::string::npos) << run.stderrText;

    const Screenshot early = ReadScreenshot(game.FullPath("early.png"));
    ASSERT_TRUE(early.Loaded());
    // The evening sky is behind the first page: its top is dark blue, far from black.
    const auto top = early.At(10, 5);
    EXPECT_GT(int(top[2]), 100);
}

}  // namespace
}  // namespace vantrelle::testing
