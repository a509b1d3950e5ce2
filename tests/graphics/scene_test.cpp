// The composed scene: backgrounds, standing images, their order and placement, the dirty rectangle, the
// colour filters and the effect tail, seen in headless screenshots and in the scene surface itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/startup.h"
#include "graphics/scene.h"
#include "tests/core/in_process_engine.h"
#include "tests/graphics/surface_fixtures.h"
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

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr uint32_t kNavy = 0x000080;

// A picture whose every pixel differs from its neighbours, so a misplaced copy shows.
uint32_t Gradient(int x, int y) { return (uint32_t(x % 256) << 16) | (uint32_t(y % 256) << 8) | uint32_t((x + y) % 251); }

struct Pixel {
    int x;
    int y;
    uint32_t rgb;
};

// Runs `body` as the game block (after `define`) and ends; the screenshot of what the window shows then.
Screenshot RunAndShoot(const GameFolder& game, const std::string& define, const std::string& body) {
    game.Write("0.txt", "*define\n" + define + "\ngame\n*start\n" + body + "\nend\n");
    EngineRunOptions options;
    options.screenshot = true;
    options.maxTimeMs = 10000;
    const EngineRun run = RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    return testing::ReadScreenshot(run.screenshotPath);
}

void ExpectPixels(const Screenshot& shot, const std::vector<Pixel>& pixels, const std::string& what) {
    ASSERT_TRUE(shot.Loaded()) << what;
    for (const Pixel& p : pixels)
        EXPECT_EQ(shot.Rgb(p.x, p.y), p.rgb) << what << " at (" << p.x << ", " << p.y << ")";
}

TEST(SceneRun, BackgroundColoursAndPictures) {
    struct Case {
        const char* define;
        const char* body;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"", "bg white,1", {{0, 0, kWhite}, {639, 479, kWhite}, {320, 240, kWhite}}},
        {"", "bg #336699,1", {{0, 0, 0x336699}, {639, 479, 0x336699}}},
        {"", "bg #AbCdEf,1", {{10, 470, 0xABCDEF}}},
        {"", "bg white,1\nbg black,1", {{0, 0, kBlack}, {639, 479, kBlack}}},
        {"", "bg \"full.bmp\",1",
         {{0, 0, Gradient(0, 0)}, {639, 479, Gradient(639, 479)}, {300, 200, Gradient(300, 200)}}},
        // A picture tagged as alpha is still drawn opaque, both halves of it.
        {"", "bg \":a;full.bmp\",1", {{639, 0, Gradient(639, 0)}, {5, 5, Gradient(5, 5)}}},
        // Through an alias or a string variable the text decides: a colour, a word or a picture.
        {"stralias sky,\":c;full.bmp\"", "bg sky,1", {{300, 200, Gradient(300, 200)}}},
        {"", "mov $0,\"#102030\"\nbg $0,1", {{0, 0, 0x102030}, {639, 479, 0x102030}}},
        {"stralias paper,\"white\"", "bg paper,1", {{320, 240, kWhite}}},
    };
    for (const Case& c : cases) {
        GameFolder game;
        testing::WriteBmp(game, "full.bmp", 640, 480, Gradient);
        ExpectPixels(RunAndShoot(game, c.define, c.body), c.pixels, c.body);
    }
}

TEST(SceneRun, OneAndFourBitBackgroundsShowTheirPaletteColours) {
    // Full-screen palette pictures of every depth are copied through their palette, like 8-bit ones.
    for (int bits : {1, 4, 8}) {
        testing::BmpSpec bmp;
        bmp.width = 640;
        bmp.height = 480;
        bmp.bitCount = bits;
        const int colours = 1 << bits;
        for (int i = 0; i < colours; ++i) bmp.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(200), 0});
        // Column x holds index x % colours; the packed row of 640 such pixels repeats each byte pattern.
        std::vector<uint8_t> row(size_t(BmpRowBytes(640, bits)), 0);
        for (int x = 0; x < 640; ++x) {
            const int perByte = 8 / bits;
            row[size_t(x / perByte)] |= uint8_t((x % colours) << ((perByte - 1 - x % perByte) * bits));
        }
        bmp.rows.assign(480, row);
        GameFolder game;
        const std::vector<uint8_t> file = BuildBmp(bmp);
        game.WriteBytes("pal.bmp", std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
        const auto colour = [&](int x) {
            const int i = x % colours;
            return (uint32_t(200) << 16) | (uint32_t(255 - i) << 8) | uint32_t(i);
        };
        ExpectPixels(RunAndShoot(game, "", "bg \"pal.bmp\",1"),
                     {{0, 0, colour(0)}, {1, 5, colour(1)}, {7, 479, colour(7)}, {639, 240, colour(639)}},
                     std::to_string(bits) + "-bit background");
    }
}

TEST(SceneRun, SmallBackgroundIsCentredOnBlack) {
    GameFolder game;
    testing::WriteBmp(game, "small.bmp", 101, 51, Gradient);
    // Integer halves: x = 320 − 50, y = 240 − 25.
    ExpectPixels(RunAndShoot(game, "", "bg white,1\nbg \"small.bmp\",1"),
                 {{270, 215, Gradient(0, 0)},
                  {370, 265, Gradient(100, 50)},
                  {300, 240, Gradient(30, 25)},
                  {269, 240, kBlack},
                  {371, 240, kBlack},
                  {300, 214, kBlack},
                  {300, 266, kBlack},
                  {0, 0, kBlack}},
                 "small background");
}

TEST(SceneRun, BgaliaShowsTheBackgroundOnlyInItsRectangle) {
    const std::vector<Pixel> outside = {{99, 50, kBlack}, {300, 100, kBlack}, {150, 49, kBlack}, {150, 150, kBlack},
                                        {0, 0, kBlack},   {639, 479, kBlack}};
    struct Case {
        const char* body;
        std::vector<Pixel> inside;
    } cases[] = {
        {"bg #00ff00,1", {{100, 50, kGreen}, {299, 149, kGreen}, {200, 100, kGreen}}},
        {"bg \"full.bmp\",1", {{100, 50, Gradient(0, 0)}, {299, 149, Gradient(199, 99)}, {150, 60, Gradient(50, 10)}}},
    };
    for (const Case& c : cases) {
        GameFolder game;
        testing::WriteBmp(game, "full.bmp", 640, 480, Gradient);
        std::vector<Pixel> pixels = c.inside;
        pixels.insert(pixels.end(), outside.begin(), outside.end());
        ExpectPixels(RunAndShoot(game, "bgalia 100,50,200,100", c.body), pixels, c.body);
    }
}

// l.bmp 40×100 red; c.bmp an alpha picture of 40×60 shown, opaque green on its left half; r.bmp 31×20 white.
void WriteStandingPictures(const GameFolder& game) {
    testing::WriteSolidBmp(game, "l.bmp", 40, 100, kRed);
    testing::WriteBmp(game, "c.bmp", 80, 60, [](int x, int) -> uint32_t {
        if (x < 40) return kGreen;
        return x - 40 < 20 ? kBlack : kWhite;  // the mask's blue byte: 0 opaque, 255 clear
    });
    testing::WriteSolidBmp(game, "r.bmp", 31, 20, kWhite);
}

TEST(SceneRun, StandingImagesStandOnTheUnderlineAtTheirAnchors) {
    const std::string body = "bg #000080,1\nld l,\":c;l.bmp\",1\nld c,\":a;c.bmp\",1\nld r,\":c;r.bmp\",1";
    {
        GameFolder game;
        WriteStandingPictures(game);
        ExpectPixels(RunAndShoot(game, "humanpos 100,300,500\nunderline 400", body),
                     {// left: x = 100 − 20, y = 400 − 100
                      {80, 300, kRed}, {119, 399, kRed}, {79, 350, kNavy}, {120, 350, kNavy}, {100, 299, kNavy},
                      {100, 400, kNavy},
                      // centre: the shown width is half the file's, x = 300 − 20; its right half is clear
                      {280, 340, kGreen}, {299, 399, kGreen}, {300, 370, kNavy}, {279, 370, kNavy},
                      {290, 339, kNavy},
                      // right: x = 500 − 15
                      {485, 380, kWhite}, {515, 399, kWhite}, {484, 390, kNavy}, {516, 390, kNavy}},
                     "humanpos and underline");
    }
    {
        GameFolder game;
        WriteStandingPictures(game);
        // Defaults: anchors 160, 320, 480 and the bottom of the screen.
        ExpectPixels(RunAndShoot(game, "", body),
                     {{140, 380, kRed}, {179, 479, kRed}, {139, 400, kNavy}, {180, 400, kNavy}, {300, 420, kGreen},
                      {319, 479, kGreen}, {320, 450, kNavy}, {465, 460, kWhite}, {495, 479, kWhite},
                      {464, 470, kNavy}, {496, 470, kNavy}},
                     "default geometry");
    }
}

TEST(SceneRun, HumanorderDrawsTheLastCharacterFirst) {
    // All three slots on one anchor: left 60 wide (x 290..349), centre 40 (300..339), right 20 (310..329).
    struct Case {
        const char* order;
        uint32_t at320, at305, at295;
    } cases[] = {
        {"", kBlue, kGreen, kRed},        // left, centre, right
        {"rlc", kBlue, kRed, kRed},       // centre, left, right
        {"crl", kGreen, kGreen, kRed},    // left, right, centre
        {"LCR", kRed, kRed, kRed},        // right, centre, left
        {"rlcc", kBlue, kRed, kRed},      // only the first three characters count
        {"x", kWhite, kWhite, kWhite},    // characters that name no slot draw nothing
        {"xcr", kGreen, kGreen, kWhite},  // right, centre, nothing
    };
    for (const Case& c : cases) {
        GameFolder game;
        testing::WriteSolidBmp(game, "l.bmp", 60, 100, kRed);
        testing::WriteSolidBmp(game, "c.bmp", 40, 100, kGreen);
        testing::WriteSolidBmp(game, "r.bmp", 20, 100, kBlue);
        // The empty order is set after another one, so it must bring the default back.
        const std::string body = std::string("bg white,1\nld l,\":c;l.bmp\",0\nld c,\":c;c.bmp\",0\n"
                                             "ld r,\":c;r.bmp\",0\nhumanorder \"rlc\",0\nhumanorder \"") +
                                 c.order + "\",1";
        ExpectPixels(RunAndShoot(game, "humanpos 320,320,320", body),
                     {{320, 430, c.at320}, {305, 430, c.at305}, {295, 430, c.at295}, {285, 430, kWhite}},
                     std::string("order \"") + c.order + "\"");
    }
}

TEST(SceneRun, EffectZeroShowsNothingUntilTheNextTransition) {
    struct Case {
        const char* tail;
        uint32_t centre, corner;
    } cases[] = {
        {"", kBlack, kBlack},
        {"print 1", kRed, kWhite},
        // Any later transition shows everything accumulated since, as far as the dirty rectangle reaches.
        {"ld r,\":c;p.bmp\",1", kRed, kWhite},
    };
    for (const Case& c : cases) {
        GameFolder game;
        testing::WriteSolidBmp(game, "p.bmp", 40, 100, kRed);
        const std::string body = std::string("bg white,0\nld c,\":c;p.bmp\",0\n") + c.tail;
        ExpectPixels(RunAndShoot(game, "", body), {{320, 450, c.centre}, {5, 5, c.corner}}, c.tail);
    }
}

TEST(SceneRun, ClearingAllSlotsWithEffectZeroLeavesTheOldPictureOnScreen) {
    struct Case {
        const char* tail;
        uint32_t left, right;
    } cases[] = {{"", kRed, kBlue}, {"print 1", kWhite, kWhite}};
    for (const Case& c : cases) {
        GameFolder game;
        testing::WriteSolidBmp(game, "l.bmp", 40, 100, kRed);
        testing::WriteSolidBmp(game, "r.bmp", 40, 100, kBlue);
        const std::string body =
            std::string("bg white,1\nld l,\":c;l.bmp\",1\nld r,\":c;r.bmp\",1\ncl a,0\n") + c.tail;
        ExpectPixels(RunAndShoot(game, "", body), {{160, 450, c.left}, {480, 450, c.right}}, c.tail);
    }
}

TEST(SceneRun, HumanzOutsideItsRangeIsAnError) {
    struct Case {
        const char* value;
        bool fails;
    } cases[] = {{"1000", true}, {"-1", true}, {"999", false}, {"0", false}, {"%0+499", false}};
    for (const Case& c : cases) {
        GameFolder game;
        game.Write("0.txt", std::string("*define\nhumanz ") + c.value + "\ngame\n*start\nend\n");
        const EngineRun run = testing::RunEngineHeadless(game);
        EXPECT_EQ(run.exitStatus, c.fails ? 1 : 0) << c.value << ": " << run.stderrText;
        EXPECT_EQ(run.stderrText.rfind("[エラー] humanz指定が範囲外です。", 0) == 0, c.fails) << run.stderrText;
    }
}

// ---- in-process: the scene surface, the dirty rectangle and the slots as the commands leave them

using testing::SceneEngine;

TEST(SceneDirty, AddDirtyUnitesAndClampsToTheScreen) {
    struct Case {
        std::vector<DirtyRect> added;
        DirtyRect result;
    } cases[] = {
        {{{10, 20, 30, 40}}, {10, 20, 30, 40}},
        {{{10, 20, 30, 40}, {5, 30, 20, 50}}, {5, 20, 30, 50}},
        {{{-5, -7, 700, 500}}, {0, 0, 639, 479}},
        {{{600, 400, 641, 481}, {100, 100, 101, 101}}, {100, 100, 639, 479}},
        // The empty rectangle is all zeros: a rectangle clamped to zeros starts afresh next time.
        {{{-10, -10, 0, 0}, {50, 60, 70, 80}}, {50, 60, 70, 80}},
    };
    for (const Case& c : cases) {
        SceneEngine engine;
        EngineState& s = engine.state();
        for (const DirtyRect& r : c.added) AddDirty(s, r.left, r.top, r.right, r.bottom);
        const DirtyRect& d = s.scene.dirty;
        EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}),
                  (std::vector<int>{c.result.left, c.result.top, c.result.right, c.result.bottom}));
    }
}

// i × j / 255 written out, for the expected filter values.
int Scaled(int i, int j) { return i * j / 255; }

TEST(SceneCompose, ColourFiltersChangeOnlyTheRegion) {
    // The background 0x102030 is blue 0x30, green 0x20, red 0x10; the monochrome colour is red 255, green 128.
    const int gray = (0x30 + 0x20 + 0x10) / 3;
    const int invertedGray = (0xCF + 0xDF + 0xEF) / 3;
    struct Case {
        int negative;
        bool mono;
        uint32_t expected;
    } cases[] = {
        {1, false, 0xEFDFCF},
        {0, true, uint32_t(Scaled(gray, 255) << 16 | Scaled(gray, 128) << 8)},
        {1, true, uint32_t(Scaled(invertedGray, 255) << 16 | Scaled(invertedGray, 128) << 8)},
        {2, true, 0xFFFFFF ^ uint32_t(Scaled(gray, 255) << 16 | Scaled(gray, 128) << 8)},
        {2, false, 0xEFDFCF},
        {0, false, 0x102030},
    };
    for (const Case& c : cases) {
        for (const bool wholeScreen : {false, true}) {
            SceneEngine engine;
            EngineState& s = engine.state();
            s.surfaces.background.Fill(0x102030);
            s.scene.filters = ColourFilters{c.negative, c.mono, 255, 128, 0};
            if (wholeScreen) RefreshScene(s, std::nullopt);
            else RefreshScene(s, ClipRect{10, 10, 19, 19});
            const Surface& scene = s.surfaces.scene;
            const std::string what = "negative " + std::to_string(c.negative) + (c.mono ? " mono" : "") +
                                     (wholeScreen ? " whole screen" : " region");
            EXPECT_EQ(SceneEngine::At(scene, 10, 10), c.expected) << what;
            EXPECT_EQ(SceneEngine::At(scene, 20, 20), c.expected) << what;  // one past the rectangle
            EXPECT_EQ(SceneEngine::At(scene, 21, 15), wholeScreen ? c.expected : kBlack) << what;
            EXPECT_EQ(SceneEngine::At(scene, 639, 479), wholeScreen ? c.expected : kBlack) << what;
        }
    }
}

TEST(SceneCompose, MonochromeGrayIsTheIntegerMeanOfTheThreeBytes) {
    SceneEngine engine;
    EngineState& s = engine.state();
    s.scene.filters = ColourFilters{0, true, 255, 255, 255};
    Surface& background = s.surfaces.background;
    // Every sum of three bytes 0..765 once along the top row (blue and green 255 at most, red the rest).
    for (int sum = 0; sum <= 765; ++sum) {
        uint8_t* p = background.Row(sum / 640) + size_t(sum % 640) * 3;
        p[0] = uint8_t(std::min(sum, 255));
        p[1] = uint8_t(std::min(std::max(sum - 255, 0), 255));
        p[2] = uint8_t(std::max(sum - 510, 0));
    }
    RefreshScene(s, std::nullopt);
    for (int sum = 0; sum <= 765; ++sum) {
        const uint8_t* p = s.surfaces.scene.Row(sum / 640) + size_t(sum % 640) * 3;
        ASSERT_EQ(int(p[0]), sum / 3) << "sum " << sum;
        ASSERT_EQ(int(p[2]), sum / 3) << "sum " << sum;
    }
}

TEST(SceneCompose, TranslucentFullScreenSlotStillBlendsWithTheBackground) {
    SceneEngine engine;
    EngineState& s = engine.state();
    s.surfaces.background.Fill(kWhite);
    StandingSlot& slot = s.scene.slots[1];
    slot.name = "full";
    slot.surface.CreateBlank(640, 480, 24);
    slot.surface.transMode = ModeCopy;
    slot.surface.alpha = 128;
    RefreshScene(s, std::nullopt);
    const uint32_t first = SceneEngine::At(s.surfaces.scene, 100, 100);
    EXPECT_NE(first, kBlack);
    EXPECT_NE(first, kWhite);
    // Blending again over last time's scene instead of the background would darken it further.
    RefreshScene(s, std::nullopt);
    EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 100, 100), first);
    // Opaque, it covers the background completely.
    slot.surface.alpha = 255;
    RefreshScene(s, std::nullopt);
    EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 100, 100), kBlack);
}

TEST(SceneCompose, AllSpriteHideHidesTheSlotsUnlessNotEraseMan) {
    struct Case {
        bool hide, notEraseMan;
        uint32_t expected;
    } cases[] = {{false, false, kRed}, {true, false, kWhite}, {true, true, kRed}};
    for (const Case& c : cases) {
        SceneEngine engine;
        EngineState& s = engine.state();
        s.surfaces.background.Fill(kWhite);
        testing::WriteSolidBmp(engine.game, "p.bmp", 40, 100, kRed);
        engine.Run("ld", "c,\":c;p.bmp\",0");
        s.sprites.allSpriteHide = c.hide;
        s.textOutput.notEraseMan = c.notEraseMan;
        RefreshScene(s, std::nullopt);
        EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 320, 450), c.expected) << c.hide << c.notEraseMan;
    }
}

TEST(SceneCompose, TextWindowLiesOverTheStandingImagesAndTheFilters) {
    // A red slot under the bottom of a grey window, the whole scene inverted. Composed after the filters,
    // the window halves the inverted red (cyan); filtered after it, it would be the inverse of dark red.
    struct Case {
        bool composeWindow, windowBack;
        uint32_t inWindow;
    } cases[] = {{false, false, 0x00FFFF}, {true, false, 0x008080}, {true, true, 0x008080}};
    for (const Case& c : cases) {
        SceneEngine engine;
        EngineState& s = engine.state();
        s.surfaces.background.Fill(kWhite);
        testing::WriteSolidBmp(engine.game, "p.bmp", 40, 100, kRed);
        engine.Run("ld", "c,\":c;p.bmp\",0");
        TextWindow& window = s.textWindow;
        window.windowColour = 0x808080;
        window.windowLeft = 0;
        window.windowTop = 400;
        window.windowRight = 639;
        window.windowBottom = 479;
        window.composeWindow = c.composeWindow;
        s.scene.windowBack = c.windowBack;
        s.scene.filters.negativeMode = 1;
        RefreshScene(s, std::nullopt);
        const std::string what = std::string(c.composeWindow ? "window" : "no window") + (c.windowBack ? " back" : "");
        EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 320, 450), c.inWindow) << what;
        EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 320, 390), 0x00FFFFu) << what;  // the slot above the window
        EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 10, 10), kBlack) << what;
    }
}

TEST(SceneCommands, LdWithTheSameSpecificationKeepsThePictureButShowsIt) {
    SceneEngine engine;
    EngineState& s = engine.state();
    testing::WriteSolidBmp(engine.game, "p.bmp", 40, 100, kRed);
    engine.Run("ld", "c,\":c;p.bmp\",0");
    // The file changes on disk; the slot already holds this specification, so it is not read again.
    testing::WriteSolidBmp(engine.game, "p.bmp", 40, 100, kGreen);
    s.scene.dirty = DirtyRect{};
    engine.Run("ld", "c,\":c;p.bmp\",1");
    EXPECT_EQ(SceneEngine::At(s.surfaces.display, 320, 450), kRed);
    EXPECT_EQ(SceneEngine::At(s.surfaces.display, 300, 380), kRed);
    EXPECT_EQ(s.scene.slots[1].name, ":c;p.bmp");
    // A different specification of the same file reads it.
    engine.Run("ld", "c,\": c;p.bmp\",1");
    EXPECT_EQ(SceneEngine::At(s.surfaces.display, 320, 450), kGreen);
}

TEST(SceneCommands, LdAndClMarkTheOldAndNewRectangles) {
    SceneEngine engine;
    EngineState& s = engine.state();
    testing::WriteSolidBmp(engine.game, "p.bmp", 40, 100, kRed);
    testing::WriteSolidBmp(engine.game, "q.bmp", 20, 50, kRed);
    engine.Run("ld", "c,\":c;p.bmp\",0");
    const DirtyRect& d = s.scene.dirty;
    EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}), (std::vector<int>{300, 380, 341, 479}));
    s.scene.dirty = DirtyRect{};
    engine.Run("ld", "c,\":c;q.bmp\",0");  // the old 40×100 and the new 20×50
    EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}), (std::vector<int>{300, 380, 341, 479}));
    s.scene.dirty = DirtyRect{};
    engine.Run("cl", "c,0");
    EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}), (std::vector<int>{310, 430, 331, 479}));
    EXPECT_TRUE(s.scene.slots[1].name.empty());
    EXPECT_TRUE(s.scene.slots[1].surface.Empty());
    // An unknown position letter changes nothing and still reads the effect.
    s.scene.dirty = DirtyRect{};
    engine.Run("ld", "x,\":c;p.bmp\",0");
    engine.Run("cl", "x,0");
    EXPECT_TRUE(s.scene.dirty.Empty());
    for (const StandingSlot& slot : s.scene.slots) EXPECT_TRUE(slot.name.empty());
}

TEST(SceneCommands, PictureCommandsTakeTheTextWindowOffFirst) {
    // erasetextwindow 2 keeps the window during standing-image changes only; bg always takes it off.
    struct Case {
        const char* command;
        const char* arguments;
        bool keepForStandingImages, stillShown;
    } cases[] = {
        {"ld", "c,\":c;p.bmp\",0", false, false}, {"ld", "c,\":c;p.bmp\",0", true, true},
        {"cl", "a,0", false, false},              {"cl", "a,0", true, true},
        {"bg", "black,0", true, false},           {"ld", "x,\":c;p.bmp\",0", false, true},
    };
    for (const Case& c : cases) {
        SceneEngine engine;
        EngineState& s = engine.state();
        testing::WriteSolidBmp(engine.game, "p.bmp", 40, 100, kRed);
        s.textWindow.windowShown = s.textWindow.composeWindow = true;
        s.textOutput.keepForStandingImages = c.keepForStandingImages;
        engine.Run(c.command, c.arguments);
        EXPECT_EQ(s.textWindow.windowShown, c.stillShown) << c.command << " " << c.arguments;
        EXPECT_EQ(s.textWindow.composeWindow, c.stillShown) << c.command << " " << c.arguments;
    }
}

TEST(SceneCommands, BgEmptiesTheSlotsAndDirtiesTheWholeScreen) {
    SceneEngine engine;
    EngineState& s = engine.state();
    testing::WriteSolidBmp(engine.game, "p.bmp", 40, 100, kRed);
    engine.Run("ld", "l,\":c;p.bmp\",0");
    engine.Run("ld", "r,\":c;p.bmp\",0");
    engine.Run("bg", "#102030,0");
    for (const StandingSlot& slot : s.scene.slots) {
        EXPECT_TRUE(slot.name.empty());
        EXPECT_TRUE(slot.surface.Empty());
    }
    const DirtyRect& d = s.scene.dirty;
    EXPECT_EQ((std::vector<int>{d.left, d.top, d.right, d.bottom}), (std::vector<int>{0, 0, 640, 480}));
    EXPECT_EQ(s.scene.bgName, "#102030");
    engine.Run("bg", "white,0");
    EXPECT_EQ(s.scene.bgName, "white");
    engine.Run("bg", "\":c;p.bmp\",0");
    EXPECT_EQ(s.scene.bgName, ":c;p.bmp");
}

TEST(SceneCommands, EffectTailForms) {
    struct Case {
        const char* tail;
        bool sceneRefreshed, shown;
    } cases[] = {
        {"0", false, false},             // nothing at all
        {"0,0", true, false},            // kind 0 after the refresh: nothing shown
        {"1", true, true},               // table entry 1
        {"1,500", true, true},           // kind 1 with a duration
        {"1,0,\":c;mask.bmp\"", true, true},
        {"%0+1", true, true},            // an expression
    };
    for (const Case& c : cases) {
        SceneEngine engine;
        EngineState& s = engine.state();
        engine.Run("bg", std::string("white,") + c.tail + ":mov %1,7");
        // The statement after the tail is still to be read.
        EXPECT_EQ(s.script.At(s.scriptPos), ':') << c.tail;
        EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 320, 240), c.sceneRefreshed ? kWhite : kBlack) << c.tail;
        EXPECT_EQ(SceneEngine::At(s.surfaces.display, 320, 240), c.shown ? kWhite : kBlack) << c.tail;
    }
}

TEST(SceneCommands, RepaintRecomposesTheWholeScreen) {
    SceneEngine engine;
    EngineState& s = engine.state();
    s.surfaces.background.Fill(0x123456);
    engine.Run("repaint", "");
    EXPECT_EQ(SceneEngine::At(s.surfaces.display, 0, 0), 0x123456u);
    EXPECT_EQ(SceneEngine::At(s.surfaces.display, 639, 479), 0x123456u);
}

TEST(SceneCommands, TexthideAndTextshowSetTheSwitchAndRefreshTheWindow) {
    SceneEngine engine;
    EngineState& s = engine.state();
    s.surfaces.background.Fill(kWhite);
    s.textWindow.windowLeft = 100;
    s.textWindow.windowTop = 300;
    s.textWindow.windowRight = 199;
    s.textWindow.windowBottom = 399;
    engine.Run("texthide", "");
    EXPECT_TRUE(s.textOutput.textHidden);
    // The window's rectangle and one pixel beyond it are recomposed; the rest of the scene is not.
    EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 100, 300), kWhite);
    EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 201, 401), kWhite);
    EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 99, 350), kBlack);
    EXPECT_EQ(SceneEngine::At(s.surfaces.scene, 150, 299), kBlack);
    EXPECT_EQ(SceneEngine::At(s.surfaces.display, 150, 350), kWhite);
    engine.Run("textshow", "");
    EXPECT_FALSE(s.textOutput.textHidden);
}

TEST(SceneCommands, DefineBlockSettings) {
    SceneEngine engine;
    EngineState& s = engine.state();
    ASSERT_TRUE(engine.engine.RunGame("humanz 10\nunderline 300\nhumanpos 1,2,3\nwindowback\nbgalia 5,6,7,8", ""));
    EXPECT_EQ(s.scene.humanZ, 10);
    EXPECT_EQ(s.scene.underline, 300);
    EXPECT_EQ(s.scene.anchorX, (std::array<int, 3>{1, 2, 3}));
    EXPECT_TRUE(s.scene.windowBack);
    EXPECT_EQ((std::vector<int>{s.scene.bgOffsetX, s.scene.bgOffsetY, s.scene.bgWidth, s.scene.bgHeight}),
              (std::vector<int>{5, 6, 7, 8}));
}

}  // namespace
}  // namespace vantrelle
