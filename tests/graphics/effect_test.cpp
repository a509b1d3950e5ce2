// Transitions: the final pictures of every kind, mid-transition pictures at exact virtual times, the speed
// and skip rules, the mosaic pair, the errors, effect plug-ins and the effect commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/message_pump.h"
#include "core/variables.h"
#include "graphics/effect_frames.h"
#include "graphics/effects.h"
#include "graphics/mul_table.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "platform/shared_library.h"
#include "plugin/effect_plugin.h"
#include "shell/main_window.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;

// Runs transitions against a headless platform whose clock is virtual, so durations and
// mid-transition pictures can be compared exactly. The fixture's Start paints an old picture on
// the display and a new one in the scene. A test then runs an effect, measures the time it took
// and compares surfaces or screenshots with the formulas that painted them. Events scripted before
// the run, such as screenshots and key presses, fire while the effect pumps messages. Later tests
// compile small C libraries to exercise the plug-in kind, then drive the same effects through
// script commands. Each test must call Start before touching the surfaces or the clock.
constexpr int kW = 320, kH = 240;

// Two pictures with different bytes everywhere, so that a wrong byte, pixel or parity shows.
uint8_t OldByte(int x, int y, int c) { return uint8_t(x * 7 + y * 3 + c * 50); }
// Sums wrap modulo 256. New minus old is 128 − 2x + 8y + 40c, so one byte of a pixel may coincide
// (at x 64, y 0, c 0 both are 192) but never two. A comparison of whole pixels therefore still
// tells the pictures apart.
uint8_t NewByte(int x, int y, int c) { return uint8_t(x * 5 + y * 11 + c * 90 + 128); }

// The surface must already have its size, as the loops take their bounds from it. Bytes lie three
// to a pixel in the order blue, green, red, which is why c = 0 means blue throughout.
void Paint(Surface& s, uint8_t (*byte)(int, int, int)) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < 3; ++c) s.Row(y)[x * 3 + c] = byte(x, y, c);
}

// The mask picture of the tests: 20 × 12, blue (x × 12 + y) — every value 0..239 once.
uint32_t MaskRgb(int x, int y) { return uint32_t(x * 12 + y); }

// Tests that loop over cases call Start again for each one. That replaces the platform and its
// clock and repaints both pictures, while engine_ and the folder stay the same.
class EffectTest : public ::testing::Test {
protected:
    EngineState& State() { return engine_.state(); }

    // A 320 × 240 engine whose headless platform plays `events`; old picture on display and window, new
    // picture in the scene.
    void Start(const std::string& events = "") {
        // The script has to exist before the platform is created from options that name it. Each
        // "+n" counts from the event before it, so "+1" then "+2000" fire at 1 and 2001 ms.
        folder_.WriteBytes("events.txt", events);
        platform::HeadlessOptions options;
        options.eventsFile = folder_.FullPath("events.txt");
        std::string error;
        platform_ = platform::CreateHeadlessPlatform(options, error);
        ASSERT_NE(platform_, nullptr) << error;
        EngineState& s = State();
        // The state only borrows the platform that platform_ owns. A repeated Start has just
        // destroyed the previous one, so this pointer must be renewed before any engine call.
        s.platform = platform_.get();
        s.gameFolder = folder_.Path();
        ASSERT_TRUE(CreateGameWindow(s));
        ShowGameWindow(s);
        // The size comes before the surfaces are created, and the surfaces before anything is
        // painted on them.
        s.screen = ScreenSize{kW, kH};
        s.platform->SetGameSize(kW, kH);
        CreateScreenSurfaces(s);
        // The engine survives a repeated Start, so scene and effect settings changed by an earlier
        // case are put back here. Tests therefore change settings only after Start.
        ResetSceneSettings(s);
        ResetEffectSettings(s);
        Paint(s.surfaces.display, OldByte);
        Paint(s.surfaces.scene, NewByte);
        // Brings the old picture from the display to the window, so it must follow the painting of
        // the display.
        PresentDisplay(s);
        testing::WriteBmp(folder_, "mask.bmp", 20, 12, MaskRgb);
        // Set-up must not use virtual time: the script's delays and the expected frame numbers
        // both count from 0.
        ASSERT_EQ(s.platform->Ticks(), 0u);
    }

    uint32_t Ticks() { return State().platform->Ticks(); }

    // Runs the effect and returns the virtual time it took.
    uint32_t Timed(int kind, int duration, const std::string& mask = "", std::optional<ClipRect> rect = {}) {
        const uint32_t start = Ticks();
        RunEffect(State(), kind, duration, mask, rect);
        return Ticks() - start;
    }

    testing::Screenshot Shot(const std::string& name) { return testing::ReadScreenshot(folder_.FullPath(name)); }

    // The number of pixels of `s` inside (or outside) `r` that differ from the picture `byte` paints.
    static int Mismatches(const Surface& s, uint8_t (*byte)(int, int, int), ClipRect r, bool inside) {
        // All four edges of the rectangle are inclusive, so a 320 pixel wide screen ends at right
        // = 319. With the whole screen as rectangle, the count outside it is trivially 0.
        int count = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const bool in = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
                if (in != inside) continue;
                for (int c = 0; c < 3; ++c)
                    if (s.Row(y)[x * 3 + c] != byte(x, y, c)) {
                        // Leaving the byte loop here counts a pixel once, however many of its
                        // bytes differ.
                        ++count;
                        break;
                    }
            }
        return count;
    }

    InProcessEngine engine_;
    GameFolder folder_;
    std::unique_ptr<platform::Platform> platform_;
};

const ClipRect kWhole{0, 0, kW - 1, kH - 1};

// Kinds 16 and 90 are left out because they do not end with the scene, and 99 because it needs a
// plug-in; they have tests of their own. Duration 0 must give the same final picture as a timed
// run.
TEST_F(EffectTest, EveryKindEndsWithTheSceneInTheRegion) {
    const ClipRect region{5, 7, 300, 200};
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18};
    for (const int duration : {0, 100}) {
        for (const int kind : kinds) {
            Start();
            EngineState& s = State();
            // Makes the dirty area non-empty first, so that finding it empty afterwards shows that
            // the effect cleared it.
            AddDirty(s, 1, 2, 3, 4);
            const std::string mask = kind == 15 || kind == 18 ? "mask.bmp" : "";
            RunEffect(s, kind, duration, mask, region);
            const std::string what = "kind " + std::to_string(kind) + " duration " + std::to_string(duration);
            EXPECT_TRUE(s.scene.dirty.Empty()) << what;
            // The mosaic in works on the whole screen.
            const ClipRect changed = kind == 17 ? kWhole : region;
            EXPECT_EQ(Mismatches(s.surfaces.display, NewByte, changed, true), 0) << what;
            EXPECT_EQ(Mismatches(s.surfaces.display, OldByte, changed, false), 0) << what;
            // The scrolling kinds bring the whole new picture into the window.
            const bool scrolled = kind >= 11 && kind <= 14;
            EXPECT_EQ(Mismatches(s.surfaces.window, NewByte, changed, true), 0) << what;
            EXPECT_EQ(Mismatches(s.surfaces.window, scrolled ? NewByte : OldByte, changed, false), 0) << what;
            // The comma operator saves the file before Shot reads it back.
            const testing::Screenshot shot = (s.platform->SaveScreenshot(folder_.FullPath("end.png")), Shot("end.png"));
            ASSERT_TRUE(shot.Loaded());
            // Screenshots give red, green, blue while surfaces store blue first, hence the byte
            // order 2, 1, 0. The pixel (100, 100) lies inside the region.
            EXPECT_EQ(shot.At(100, 100), (std::array<uint8_t, 3>{NewByte(100, 100, 2), NewByte(100, 100, 1),
                                                                   NewByte(100, 100, 0)}))
                << what;
        }
    }
}

// Frame k of a 1000 ms cross-fade starts at 3k ms (2 ms of pumping, then the rest of d/256 = 3 ms) with
// level 1 + k, odd bytes in even frames; the shot at 50 ms is taken in frame 16's pumping.
TEST_F(EffectTest, CrossFadeAlternatesByteParityAndRaisesTheLevelByTime) {
    Start("+50 shot mid.png\n");
    // Frame 254 has level 255 and starts at 254 × 3 = 762 ms; its 2 ms of pumping end the fade at
    // 764.
    EXPECT_EQ(Timed(10, 1000), 255u * 3 - 3 + 2);
    const testing::Screenshot shot = Shot("mid.png");
    ASSERT_TRUE(shot.Loaded());
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {33, 71}, {319, 239}}) {
        const auto rgb = shot.At(x, y);
        for (int c = 0; c < 3; ++c) {
            const int offset = x * 3 + c;  // from the region's first byte of the row
            // Frame 16 has just set the odd bytes to level 17, and the even ones still hold level
            // 16 from frame 15. With three bytes to a pixel the parity flips between neighbours:
            // blue of pixel 0 is offset 0, blue of pixel 1 is offset 3.
            const int level = offset % 2 == 1 ? 17 : 16;
            // Both terms use the untouched pictures, so each frame must blend from the original
            // old picture and not from the previous frame's result.
            const int expected = Mul(level, NewByte(x, y, c)) + Mul(255 - level, OldByte(x, y, c));
            EXPECT_EQ(rgb[size_t(2 - c)], expected) << x << "," << y << " byte " << c;
        }
    }
    EXPECT_EQ(Mismatches(State().surfaces.display, NewByte, kWhole, true), 0);
}

TEST_F(EffectTest, CrossFadeCountsBytesFromTheRegionsLeftEdge) {
    Start("+14 shot mid.png\n");
    const ClipRect region{11, 3, 50, 20};
    RunEffect(State(), 10, 1000, "", region);
    // Frame 4 (level 5, odd offsets) has just been drawn; frame 3 left level 4 on the even offsets.
    const testing::Screenshot shot = Shot("mid.png");
    ASSERT_TRUE(shot.Loaded());
    // The region's left column makes the offset equal to c. Counted from the screen's edge, its
    // blue byte would be offset 33, odd, and the two levels would be swapped.
    const int x = 11, y = 3;
    for (int c = 0; c < 3; ++c) {
        const int level = c % 2 == 1 ? 5 : 4;
        EXPECT_EQ(shot.At(x, y)[size_t(2 - c)], Mul(level, NewByte(x, y, c)) + Mul(255 - level, OldByte(x, y, c)));
    }
    // The pixel just left of the region must still be old.
    EXPECT_EQ(shot.At(10, 3), (std::array<uint8_t, 3>{OldByte(10, 3, 2), OldByte(10, 3, 1), OldByte(10, 3, 0)}));
}

// A 2560 ms mask wipe has units of 10 ms: frame k starts at 10k with threshold 1 + k; the shot at 52 ms is
// taken in frame 5 (threshold 6). The mask's first cell (the left 10 of 20 columns) is tiled from (0, 0).
TEST_F(EffectTest, MaskWipeCopiesPixelsUpToTheThresholdFromTheTiledFirstCell) {
    Start("+52 shot mid.png\n");
    EXPECT_EQ(Timed(15, 2560, ":c/2,0,0;mask.bmp"), 254u * 10);
    const testing::Screenshot shot = Shot("mid.png");
    ASSERT_TRUE(shot.Loaded());
    int shownNew = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Tiles are 10 × 12, half of the mask's 20 columns wide, so the values run only from 0
            // to 119.
            const int maskValue = MaskRgb(x % 10, y % 12) & 0xFF;
            const bool isNew = maskValue <= 6;
            auto byte = isNew ? NewByte : OldByte;
            ASSERT_EQ(shot.At(x, y), (std::array<uint8_t, 3>{byte(x, y, 2), byte(x, y, 1), byte(x, y, 0)}))
                << x << "," << y;
            shownNew += isNew;
        }
    // Values 0 to 6 all lie in a cell's first column, as the second starts at 12. That makes 7
    // pixels in each of the 32 × 20 tiles, 4480 in all.
    EXPECT_EQ(shownNew, 7 * 32 * 20);
}

// A mask of only 0 and 255: the 0-pixels in the first frame, the 255-pixels only at the finish.
TEST_F(EffectTest, MaskWipeShowsFullValuesOnlyAtTheFinish) {
    Start("+1 shot first.png\n+2000 shot late.png\n");
    // Tiled over the screen, this mask gives even columns 0 and odd columns 255. Columns 4 and 5
    // below are one of each.
    testing::WriteBmp(folder_, "half.bmp", 2, 1, [](int x, int) { return x == 0 ? 0x000000 : 0x0000FF; });
    RunEffect(State(), 15, 2560, "half.bmp", std::nullopt);
    // The first shot falls in frame 0 with threshold 1, the other at 2001 ms in frame 200 with
    // threshold 201. Both must look alike, since no mask value lies between.
    for (const char* name : {"first.png", "late.png"}) {
        const testing::Screenshot shot = Shot(name);
        ASSERT_TRUE(shot.Loaded());
        EXPECT_EQ(shot.At(4, 9)[2], NewByte(4, 9, 0)) << name;
        EXPECT_EQ(shot.At(5, 9)[2], OldByte(5, 9, 0)) << name;
    }
}

// Kind 18 at level L blends each pixel by L − mask. A 5120 ms fade: frame k at 10k with level 1 + k.
TEST_F(EffectTest, MaskCrossFadeBlendsByLevelMinusMask) {
    Start("+102 shot mid.png\n");
    RunEffect(State(), 18, 5120, "mask.bmp", std::nullopt);
    const testing::Screenshot shot = Shot("mid.png");  // frame 10: level 11
    ASSERT_TRUE(shot.Loaded());
    // The mask values here are 0, 5, 12 and 11, so the differences are 11, 6, −1 and 0. They cover
    // two blends, a pixel not yet reached and the exact boundary.
    for (const auto& [x, y] : {std::pair{0, 0}, {0, 5}, {1, 0}, {0, 11}}) {
        const int diff = 11 - int(MaskRgb(x, y));
        for (int c = 0; c < 3; ++c) {
            const int expected = diff > 0 ? Mul(diff, NewByte(x, y, c)) + Mul(255 - diff, OldByte(x, y, c))
                                          : OldByte(x, y, c);
            EXPECT_EQ(shot.At(x, y)[size_t(2 - c)], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(Mismatches(State().surfaces.display, NewByte, kWhole, true), 0);
}

// Kind 2 over 160 ms: step s starts at 10s and copies the columns left + s + 16i.
TEST_F(EffectTest, ShutterCopiesEverySixteenthColumnPerStep) {
    Start("+32 shot mid.png\n");
    const ClipRect region{20, 10, 200, 100};
    EXPECT_EQ(Timed(2, 160, "", region), 160u);
    const testing::Screenshot shot = Shot("mid.png");
    ASSERT_TRUE(shot.Loaded());
    for (int x = 0; x < kW; ++x)
        for (const int y : {0, 10, 55, 100, 101}) {
            // At 32 ms step 3 has been drawn, so columns 0 to 3 of every group of 16 are new. Rows
            // 10 and 100 are the inclusive edges of the region; 0 and 101 lie outside.
            const bool isNew = x >= 20 && x <= 200 && y >= 10 && y <= 100 && (x - 20) % 16 <= 3;
            auto byte = isNew ? NewByte : OldByte;
            ASSERT_EQ(shot.At(x, y), (std::array<uint8_t, 3>{byte(x, y, 2), byte(x, y, 1), byte(x, y, 0)}))
                << x << "," << y;
        }
}

TEST_F(EffectTest, StepCountsAndTimings) {
    struct Case {
        int kind;
        int duration;
        // Virtual milliseconds, written as steps × milliseconds per step where that helps. The
        // duration asked for is only a target: kind 5 asks for 16 ms, or 1 ms a step, and takes
        // 32, while kind 1 ignores its 1000.
        uint32_t took;
    };
    // Steps never take less than the 2 ms of pumping.
    const Case cases[] = {
        {1, 1000, 0},       {2, 320, 320},      {5, 16, 32},         {6, 960, 25 * 10},
        {9, 1000, 22 * 11}, {11, 1000, 40 * 6}, {14, 6400, 40 * 40}, {16, 500, 300},
        {17, 10, 12},       {90, 1000, 1000},   {90, 0, 0},
    };
    for (const Case& c : cases) {
        // The previous case has changed the display, so every case needs fresh pictures.
        Start();
        EXPECT_EQ(Timed(c.kind, c.duration), c.took) << "kind " << c.kind;
    }
}

TEST_F(EffectTest, SpeedSkipAndBlankRules) {
    struct Case {
        const char* what;
        int speed;
        bool skipMode;
        bool cut;
        int blank;
        int kind;
        uint32_t took;
    };
    // Skipping divides the duration by 8: 320 / 8 = 40, and 40 / 16 steps gives 2 ms each, 32 in
    // all. Halved first, 160 / 8 = 20 gives 1 ms steps, which the 2 ms minimum raises to 32 again.
    // The blank time is added after a stepped kind (320 + 50) but drops out when the effect is
    // instant.
    const Case cases[] = {
        {"normal", 0, false, false, 0, 2, 320},
        {"half speed", 1, false, false, 0, 2, 160},
        {"instant", 2, false, false, 50, 2, 0},
        {"skipping", 0, true, false, 0, 2, 32},
        {"skipping with effectcut", 0, true, true, 50, 2, 0},
        {"half speed while skipping", 1, true, false, 0, 2, 32},
        {"blank after a stepped kind", 0, false, false, 50, 2, 370},
        {"no blank after kind 1", 0, false, false, 50, 1, 0},
    };
    for (const Case& c : cases) {
        Start();
        EngineState& s = State();
        s.effects.effectSpeed = c.speed;
        s.input.skipMode = c.skipMode;
        s.effects.effectCut = c.cut;
        s.effects.effectBlank = c.blank;
        EXPECT_EQ(Timed(c.kind, 320), c.took) << c.what;
        // However much the transition is shortened, the whole new picture must end up in the
        // window.
        EXPECT_EQ(Mismatches(s.surfaces.window, NewByte, kWhole, true), 0) << c.what;
    }
}

TEST_F(EffectTest, HoldingControlSkips) {
    Start("+0 keydown Control\n");
    // Lets the engine see the key press before the effect starts. No release is scripted, so the
    // key stays down for both effects below.
    PumpMessageNoSleep(State());
    // 1280 / 8 = 160, the same division as in skip mode.
    EXPECT_EQ(Timed(2, 1280), 160u);
    State().effects.effectCut = true;
    EXPECT_EQ(Timed(10, 1000), 0u);
}

TEST_F(EffectTest, ZeroDurationsFinishAtOnce) {
    Start();
    EngineState& s = State();
    EXPECT_EQ(Timed(10, 0), 0u);
    EXPECT_EQ(Mismatches(s.surfaces.window, NewByte, kWhole, true), 0);
    // A duration the skip rule divides to 0.
    Start();
    // 7 / 8 is 0 in whole numbers. Start has repainted the display, so the new picture found below
    // comes from this second run.
    State().input.skipMode = true;
    EXPECT_EQ(Timed(10, 7), 0u);
    EXPECT_EQ(Mismatches(State().surfaces.display, NewByte, kWhole, true), 0);
}

TEST_F(EffectTest, MosaicOutLeavesBlocksOfTheOldPictureThenMosaicInShowsTheScene) {
    Start();
    EngineState& s = State();
    // The small rectangle does not limit this kind: the pixels checked below lie mostly outside
    // it, and the whole screen becomes dirty.
    RunEffect(s, 16, 100, "", ClipRect{10, 10, 20, 20});
    // The last blocks are 160 pixels, laid from the bottom row: rows 80..239 take row 239's colour, rows
    // 0..79 row 79's, each from the block's left column.
    const Surface& d = s.surfaces.display;
    // Each entry is a pixel followed by the pixel whose colour it must show. Column 319 belongs to
    // the block that starts at column 160.
    for (const auto& [x, y, fromX, fromY] : {std::array{10, 10, 0, 79}, {200, 100, 160, 239}, {319, 0, 160, 79}})
        for (int c = 0; c < 3; ++c) EXPECT_EQ(d.Row(y)[x * 3 + c], OldByte(fromX, fromY, c)) << x << "," << y;
    EXPECT_EQ(s.surfaces.window.pixels, d.pixels);
    EXPECT_EQ(s.scene.dirty.left, 0);
    EXPECT_EQ(s.scene.dirty.right, kW - 1);
    EXPECT_EQ(s.scene.dirty.bottom, kH - 1);
    // Passes on the dirty area left by the first effect, as the second half of the pair.
    RunEffect(s, 17, 100, "", DirtyClip(s));
    EXPECT_EQ(Mismatches(s.surfaces.window, NewByte, kWhole, true), 0);
    EXPECT_TRUE(s.scene.dirty.Empty());
}

TEST_F(EffectTest, HoldKeepsTheOldPictureAndMarksEverythingDirty) {
    Start();
    EngineState& s = State();
    RunEffect(s, 90, 100, "", ClipRect{0, 0, 5, 5});
    EXPECT_EQ(Mismatches(s.surfaces.window, OldByte, kWhole, true), 0);
    // The scene has still not been shown, so the whole width stays dirty for a later transition
    // although the given region was only 6 pixels wide.
    EXPECT_EQ(s.scene.dirty.right, kW - 1);
}

TEST_F(EffectTest, UndefinedAndUnknownEffectsAreReported) {
    struct Case {
        int kind;
        const char* message;
    };
    const Case cases[] = {
        {-1, "未定義のエフェクトを使いました"},
        {19, "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {89, "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
        {91, "不正なエフェクト番号です。EFFECT命令をチェックしてください。"},
    };
    // The numbers 19, 89 and 91 sit right beside the valid kinds 18 and 90, which pins the limits
    // of the accepted range.
    for (const Case& c : cases) {
        Start();
        EXPECT_TRUE(engine_.FailsWithError([&] { RunEffect(State(), c.kind, 100, "", std::nullopt); })) << c.kind;
        EXPECT_EQ(engine_.ErrorCaption(), "エラー");
        EXPECT_EQ(engine_.ErrorMessage(), c.message);
    }
    Start();
    // A table entry never defined gives the same message as kind −1.
    EXPECT_TRUE(engine_.FailsWithError([&] { RunTableEffect(State(), 7, std::nullopt); }));
    EXPECT_EQ(engine_.ErrorMessage(), "未定義のエフェクトを使いました");
    // Numbers 0 and 1 are defined at start-up: nothing, and at once.
    EXPECT_FALSE(engine_.FailsWithError([&] { RunTableEffect(State(), 0, std::nullopt); }));
    EXPECT_EQ(Mismatches(State().surfaces.window, OldByte, kWhole, true), 0);
    RunTableEffect(State(), 1, std::nullopt);
    EXPECT_EQ(Mismatches(State().surfaces.window, NewByte, kWhole, true), 0);
}

// ---- effect plug-ins, built from C sources with the system's compiler

constexpr const char* kPluginSource = R"(#include <string.h>
#include "plugin/effect_plugin.h"
int calls, lastDuration, surfacesDescribed, waited;
char lastParameters[64];
VantEffectRect lastRect;
int Effect(VantEffectWindow* window, VantEffectSurface* display, const VantEffectSurface* scene,
           uint8_t* displayPixels, const uint8_t* scenePixels, const VantEffectRect* rect,
           const char* parameters, int32_t duration) {
    uint32_t start;
    ++calls;
    lastDuration = duration;
    lastRect = *rect;
    strncpy(lastParameters, parameters, sizeof lastParameters - 1);
    surfacesDescribed = displayPixels == display->pixels && scenePixels == scene->pixels &&
        display->width == 320 && display->height == 240 && display->stride == 960 && scene->bitCount == 24 &&
        window->picture.width == 320;
    memset(window->picture.pixels, 255, (size_t)window->picture.stride * window->picture.height);
    window->present(window->context);
    start = window->ticks(window->context);
    window->wait(window->context, 30);
    waited = (int)(window->ticks(window->context) - start);
    return 0;
}
)";

class EffectPluginTest : public EffectTest {
protected:
    // Compiles `source` into the game folder as `soName`; false when no C compiler is at hand.
    bool Build(const std::string& soName, const std::string& source) {
        folder_.WriteBytes("plugin.c", source);
        const std::string command = "cc -shared -fPIC -I'" + std::string(VANTRELLE_SOURCE_DIR) + "' -o '" +
                                    folder_.FullPath(soName) + "' '" + folder_.FullPath("plugin.c") + "' 2>&1";
        // Any non-zero exit status counts as false, so a plug-in source that does not compile also
        // makes its test skip.
        return std::system(command.c_str()) == 0;
    }
    // T must match the type of the C variable, since the symbol carries none. A missing symbol
    // gives T{}, so a zero can also mean that the name was not found.
    template <typename T>
    T Read(const platform::SharedLibrary& library, const char* name) {
        const void* address = library.Symbol(name);
        return address == nullptr ? T{} : *static_cast<const T*>(address);
    }
};

TEST_F(EffectPluginTest, EffectGetsTheTransitionAndTheEngineShowsTheSceneAfterwards) {
    Start();
    if (!Build("fade.so", kPluginSource)) GTEST_SKIP() << "no C compiler";
    EngineState& s = State();
    s.effects.effectSpeed = 1;
    s.effects.effectBlank = 7;
    AddDirty(s, 1, 1, 5, 5);
    // The name FADE.DLL reaches fade.so, and the text after the first slash becomes the
    // parameters. The time is the plug-in's own 30 ms wait plus the blank of 7; the engine does
    // not wait out the duration itself.
    EXPECT_EQ(Timed(99, 400, "FADE.DLL/slow/2", ClipRect{-5, 10, 400, 20}), 30u + 7u);
    platform::SharedLibrary plugin;
    std::string error;
    // Opening a library that is already loaded gives the same instance, so the globals written
    // during the engine's call can be read here. This needs the engine to keep the plug-in loaded.
    ASSERT_TRUE(plugin.Open(folder_.FullPath("fade.so"), error)) << error;
    EXPECT_EQ(Read<int>(plugin, "calls"), 1);
    // Half speed is applied before the call: 400 / 2.
    EXPECT_EQ(Read<int>(plugin, "lastDuration"), 200);
    EXPECT_STREQ(static_cast<const char*>(plugin.Symbol("lastParameters")), "slow/2");
    const auto rect = Read<VantEffectRect>(plugin, "lastRect");
    // The rectangle arrives clipped to the screen: −5 becomes 0 and 400 becomes 319.
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right, kW - 1);
    EXPECT_EQ(rect.bottom, 20);
    EXPECT_EQ(Read<int>(plugin, "surfacesDescribed"), 1);
    EXPECT_EQ(Read<int>(plugin, "waited"), 30);
    EXPECT_TRUE(s.scene.dirty.Empty());
    const ClipRect region{0, 10, kW - 1, 20};
    EXPECT_EQ(Mismatches(s.surfaces.display, NewByte, region, true), 0);
    EXPECT_EQ(Mismatches(s.surfaces.display, OldByte, region, false), 0);
    EXPECT_EQ(Mismatches(s.surfaces.window, NewByte, region, true), 0);
    // At this byte the old picture has 0 and the new one 128, so 255 can come only from the
    // plug-in's memset.
    EXPECT_EQ(s.surfaces.window.Row(0)[0], 255);  // what the plug-in drew outside the region stays shown

    // Instant effect speed skips the plug-in altogether.
    s.effects.effectSpeed = 2;
    EXPECT_EQ(Timed(99, 400, "fade.dll/slow", std::nullopt), 0u);
    // The counter is read afresh from the loaded library and has not moved.
    EXPECT_EQ(Read<int>(plugin, "calls"), 1);
}

TEST_F(EffectPluginTest, APluginWithoutEffectOrNoPluginIsReported) {
    Start();
    if (!Build("other.so", "int Other(void) { return 0; }\n")) GTEST_SKIP() << "no C compiler";
    // A library that lacks the Effect symbol and a file that does not exist must give the same
    // error.
    for (const char* dll : {"other.dll/x", "missing.dll"}) {
        EXPECT_TRUE(engine_.FailsWithError([&] { RunEffect(State(), 99, 100, dll, std::nullopt); })) << dll;
        EXPECT_EQ(engine_.ErrorCaption(), "エラー");
        EXPECT_EQ(engine_.ErrorMessage(), "エフェクトに指定したDLLが不正です");
    }
}

// ---- the commands

TEST_F(EffectTest, EffectCommandsFillTheTableAndTheSettings) {
    Start();
    // The first text goes into the define block and the second into the body, so the speed is set
    // and read back only once the game is running.
    ASSERT_TRUE(engine_.RunGame(
        "effect 2,10,500\neffect 3,1\neffect 4,15,300,\"mask.bmp\"\neffect 5,99,100,\"fx.dll/p\"\neffect 6,99,100\n"
        "effectblank 20\neffectcut",
        "seteffectspeed 1\ngeteffectspeed %3"))
        << engine_.ErrorMessage();
    const EffectState& e = State().effects;
    EXPECT_EQ(e.table[2].kind, 10);
    EXPECT_EQ(e.table[2].duration, 500);
    EXPECT_EQ(e.table[3].kind, 1);
    EXPECT_EQ(e.table[4].mask, "mask.bmp");
    EXPECT_EQ(e.table[5].mask, "fx.dll/p");
    EXPECT_EQ(e.table[6].kind, 99);
    EXPECT_EQ(e.effectBlank, 20);
    EXPECT_TRUE(e.effectCut);
    EXPECT_EQ(e.effectSpeed, 1);
    EXPECT_EQ(NumVar(State(), 3), 1);
}

TEST_F(EffectTest, EffectCommandErrors) {
    struct Case {
        const char* define;
        const char* body;
        const char* caption;
        const char* message;
    };
    // 1 and 256 lie just outside the accepted range. Entries 0 and 1 are defined at start-up and
    // cannot be redefined.
    const Case cases[] = {
        {"effect 1,2,100", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"effect 256,2,100", "", "パラメータエラー", "effect命令の第一パラメータは2～255です。"},
        {"", "geteffectspeed 5", "構文エラー", "geteffectspeedの第一引数は数字変数です。"},
    };
    for (const Case& c : cases) {
        Start();
        EXPECT_FALSE(engine_.RunGame(c.define, c.body)) << c.define << c.body;
        EXPECT_EQ(engine_.ErrorCaption(), c.caption);
        EXPECT_EQ(engine_.ErrorMessage(), c.message);
    }
}

TEST_F(EffectTest, PrintRunsTheTableEntryOrTheGivenKind) {
    Start();
    EngineState& s = State();
    s.effects.table[2] = EffectEntry{2, 160, ""};
    // One argument picks a table entry: "2" runs the 160 ms stored above. Two arguments give the
    // kind and duration directly, so "2,320" takes 320 and leaves the stored duration unused.
    for (const auto& [arguments, took] : {std::pair{"2", 160u}, {"2,320", 320u}, {"0", 0u}}) {
        engine_.SetScriptUtf8(arguments);
        const uint32_t start = Ticks();
        DispatchCommand(s, "print", false);
        EXPECT_EQ(Ticks() - start, took) << arguments;
    }
}

}  // namespace
}  // namespace vantrelle
