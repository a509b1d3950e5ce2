// Colour filters, the shakes and the flash seen in headless screenshots at fixed virtual times, and the
// alpha-mask builders and the histogram command with the files they write.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/mul_table.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/surface.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle {
namespace {

using testing::EngineRun;
using testing::EngineRunOptions;
using testing::GameFolder;
using testing::Screenshot;

constexpr int kW = 640, kH = 480;

// Every pixel differs from its neighbours, so a picture moved by any offset shows where it went.
uint32_t Gradient(int x, int y) {
    return (uint32_t(x % 256) << 16) | (uint32_t(y % 256) << 8) | uint32_t((x * 3 + y * 7) % 251 + 1);
}

// Runs `body` (after `define`) with `events`, then ends; the run must end cleanly.
EngineRun RunGame(const GameFolder& game, const std::string& body, const std::string& events = "",
              const std::string& define = "") {
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.screenshot = true;
    options.events = events;
    options.maxTimeMs = 20000;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return run;
}

Screenshot Shot(const GameFolder& game, const std::string& name) { return testing::ReadScreenshot(game.FullPath(name)); }

uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

TEST(FilterRun, ColoursOfMonochromeAndNegative) {
    // Background #102030: bytes 16, 32, 48; gray (16 + 32 + 48) / 3 = 32; inverted 239, 223, 207, gray 223.
    struct Case {
        const char* filters;
        uint32_t expected;
    } cases[] = {
        {"monocro #FFFFFF", Rgb(32, 32, 32)},
        {"monocro #FF8000", Rgb(32, Mul(32, 128), 0)},
        {"mov $1,\"#ff8000\":monocro $1", Rgb(32, Mul(32, 128), 0)},
        {"nega 1", Rgb(239, 223, 207)},
        {"nega 2", Rgb(239, 223, 207)},
        // Inverted before the tint, and after it: the two orders differ.
        {"nega 1:monocro #FF8000", Rgb(223, Mul(223, 128), 0)},
        {"nega 2:monocro #FF8000", Rgb(255 - 32, 255 - Mul(32, 128), 255)},
        {"monocro #FFFFFF:monocro off", Rgb(16, 32, 48)},
        {"nega 1:nega 0", Rgb(16, 32, 48)},
    };
    for (const Case& c : cases) {
        GameFolder game;
        const EngineRun run = RunGame(game, std::string("bg #102030,1\n") + c.filters + "\nprint 1");
        const Screenshot shot = testing::ReadScreenshot(run.screenshotPath);
        ASSERT_TRUE(shot.Loaded()) << c.filters;
        EXPECT_EQ(shot.Rgb(0, 0), c.expected) << c.filters;
        EXPECT_EQ(shot.Rgb(639, 479), c.expected) << c.filters;
    }
}

// The filter rules spelled out byte by byte: invert (mode 1), gray = sum / 3 tinted through the
// multiplication table, invert (mode 2).
std::array<uint8_t, 3> Filtered(std::array<uint8_t, 3> bgr, int negativeMode, bool mono, const uint8_t tint[3]) {
    if (negativeMode == 1)
        for (uint8_t& v : bgr) v = uint8_t(255 - v);
    if (mono) {
        const int gray = (bgr[0] + bgr[1] + bgr[2]) / 3;
        for (int c = 0; c < 3; ++c) bgr[size_t(c)] = Mul(gray, tint[c]);
    }
    if (negativeMode == 2)
        for (uint8_t& v : bgr) v = uint8_t(255 - v);
    return bgr;
}

TEST(ColourFilters, EveryModeMatchesTheRulesOverTheWholeScreenAndARegion) {
    testing::InProcessEngine engine;
    EngineState& state = engine.state();
    state.screen = ScreenSize{64, 48};
    CreateScreenSurfaces(state);
    ResetSceneSettings(state);
    Surface& background = state.surfaces.background;
    uint32_t seed = 12345;
    for (uint8_t& byte : background.pixels) {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 16);
    }
    const uint8_t tint[3] = {0x80, 0xC0, 0xFF};  // blue, green, red of #FFC080
    for (const int mode : {0, 1, 2, 3}) {
        for (const bool mono : {false, true}) {
            ColourFilters& f = state.scene.filters;
            f = ColourFilters{mode, mono, tint[2], tint[1], tint[0]};
            // The whole screen, then only the rectangle (10, 5)–(40, 30) over an unfiltered scene.
            for (const bool region : {false, true}) {
                state.surfaces.scene.BitBlt(0, 0, 64, 48, background, 0, 0);
                if (region) RefreshScene(state, ClipRect{10, 5, 40, 30});
                else RefreshScene(state, std::nullopt);
                const int effective = mode == 1 || mode == 2 ? mode : 0;
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const uint8_t* in = background.Row(y) + x * 3;
                        const uint8_t* out = state.surfaces.scene.Row(y) + x * 3;
                        const bool inside = !region || (x >= 10 && x <= 41 && y >= 5 && y <= 31);
                        const std::array<uint8_t, 3> expected =
                            inside ? Filtered({in[0], in[1], in[2]}, effective, mono, tint)
                                   : std::array<uint8_t, 3>{in[0], in[1], in[2]};
                        ASSERT_EQ((std::array<uint8_t, 3>{out[0], out[1], out[2]}), expected)
                            << "mode " << mode << " mono " << mono << " region " << region << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST(FilterRun, FiltersWaitForTheNextTransition) {
    GameFolder game;
    const EngineRun run = RunGame(game, "bg #102030,1\nmonocro #FFFFFF\nnega 1");
    EXPECT_EQ(testing::ReadScreenshot(run.screenshotPath).Rgb(320, 240), Rgb(16, 32, 48));
}

TEST(FilterRun, MonocroWithoutAColourIsASyntaxError) {
    for (const char* bad : {"monocro blue", "monocro #12345", "monocro \"#GG0000\""}) {
        testing::InProcessEngine engine;
        EXPECT_FALSE(engine.RunGame("", bad)) << bad;
        EXPECT_EQ(engine.ErrorCaption(), "構文エラー") << bad;
        EXPECT_EQ(engine.ErrorMessage(), "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。") << bad;
    }
}

// The offset (dx, dy) at which the gradient shows in `shot` with black where it leaves the window, looked
// for among the multiples of `step` in −limit..limit; false when no such frame matches.
bool FindShake(const Screenshot& shot, int step, int limit, int& dx, int& dy) {
    const int samples[][2] = {{0, 0}, {639, 479}, {0, 479}, {639, 0}, {320, 240}, {17, 300}, {600, 33}};
    for (int ox = -limit; ox <= limit; ox += step) {
        for (int oy = -limit; oy <= limit; oy += step) {
            bool all = true;
            for (const auto& s : samples) {
                const int x = s[0], y = s[1];
                const int sx = x - ox, sy = y - oy;
                const bool covered = sx >= 0 && sx < kW && sy >= 0 && sy < kH;
                if (shot.Rgb(x, y) != (covered ? Gradient(sx, sy) : 0u)) all = false;
            }
            if (all) {
                dx = ox;
                dy = oy;
                return true;
            }
        }
    }
    return false;
}

TEST(FilterRun, QuakeFramesAreTheDisplayMovedByMultiplesOfTheAmplitude) {
    GameFolder game;
    testing::WriteBmp(game, "grad.bmp", kW, kH, Gradient);
    // The game block starts at 505 ms; the ten passes of 100 ms run from there.
    std::string events;
    for (int i = 0; i < 8; ++i) events += (i == 0 ? "+560" : "+100") + std::string(" shot q") + std::to_string(i) + ".png\n";
    const EngineRun run = RunGame(game, "bg \"grad.bmp\",1\nquake 5,1000", events);
    int moved = 0;
    for (int i = 0; i < 8; ++i) {
        const Screenshot shot = Shot(game, "q" + std::to_string(i) + ".png");
        ASSERT_TRUE(shot.Loaded()) << i;
        int dx = 99, dy = 99;
        EXPECT_TRUE(FindShake(shot, 5, 15, dx, dy)) << "frame " << i;
        if (dx != 0 || dy != 0) ++moved;
    }
    EXPECT_GE(moved, 4);
    const Screenshot last = testing::ReadScreenshot(run.screenshotPath);
    int dx = 99, dy = 99;
    ASSERT_TRUE(FindShake(last, 5, 15, dx, dy));
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

TEST(FilterRun, QuakeShorterThanAPassOnlyRestores) {
    GameFolder game;
    testing::WriteBmp(game, "grad.bmp", kW, kH, Gradient);
    const EngineRun run = RunGame(game, "bg \"grad.bmp\",1\ndrawclear\nquake 10,99");
    // The restore copies the display (cleared black) into the window at once.
    const Screenshot shot = testing::ReadScreenshot(run.screenshotPath);
    EXPECT_EQ(shot.Rgb(320, 240), 0u);
}

// The horizontal swing: positions 0, 8, 16, 24, 32, 24, 16, 8, 0, −8 … for the first cycle, 10 ms each,
// then 0, 4, 8 … for the second; a negative offset leaves black from W + position − 1 on.
TEST(FilterRun, QuakexPositionsAtFixedTimes) {
    GameFolder game;
    testing::WriteBmp(game, "grad.bmp", kW, kH, Gradient);
    // Shots due at 530, 640 and 740 ms: positions 2 (16), 13 (−24) and 23 (4 in the second cycle).
    RunGame(game, "bg \"grad.bmp\",1\nquakex 2,320", "+530 shot a.png\n+110 shot b.png\n+100 shot c.png\n");
    struct Frame {
        const char* file;
        int position;
    } frames[] = {{"a.png", 16}, {"b.png", -24}, {"c.png", 4}};
    for (const Frame& f : frames) {
        const Screenshot shot = Shot(game, f.file);
        ASSERT_TRUE(shot.Loaded()) << f.file;
        for (int x : {0, 3, 4, 15, 16, 17, 300, 614, 615, 616, 639}) {
            const int p = f.position;
            const bool black = p > 0 ? x < p : x >= kW + p - 1;
            const uint32_t expected = black ? 0u : Gradient(x - p, 100);
            EXPECT_EQ(shot.Rgb(x, 100), expected) << f.file << " x " << x;
        }
    }
}

TEST(FilterRun, QuakeyBandsAtFixedTimes) {
    GameFolder game;
    testing::WriteBmp(game, "grad.bmp", kW, kH, Gradient);
    // quakey 1,160: 10 ms a position; 0, 3, 6, 9, 12, 9, 6, 3, 0, −3 …; the shot due at 550 ms shows 12.
    const EngineRun run = RunGame(game, "bg \"grad.bmp\",1\nquakey 1,160", "+550 shot a.png\n+30 shot b.png\n");
    const Screenshot a = Shot(game, "a.png");
    ASSERT_TRUE(a.Loaded());
    EXPECT_EQ(a.Rgb(50, 11), 0u);
    EXPECT_EQ(a.Rgb(50, 12), Gradient(50, 0));
    EXPECT_EQ(a.Rgb(50, 479), Gradient(50, 467));
    // Due at 585 ms, the end of position 7 of the cycle: 3.
    const Screenshot b = Shot(game, "b.png");
    EXPECT_EQ(b.Rgb(50, 2), 0u);
    EXPECT_EQ(b.Rgb(50, 3), Gradient(50, 0));
    EXPECT_EQ(testing::ReadScreenshot(run.screenshotPath).Rgb(50, 0), Gradient(50, 0));
}

TEST(FilterRun, FlushoutFadesToWhiteAndLeavesTheBackgroundWhite) {
    GameFolder game;
    // 270 ms: 10 ms a frame. A black screen zoomed is black, brightened by 8 i and mixed in a quarter at a
    // time: the first frame is T[32][64] over black.
    const EngineRun run = RunGame(game, "bg black,1\nflushout 270\nprint 1\nwait 100\nbg #123456,1\nflushout 0",
                              "+510 shot first.png\n+10 shot second.png\n+300 shot after.png\n");
    const uint32_t first = Mul(32, 64);
    const uint32_t second = Mul(40, 64) + Mul(first, 191);
    EXPECT_EQ(Shot(game, "first.png").Rgb(320, 240), Rgb(first, first, first));
    EXPECT_EQ(Shot(game, "second.png").Rgb(10, 10), Rgb(second, second, second));
    // After it, a transition recomposes the white background.
    EXPECT_EQ(Shot(game, "after.png").Rgb(320, 240), 0xFFFFFFu);
    EXPECT_EQ(testing::ReadScreenshot(run.screenshotPath).Rgb(0, 0), 0xFFFFFFu);
}

// ---- alpha-mask builders

Surface ReadBmp(const GameFolder& game, const std::string& name) {
    Surface s;
    s.LoadBmpFile(game.Path(), name);
    return s;
}

uint32_t PixelOf(const Surface& s, int x, int y) {
    const uint8_t* p = s.Row(y) + size_t(x) * 3;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// 6 × 3 renders: a transparent top row and edge columns, opaque red, one pixel half covered.
uint32_t OnBlack(int x, int y) {
    if (y == 0 || x == 0 || x == 5) return 0x000000;
    return x == 3 && y == 2 ? 0x404040 : 0xFF0000;
}
uint32_t OnWhite(int x, int y) {
    if (y == 0 || x == 0 || x == 5) return 0xFFFFFF;
    return x == 3 && y == 2 ? 0xBFBFBF : 0xFF0000;
}

TEST(AlphaBuilders, Bw2aTrimsTransparentEdgesAndPutsTheMaskBeside) {
    GameFolder game;
    testing::WriteBmp(game, "pic_b.bmp", 6, 3, OnBlack);
    testing::WriteBmp(game, "pic_w.bmp", 6, 3, OnWhite);
    RunGame(game, "bw2a \"pic\"");
    const Surface out = ReadBmp(game, "out/pic.bmp");
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 2);
    EXPECT_EQ(PixelOf(out, 0, 0), 0xFF0000u);
    EXPECT_EQ(PixelOf(out, 2, 1), 0x404040u);
    EXPECT_EQ(PixelOf(out, 4, 0), 0x000000u);                   // opaque
    EXPECT_EQ(PixelOf(out, 6, 1), 0x7F7F7Fu);                   // (573 − 192) / 3 = 127
}

TEST(AlphaBuilders, Bw2a2MeasuresAgainstPureWhite) {
    GameFolder game;
    testing::WriteBmp(game, "pic_b.bmp", 6, 3, OnBlack);
    RunGame(game, "bw2a2 \"pic\"");
    const Surface out = ReadBmp(game, "out/pic.bmp");
    ASSERT_EQ(out.width, 8);
    ASSERT_EQ(out.height, 2);
    // Against white every pixel differs: red gives (765 − 255) / 3 = 170, the dark one (765 − 192) / 3.
    EXPECT_EQ(PixelOf(out, 4, 0), 0xAAAAAAu);
    EXPECT_EQ(PixelOf(out, 6, 1), 0xBFBFBFu);
}

TEST(AlphaBuilders, Bw2a3KeepsEdgesAndRendersOfDifferentSizesAreRefused) {
    GameFolder game;
    testing::WriteBmp(game, "b/x.bmp", 6, 3, OnBlack);
    testing::WriteBmp(game, "w/x.bmp", 6, 3, OnWhite);
    RunGame(game, "bw2a3 \"x.bmp\"");
    const Surface out = ReadBmp(game, "out/x.bmp");
    EXPECT_EQ(out.width, 12);
    EXPECT_EQ(out.height, 3);
    EXPECT_EQ(PixelOf(out, 6, 0), 0xFFFFFFu);

    GameFolder bad;
    testing::WriteBmp(bad, "p_b.bmp", 6, 3, OnBlack);
    testing::WriteBmp(bad, "p_w.bmp", 5, 3, OnWhite);
    bad.Write("0.txt", "*define\ngame\n*start\nbw2a \"p\"\nend\n");
    const EngineRun run = RunEngineHeadless(bad);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.stderrText.find("黒背景と白背景の画像の大きさが違います"), std::string::npos) << run.stderrText;
    EXPECT_FALSE(bad.Exists("out/p.bmp"));
}

TEST(Grptest, WritesTheDifferenceHistogram) {
    GameFolder game;
    // Blue 0x30, 0x40; green 0x20, 0x20; red 0x10, 0x10: differences 48, 16; 32, 0; 16, 0.
    testing::WriteBmp(game, "g.bmp", 2, 1, [](int x, int) { return x == 0 ? 0x102030u : 0x102040u; });
    RunGame(game, "grptest \"g.bmp\"");
    EXPECT_EQ(game.ReadBytes("out.txt"), testing::Sjis("\"g.bmp\" 解析結果\n0 = 2\n16 = 2\n32 = 1\n48 = 1\n"));
}

}  // namespace
}  // namespace vantrelle
