// The waits on the virtual clock: timed waits and click waits against clicks, Enter, the skip key, the
// automatic modes; the queue clean-up before waits; the click cursor's animation; right clicks in text
// waits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/engine_state.h"
#include "core/label_table.h"
#include "graphics/screen_surfaces.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"
#include "tests/support/screenshot.h"
#include "text/waits.h"

namespace vantrelle {
namespace {

using platform::Event;
using testing::GameFolder;
using testing::InProcessEngine;



// Headless runs start the game block 505 ms after start; every body below begins with resettimer, so %0 is
// the time from the game block's start to the wait's end.
struct TimedCase {
    const char* what;
    const char* define;
    const char* body;
    const char* events;
    int lowMs;   // %0 must lie in [lowMs, highMs]
    int highMs;
};

class WaitTimes : public ::testing::TestWithParam<TimedCase> {};

TEST_P(WaitTimes, EndAtTheRightMoment) {
    const TimedCase& c = GetParam();
    const std::string vars = testing::RunGameWithEvents(std::string("resettimer\n") + c.body + "\ngettimer %0", c.events, c.define);
    const int elapsed = testing::DumpedNumber(vars, 0);
    EXPECT_GE(elapsed, c.lowMs) << c.what << "\n" << vars;
    EXPECT_LE(elapsed, c.highMs) << c.what << "\n" << vars;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTimes,
    ::testing::Values(
        // wait: clicks do not shorten it, Enter pressed and released does (t = 1500 is 995 ms into the game).
        TimedCase{"wait ends on Enter", "", "wait 5000", "+1000 click\n+200 click\n+300 key Return\n", 990, 1005},
        TimedCase{"wait ignores clicks and Ctrl", "", "wait 1500", "+700 click\n+100 keydown Control\n", 1495, 1505},
        TimedCase{"delay ends on a click", "", "delay 5000", "+1000 click\n", 492, 500},
        TimedCase{"delay runs its time", "", "delay 700", "", 698, 704},
        // A click during the wait before it sets the click flag; the click wait clears it and waits on.
        TimedCase{"click ignores earlier clicks", "", "wait 1000\nclick", "+700 click\n+1500 click\n", 1692, 1700},
        TimedCase{"click ends on Space", "", "click", "+900 char space\n", 392, 400},
        TimedCase{"Ctrl passes click waits and delay", "", "click\nclick\ndelay 5000",
                  "+600 keydown Control\n", 92, 115},
        TimedCase{"ctrlalt needs Alt as well", "ctrlalt", "click",
                  "+600 keydown Control\n+400 keydown Alt\n", 492, 500},
        TimedCase{"autoclick 2000 ignores clicks", "", "autoclick 2000\nresettimer\nclick",
                  "+700 click\n+300 click\n+100 keydown Control\n", 1998, 2004},
        TimedCase{"automatic mode lasts automode_time", "automode_time 1500", "click",
                  "+550 menu 40019\n", 1498, 1506},
        TimedCase{"a click stops automatic mode only", "automode_time 1500", "click",
                  "+550 menu 40019\n+450 click\n+500 click\n", 995, 1003},
        TimedCase{"waittimer waits from resettimer", "", "wait 300\nwaittimer 1000", "+600 click\n", 1000, 1004},
        TimedCase{"waittimer long past returns", "", "wait 300\nwaittimer 100", "", 300, 310}),
    [](const ::testing::TestParamInfo<TimedCase>& info) { return "Case" + std::to_string(info.index); });

// ---- in-process waits on a headless platform with scripted events

class WaitFixture : public ::testing::Test {
protected:
    // Starts the platform with `events` as its events file and makes the screen surfaces.
    void Start(const std::string& events) {
        game_.Write("events.txt", events);
        platform::HeadlessOptions options;
        options.eventsFile = game_.FullPath("events.txt");
        options.maxTimeMs = 20000;
        std::string error;
        platform_ = platform::CreateHeadlessPlatform(options, error);
        ASSERT_TRUE(platform_) << error;
        EngineState& s = state();
        s.platform = platform_.get();
        s.gameFolder = game_.Path();
        CreateScreenSurfaces(s);
    }
    EngineState& state() { return engine_.state(); }
    platform::Platform& platform() { return *platform_; }
    // Runs `wait` and returns the virtual milliseconds it took.
    template <typename F>
    uint32_t Timed(F&& wait) {
        const uint32_t start = platform_->Ticks();
        wait();
        return platform_->Ticks() - start;
    }

    // Cursor 0 as three 4 × 4 cells, red, green and blue, over a grey screen already shown.
    Surface& ThreeCellCursorOverGrey() {
        EngineState& s = state();
        s.surfaces.display.Fill(0x404040);
        PresentDisplay(s);
        Surface& image = s.cursors.click[0].surface;
        image.CreateBlank(12, 4, 24);
        image.FillRect(0, 0, 4, 4, 0x0000FF);
        image.FillRect(4, 0, 8, 4, 0x00FF00);
        image.FillRect(8, 0, 12, 4, 0xFF0000);
        image.cellCount = 3;
        return image;
    }

    GameFolder game_;
    InProcessEngine engine_;
    std::unique_ptr<platform::Platform> platform_;
};

Event Posted(Event::Type type, platform::MouseButton button = platform::MouseButton::Left, uint32_t character = 0) {
    Event e;
    e.type = type;
    e.button = button;
    e.character = character;
    return e;
}

TEST_F(WaitFixture, DroppingClicksKeepsEveryOtherEventInOrderAndTheScheduledOnes) {
    Start("+0 char a\n+0 key F1\n+0 click 5 6\n+50 click 7 8\n");
    platform().PostEvent(Posted(Event::Type::MouseUp));
    platform().PostEvent(Posted(Event::Type::MouseUp, platform::MouseButton::Right));
    platform().PostEvent(Posted(Event::Type::MenuCommand));
    DropQueuedClicks(state());
    Event e;
    const Event::Type expected[] = {Event::Type::MouseUp, Event::Type::MenuCommand, Event::Type::KeyDown,
                                    Event::Type::KeyUp, Event::Type::MouseDown};
    for (Event::Type type : expected) {
        ASSERT_TRUE(platform().PollEvent(e));
        EXPECT_EQ(e.type, type);
    }
    EXPECT_EQ(e.x, 5);
    EXPECT_FALSE(platform().PollEvent(e)) << "the release due now was dropped, the later click is not due yet";
    platform().Sleep(50);
    ASSERT_TRUE(platform().PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MouseDown);
    EXPECT_EQ(e.x, 7);
    ASSERT_TRUE(platform().PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MouseUp);
}

TEST_F(WaitFixture, AClickQueuedBeforeTheClickWaitDoesNotEndIt) {
    Start("+300 click\n");
    platform().PostEvent(Posted(Event::Type::MouseDown));
    platform().PostEvent(Posted(Event::Type::MouseUp));
    platform().PostEvent(Posted(Event::Type::Char, platform::MouseButton::Left, ' '));
    state().input.click = true;
    const uint32_t took = Timed([&] { ClickWait(state()); });
    EXPECT_GE(took, 300u);
    EXPECT_LE(took, 304u);
}

struct AutoModeCase {
    int autoModeTime;
    int lineCharacters;
    uint32_t expectedMs;
};

TEST_F(WaitFixture, AutomaticModeTimeIsFixedOrPerCharacter) {
    Start("");
    const AutoModeCase cases[] = {{1000, 30, 1000}, {-100, 30, 3000}, {-40, 5, 200}, {0, 30, 0}};
    for (const AutoModeCase& c : cases) {
        state().input.autoMode = true;
        state().waits.autoModeTime = c.autoModeTime;
        state().textOutput.lineCharacters = c.lineCharacters;
        const uint32_t took = Timed([&] { ClickWait(state()); });
        EXPECT_GE(took, c.expectedMs) << c.autoModeTime << " x " << c.lineCharacters;
        EXPECT_LE(took, c.expectedMs + 4) << c.autoModeTime << " x " << c.lineCharacters;
    }
}

TEST_F(WaitFixture, SkipModeEndsClickWaitsAndSkippableDelaysOnly) {
    Start("");
    state().input.skipMode = true;
    EXPECT_EQ(Timed([&] { ClickWait(state()); }), 0u);
    EXPECT_LE(Timed([&] { TimedWait(state(), 500, true); }), 2u);
    EXPECT_GE(Timed([&] { TimedWait(state(), 500, false); }), 500u);
}

// Three 4×4 cells (red, green, blue) at 100 ms each, looping; shown at (10, 20) over a grey screen for an
// auto-click wait of 350 ms. The cell changes whenever more than 100 ms passed since the last change.
TEST_F(WaitFixture, TheClickCursorAnimatesItsCellsAndLeavesTheScreenAsItWas) {
    Start("+150 shot a.png\n+100 shot b.png\n+80 shot c.png\n");
    EngineState& s = state();
    Surface& image = ThreeCellCursorOverGrey();
    image.cellDuration = 100;
    image.animMode = 0;
    s.waits.autoClick = true;
    s.waits.autoClickTime = 350;
    SetClickCursor(s, 1, 10, 20);
    ClickWait(s);

    const struct {
        const char* file;
        uint32_t cell;
    } shots[] = {{"a.png", 0x00FF00}, {"b.png", 0x0000FF}, {"c.png", 0xFF0000}};
    for (const auto& shot : shots) {
        const testing::Screenshot picture = testing::ReadScreenshot(game_.FullPath(shot.file));
        ASSERT_TRUE(picture.Loaded()) << shot.file;
        EXPECT_EQ(picture.Rgb(10, 20), shot.cell) << shot.file;
        EXPECT_EQ(picture.Rgb(13, 23), shot.cell) << shot.file;
        EXPECT_EQ(picture.Rgb(14, 20), 0x404040u) << shot.file << ": the cell is 4 pixels wide";
        EXPECT_EQ(picture.Rgb(10, 24), 0x404040u) << shot.file;
    }
    EXPECT_EQ(s.waits.cursorKind, 0);
    const Surface& window = s.surfaces.window;
    EXPECT_EQ(window.Row(20)[10 * 3], 0x40) << "the screen under the cursor is back";
    EXPECT_EQ(s.surfaces.display.Row(22)[12 * 3 + 2], 0x40);
}

TEST_F(WaitFixture, ACursorWithOneDurationPerCellKeepsEachCellForItsOwnTime) {
    Start("+400 shot a.png\n+500 shot b.png\n");
    EngineState& s = state();
    Surface& image = ThreeCellCursorOverGrey();
    image.cellDuration = -1;
    image.cellDurations = {50, 2000, 50};
    s.waits.autoClick = true;
    s.waits.autoClickTime = 1000;
    SetClickCursor(s, 1, 10, 20);
    ClickWait(s);
    for (const char* file : {"a.png", "b.png"}) {
        const testing::Screenshot picture = testing::ReadScreenshot(game_.FullPath(file));
        ASSERT_TRUE(picture.Loaded()) << file;
        EXPECT_EQ(picture.Rgb(11, 21), 0x00FF00u) << file << ": the second cell lasts 2000 ms";
    }
}

TEST_F(WaitFixture, AOneCellCursorIsNeverShown) {
    Start("+200 shot a.png\n");
    EngineState& s = state();
    s.surfaces.display.Fill(0x404040);
    PresentDisplay(s);
    Surface& image = s.cursors.click[1].surface;
    ASSERT_TRUE(image.CreateBlank(4, 4, 24));
    image.FillRect(0, 0, 4, 4, 0x0000FF);
    s.waits.autoClick = true;
    s.waits.autoClickTime = 300;
    SetClickCursor(s, 2, 10, 20);
    ClickWait(s);
    const testing::Screenshot picture = testing::ReadScreenshot(game_.FullPath("a.png"));
    ASSERT_TRUE(picture.Loaded());
    EXPECT_EQ(picture.Rgb(11, 21), 0x404040u);
}

TEST_F(WaitFixture, CursorPlacementIsRelativeToTheTextOrAbsolute) {
    Start("");
    EngineState& s = state();
    s.cursors.click[0].offsetX = 5;
    s.cursors.click[0].offsetY = -3;
    SetClickCursor(s, 1, 100, 200);
    EXPECT_EQ(s.waits.cursorX, 105);
    EXPECT_EQ(s.waits.cursorY, 197);
    s.cursors.click[1].relative = false;
    s.cursors.click[1].offsetX = 600;
    s.cursors.click[1].offsetY = 440;
    SetClickCursor(s, 2, 100, 200);
    EXPECT_EQ(s.waits.cursorX, 600);
    EXPECT_EQ(s.waits.cursorY, 440);
}

// A right click in a text wait: by default the window goes off until the next click and the wait goes on;
// roff ignores it; without a shown window there is nothing to erase.
struct RightClickCase {
    RightClickMode mode;
    bool windowShown;
    uint32_t endsAfterMs;
};

TEST_F(WaitFixture, RightClickInATextWaitFollowsTheRightClickMode) {
    const RightClickCase cases[] = {
        {RightClickMode::WindowErase, true, 300},  // rclick, a click brings the window back, a click ends the wait
        {RightClickMode::Nothing, true, 200},      // the right click is ignored; the first click ends the wait
        {RightClickMode::WindowErase, false, 200},
    };
    for (const RightClickCase& c : cases) {
        Start("+100 rclick\n+100 click\n+100 click\n");
        EngineState& s = state();
        s.hooks.rightClickMode = c.mode;
        s.textWindow.windowShown = c.windowShown;
        SetClickCursor(s, 1, 0, 0);
        const uint32_t took = Timed([&] { ClickWait(s); });
        EXPECT_GE(took, c.endsAfterMs) << int(c.mode);
        EXPECT_LE(took, c.endsAfterMs + 8) << int(c.mode);
        EXPECT_FALSE(s.waits.rightClickSubroutineEntered);
        EXPECT_FALSE(s.waits.menuMode);
    }
}

TEST_F(WaitFixture, RightClickSubroutineLeavesTheWaitAtOnce) {
    Start("+100 rclick\n");
    EngineState& s = state();
    engine_.SetScriptUtf8("*start\nreturn\n*menu\nreturn\n");
    BuildLabelTable(s);
    s.scriptPos = 7;
    s.hooks.rightClickMode = RightClickMode::Subroutine;
    std::snprintf(s.hooks.rgosubLabel, sizeof s.hooks.rgosubLabel, "menu");
    s.waits.resumeKind = kWaitKindPage;
    SetClickCursor(s, 2, 0, 0);
    const uint32_t took = Timed([&] { ClickWait(s); });
    EXPECT_LE(took, 104u);
    EXPECT_TRUE(s.waits.rightClickSubroutineEntered);
    EXPECT_TRUE(s.hooks.resumeWaitPending);
    EXPECT_EQ(s.hooks.resumeWaitKind, kWaitKindPage);
    EXPECT_EQ(s.callStack.depth, 1);
    EXPECT_EQ(s.callStack.entries[0], 7);
    EXPECT_EQ(s.scriptPos, s.labels.At(s.labels.Find("menu")).position);
}

TEST_F(WaitFixture, PointerMoveIsPostedUnlessModePelsin) {
    Start("+0 move 30 40\n");
    Event e;
    ASSERT_TRUE(platform().PollEvent(e));
    PostPointerMove(state());
    ASSERT_TRUE(platform().PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MouseMove);
    EXPECT_EQ(e.x, 30);
    EXPECT_EQ(e.y, 40);
    state().waits.noPointerKick = true;
    PostPointerMove(state());
    EXPECT_FALSE(platform().PollEvent(e));
}

}  // namespace
}  // namespace vantrelle
