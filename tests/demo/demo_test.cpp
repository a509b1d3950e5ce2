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
    // The title menu is chosen with the keyboard: Down lights the first item, Return takes it. The clicks
    // that follow land on the first option of each selection.
    std::string events = "+2000 key Down\n+200 key Return\n+800 shot early.png\n";
    for (int i = 0; i < 400; ++i) events += "+400 click 70 360\n";
    EngineRunOptions options;
    options.events = events;
    options.maxTimeMs = 300000;
    options.timeoutSeconds = 120;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText.find('['), std::string::npos) << run.stderrText;
    EXPECT_EQ(DumpedNumber(run.varsText, 30), 1) << "the title's first item";
    EXPECT_EQ(DumpedNumber(run.varsText, 31), 1) << "the select branch of the first option";
    EXPECT_EQ(DumpedNumber(run.varsText, 32), 1) << "the script-drawn choice's first option";

    const Screenshot early = ReadScreenshot(game.FullPath("early.png"));
    ASSERT_TRUE(early.Loaded());
    // The evening sky is behind the first page: its top is dark blue, far from black.
    const auto top = early.At(10, 5);
    EXPECT_GT(int(top[2]), 100);
}

// Whether a pixel of exactly `rgb` lies in the rectangle.
bool HasColour(const Screenshot& shot, int left, int top, int right, int bottom, uint32_t rgb) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (shot.Rgb(x, y) == rgb) return true;
    return false;
}

TEST(Demo, TitleMenuLightsTheItemUnderThePointer) {
    GameFolder game;
    CopyDemo(game);
    EngineRunOptions options;
    options.events = "+2000 move 320 214\n+50 shot hover.png\n+50 move 10 10\n+50 shot rest.png\n+50 quit\n";
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    const Screenshot hover = ReadScreenshot(game.FullPath("hover.png"));
    const Screenshot rest = ReadScreenshot(game.FullPath("rest.png"));
    ASSERT_TRUE(hover.Loaded());
    ASSERT_TRUE(rest.Loaded());
    // "はじめから" is centred at y 200, 28 high: its second cell is drawn in #ffd070.
    EXPECT_TRUE(HasColour(hover, 200, 200, 440, 227, 0xFFD070));
    EXPECT_FALSE(HasColour(rest, 200, 200, 440, 227, 0xFFD070));
    EXPECT_TRUE(HasColour(rest, 200, 200, 440, 227, 0xFFFFFF));
}

}  // namespace
}  // namespace vantrelle::testing
