// The SDL window's modal dialog under a real X display: typed text reaches its edit field, Return presses
// the default button, Escape cancels, and the dialog is gone afterwards.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/tests/sdl_test_window.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// Shows modal dialogs in a real window and answers them with synthetic SDL events. A test fills a
// Dialog and hands it to Answer with the input; ShowDialog blocks, so the input is pushed from
// onBoxRound while the dialog is up. The result comes back three ways: the returned button index
// or kDialogCancelled, the fields of the same Dialog, which ShowDialog updates, and the text
// written to stderr, kept in stderrText_. Bounds are measured through Answer's `look` callback,
// before the answering events go in.
class SdlDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::TestDisplayPresent()) GTEST_SKIP() << "DISPLAY is not set";
        std::string error;
        platform_ = testing::OpenShownWindow(320, 240, 200, 200, error);
        ASSERT_NE(platform_, nullptr) << error;
        windowId_ = platform_->WindowId();
    }

    // The pressed state follows from the type, and the scancode is looked up from the key symbol,
    // so that both halves of the event agree.
    SDL_Event Key(Uint32 type, SDL_Keycode sym) const {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = windowId_;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        return e;
    }
    // Pushing an event does not change SDL's own modifier state, so a held Ctrl has to travel in
    // the event's `mod`.
    SDL_Event KeyWith(Uint32 type, SDL_Keycode sym, Uint16 mod) const {
        SDL_Event e = Key(type, sym);
        e.key.keysym.mod = mod;
        return e;
    }
    SDL_Event Text(const char* utf8) const {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId_;
        // The event starts zeroed and the copy stops one byte short, so the text stays terminated.
        // SDL's buffer is 32 bytes, which leaves 31 for UTF-8; anything longer is cut.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    }

    // Field 0 is the label and field 1 the edit field, with one button at index 0; the tests rely
    // on these indexes.
    static Dialog InputDialog() {
        Dialog dialog;
        dialog.caption = Utf8ToSjis("文字列入力");
        dialog.fields.push_back(DialogLabel(Utf8ToSjis("名前")));
        DialogField edit;
        edit.kind = DialogField::Kind::Edit;
        dialog.fields.push_back(edit);
        dialog.buttons.push_back(Utf8ToSjis("決定"));
        return dialog;
    }

    // Shows `dialog`, handing the player's events to the window a few rounds after it appeared.
    int Answer(Dialog& dialog, std::vector<SDL_Event> events, const std::function<void()>& look = nullptr) {
        int rounds = 0;
        platform_->onBoxRound = [&] {
            // Acts on the third round alone. The events must include one that ends the dialog, as
            // nothing more is pushed later.
            if (++rounds != 3) return;
            if (look) look();  // the dialog as it was drawn, before the events answer it
            for (SDL_Event& e : events) SDL_PushEvent(&e);
        };
        ::testing::internal::CaptureStderr();
        const int answer = platform_->ShowDialog(dialog);
        stderrText_ = ::testing::internal::GetCapturedStderr();
        // The callback holds references to this call's locals, so it is removed before they go.
        platform_->onBoxRound = nullptr;
        return answer;
    }

    std::unique_ptr<SdlPlatform> platform_;
    uint32_t windowId_ = 0;
    // Holds the output of the latest Answer call; the next one replaces it.
    std::string stderrText_;
};

TEST_F(SdlDialogTest, TypedJapaneseReachesTheFieldAndReturnAccepts) {
    Dialog dialog = InputDialog();
    // The 0 is the index of the pressed button, here the sole one.
    EXPECT_EQ(Answer(dialog, {Text("山田"), Text("a"), Key(SDL_KEYDOWN, SDLK_RETURN), Key(SDL_KEYUP, SDLK_RETURN)}), 0);
    EXPECT_EQ(SjisToUtf8(dialog.fields[1].text), "山田a");
    // The field is logged with the text it had when shown, hence the empty quotes although "山田a"
    // was typed. The log is UTF-8, while the dialog holds Shift-JIS.
    EXPECT_EQ(stderrText_, "[文字列入力] 名前 \"\"\n");
    EXPECT_FALSE(platform_->BoxButtonBounds(0).has_value());
}

TEST_F(SdlDialogTest, EscapeCancelsAndBackspaceEdits) {
    Dialog dialog = InputDialog();
    EXPECT_EQ(Answer(dialog, {Text("abc"), Key(SDL_KEYDOWN, SDLK_BACKSPACE), Key(SDL_KEYUP, SDLK_BACKSPACE),
                              Key(SDL_KEYDOWN, SDLK_RETURN)}),
              0);
    EXPECT_EQ(dialog.fields[1].text, "ab");
    // The same Dialog is shown again, so its edit field starts out with the "ab" of the first
    // answer.
    EXPECT_EQ(Answer(dialog, {Text("x"), Key(SDL_KEYDOWN, SDLK_ESCAPE), Key(SDL_KEYUP, SDLK_ESCAPE)}), kDialogCancelled);
}

TEST_F(SdlDialogTest, TheFieldHoldsTwoHundredAndFiftyFiveHalfWidthKatakana) {
    // One Shift-JIS byte each, three in UTF-8: the field must not run out of room at a third of its length.
    Dialog dialog = InputDialog();
    std::vector<SDL_Event> events;
    // Ten characters are 30 bytes of UTF-8, which fits one SDL text event. 26 such events offer
    // 260 characters, five more than the field takes.
    for (int i = 0; i < 26; ++i) events.push_back(Text("ｱｱｱｱｱｱｱｱｱｱ"));
    events.push_back(Key(SDL_KEYDOWN, SDLK_RETURN));
    events.push_back(Key(SDL_KEYUP, SDLK_RETURN));
    EXPECT_EQ(Answer(dialog, events), 0);
    // 0xB1 is the Shift-JIS byte of ｱ. The 255 that stay would need 765 bytes as UTF-8.
    EXPECT_EQ(dialog.fields[1].text, std::string(255, '\xB1'));
}

TEST_F(SdlDialogTest, CtrlAHeldAtItsKeySelectsTheWholeText) {
    // The keys come as quickly as a script or a fast hand sends them: Ctrl is up again before the dialog
    // looks at the A.
    Dialog dialog = InputDialog();
    EXPECT_EQ(Answer(dialog, {Text("abc"), KeyWith(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL),
                              KeyWith(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL), KeyWith(SDL_KEYUP, SDLK_a, KMOD_LCTRL),
                              KeyWith(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE), Text("x"), Key(SDL_KEYDOWN, SDLK_RETURN),
                              Key(SDL_KEYUP, SDLK_RETURN)}),
              0);
    // Without the selection, the x would join the old text instead of replacing it.
    EXPECT_EQ(dialog.fields[1].text, "x");
}

TEST_F(SdlDialogTest, ListsOpenAndCloseKeepingTheirChoice) {
    for (const bool dropDown : {false, true}) {
        Dialog dialog;
        dialog.caption = Utf8ToSjis("一覧");
        DialogField list;
        list.kind = DialogField::Kind::List;
        list.dropDown = dropDown;
        list.items = {Utf8ToSjis("デフォルト"), "/media/cd"};
        // Choices count from zero, so 1 is "/media/cd", and Return must leave it as it was.
        list.value = 1;
        dialog.fields.push_back(list);
        dialog.buttons = {"OK", Utf8ToSjis("ｷｬﾝｾﾙ")};
        EXPECT_EQ(Answer(dialog, {Key(SDL_KEYDOWN, SDLK_RETURN), Key(SDL_KEYUP, SDLK_RETURN)}), 0) << dropDown;
        EXPECT_EQ(dialog.fields[0].value, 1) << dropDown;
        EXPECT_EQ(stderrText_, "[一覧] {デフォルト|/media/cd} 1\n") << dropDown;
    }
}

TEST_F(SdlDialogTest, AskedSizesHoldForTheBoxItsFieldAndTheButtonBesideIt) {
    struct Case {
        int width, height, fieldWidth, fieldHeight, margin;
    } cases[] = {
        {300, 160, 150, 40, 27},  // an input box with its four sizes
        {140, 0, 0, 0, 0},        // only narrower, as the volume box without its music slider
    };
    for (const Case& c : cases) {
        Dialog dialog = InputDialog();
        dialog.width = c.width;
        dialog.height = c.height;
        dialog.fields[1].width = c.fieldWidth;
        dialog.fields[1].height = c.fieldHeight;
        dialog.buttonsBesideEdit = c.margin;
        std::optional<PixelRect> box, button;
        EXPECT_EQ(Answer(dialog, {Key(SDL_KEYDOWN, SDLK_ESCAPE)},
                         [&] {
                             // Measured while the dialog is still up, since Escape takes it away.
                             box = platform_->DialogBounds();
                             button = platform_->DialogButtonBounds(0);
                         }),
                  kDialogCancelled);
        ASSERT_TRUE(box && button) << c.width;
        EXPECT_EQ(box->width, c.width);
        if (c.height > 0) {
            EXPECT_EQ(box->height, c.height);
        }
        if (c.margin > 0) {
            EXPECT_EQ(button->height, c.fieldHeight);
            // The margin is the gap right of the button: in a box 300 wide with a margin of 27,
            // the button ends 273 pixels from the box's left edge.
            EXPECT_EQ(button->x + button->width, box->x + box->width - c.margin);
        }
    }
}

TEST_F(SdlDialogTest, AListIsTallEnoughForEveryEntryUpToADozen) {
    // Lists of 3, 6, 9 and 15 entries: each entry up to twelve adds one row, so all nine save slots show.
    std::vector<int> heights;
    // Steps of three up to 9, then 15, which passes the limit of twelve rows.
    for (int entries : {3, 6, 9, 15}) {
        Dialog dialog;
        dialog.caption = Utf8ToSjis("セーブメニュー");
        DialogField list;
        list.kind = DialogField::Kind::List;
        for (int i = 0; i < entries; ++i) list.items.push_back("slot " + std::to_string(i));
        dialog.fields.push_back(list);
        dialog.buttons.push_back("OK");
        std::optional<PixelRect> field;
        EXPECT_EQ(Answer(dialog, {Key(SDL_KEYDOWN, SDLK_ESCAPE)}, [&] { field = platform_->DialogFieldBounds(0); }),
                  kDialogCancelled);
        ASSERT_TRUE(field) << entries;
        heights.push_back(field->height);
    }
    // Differences cancel the fixed frame of the list, so no font size is needed. Going from 9 to
    // 15 adds six entries but three rows, as the height stops growing at twelve. The tolerance of
    // 1 allows for rounding.
    const int threeRows = heights[1] - heights[0];
    EXPECT_GT(threeRows, 0);
    EXPECT_NEAR(heights[2] - heights[1], threeRows, 1);
    EXPECT_NEAR(heights[3] - heights[2], threeRows, 1);  // 15 entries: twelve rows, the rest scroll
}

TEST_F(SdlDialogTest, UprightSlidersStandInOneRowWithTheirTopsLevel) {
    Dialog dialog;
    dialog.caption = Utf8ToSjis("ボリュームの設定");
    for (const char* label : {"ボイス", "効果音", "ＢＧＭ"}) {
        DialogField slider;
        slider.kind = DialogField::Kind::Slider;
        slider.vertical = true;
        slider.label = Utf8ToSjis(label);
        slider.minimum = 0;
        slider.maximum = 100;
        dialog.fields.push_back(slider);
    }
    dialog.buttons.push_back("OK");
    // Filled by the callback while the dialog shows; one left empty fails the ASSERT below instead
    // of being read.
    std::optional<PixelRect> fields[3];
    EXPECT_EQ(Answer(dialog, {Key(SDL_KEYDOWN, SDLK_ESCAPE)},
                     [&] {
                         for (int i = 0; i < 3; ++i) fields[i] = platform_->DialogFieldBounds(i);
                     }),
              kDialogCancelled);
    ASSERT_TRUE(fields[0] && fields[1] && fields[2]);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(fields[i]->y, fields[0]->y) << i;
        EXPECT_EQ(fields[i]->height, fields[0]->height) << i;
        // Each slider starts at or after the right edge of the one before, so they keep the order
        // of the fields and do not overlap.
        EXPECT_GE(fields[i]->x, fields[i - 1]->x + fields[i - 1]->width) << i;
    }
}

}  // namespace
}  // namespace vantrelle::platform
