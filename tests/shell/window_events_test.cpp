// The window's handling of pointer, key and character events, full screen and the timer, driven through
// the headless events file in-process so that the flags the waits read can be looked at.
#include <gtest/gtest.h>

#include "shell/menu_commands.h"
#include "platform/text_encoding.h"
#include "tests/shell/window_fixture.h"

namespace vantrelle {
namespace {

using testing::CharEvent;
using testing::MenuEvent;
namespace mc = menu_command;

// Start loads a list of timed events, each time counted from the event before, and Run lets the
// engine handle those that fall due within the given milliseconds. The tests then read the flags
// in the state. Calling Start again brings new events but keeps the state, which some tests rely
// on and others have to clear.
class WindowEvents : public testing::WindowFixture {};

TEST_F(WindowEvents, PointerAndWheelEventsSetWhatTheWaitsRead) {
    // eventValue depends on the event: x for the pointer, the turn for the wheel, the code for a
    // character. The position in clickX and clickY is taken on the press, while click is set on
    // the release, as the row with "down" alone shows. The wheel leaves mouseY at the 8 of the
    // move before it.
    struct Case {
        const char* events;
        bool click, rightClick;
        int eventValue, mouseY, clickX, clickY;
        WindowMessage last;
    } cases[] = {
        {"+10 click 30 40\n", true, false, 30, 40, 30, 40, WindowMessage::LeftButtonUp},
        {"+10 rclick 5 6\n", false, true, 5, 6, 5, 6, WindowMessage::RightButtonUp},
        {"+10 down 11 12\n", false, false, 11, 12, 11, 12, WindowMessage::LeftButtonDown},
        {"+10 move 7 8\n", false, false, 7, 8, 0, 0, WindowMessage::MouseMove},
        {"+10 move 7 8\n+10 wheel -240\n", false, false, -240, 8, 0, 0, WindowMessage::Wheel},
        {"+10 char space\n", true, false, ' ', 0, 0, 0, WindowMessage::Char},
        {"+10 char x\n", false, false, 'x', 0, 0, 0, WindowMessage::Char},
    };
    for (const Case& c : cases) {
        Start(c.events);
        // Long enough for two events 10 ms apart, with time to spare.
        Run(40);
        const EngineState& s = State();
        EXPECT_EQ(s.input.click, c.click) << c.events;
        EXPECT_EQ(s.input.rightClick, c.rightClick) << c.events;
        EXPECT_EQ(s.input.lastEventValue, c.eventValue) << c.events;
        EXPECT_EQ(s.input.mouseY, c.mouseY) << c.events;
        EXPECT_EQ(s.window.clickX, c.clickX) << c.events;
        EXPECT_EQ(s.window.clickY, c.clickY) << c.events;
        // The timer's duty may have come after the event; the event was seen before it.
        if (s.window.lastMessage != WindowMessage::Timer) {
            EXPECT_EQ(s.window.lastMessage, c.last) << c.events;
        }
        // Flags and positions would otherwise carry over, and the rows that expect 0 or false
        // would see those of an earlier row.
        State().input = InputState{};
        State().window = MainWindowState{};
    }
}

TEST_F(WindowEvents, ReturnIsAClickLikeSpace) {
    Start();
    Deliver(CharEvent('\r'));
    EXPECT_TRUE(State().input.click);
}

TEST_F(WindowEvents, ReleaseWhileSkippingOrInAutoModeOnlyEndsThoseModes) {
    // In these modes the release is used up by ending them and does not count as a click. A full
    // rclick also contains a press, which records its position, so clickX is checked only for a
    // lone release.
    struct Case {
        const char* events;
        bool skip, autoMode;
        bool onlyRelease;  // no press before it, which would record the position itself
    } cases[] = {
        {"+10 up 30 40\n", true, false, true},
        {"+10 up 30 40\n", false, true, true},
        {"+10 rclick 30 40\n", true, true, false},
    };
    for (const Case& c : cases) {
        Start(c.events);
        // Set before Run, so the modes are on when the event arrives at 10 ms.
        State().input.skipMode = c.skip;
        State().input.autoMode = c.autoMode;
        Run(40);
        EXPECT_FALSE(State().input.skipMode) << c.events;
        EXPECT_FALSE(State().input.autoMode) << c.events;
        EXPECT_FALSE(State().input.click) << c.events;
        EXPECT_FALSE(State().input.rightClick) << c.events;
        if (c.onlyRelease) {
            EXPECT_EQ(State().window.clickX, 0) << "the release is not recorded either";
        }
    }
}

TEST_F(WindowEvents, TheModeMarkFollowsSkipAndAutomaticMode) {
    using Mark = platform::Platform::ModeMark;
    // The menu choice comes at 10 ms and the click at 20 ms; the runs below stop at 15, 16, 17, 27
    // and 28 ms.
    Start("+10 menu 40019\n+10 click\n");
    EXPECT_EQ(State().platform->ShownModeMark(), Mark::None);
    Run(15);
    EXPECT_TRUE(State().input.autoMode);
    // The mark is brought up to date apart from the event that changes the mode, so a further
    // short run is made before looking at it.
    Run(1);
    EXPECT_EQ(State().platform->ShownModeMark(), Mark::Auto);
    State().input.skipMode = true;  // skip mode wins while both are on
    Run(1);
    EXPECT_EQ(State().platform->ShownModeMark(), Mark::Skip);
    Run(10);  // the click ends both modes
    Run(1);
    EXPECT_EQ(State().platform->ShownModeMark(), Mark::None);
}

TEST_F(WindowEvents, TheWindowIsNamedAfterTheGameFolderUntilCaptionNamesIt) {
    // Must come before Start, which gives the window its title.
    State().gameFolder = folder_.Path();
    Start();
    // The part after the last slash is the folder's own name.
    const std::string folderName = folder_.Path().substr(folder_.Path().rfind('/') + 1);
    EXPECT_EQ(platform::SjisToUtf8(State().platform->Title()), folderName);
}

TEST_F(WindowEvents, AnyCharacterEndsSkipModeAndNSkipsToTheNextChoice) {
    Start("+10 char x\n");
    State().input.skipMode = true;
    Run(20);
    EXPECT_FALSE(State().input.skipMode);

    // "n" is the menu's "選択肢まで進む": with read-text skipping, only over text read before.
    Start("+10 char n\n");
    Run(20);
    EXPECT_TRUE(State().input.skipMode) << "no read-text record yet: skip mode starts";

    State().input.skipMode = false;
    // The record has one bit per script position, so four bytes cover positions 0 to 31.
    State().readTextRecord.assign(4, 0);
    State().scriptPos = 9;
    Start("+10 char n\n");
    Run(20);
    EXPECT_FALSE(State().input.skipMode) << "position 9 not read yet";

    // Position 9 is in byte 9 / 8 = 1, at bit 9 % 8 = 1, which is the value 0x02.
    State().readTextRecord[1] = 0x02;  // bit 9
    Start("+10 char n\n");
    Run(20);
    EXPECT_TRUE(State().input.skipMode);

    State().input.skipMode = false;
    // Position 9 is unread again, so skip mode can start here only because readSkipMode is off.
    State().readTextRecord[1] = 0;
    State().readSkipMode = false;  // skipping everything
    Start("+10 char n\n");
    Run(20);
    EXPECT_TRUE(State().input.skipMode);
}

TEST_F(WindowEvents, DOpensTheDebugWindowOnlyForPlainScriptFiles) {
    for (bool plain : {true, false}) {
        Start("+10 char d\n");
        State().script.plainText = plain;
        // The first round leaves both flags on, while the second expects them off.
        State().debugWindow.open = false;
        State().debugTracing = false;
        Run(20);
        EXPECT_EQ(State().platform->DebugWindowOpen(), plain);
        EXPECT_EQ(State().debugWindow.open, plain);
        EXPECT_EQ(State().debugTracing, plain);
    }
}

TEST_F(WindowEvents, AltEnterSwitchesFullScreenBackAndForth) {
    // Alt goes down at 10 ms, Return comes at 20 and 30 ms, and Alt goes up at 40 ms. The runs
    // stop at 15, 25 and 35 ms, so the last checks are made with Alt still held, and the visible
    // bar is the work of the switch and not of Alt's release.
    Start("+10 keydown Alt\n+10 key Return\n+10 key Return\n+10 keyup Alt\n");
    Run(15);  // Alt is down
    EXPECT_FALSE(State().window.fullScreen);
    Run(10);
    EXPECT_TRUE(State().window.fullScreen);
    EXPECT_TRUE(State().platform->IsFullScreen());
    EXPECT_TRUE(Checked(mc::kFullScreen));
    EXPECT_FALSE(Checked(mc::kWindow));
    Run(10);
    EXPECT_FALSE(State().window.fullScreen);
    EXPECT_FALSE(State().platform->IsFullScreen());
    EXPECT_TRUE(Checked(mc::kWindow));
    EXPECT_FALSE(State().menu.hidden);
}

TEST_F(WindowEvents, ReturnWithoutAltOrInATaviGameLeavesTheScreenAlone) {
    Start("+10 key Return\n");
    Run(20);
    EXPECT_FALSE(State().window.fullScreen);

    Start("+10 keydown Alt\n+10 key Return\n");
    // Set after Start, which would otherwise replace it with the folder's name. The title alone
    // keeps Alt+Enter from switching here.
    State().platform->SetTitle("TAVI Story");
    Run(40);
    EXPECT_FALSE(State().window.fullScreen);
}

TEST_F(WindowEvents, InFullScreenThePointerAtTheTopShowsTheBar) {
    // The moves come at 10, 20 and 30 ms, and Alt is pressed at 40 and released at 50 ms. The runs
    // stop between them, at 15, 25, 35 and 55 ms. The bar shows for y up to 19 and hides from 20
    // on.
    Start("+10 move 300 200\n+10 move 300 19\n+10 move 300 20\n+10 keydown Alt\n+10 keyup Alt\n");
    Deliver(MenuEvent(mc::kFullScreen));
    EXPECT_TRUE(State().window.fullScreen);
    // The pointer kick at (0, 1) that follows the switch brings the bar right back, until the pointer moves.
    EXPECT_FALSE(State().menu.hidden);
    Run(15);
    EXPECT_TRUE(State().menu.hidden) << "y 200";
    Run(10);
    EXPECT_FALSE(State().menu.hidden) << "y 19";
    Run(10);
    EXPECT_TRUE(State().menu.hidden) << "y 20";
    Run(20);
    EXPECT_FALSE(State().menu.hidden) << "Alt released";
}

TEST_F(WindowEvents, WithoutAMenuBarFullScreenNeverShowsOne) {
    // Both ways to bring the bar back are tried, the pointer at y 5 and the release of Alt.
    Start("+10 move 300 5\n+10 keydown Alt\n+10 keyup Alt\n");
    State().menu.removed = true;
    Deliver(MenuEvent(mc::kFullScreen));
    Run(40);
    EXPECT_TRUE(State().window.fullScreen);
    EXPECT_TRUE(State().menu.hidden) << "the bar stays away";
}

TEST_F(WindowEvents, TimerDutyRunsEveryTenMillisecondsWhenNoEventWaits) {
    Start("+15 move 1 1\n");
    EXPECT_FALSE(RunWindowTimerIfDue(State())) << "not due yet";
    // At 10 ms the timer is due, but the move at 15 ms is not, so the pump finds no event and does
    // the duty.
    State().platform->Sleep(10);
    EXPECT_TRUE(PumpMessageNoSleep(State()));
    EXPECT_EQ(State().window.lastMessage, WindowMessage::Timer);
    EXPECT_FALSE(PumpMessageNoSleep(State())) << "one duty per period";
    // An event that waits comes first; the duty follows on the next pump.
    State().platform->Sleep(10);
    // By 20 ms both the move and the next duty are waiting, which shows the order between them.
    EXPECT_TRUE(PumpMessageNoSleep(State()));
    EXPECT_EQ(State().window.lastMessage, WindowMessage::MouseMove);
    EXPECT_TRUE(PumpMessageNoSleep(State()));
    EXPECT_EQ(State().window.lastMessage, WindowMessage::Timer);
}

TEST_F(WindowEvents, CloseQuestionStopsTheTimerAndNoGoesOn) {
    Start("+10 quit\n+0 answer no\n");
    ::testing::internal::CaptureStderr();
    Run(20);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[終了確認] 終了しますか？\n");
    // A "no" must leave the timer running, or the game would go on without its regular duty.
    EXPECT_TRUE(State().window.timerRunning);
    EXPECT_FALSE(State().window.closing);

    Start("+10 quit\n+0 answer yes\n");
    ::testing::internal::CaptureStderr();
    bool ended = false;
    try {
        Run(20);
    } catch (const EngineExit& exit) {
        // Only an exit with the normal status counts; an exit with another status leaves ended
        // false.
        ended = exit.status == kExitNormal;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(State().window.closing);
    // After a "yes" the timer stays stopped, so no duty runs while the engine is closing.
    EXPECT_FALSE(State().window.timerRunning);
}

}  // namespace
}  // namespace vantrelle
