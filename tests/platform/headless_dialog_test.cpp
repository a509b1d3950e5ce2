// The headless backend's dialogs: the waiting `text` and `answer` lines fill the fields and pick the button.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using vantrelle::testing::GameFolder;

// Writes a script to an events file, builds a headless platform on it and shows a dialog, then
// checks the button returned and what the fields hold afterwards. The tests share one folder
// helper: Make rewrites events.txt there and creates the platform from it, and EditAndSlider
// supplies the dialog. ShowDialog changes the dialog passed to it, so its fields are read back
// from the same object.
class HeadlessDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<Platform> Make(std::string_view events) {
        folder_.WriteBytes("events.txt", events);
        std::string error;
        HeadlessOptions options{folder_.FullPath("events.txt"), 600000, true};
        auto platform = CreateHeadlessPlatform(options, error);
        EXPECT_NE(platform, nullptr) << error;
        return platform;
    }
    // The tests find the fields by position: label 0, edit 1, slider 2. Keep that order when
    // adding one.
    static Dialog EditAndSlider() {
        Dialog dialog;
        dialog.fields.push_back(DialogLabel("prompt"));
        DialogField edit;
        edit.kind = DialogField::Kind::Edit;
        edit.text = "old";
        dialog.fields.push_back(edit);
        DialogField slider;
        slider.kind = DialogField::Kind::Slider;
        slider.value = 50;
        dialog.fields.push_back(slider);
        dialog.buttons = {"a", "b"};
        dialog.defaultButton = 1;
        return dialog;
    }
    GameFolder folder_;
};

// In the first case the label takes no line, so "new" goes to the edit and "7" to the slider. The
// 500 ms delay is not waited for, and with no answer line the default button, 1, is returned.
TEST_F(HeadlessDialogTest, WaitingLinesFillTheFieldsAndPickTheButton) {
    struct Case {
        const char* events;
        int answer;
        const char* text;
        int value;
    } cases[] = {
        {"+500 text new\n+0 text 7\n", 1, "new", 7},
        {"+500 text new\n+0 text 7\n+0 answer cancel\n", kDialogCancelled, "new", 7},
        {"+0 answer yes\n", 1, "old", 50},
        {"+0 text \n+0 text 7.5\n", 1, "", 50},  // not a whole number: the slider stays
        {"", kDialogUnanswered, "old", 50},
        {"+0 click 1 1\n+0 text new\n", kDialogUnanswered, "old", 50},  // only what waits at the head
    };
    for (const Case& c : cases) {
        auto platform = Make(c.events);
        // Built anew for each case, as a case that changes nothing expects "old" and 50 again.
        Dialog dialog = EditAndSlider();
        EXPECT_EQ(platform->ShowDialog(dialog), c.answer) << c.events;
        EXPECT_EQ(dialog.fields[1].text, c.text) << c.events;
        EXPECT_EQ(dialog.fields[2].value, c.value) << c.events;
    }
}

TEST_F(HeadlessDialogTest, TextWaitsForItsDialogAndChangesAreReportedWhileOpen) {
    auto platform = Make("+0 text new\n+0 text 9\n+10 click 1 1\n");
    Event event;
    EXPECT_FALSE(platform->PollEvent(event));  // the text is the dialog's, not an event of the window
    Dialog dialog = EditAndSlider();
    std::vector<int> seen;
    // Two fields change but one report is expected, and the slider must already hold 9 when it
    // comes.
    dialog.onChange = [&](const Dialog& open) { seen.push_back(open.fields[2].value); };
    EXPECT_EQ(platform->ShowDialog(dialog), 1);
    EXPECT_EQ(seen, std::vector<int>{9});
    platform->Sleep(10);
    ASSERT_TRUE(platform->PollEvent(event));
    EXPECT_EQ(event.type, Event::Type::MouseDown);
}

}  // namespace
}  // namespace vantrelle::platform
