// Sprites: the two scene passes around the standing images, showing and hiding with the dirty rectangle,
// moves and opacity, clearing, the cell animation tick, spwait, the command strings, getspsize, the
// gradient recolouring and the range check of sprite numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/startup.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprite_strings.h"
#include "graphics/sprites.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/scene_engine.h"
#include "tests/support/screenshot.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::Screenshot;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

using SpriteEngine = testing::SceneEngine;

bool SameRect(const DirtyRect& a, const DirtyRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

Screenshot RunAndShoot(const GameFolder& game, const std::string& define, const std::string& body) {
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.screenshot = true;
    options.maxTimeMs = 10000;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return testing::ReadScreenshot(run.screenshotPath);
}

TEST(SpriteScene, BackSpritesLieBehindTheStandingImagesAndFrontSpritesOverThem) {
    // A red standing image at the centre (x 300..339, the whole height); sprites overlapping it from the
    // left. With humanz 20, sprite 21 is behind the image and sprite 20 in front of it.
    GameFolder game;
    testing::WriteSolidBmp(game, "man.bmp", 40, 480, kRed);
    testing::WriteSolidBmp(game, "green.bmp", 60, 60, kGreen);
    testing::WriteSolidBmp(game, "blue.bmp", 60, 60, kBlue);
    const Screenshot shot = RunAndShoot(game, "humanz 20",
                                        "bg white,1\n"
                                        "ld c,\":c;man.bmp\",0\n"
                                        "lsp 21,\":c;green.bmp\",290,0\n"
                                        "lsp 20,\":c;blue.bmp\",290,100\n"
                                        "print 1");
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(295, 10), kGreen);  // the back sprite beside the image
    EXPECT_EQ(shot.Rgb(310, 10), kRed);    // and hidden by it
    EXPECT_EQ(shot.Rgb(310, 110), kBlue);  // the front sprite over the image
    EXPECT_EQ(shot.Rgb(345, 110), kBlue);
    EXPECT_EQ(shot.Rgb(345, 300), kWhite);
}

TEST(SpriteScene, AllSpriteHideLeavesOnlyTheBackground) {
    GameFolder game;
    testing::WriteSolidBmp(game, "blue.bmp", 60, 60, kBlue);
    const Screenshot hidden =
        RunAndShoot(game, "", "bg white,1\nlsp 3,\":c;blue.bmp\",10,10\nallsphide\nprint 1");
    const Screenshot resumed =
        RunAndShoot(game, "", "bg white,1\nlsp 3,\":c;blue.bmp\",10,10\nallsphide\nallspresume\nprint 1");
    ASSERT_TRUE(hidden.Loaded() && resumed.Loaded());
    EXPECT_EQ(hidden.Rgb(20, 20), kWhite);
    EXPECT_EQ(resumed.Rgb(20, 20), kBlue);
}

TEST(SpriteCommands, LsphThenVspShowsAndMarksOnlyWhenTheFlagChanges) {
    SpriteEngine e;
    testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kBlue);
    e.Run("lsph", "5,\":c;p.bmp\",100,50");
    EXPECT_TRUE(e.state().scene.dirty.Empty());
    EXPECT_FALSE(e.sprite(5).visible);
    e.Run("vsp", "5,1");
    EXPECT_TRUE(e.sprite(5).visible);
    EXPECT_TRUE(SameRect(e.state().scene.dirty, DirtyRect{100, 50, 131, 71}));
    e.ClearDirty();
    e.Run("vsp", "5,1");
    EXPECT_TRUE(e.state().scene.dirty.Empty());
    // Shown, the sprite is composed into the scene.
    e.Run("vsp", "5,1");
    RefreshScene(e.state(), std::nullopt);
    EXPECT_EQ(SpriteEngine::At(e.state().surfaces.scene, 110, 60), kBlue);
}

TEST(SpriteCommands, MoveAndOpacityWithTheirClamps) {
    struct Case {
        const char* command;
        const char* arguments;
        int32_t alphaBefore;
        int32_t x, y, alpha;
    } cases[] = {
        {"msp", "1,5,-5", -1, 15, 15, -1},           // no fourth argument: opacity untouched
        {"msp", "1,0,0,-300", -1, 10, 20, 0},        // −1 counts as 255, then clamped at 0
        {"msp", "1,0,0,10", -1, 10, 20, 255},        // 255 + 10 clamped
        {"msp", "1,0,0,-28", 100, 10, 20, 72},
        {"amsp", "1,300,200", 40, 300, 200, 40},
        {"amsp", "1,-7,8,128", -1, -7, 8, 128},
        {"amsp", "1,0,0,999", -1, 0, 0, 255},
        {"amsp", "1,0,0,-1", 77, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SpriteEngine e;
        testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kBlue);
        e.Run("lsp", "1,\":c;p.bmp\",10,20");
        e.sprite(1).surface.alpha = c.alphaBefore;
        e.Run(c.command, c.arguments);
        const SpriteSlot& s = e.sprite(1);
        EXPECT_EQ(s.x, c.x) << c.command << " " << c.arguments;
        EXPECT_EQ(s.y, c.y) << c.command << " " << c.arguments;
        EXPECT_EQ(s.surface.alpha, c.alpha) << c.command << " " << c.arguments;
    }
}

TEST(SpriteCommands, MoveMarksTheOldAndTheNewRectangle) {
    SpriteEngine e;
    testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kBlue);
    e.Run("lsp", "1,\":c;p.bmp\",10,20");
    e.ClearDirty();
    e.Run("msp", "1,100,0");
    EXPECT_TRUE(SameRect(e.state().scene.dirty, DirtyRect{10, 20, 141, 41}));
}

TEST(SpriteCommands, MovingAnUnnamedSpriteIsReported) {
    SpriteEngine e;
    EXPECT_EQ(e.RunFailing("msp", "7,1,1"), "エラー|定義されていないスプライト7を使おうとしました。");
    EXPECT_EQ(e.RunFailing("amsp", "8,1,1"), "エラー|定義されていないスプライト8を使おうとしました。");
}

TEST(SpriteCommands, HugePositionsNeitherOverflowNorMarkOffScreen) {
    SpriteEngine e;
    testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kBlue);
    e.Run("lsp", "1,\":c;p.bmp\",2147483647,2147483647");
    EXPECT_TRUE(e.state().scene.dirty.Empty());
    e.Run("msp", "1,2147483647,10");  // wraps like the script's numbers
    EXPECT_EQ(e.sprite(1).x, -2);
    EXPECT_TRUE(e.state().scene.dirty.Empty());  // y wrapped far above the screen
    e.Run("amsp", "1,-2147483647,-2147483647");
    e.Run("msp", "1,-2147483647,0");
    EXPECT_TRUE(e.state().scene.dirty.Empty());
    RefreshScene(e.state(), std::nullopt);  // drawing far off the screen draws nothing, and safely
}

TEST(SpriteCommands, CspAllMovesEverySpriteAwayAndCspOneKeepsItsPosition) {
    SpriteEngine e;
    testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kBlue);
    e.Run("lsp", "1,\":c;p.bmp\",10,20");
    e.Run("lsp", "2,\":c;p.bmp\",30,40");
    e.Run("csp", "2");
    EXPECT_FALSE(e.sprite(2).Loaded());
    EXPECT_TRUE(e.sprite(2).surface.Empty());
    EXPECT_EQ(e.sprite(2).x, 30);
    EXPECT_EQ(e.sprite(2).y, 40);
    EXPECT_TRUE(e.sprite(1).Loaded());
    e.Run("csp", "-1");
    EXPECT_FALSE(e.sprite(1).Loaded());
    EXPECT_EQ(e.sprite(1).x, -1000);
    EXPECT_EQ(e.sprite(1).y, -1000);
    EXPECT_EQ(e.sprite(2).x, 30);  // already empty: left where it was
    RefreshScene(e.state(), std::nullopt);
    EXPECT_EQ(SpriteEngine::At(e.state().surfaces.scene, 15, 25), 0x000000u);
}

TEST(SpriteCommands, SpriteNumbersOutsideTheTableAreScriptErrors) {
    struct Case {
        const char* command;
        const char* arguments;
        int number;
    } cases[] = {
        {"lsp", "1000,\":c;p.bmp\",0,0", 1000}, {"lsph", "-1,\":c;p.bmp\",0,0", -1}, {"csp", "-2", -2},
        {"vsp", "1000,1", 1000},  {"cell", "99999,1", 99999}, {"msp", "1000,1,1", 1000},
        {"amsp", "-5,1,1", -5},   {"spreload", "1000", 1000}, {"sp_rgb_gradation", "1000,0,0,0,0,0,0,0,0,0,0", 1000},
        {"spstr", "\"C1000\"", 1000}, {"spstr", "\"P5 M2000,1,1\"", 2000}, {"spwait", "1000", 1000},
        {"getspsize", "1000,%0,%1", 1000},
    };
    for (const Case& c : cases) {
        SpriteEngine e;
        testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kBlue);
        EXPECT_EQ(e.RunFailing(c.command, c.arguments),
                  "エラー|スプライト番号" + std::to_string(c.number) + "が範囲（0～999）外です。")
            << c.command << " " << c.arguments;
    }
}

TEST(SpriteCommands, GetspsizeGivesOneVisibleCellAndZeroForAnUnnamedSprite) {
    struct Case {
        const char* spec;
        int width, height;
    } cases[] = {
        {"\":c;p.bmp\"", 120, 30}, {"\":a;p.bmp\"", 60, 30}, {"\":a/3,100,0;p.bmp\"", 20, 30},
        {"\":c/4,100,0;p.bmp\"", 30, 30},
    };
    for (const Case& c : cases) {
        SpriteEngine e;
        testing::WriteSolidBmp(e.game, "p.bmp", 120, 30, kBlue);
        e.Run("lsph", std::string("4,") + c.spec + ",0,0");
        e.Run("getspsize", "4,%10,%11");
        EXPECT_EQ(NumVar(e.state(), 10), c.width) << c.spec;
        EXPECT_EQ(NumVar(e.state(), 11), c.height) << c.spec;
    }
    SpriteEngine e;
    NumVar(e.state(), 10) = NumVar(e.state(), 11) = 9;
    e.Run("getspsize", "4,%10,%11");
    EXPECT_EQ(NumVar(e.state(), 10), 0);
    EXPECT_EQ(NumVar(e.state(), 11), 0);
}

// ---- the animation tick, on the headless virtual clock

std::vector<int> CellsOverTime(SpriteEngine& e, int sprite, int steps, uint32_t stepMs) {
    std::vector<int> cells;
    for (int i = 0; i < steps; ++i) {
        e.state().platform->Sleep(stepMs);
        AnimateCells(e.state());
        cells.push_back(e.sprite(sprite).surface.cell);
    }
    return cells;
}

TEST(SpriteAnimation, EachModeOverFixedTimes) {
    struct Case {
        const char* spec;
        std::vector<int> cells;  // after each 101 ms
    } cases[] = {
        {"\":c/3,100,0;p.bmp\"", {1, 2, 0, 1, 2, 0}},
        {"\":c/3,100,1;p.bmp\"", {1, 2, 2, 2, 2, 2}},
        {"\":c/3,100,2;p.bmp\"", {1, 2, 1, 0, 1, 2}},
        {"\":c/3,100,3;p.bmp\"", {0, 0, 0, 0, 0, 0}},
        // One duration per cell: 50 ms, 250 ms, 50 ms.
        {"\":c/3,<50,250,50>,0;p.bmp\"", {1, 1, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        SpriteEngine e;
        testing::WriteSolidBmp(e.game, "p.bmp", 90, 10, kBlue);
        e.Run("lsp", std::string("9,") + c.spec + ",0,0");
        EXPECT_EQ(CellsOverTime(e, 9, 6, 101), c.cells) << c.spec;
    }
}

TEST(SpriteAnimation, EachModeOnScreenAfterAFixedWait) {
    // Three cells red, green, blue of 100 ms each, looked at 350 ms after the sprite was loaded: mode 0 has
    // wrapped to red, mode 1 rests on blue, mode 2 is on its way back at green.
    struct Case {
        int mode;
        uint32_t colour;
    } cases[] = {{0, kRed}, {1, kBlue}, {2, kGreen}};
    for (const Case& c : cases) {
        GameFolder game;
        testing::WriteBmp(game, "p.bmp", 30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; });
        const Screenshot shot = RunAndShoot(
            game, "", "lsp 9,\":c/3,100," + std::to_string(c.mode) + ";p.bmp\",40,40\nprint 1\nwait 350");
        ASSERT_TRUE(shot.Loaded());
        EXPECT_EQ(shot.Rgb(45, 45), c.colour) << "mode " << c.mode;
    }
}

TEST(SpriteCommands, SpreloadReadsTheFileAfresh) {
    SpriteEngine e;
    testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kBlue);
    e.Run("lsp", "1,\":c;p.bmp\",0,0");
    testing::WriteSolidBmp(e.game, "p.bmp", 30, 20, kGreen);
    e.Run("lsp", "1,\":c;p.bmp\",0,0");  // the same specification: the picture is kept
    EXPECT_EQ(SpriteEngine::At(e.sprite(1).surface, 5, 5), kBlue);
    e.Run("spreload", "1");
    EXPECT_EQ(SpriteEngine::At(e.sprite(1).surface, 5, 5), kGreen);
    EXPECT_EQ(e.sprite(1).name, ":c;p.bmp");
}

TEST(SpriteAnimation, HiddenSpritesRestAndChangesAreShown) {
    SpriteEngine e;
    testing::WriteBmp(e.game, "p.bmp", 30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; });
    e.Run("lsph", "9,\":c/3,100,0;p.bmp\",40,40");
    EXPECT_EQ(CellsOverTime(e, 9, 2, 101), (std::vector<int>{0, 0}));
    e.Run("vsp", "9,1");
    e.ClearDirty();
    CellsOverTime(e, 9, 1, 101);
    // The tick refreshed and showed only the sprite's rectangle, with its second cell.
    EXPECT_TRUE(e.state().scene.dirty.Empty());  // the instant transition used it up
    EXPECT_EQ(SpriteEngine::At(e.state().surfaces.display, 45, 45), kGreen);
}

TEST(SpriteAnimation, StandingImagesAnimateToo) {
    // The centre slot of a three-cell picture leaves cell 0 while the script waits.
    GameFolder game;
    testing::WriteBmp(game, "c.bmp", 30, 10, [](int x, int) { return x < 10 ? kRed : x < 20 ? kGreen : kBlue; });
    game.Write("0.txt", "*define\ngame\n*start\nld c,\":c/3,100,0;c.bmp\",1\nwait 150\nend\n");
    EngineRunOptions options;
    options.screenshot = true;
    const EngineRun run = RunEngineHeadless(game, options);
    ASSERT_EQ(run.exitStatus, 0) << run.stderrText;
    const Screenshot shot = testing::ReadScreenshot(run.screenshotPath);
    ASSERT_TRUE(shot.Loaded());
    EXPECT_EQ(shot.Rgb(320, 475), kGreen);
}

TEST(SpriteAnimation, TheTickYieldsToWaitingInput) {
    SpriteEngine e;
    testing::WriteSolidBmp(e.game, "p.bmp", 30, 10, kBlue);
    e.Run("lsp", "9,\":c/3,100,0;p.bmp\",0,0");
    e.state().platform->Sleep(101);
    e.state().platform->PostEvent(platform::Event{});
    AnimateCells(e.state());
    EXPECT_EQ(e.sprite(9).surface.cell, 0);
}

TEST(SpriteAnimation, SpwaitReturnsAfterTheAwaitedCell) {
    struct Case {
        const char* spec;
        uint32_t minMs, maxMs;  // when spwait returns
        int cell;
    } cases[] = {
        // Mode 1: the last cell is reached after 2 × 100 ms and then shown its 100 ms.
        {"\":c/3,100,1;p.bmp\"", 300, 320, 2},
        // Mode 0: the last cell (after 200 ms) stays its 100 ms.
        {"\":c/3,100,0;p.bmp\"", 300, 320, 2},
        // Mode 2: back at cell 0 after 4 steps.
        {"\":c/3,100,2;p.bmp\"", 500, 520, 0},
        // Durations per cell: the last cell stays its own 30 ms.
        {"\":c/3,<50,50,30>,0;p.bmp\"", 130, 150, 2},
        // A picture that never animates does not hold the script.
        {"\":c;p.bmp\"", 0, 0, 0},
        {"\":c/3,100,3;p.bmp\"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SpriteEngine e;
        testing::WriteSolidBmp(e.game, "p.bmp", 90, 10, kBlue);
        e.Run("lsp", std::string("9,") + c.spec + ",0,0");
        const uint32_t start = e.state().platform->Ticks();
        e.Run("spwait", "9");
        const uint32_t took = e.state().platform->Ticks() - start;
        EXPECT_GE(took, c.minMs) << c.spec;
        EXPECT_LE(took, c.maxMs) << c.spec;
        EXPECT_EQ(e.sprite(9).surface.cell, c.cell) << c.spec;
    }
}

// ---- command strings

TEST(SpriteStrings, HideShowAndMove) {
    SpriteEngine e;
    testing::WriteSolidBmp(e.game, "p.bmp", 60, 10, kBlue);
    e.Run("lsp", "1,\":c/2,100,3;p.bmp\",0,0");
    e.Run("lsph", "2,\":c/2,100,3;p.bmp\",0,0");
    e.Run("lsph", "3,\":c;p.bmp\",0,0");
    RunExtendedButtonString(e.state(), "c1 P2,1\tm3,100,200 p4");
    EXPECT_FALSE(e.sprite(1).visible);
    EXPECT_TRUE(e.sprite(2).visible);
    EXPECT_EQ(e.sprite(2).surface.cell, 1);
    EXPECT_TRUE(e.sprite(3).visible);
    EXPECT_EQ(e.sprite(3).x, 100);
    EXPECT_EQ(e.sprite(3).y, 200);
    EXPECT_FALSE(e.sprite(4).Loaded());  // an unnamed sprite is left alone
    // Showing a visible sprite at the cell it has marks nothing.
    e.ClearDirty();
    RunExtendedButtonString(e.state(), "P2,1");
    EXPECT_TRUE(e.state().scene.dirty.Empty());
    RunExtendedButtonString(e.state(), "P2");
    EXPECT_EQ(e.sprite(2).surface.cell, 0);
    EXPECT_FALSE(e.state().scene.dirty.Empty());
}

TEST(SpriteStrings, MalformedStringsAreReported) {
    struct Case {
        const char* arguments;
        const char* error;
    } cases[] = {
        {"\"X1\"", "エラー|拡張ボタン指定が間違っています。"},
        {"\"C1 Q\"", "エラー|拡張ボタン指定が間違っています。"},
        {"\"S1(a.wav)\"", "エラー|拡張ボタン指定が間違っています。"},
        {"\"S1,a.wav\"", "エラー|拡張ボタン指定が間違っています。"},
        {"\"C1234567890123456789\"", "構文エラー|数字が長すぎます。:1234567890123456789"},
    };
    for (const Case& c : cases) {
        SpriteEngine e;
        EXPECT_EQ(e.RunFailing("spstr", c.arguments), c.error) << c.arguments;
    }
    SpriteEngine e;
    EXPECT_EQ(e.RunFailing("spstr", "\"S1,(a.wav) S2,() C1\""), "");  // well formed
}

// ---- sp_rgb_gradation

TEST(SpriteGradation, KeyColouredRowsTakeTheGradientAndOneRowTheFirstColour) {
    // An alpha picture 4 wide (2 visible): key colour green in rows `keyRows`, elsewhere red.
    struct Case {
        std::vector<int> keyRows;
        std::vector<uint32_t> rowColours;  // of pixel (0, y) afterwards, y = 0..4
    } cases[] = {
        {{1, 2, 3}, {kRed, 0x000000, 0x7F007F, 0xFF00FF, kRed}},
        {{2}, {kRed, kRed, 0x000000, kRed, kRed}},
    };
    for (const Case& c : cases) {
        SpriteEngine e;
        const std::vector<int> rows = c.keyRows;
        testing::WriteBmp(e.game, "p.bmp", 4, 5, [&rows](int x, int y) {
            if (x >= 2) return kWhite;
            for (int r : rows)
                if (r == y) return kGreen;
            return kRed;
        });
        e.Run("lsp", "1,\":a;p.bmp\",0,0");
        e.Run("sp_rgb_gradation", "1,0,0,0,255,0,255,0,255,0,16");
        const Surface& s = e.sprite(1).surface;
        for (int y = 0; y < 5; ++y) EXPECT_EQ(SpriteEngine::At(s, 0, y), c.rowColours[size_t(y)]) << y;
        for (int r : c.keyRows) EXPECT_EQ(SpriteEngine::At(s, 2, r), 0x101010u) << r;
        EXPECT_EQ(SpriteEngine::At(s, 2, 0), kWhite);
    }
}

}  // namespace
}  // namespace vantrelle
