// The lookback log as scripts read it, and the lookback display as the player pages through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::ReadScreenshot;
using testing::RunEngineHeadless;
using testing::Screenshot;
using testing::Sjis;

std::string StringVar(const std::string& vars, int index) {
    const std::string key = "$" + std::to_string(index) + "=";
    const size_t at = vars.find(key);
    if (at == std::string::npos || (at > 0 && vars[at - 1] != '\n')) return {};
    const size_t end = vars.find('\n', at);
    return vars.substr(at + key.size(), end - at - key.size());
}

EngineRun RunWithVars(const std::string& body, const std::string& define = "") {
    GameFolder game;
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\ntextspeed 0\n" + body + "\nend\n");
    EngineRunOptions options;
    options.dumpVars = true;
    EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return run;
}

TEST(Lookback, GetlogReadsTheCurrentAndClosedPages) {
    // clickstr-free pages closed by textclear; page waits would need clicks.
    const EngineRun run = RunWithVars(
        "あい\ntextclear\nうえ\ntextclear\nお\ngetlog $0,0\ngetlog $1,1\ngetlog $2,2\ngetlog $3,500\n");
    EXPECT_EQ(StringVar(run.varsText, 0), Sjis("お\\n"));
    EXPECT_EQ(StringVar(run.varsText, 1), Sjis("うえ\\n"));
    EXPECT_EQ(StringVar(run.varsText, 2), Sjis("あい\\n"));
    EXPECT_EQ(StringVar(run.varsText, 3), "");
}

TEST(Lookback, KeepsTheNewestPagesUpToTheMaximumAndNothingWrittenWhileOff) {
    // 130 pages of one line each: the two oldest are gone with the default maximum of 128.
    const EngineRun run = RunWithVars(
        "for %0=1001 to 1130\nitoa $9,%0\n$9\ntextclear\nnext\n"
        "lookbackoff\nかくされた\ntextclear\nlookbackon\n"
        "getlog $1,1\ngetlog $2,128\ngetlog $3,129\n");
    EXPECT_EQ(StringVar(run.varsText, 1), Sjis("1130\\n"));
    EXPECT_EQ(StringVar(run.varsText, 2), Sjis("1003\\n"));
    EXPECT_EQ(StringVar(run.varsText, 3), "");
}

TEST(Lookback, MaximumAndFlush) {
    const EngineRun run = RunWithVars("あ\ntextclear\nい\ntextclear\nう\ntextclear\ngetlog $1,2\nlookbackflush\ngetlog $2,1\n",
                                      "maxkaisoupage 2");
    EXPECT_EQ(StringVar(run.varsText, 1), Sjis("い\\n"));
    EXPECT_EQ(StringVar(run.varsText, 2), "");
}

TEST(Lookback, GetlogNeedsAStringVariable) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\ngetlog %0,1\nend\n");
    const EngineRun run = RunEngineHeadless(game);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.stderrText.find("[構文エラー]"), std::string::npos) << run.stderrText;
}

// Whether any pixel of the first text cell shows the lookback colour's hue (much more red and green than blue).
bool FirstCellInLookbackColour(const Screenshot& shot) {
    for (int y = 16; y < 42; ++y)
        for (int x = 21; x < 47; ++x) {
            const auto p = shot.At(x, y);
            if (p[0] > 150 && p[1] > 150 && p[2] < p[0] / 2) return true;
        }
    return false;
}

bool FirstCellLit(const Screenshot& shot) {
    for (int y = 16; y < 42; ++y)
        for (int x = 21; x < 47; ++x)
            if (shot.Rgb(x, y) != 0) return true;
    return false;
}

TEST(Lookback, WheelOpensTheDisplayPagesBackAndLeavesOnTheNewestPage) {
    GameFolder game;
    // Two closed pages ("あ" then "い"), then a click wait on an empty page with a white cursor line.
    game.Write("0.txt",
               "*define\ngame\n*start\ntextspeed 0\nあ\ntextclear\nい\ntextclear\n　@\nmov %0,1\nwait 2000\nend\n");
    EngineRunOptions options;
    options.maxTimeMs = 20000;
    options.events =
        "+600 shot before.png\n"
        "+10 wheel 120\n+100 shot newest.png\n"
        "+10 wheel 120\n+100 shot older.png\n"
        "+10 wheel 120\n+100 shot oldest.png\n"
        "+10 wheel -120\n+100 shot back.png\n"
        "+10 wheel -120\n+100 shot left.png\n"
        "+10 click\n";
    options.dumpVars = true;
    const EngineRun run = RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(testing::DumpedNumber(run.varsText, 0), 1);
    const Screenshot before = ReadScreenshot(game.FullPath("before.png"));
    const Screenshot newest = ReadScreenshot(game.FullPath("newest.png"));
    const Screenshot older = ReadScreenshot(game.FullPath("older.png"));
    const Screenshot oldest = ReadScreenshot(game.FullPath("oldest.png"));
    const Screenshot back = ReadScreenshot(game.FullPath("back.png"));
    const Screenshot left = ReadScreenshot(game.FullPath("left.png"));
    ASSERT_TRUE(before.Loaded() && newest.Loaded() && older.Loaded() && oldest.Loaded() && back.Loaded() && left.Loaded());
    EXPECT_FALSE(FirstCellLit(before));  // the page being written holds a full-width space only
    EXPECT_TRUE(FirstCellInLookbackColour(newest));
    EXPECT_NE(newest.rgb, older.rgb);      // "い" then "あ"
    EXPECT_EQ(older.rgb, oldest.rgb);      // no page older than the oldest: the same page again
    EXPECT_EQ(back.rgb, newest.rgb);
    EXPECT_EQ(left.rgb, before.rgb);       // the page being written comes back as it was
}


// The sprite text of logsp: the text in each colour of its cells, laid out from the sprite's top left.
TEST(Lookback, LogspDrawsTextIntoASpriteWithACellPerColour) {
    GameFolder game;
    game.Write("0.txt", "*define\ngame\n*start\nlogsp 3,\"あい\",100,200,#ff0000,#00ff00\nprint 1\nwait 100\n"
                        "cell 3,1\nprint 1\nwait 100\nlogsph 4,\"う\",300,200\nprint 1\nwait 2000\nend\n");
    EngineRunOptions options;
    options.events = "+560 shot red.png\n+100 shot green.png\n+100 shot hidden.png\n";
    const EngineRun run = RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    auto dominant = [](const Screenshot& shot, int x0, int y0) {
        int red = 0, green = 0, lit = 0;
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 60; ++x) {
                const auto p = shot.At(x, y);
                red = std::max<int>(red, p[0]);
                green = std::max<int>(green, p[1]);
                lit += p[0] + p[1] + p[2] > 0;
            }
        return std::array<int, 3>{red, green, lit};
    };
    const auto r = dominant(ReadScreenshot(game.FullPath("red.png")), 100, 200);
    const auto g = dominant(ReadScreenshot(game.FullPath("green.png")), 100, 200);
    EXPECT_GT(r[0], 200);
    EXPECT_EQ(r[1], 0);
    EXPECT_GT(g[1], 200);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(dominant(ReadScreenshot(game.FullPath("hidden.png")), 300, 200)[2], 0);
}

}  // namespace
}  // namespace vantrelle
