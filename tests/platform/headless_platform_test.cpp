// The headless backend: scripted input against the virtual clock, pointer and key state, message boxes.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using vantrelle::testing::GameFolder;
using vantrelle::testing::Sjis;

// Feeds scripts to a headless platform through an events file and checks which events PollEvent
// hands out, when, and what pointer, button and key state goes with them. A test usually writes
// its script with Make, moves the virtual clock with Sleep or Yield, then polls one event at a
// time or empties the queue with Drain. Delays count from the previous delivery, so the order of
// sleeps and polls decides when the next line is due. Lines meant for a dialog or message box are
// held back from polling until ShowDialog or ShowMessageBox takes them.
class HeadlessPlatformTest : public ::testing::Test {
protected:
    // A platform reading `events` from an events file in the test's folder.
    std::unique_ptr<Platform> Make(std::string_view events, uint32_t maxTimeMs = 600000) {
        folder_.WriteBytes("events.txt", events);
        std::string error;
        auto platform = CreateHeadlessPlatform({folder_.FullPath("events.txt"), maxTimeMs}, error);
        EXPECT_NE(platform, nullptr) << error;
        return platform;
    }

    // Stops at the first poll that returns false. It does not move the clock, so lines due later
    // stay in the script.
    static std::vector<Event> Drain(Platform& p) {
        std::vector<Event> events;
        Event e;
        while (p.PollEvent(e)) events.push_back(e);
        return events;
    }

    GameFolder folder_;
};

TEST_F(HeadlessPlatformTest, EventIsDueItsDelayAfterThePreviousDelivery) {
    auto p = Make("+100 menu 1\n+50 menu 2\n");
    Event e;
    p->Sleep(99);
    EXPECT_FALSE(p->PollEvent(e));
    // A yield is worth one millisecond: 99 becomes 100, the very moment the first line is due.
    p->Yield();
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MenuCommand);
    EXPECT_EQ(e.command, 1);

    // Delivered late, at 120: the next one counts from there, not from 100.
    p = Make("+100 menu 1\n+50 menu 2\n");
    p->Sleep(120);
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.command, 1);
    // The clock is now at 169, one short of 120 + 50. Counted from 100, the second command would
    // have been due at 150 and this poll would return it.
    p->Sleep(49);
    EXPECT_FALSE(p->PollEvent(e));
    p->Sleep(1);
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.command, 2);
    EXPECT_EQ(p->Ticks(), 170u);

    // Used up: nothing more, however long the engine waits.
    p->Sleep(100000);
    EXPECT_FALSE(p->PollEvent(e));
}

// The quit is due at 1 ms, so a poll or a Sleep(0) that advanced the clock would deliver it too
// early and fail the test.
TEST_F(HeadlessPlatformTest, OnlySleepAndYieldMoveTheClock) {
    auto p = Make("+1 quit\n");
    Event e;
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(p->PollEvent(e));
    EXPECT_EQ(p->Ticks(), 0u);
    p->Sleep(0);
    EXPECT_FALSE(p->PollEvent(e));
    p->Yield();
    EXPECT_EQ(p->Ticks(), 1u);
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::CloseRequest);
}

TEST_F(HeadlessPlatformTest, ClickIsAPressThenARelease) {
    auto p = Make("+10 move 5 6\n+10 click\n+0 rclick 30 40\n");
    Event e;
    p->Sleep(10);
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MouseMove);
    // The click counts from the move's delivery at 10, so it is not due until 20.
    EXPECT_FALSE(p->PollEvent(e));
    p->Sleep(10);

    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MouseDown);
    EXPECT_EQ(e.button, MouseButton::Left);
    // The script's click names no position; 5, 6 is where the earlier move left the pointer.
    EXPECT_EQ(e.x, 5);
    EXPECT_EQ(e.y, 6);
    // Button state changes as events are taken, so it has to be read between the two polls: down
    // after the press, up after the release.
    EXPECT_TRUE(p->IsMouseButtonDown(MouseButton::Left));
    ASSERT_TRUE(p->PollEvent(e));  // the release follows on the next poll, at the same time
    EXPECT_EQ(e.type, Event::Type::MouseUp);
    EXPECT_EQ(e.x, 5);
    EXPECT_FALSE(p->IsMouseButtonDown(MouseButton::Left));

    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MouseDown);
    EXPECT_EQ(e.button, MouseButton::Right);
    EXPECT_TRUE(p->IsMouseButtonDown(MouseButton::Right));
    int x = 0, y = 0;
    // A click with its own coordinates moves the pointer too.
    p->PointerPosition(x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MouseUp);
    EXPECT_FALSE(p->IsMouseButtonDown(MouseButton::Right));
    EXPECT_EQ(p->Ticks(), 20u);
}

TEST_F(HeadlessPlatformTest, EventsWithoutPositionUseThePointerWhenDelivered) {
    auto p = Make("+0 click\n+0 wheel -120\n");
    // The script is read when the platform is created, before this warp, so 77, 88 can only come
    // from the pointer's place at delivery.
    p->WarpPointer(77, 88);
    const std::vector<Event> events = Drain(*p);
    // The click counts for two events, press and release, and the wheel for one.
    ASSERT_EQ(events.size(), 3u);
    for (const Event& e : events) {
        EXPECT_EQ(e.x, 77);
        EXPECT_EQ(e.y, 88);
    }
    EXPECT_EQ(events[2].type, Event::Type::Wheel);
    EXPECT_EQ(events[2].wheel, -120);
}

TEST_F(HeadlessPlatformTest, KeyStateFollowsDeliveredKeyEvents) {
    auto p = Make("+0 keydown Shift\n+10 keyup Shift\n+0 key z\n");
    Event e;
    EXPECT_FALSE(p->IsKeyDown(Key::Shift));
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::KeyDown);
    EXPECT_TRUE(p->IsKeyDown(Key::Shift));
    EXPECT_FALSE(p->PollEvent(e));
    p->Sleep(10);
    EXPECT_TRUE(p->IsKeyDown(Key::Shift));  // not released until the event is taken
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::KeyUp);
    EXPECT_FALSE(p->IsKeyDown(Key::Shift));
    // One `key` line gives three events on successive polls, with no need to move the clock
    // between them.
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.key, Key::Z);
    EXPECT_TRUE(p->IsKeyDown(Key::Z));
    ASSERT_TRUE(p->PollEvent(e));  // the character the key types comes between its down and up
    EXPECT_EQ(e.type, Event::Type::Char);
    EXPECT_EQ(e.character, uint32_t('z'));
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::KeyUp);
    EXPECT_FALSE(p->IsKeyDown(Key::Z));
}

TEST_F(HeadlessPlatformTest, KeysTypeTheirCharactersAsTheWindowsKeysDo) {
    // Shift is let go before the 7, which therefore types its plain digit. Control comes last
    // because nothing releases it, and it would still be down for any key after it.
    auto p = Make("+0 key Return\n+0 key space\n+0 keydown Shift\n+0 key a\n+0 keyup Shift\n+0 key 7\n"
                  "+0 key F5\n+0 keydown Control\n+0 key c\n");
    std::vector<uint32_t> typed;
    for (const Event& e : Drain(*p))
        if (e.type == Event::Type::Char) typed.push_back(e.character);
    EXPECT_EQ(typed, (std::vector<uint32_t>{13, ' ', 'A', '7'}));  // F5 types nothing, nor Control+C
}

// The menu line is already due at time 0, yet both posted events go ahead of it, in the order they
// were posted.
TEST_F(HeadlessPlatformTest, PostedEventsComeBeforeScriptedOnes) {
    auto p = Make("+0 menu 1\n");
    Event user;
    user.type = Event::Type::User;
    user.command = 7;
    p->PostEvent(user);
    // The same object is changed and posted again, so the queue must hold copies: the first event
    // still has to read 7.
    user.command = 8;
    p->PostEvent(user);
    const std::vector<Event> events = Drain(*p);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].command, 7);
    EXPECT_EQ(events[1].command, 8);
    EXPECT_EQ(events[2].type, Event::Type::MenuCommand);
}

TEST_F(HeadlessPlatformTest, CharTextAndVarsCarryTheirPayload) {
    // A text is no event of the window: it waits for the dialog that takes it.
    auto p = Make("+0 char あ\n+0 vars out/v.txt\n+0 text 山田 太郎\n");
    const std::vector<Event> events = Drain(*p);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Event::Type::Char);
    EXPECT_EQ(events[0].character, 0x3042u);
    EXPECT_EQ(events[1].type, Event::Type::DumpVariables);
    // The script gives a relative path; the event carries it completed with the test's folder,
    // where the events file lies.
    EXPECT_EQ(events[1].text, folder_.FullPath("out/v.txt"));
    Dialog dialog;
    dialog.fields.resize(1);
    dialog.fields[0].kind = DialogField::Kind::Edit;
    ::testing::internal::CaptureStderr();
    // The dialog sets no default button and no answer line follows the text, so 0 comes back.
    EXPECT_EQ(p->ShowDialog(dialog), 0);
    ::testing::internal::GetCapturedStderr();
    // The field receives the text in the encoding Sjis produces, whereas the Char event above
    // carries a Unicode code point.
    EXPECT_EQ(dialog.fields[0].text, Sjis("山田 太郎"));
}

TEST_F(HeadlessPlatformTest, ShotIsTakenWhenDueAndNotDelivered) {
    auto p = Make("+10 shot a.png\n+0 menu 5\n");
    // The window's size is what the picture's size is checked against at the end.
    p->CreateMainWindow(320, 240, 0, 0);
    Event e;
    EXPECT_FALSE(p->PollEvent(e));
    EXPECT_FALSE(folder_.Exists("a.png"));
    p->Sleep(10);
    // This single poll writes the picture and goes on to return the menu command behind it.
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::MenuCommand);
    int w = 0, h = 0;
    ASSERT_TRUE(vantrelle::testing::PngSize(folder_.FullPath("a.png"), w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// The text is the first argument and the caption the second, though the caption is printed first.
// Strings passed in through Sjis come out in the encoding of this source, and an empty caption
// keeps its brackets.
TEST_F(HeadlessPlatformTest, MessageBoxWritesCaptionAndTextToStderr) {
    auto p = Make("");
    ::testing::internal::CaptureStderr();
    p->ShowMessageBox(Sjis("セーブしますか？"), Sjis("確認"), MessageBoxButtons::YesNo, MessageBoxIcon::Question);
    p->ShowMessageBox("line", "", MessageBoxButtons::Ok, MessageBoxIcon::None);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[確認] セーブしますか？\n[] line\n");
}

// Answers are matched by sense, not by word: "yes" and "ok" pick the agreeing button, "no" and
// "cancel" the other. So "cancel" on a Yes/No box gives No, and "no" on an OK/Cancel box gives
// Cancel. A box with only OK returns Ok even for "cancel", and without an answer the agreeing
// button is the default.
TEST_F(HeadlessPlatformTest, MessageBoxTakesTheScriptedAnswer) {
    const struct {
        const char* answer;  // nullptr: no answer in the script
        MessageBoxButtons buttons;
        MessageBoxAnswer expected;
    } cases[] = {
        {nullptr, MessageBoxButtons::YesNo, MessageBoxAnswer::Yes},
        {nullptr, MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok},
        {nullptr, MessageBoxButtons::Ok, MessageBoxAnswer::Ok},
        {"yes", MessageBoxButtons::YesNo, MessageBoxAnswer::Yes},
        {"ok", MessageBoxButtons::YesNo, MessageBoxAnswer::Yes},
        {"no", MessageBoxButtons::YesNo, MessageBoxAnswer::No},
        {"cancel", MessageBoxButtons::YesNo, MessageBoxAnswer::No},
        {"yes", MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok},
        {"no", MessageBoxButtons::OkCancel, MessageBoxAnswer::Cancel},
        {"cancel", MessageBoxButtons::OkCancel, MessageBoxAnswer::Cancel},
        {"cancel", MessageBoxButtons::Ok, MessageBoxAnswer::Ok},
    };
    for (const auto& c : cases) {
        // A late answer is taken at once: the box is what it was written for.
        auto p = Make(c.answer ? std::string("+5000 answer ") + c.answer + "\n" : std::string());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(p->ShowMessageBox("t", "c", c.buttons, MessageBoxIcon::None), c.expected)
            << (c.answer ? c.answer : "(none)") << " buttons " << int(c.buttons);
        ::testing::internal::GetCapturedStderr();
    }
}

TEST_F(HeadlessPlatformTest, AnswerWaitsForItsBoxAndOnlyTheNextEventCounts) {
    auto p = Make("+0 answer no\n+0 menu 3\n+0 answer no\n");
    Event e;
    p->Sleep(10);
    EXPECT_FALSE(p->PollEvent(e));  // the answer holds the script until a box takes it
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(p->ShowMessageBox("a", "b", MessageBoxButtons::YesNo, MessageBoxIcon::None), MessageBoxAnswer::No);
    // The menu command is next now, so this box gets the default.
    EXPECT_EQ(p->ShowMessageBox("a", "b", MessageBoxButtons::YesNo, MessageBoxIcon::None), MessageBoxAnswer::Yes);
    ::testing::internal::GetCapturedStderr();
    // The second box left the menu command in the script, so it is still there to be polled.
    ASSERT_TRUE(p->PollEvent(e));
    EXPECT_EQ(e.command, 3);
}

// The limit itself is still allowed: at 100 of 100 ms it is not reached, at 101 it is.
TEST_F(HeadlessPlatformTest, TimeLimitIsReachedOncePassed) {
    auto p = Make("", 100);
    p->Sleep(100);
    EXPECT_FALSE(p->TimeLimitReached());
    p->Yield();
    EXPECT_TRUE(p->TimeLimitReached());
}

// Default options name no events file, and creation succeeds with an empty script. A file that is
// named but missing makes creation fail, as the next test checks.
TEST_F(HeadlessPlatformTest, WithoutEventsFileNothingArrives) {
    std::string error;
    auto p = CreateHeadlessPlatform({}, error);
    ASSERT_NE(p, nullptr) << error;
    EXPECT_TRUE(p->IsHeadless());
    p->Sleep(1000);
    Event e;
    EXPECT_FALSE(p->PollEvent(e));
}

TEST_F(HeadlessPlatformTest, BadEventsFileFailsWithFileAsGivenAndLine) {
    folder_.WriteBytes("ev.txt", "+0 click\n+0 fly\n");
    std::string error;
    const std::string path = folder_.FullPath("ev.txt");
    EXPECT_EQ(CreateHeadlessPlatform({path, 1000}, error), nullptr);
    EXPECT_EQ(error, path + ":2: unknown event 'fly'");
    EXPECT_EQ(CreateHeadlessPlatform({folder_.FullPath("none.txt"), 1000}, error), nullptr);
    // The same string is reused, so this also shows that the second failure replaced the first
    // message. Only the path is looked for, not the wording around it.
    EXPECT_NE(error.find(folder_.FullPath("none.txt")), std::string::npos) << error;
}

}  // namespace
}  // namespace vantrelle::platform
