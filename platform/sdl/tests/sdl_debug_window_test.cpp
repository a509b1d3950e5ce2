// The debug window of the SDL backend under a real X display: a second window below the game's, its check
// box ticked by a click (also while a message box waits), and its close box, none of it reaching the game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/tests/sdl_test_window.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// Drives the backend with synthetic SDL events and checks what comes out as engine events. SetUp
// opens a shown game window, and a test then opens the debug window, queues events stamped with
// that window's id, and drains them through Collect, which is where the backend handles them.
// Pushing alone changes nothing: a click shows in DebugStepChecked after a Collect, or after the
// rounds of a waiting message box.
class SdlDebugWindowTest : public ::testing::Test {
protected:
    static constexpr int kGameWidth = 320;
    static constexpr int kGameHeight = 240;

    void SetUp() override {
        if (!testing::TestDisplayPresent()) GTEST_SKIP() << "DISPLAY is not set";
        std::string error;
        platform_ = testing::OpenShownWindow(kGameWidth, kGameHeight, 200, 100, error);
        ASSERT_NE(platform_, nullptr) << error;
        // Drains what opening the window itself stirred up, so that a later count of events holds
        // the test's own.
        Collect();
    }

    // Every engine event waiting after a few rounds of the event loop, focus changes left out.
    std::vector<Event> Collect() {
        std::vector<Event> events;
        // Ten rounds with 5 ms between them give the X server about 50 ms to answer; a single pass
        // could end before its events arrive.
        for (int round = 0; round < 10; ++round) {
            Event event;
            while (platform_->PollEvent(event)) {
                // Focus moves as the window manager likes when a second window opens, and would
                // upset a test that expects exactly one event.
                if (event.type != Event::Type::FocusGained && event.type != Event::Type::FocusLost)
                    events.push_back(event);
            }
            SDL_Delay(5);
        }
        return events;
    }

    // A click in the middle of the debug window's check box, as SDL reports it for that window.
    void PushStepBoxClick() {
        const std::optional<PixelRect> box = platform_->DebugStepBoxBounds();
        // A failed ASSERT here leaves this helper alone; the calling test runs on, and its later
        // checks fail too.
        ASSERT_TRUE(box.has_value());
        // Half the height serves both offsets, which keeps the point near the left end however
        // wide the bounds are. Bounds of 200 by 20 at (10, 50) would give (20, 60), not the middle
        // at (110, 60).
        const int x = box->x + box->height / 2, y = box->y + box->height / 2;
        // The pointer has to be over the box before the press, so the motion is queued first.
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = platform_->DebugWindowId();
        motion.motion.x = x;
        motion.motion.y = y;
        SDL_PushEvent(&motion);
        // Press and release are queued together and handled later, in this order, by whoever polls
        // next.
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = platform_->DebugWindowId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
    }

    // Stays null when SetUp skips or fails; googletest then leaves the test body out.
    std::unique_ptr<SdlPlatform> platform_;
};

TEST_F(SdlDebugWindowTest, OpensBelowTheGameAsASecondWindowWithItsText) {
    EXPECT_FALSE(platform_->DebugWindowOpen());
    ASSERT_TRUE(platform_->OpenDebugWindow(kGameHeight + 40));
    ASSERT_TRUE(platform_->OpenDebugWindow(kGameHeight + 40));  // a second open keeps the one window
    SDL_Window* debug = SDL_GetWindowFromID(platform_->DebugWindowId());
    ASSERT_NE(debug, nullptr);
    EXPECT_NE(platform_->DebugWindowId(), platform_->WindowId());
    EXPECT_EQ(SDL_GetWindowTitle(debug), std::string("デバッグウィンドウ"));
    // Lets the window manager place both windows before their positions are read.
    Collect();
    int mainX = 0, mainY = 0, mainW = 0, mainH = 0, x = 0, y = 0;
    SDL_Window* main = SDL_GetWindowFromID(platform_->WindowId());
    SDL_GetWindowPosition(main, &mainX, &mainY);
    SDL_GetWindowSize(main, &mainW, &mainH);
    SDL_GetWindowPosition(debug, &x, &y);
    EXPECT_EQ(x, mainX);
    EXPECT_GE(y, mainY + mainH) << "below the picture, not over it";

    const std::string text = Utf8ToSjis("0.txt line:3 命令:mov\r\n> mov %1,7\r\n数字変数%1へアクセス：値7");
    platform_->SetDebugWindowText(text);
    // The text goes in and comes back as the same Shift-JIS bytes, line ends included.
    EXPECT_EQ(platform_->DebugWindowText(), text);
    EXPECT_FALSE(platform_->DebugStepChecked());
}

TEST_F(SdlDebugWindowTest, ItsCheckBoxAndCloseBoxAreItsOwnAndNeverTheGamesInput) {
    ASSERT_TRUE(platform_->OpenDebugWindow(kGameHeight + 40));
    Collect();
    PushStepBoxClick();
    for (const Event& e : Collect()) EXPECT_NE(e.type, Event::Type::MouseDown) << "the game saw the click";
    EXPECT_TRUE(platform_->DebugStepChecked());
    // A second click at the same point takes the tick away again.
    PushStepBoxClick();
    Collect();
    EXPECT_FALSE(platform_->DebugStepChecked());

    // SDL reports the close box of one window among several as a window event with that window's
    // id, not as SDL_QUIT, so the id decides whose close it is.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = platform_->DebugWindowId();
    SDL_PushEvent(&close);
    const std::vector<Event> events = Collect();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::Type::DebugWindowClosed) << "and no close request of the game";
    // The close is complete once its event has been polled; the queries stay usable afterwards and
    // answer unticked and empty.
    EXPECT_FALSE(platform_->DebugWindowOpen());
    EXPECT_FALSE(platform_->DebugStepChecked());
    EXPECT_EQ(platform_->DebugWindowText(), "");
}

TEST_F(SdlDebugWindowTest, TheStepBoxCanBeUntickedWhileTheStepMessageBoxWaits) {
    ASSERT_TRUE(platform_->OpenDebugWindow(kGameHeight + 40));
    Collect();
    PushStepBoxClick();
    Collect();
    ASSERT_TRUE(platform_->DebugStepChecked());
    // ShowMessageBox does not return until it is answered, so the input has to come from inside
    // its own loop, through onBoxRound. The click goes in at round 3 and Return at round 8, which
    // leaves five rounds for the tick to change before the box closes.
    int rounds = 0;
    platform_->onBoxRound = [&] {
        ++rounds;
        if (rounds == 3) PushStepBoxClick();
        if (rounds == 8) {
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.windowID = platform_->WindowId();
            key.key.state = SDL_PRESSED;
            key.key.keysym.sym = SDLK_RETURN;
            key.key.keysym.scancode = SDL_SCANCODE_RETURN;
            SDL_PushEvent(&key);
        }
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform_->ShowMessageBox(Utf8ToSjis("ステップ実行中"), Utf8ToSjis("ステップ実行"), MessageBoxButtons::Ok,
                                        MessageBoxIcon::None),
              MessageBoxAnswer::Ok);
    ::testing::internal::GetCapturedStderr();
    // The callback refers to the local `rounds` and must not outlive this test body.
    platform_->onBoxRound = nullptr;
    // The box was ticked before the message box opened, so an empty one shows that the click was
    // handled during the wait.
    EXPECT_FALSE(platform_->DebugStepChecked());
    EXPECT_TRUE(platform_->DebugWindowOpen());
}

}  // namespace
}  // namespace vantrelle::platform
