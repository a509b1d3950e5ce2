// The demo game, as the build assembles it, plays from start to end headless with a player who clicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/text_encoding.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle::testing {
namespace {

namespace fs = std::filesystem;

// The opening movie plays from the start of the game block; a click at this time skips it.
constexpr int kMovieSkipMs = 2100;

// A copy of the assembled demo, so the run's own files (records, logs) stay out of the build tree.
void CopyDemo(const GameFolder& game) {
    fs::copy(VANTRELLE_DEMO_GAME, game.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST(Demo, PlaysToTheEndWithClicksAndShowsPictures) {
    GameFolder game;
    CopyDemo(game);
    // A frame of the opening movie is taken 1.5 s into it, then a click skips the rest. The title menu is
    // chosen with the keyboard: Down lights the first item, Return takes it. The name box gets a name of
    // the player's own. The clicks that follow land on the first option of each selection.
    std::string events = "+2000 shot movie.png\n+" + std::to_string(kMovieSkipMs - 2000) +
                         " click 320 240\n+1500 key Down\n+200 key Return\n+0 text ハル\n+800 shot early.png\n";
    for (int i = 0; i < 400; ++i) events += "+400 click 70 360\n";
    EngineRunOptions options;
    options.events = events;
    options.maxTimeMs = 300000;
    options.timeoutSeconds = 120;
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    // The name box is the only box the run shows.
    const std::string nameBox = "[文字列入力] あなたの名前は？（全角５文字まで） \"ユウ\"\n";
    EXPECT_EQ(run.stderrText.find(nameBox), 0u) << run.stderrText;
    EXPECT_EQ(run.stderrText.find('[', nameBox.size()), std::string::npos) << run.stderrText;
    EXPECT_NE(run.varsText.find(platform::Utf8ToSjis("\n$10=ハル\n")), std::string::npos) << "the name typed";
    EXPECT_EQ(DumpedNumber(run.varsText, 30), 1) << "the title's first item";
    EXPECT_EQ(DumpedNumber(run.varsText, 31), 1) << "the select branch of the first option";
    EXPECT_EQ(DumpedNumber(run.varsText, 32), 1) << "the script-drawn choice's first option";
    EXPECT_EQ(DumpedNumber(run.varsText, 5), 640 * 480) << "the pixels the sepia plug-in tinted, by getret";

    // The opening movie's frame at 1.5 s: the gold diamond in the middle of a night sky.
    const Screenshot movie = ReadScreenshot(game.FullPath("movie.png"));
    ASSERT_TRUE(movie.Loaded());
    const auto centre = movie.At(320, 240), sky = movie.At(600, 20);
    EXPECT_GT(int(centre[0]), 200);  // red, green, blue
    EXPECT_GT(int(centre[1]), 170);
    EXPECT_LT(int(centre[2]), 150);
    EXPECT_LT(int(sky[0]), 60);
    EXPECT_GT(int(sky[2]), int(sky[0]) + 15);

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
    options.events = "+" + std::to_string(kMovieSkipMs) + " click 10 10\n+2000 move 320 214\n+50 shot hover.png\n+50 move 10 10\n+50 shot rest.png\n+50 quit\n";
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

// The demo runs from its plain script: its menu bar offers the debug window, which then traces the title
// menu's choice.
TEST(Demo, TheMenuBarOpensTheDebugWindow) {
    GameFolder game;
    CopyDemo(game);
    EngineRunOptions options;
    options.events = "+" + std::to_string(kMovieSkipMs) +
                     " click 10 10\n+2000 menu 40104\n+200 key Down\n+200 key Return\n+500 quit\n+0 answer yes\n";
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_NE(run.stderrText.find(" 命令:if\n> if %30==3 end\n数字変数%30へアクセス：値"), std::string::npos)
        << run.stderrText;
}

TEST(Demo, TheRightClickMenuReturnsToTheTitleWithoutTheOpeningMovie) {
    GameFolder game;
    CopyDemo(game);
    // Into the story and its first page, then the menu's fifth item ("タイトルへ") and "はい".
    std::string events = "+" + std::to_string(kMovieSkipMs) + " click 320 240\n+1500 key Down\n+200 key Return\n" +
                         "+0 answer ok\n+1500 rclick\n";
    for (int i = 0; i < 5; ++i) events += "+150 key Down\n";
    events += "+150 key Return\n+150 key Left\n+150 key Return\n+800 shot title.png\n+50 vars vars.txt\n+50 quit\n";
    EngineRunOptions options;
    options.events = events;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(DumpedNumber(game.ReadBytes("vars.txt"), 200), 1) << "the opening played once";
    const Screenshot title = ReadScreenshot(game.FullPath("title.png"));
    ASSERT_TRUE(title.Loaded());
    EXPECT_TRUE(HasColour(title, 200, 200, 440, 227, 0xFFFFFF)) << "the title menu, not the movie";
}

}  // namespace
}  // namespace vantrelle::testing
