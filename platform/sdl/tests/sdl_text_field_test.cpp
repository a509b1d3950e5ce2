// The SDL window's text field under a real X display: typing goes into it and never reaches the engine,
// Tab still does, and a click is the field's inside its rectangle and the game's outside it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/imgui_fonts.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/tests/sdl_test_window.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// Feeds made-up SDL events to a real 320 × 240 window and looks at what the text field keeps and
// what the engine gets. Push puts events on SDL's queue, and Drain polls the platform, which
// handles them and returns those meant for the engine. The field's content is then read back as
// Shift-JIS, or its drawing is read from the window with Pixels. SetUp must have stored the window
// id before an event is built, because each one is addressed to that window.
class SdlTextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::TestDisplayPresent()) GTEST_SKIP() << "DISPLAY is not set";
        std::string error;
        platform_ = testing::OpenShownWindow(320, 240, 200, 200, error);
        ASSERT_NE(platform_, nullptr) << error;
        windowId_ = platform_->WindowId();
        // Throws away the events of the window's opening, so that a test's first Drain returns
        // only what followed its own input.
        Drain();
    }

    void Push(SDL_Event e) { SDL_PushEvent(&e); }
    void Key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = windowId_;
        // SDL keeps the direction in both type and state, so the two have to agree.
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        Push(e);
    }
    void Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId_;
        // The event starts zeroed and one byte is left over, so the text stays terminated even
        // when it is cut. SDL's buffer has 32 bytes, which leaves 31 for UTF-8.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        Push(e);
    }
    // A left click at a window point (the window shows the picture at its own size, without a bar).
    void Click(int x, int y) {
        for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = windowId_;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            Push(e);
        }
    }
    // The engine events the window gives now.
    std::vector<Event> Drain() {
        std::vector<Event> events;
        Event event;
        // Five rounds 5 ms apart also collect events that the X server delivers a little late.
        for (int round = 0; round < 5; ++round) {
            while (platform_->PollEvent(event)) events.push_back(event);
            SDL_Delay(5);
        }
        return events;
    }
    // Reads the window's pixels (blue, green, red) into pixels_; returns every point of `r`.
    std::vector<std::pair<int, int>> Pixels(SDL_Rect r) {
        // Three bytes a pixel without row padding, in the same row order as the returned points.
        pixels_.assign(size_t(r.w) * size_t(r.h) * 3, 0);
        SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(windowId_));
        EXPECT_EQ(SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_BGR24, pixels_.data(), r.w * 3), 0) << SDL_GetError();
        std::vector<std::pair<int, int>> points;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) points.emplace_back(x, y);
        return points;
    }
    static bool Has(const std::vector<Event>& events, Event::Type type) {
        for (const Event& e : events)
            if (e.type == type) return true;
        return false;
    }

    std::unique_ptr<SdlPlatform> platform_;
    uint32_t windowId_ = 0;
    std::vector<uint8_t> pixels_;
};

// Follows one field from opening to closing: typed text, drawing, clicks inside and outside, Tab,
// and emptying.
TEST_F(SdlTextFieldTest, TypingIsTheFieldsAndTabReachesTheEngine) {
    Platform::TextField field;
    field.area = {10, 20, 200, 24};
    field.fontWidth = 8;
    field.fontHeight = 16;
    // The field takes and returns Shift-JIS, while SDL's text events carry UTF-8.
    field.text = Utf8ToSjis("初期");
    ::testing::internal::CaptureStderr();
    platform_->OpenTextField(field);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[textfield] \"初期\"\n");
    Drain();
    Text("山");
    Text("a");
    // Both characters land behind the initial text, so the caret starts at its end, and no Char
    // event gets through.
    std::vector<Event> events = Drain();
    EXPECT_FALSE(Has(events, Event::Type::Char));
    EXPECT_EQ(SjisToUtf8(platform_->TextFieldText()), "初期山a");
    // Drawn over its rectangle of the (black) picture: white, with the dark strokes of its text.
    int white = 0, dark = 0, outsideLight = 0;
    for (const auto& [x, y] : Pixels({0, 0, 320, 240})) {
        // The area {10, 20, 200, 24} covers x 10 to 209 and y 20 to 43; the right and bottom
        // limits are exclusive.
        const bool inside = x >= 10 && x < 210 && y >= 20 && y < 44;
        // The whole window was read, so a row is 320 pixels: point (10, 20) starts at byte (20 *
        // 320 + 10) * 3 = 19230.
        const uint8_t* p = &pixels_[(size_t(y) * 320 + size_t(x)) * 3];
        const bool light = p[0] > 200 && p[1] > 200 && p[2] > 200;
        if (inside && light) ++white;
        if (inside && p[0] < 100 && p[1] < 100 && p[2] < 100) ++dark;
        if (!inside && light) ++outsideLight;
    }
    // More than half of the field's 4800 pixels must be white, which leaves room for text, caret
    // and frame.
    EXPECT_GT(white, 200 * 24 / 2);
    EXPECT_GT(dark, 20);
    EXPECT_EQ(outsideLight, 0);

    Click(50, 30);  // inside: the caret moves, the game sees nothing
    events = Drain();
    EXPECT_FALSE(Has(events, Event::Type::MouseDown));
    EXPECT_FALSE(Has(events, Event::Type::MouseUp));
    // Right of and below the field, whose last point is (209, 43).
    Click(300, 200);
    events = Drain();
    EXPECT_TRUE(Has(events, Event::Type::MouseUp));

    Key(SDL_KEYDOWN, SDLK_TAB);
    Key(SDL_KEYUP, SDLK_TAB);
    events = Drain();
    // Has to stop the test when nothing came, because front() of an empty vector is undefined.
    ASSERT_TRUE(Has(events, Event::Type::KeyDown));
    EXPECT_EQ(events.front().key, Key::Tab);

    platform_->SetTextFieldText({});
    EXPECT_EQ(platform_->TextFieldText(), "");
    platform_->CloseTextField();
    // With no field open the text reads as empty.
    EXPECT_EQ(platform_->TextFieldText(), "");
}

TEST_F(SdlTextFieldTest, TheFieldHoldsTwoHundredAndFiftyFiveHalfWidthKatakana) {
    Platform::TextField field;
    field.area = {10, 20, 200, 24};
    field.fontWidth = 8;
    field.fontHeight = 16;
    ::testing::internal::CaptureStderr();
    platform_->OpenTextField(field);
    ::testing::internal::GetCapturedStderr();
    Drain();
    // 26 times 10 characters are 260, five more than the field takes. Each character has three
    // UTF-8 bytes, so one call sends 30 and fits into a single SDL text event.
    for (int i = 0; i < 26; ++i) Text("ｱｱｱｱｱｱｱｱｱｱ");
    Drain();
    // In Shift-JIS each of these characters is the single byte 0xB1. The 255 kept would be 765
    // bytes in UTF-8, so the limit does not count UTF-8 bytes.
    EXPECT_EQ(platform_->TextFieldText(), std::string(255, '\xB1'));
    platform_->CloseTextField();
}

TEST_F(SdlTextFieldTest, TextIsDrawnWithTheFaceAtTheFieldsOwnSize) {
    if (!std::filesystem::exists(kImGuiJapaneseFontPath)) GTEST_SKIP() << "no Japanese face installed";
    struct Case {
        int fontHeight;
        // Heights 16 and 28 are used as they are, 200 is lowered to 96 and 2 is raised to 6.
        float pixels;  // the picture is shown at its own size: game pixels are window units
    } cases[] = {{16, 16.0f}, {28, 28.0f}, {200, 96.0f}, {2, 6.0f}};
    for (const Case& c : cases) {
        Platform::TextField field;
        field.area = {10, 20, 200, 40};
        field.fontWidth = c.fontHeight / 2;
        field.fontHeight = c.fontHeight;
        field.text = Utf8ToSjis("名前");
        ::testing::internal::CaptureStderr();
        platform_->OpenTextField(field);
        ::testing::internal::GetCapturedStderr();
        Drain();
        EXPECT_EQ(platform_->TextFieldFontPixels(), c.pixels) << c.fontHeight;
        // The field's characters must be in the font at each size, also at the two limits.
        EXPECT_TRUE(platform_->MenuFontHas(U'名')) << c.fontHeight;
        // Closed in each pass, so that the next field opens afresh with its own size.
        platform_->CloseTextField();
    }
}

}  // namespace
}  // namespace vantrelle::platform
