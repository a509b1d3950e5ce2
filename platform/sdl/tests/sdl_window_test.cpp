// The SDL window under a real X display: the picture on screen and in screenshots, window sizes, full
// screen, the title, and SDL events arriving as engine events in game coordinates.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/png_writer.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/temp_folder.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// Drives the SDL backend through a real window and compares three views of the result: pixels read
// from the renderer, screenshot files, and the engine events that come out of PollEvent. The
// fixture opens a 64 × 48 game window for each test and gives helpers that resize it, push SDL
// events and wait for the X server, which answers requests later. Test pictures encode each
// pixel's position in its colour, so a shifted, flipped or badly scaled picture shows up as a
// wrong value. Window coordinates and game coordinates differ as soon as the window is resized.
bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// A game picture in the engine's layout (bottom-up, rows padded) whose pixel (x, y), counted from the top
// left, is blue x * 3, green y * 5, red 0x80: every pixel tells where it came from.
struct TestFrame {
    int width, height, stride;
    std::vector<uint8_t> bytes;

    // Four bytes of padding follow each row, so a 64-pixel row takes 196 bytes. Everything starts
    // as 0xEE, so padding taken for picture would show as a wrong colour.
    TestFrame(int w, int h) : width(w), height(h), stride(w * 3 + 4), bytes(static_cast<size_t>(stride) * h, 0xEE) {
        for (int y = 0; y < h; ++y) {
            // Row y from the top is stored at h - 1 - y: in a 48-row frame the top row is the last
            // one, at byte 47 * 196 = 9212.
            uint8_t* row = bytes.data() + static_cast<size_t>(h - 1 - y) * stride;
            for (int x = 0; x < w; ++x) {
                row[x * 3 + 0] = static_cast<uint8_t>(x * 3);
                // The cast keeps the low eight bits: row 59 of an 80 × 60 frame gives 295, stored
                // as 39. The values still differ from row to row, since multiples of 5 repeat
                // modulo 256 only after 256 rows.
                row[x * 3 + 1] = static_cast<uint8_t>(y * 5);
                row[x * 3 + 2] = 0x80;
            }
        }
    }
    // The view only points into bytes, so the TestFrame has to outlive its use. The final true
    // marks the rows as bottom-up.
    FrameView View() const { return {bytes.data(), width, height, stride, true}; }
};

// Laid out as SDL's BGR24 pixel, three bytes in this order, so ScreenPixel can let SDL write
// straight into it.
struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};

// Lets a failed comparison print the colour; the casts to int are needed because a uint8_t would
// be printed as a character.
std::ostream& operator<<(std::ostream& out, const Bgr& c) {
    return out << "bgr(" << int(c.b) << "," << int(c.g) << "," << int(c.r) << ")";
}

constexpr Bgr kBlack{0, 0, 0};
// Must use the same formula as TestFrame, including the cut to eight bits, or every comparison of
// the screen with a test picture fails.
Bgr GamePixel(int x, int y) { return {uint8_t(x * 3), uint8_t(y * 5), 0x80}; }

// Gives each test a fresh platform with a shown window and an empty screen. Tests act through
// platform_ and look at the result through window_, SDL's own handle to the same window.
class SdlWindowTest : public ::testing::Test {
protected:
    static constexpr int kGameWidth = 64;
    static constexpr int kGameHeight = 48;

    void SetUp() override {
        if (!HasDisplay()) {
            GTEST_SKIP() << "DISPLAY is not set";
        }
        std::string error;
        platform_ = CreateSdlPlatform(error);
        ASSERT_NE(platform_, nullptr) << error;
        // The software renderer leaves what it presented in the window surface, where the tests read it.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_TRUE(platform_->CreateMainWindow(kGameWidth, kGameHeight, 20, 50));
        window_ = SDL_GetWindowFromID(static_cast<SdlPlatform&>(*platform_).WindowId());
        ASSERT_NE(window_, nullptr);
        platform_->ShowWindow(true);
        ASSERT_TRUE(temp_.Create(error)) << error;
        // The events of showing the window must be gone before a test counts its own.
        Settle();
    }

    // Also runs after a skipped SetUp, when there is no platform and the pointer must be left
    // alone.
    void TearDown() override {
        // Keep the pointer off the next test's window.
        if (platform_) {
            SDL_WarpMouseGlobal(1200, 1000);
        }
    }

    // Takes every event the X server produces for a while and throws the ones the window makes of itself
    // (focus changes) away.
    void Settle() {
        // Ten rounds with 10 ms pauses, so about 100 ms in all.
        for (int i = 0; i < 10; ++i) {
            Event ignored;
            while (platform_->PollEvent(ignored)) {
            }
            SDL_Delay(10);
        }
    }

    template <class Done>
    bool PumpUntil(Done done) {
        // Up to 400 pauses of 5 ms, about two seconds. Polling is what lets the platform see the X
        // server's answers; the engine events it returns are lost, so a test that needs them must
        // not wait here.
        for (int i = 0; i < 400 && !done(); ++i) {
            Event ignored;
            while (platform_->PollEvent(ignored)) {
            }
            SDL_Delay(5);
        }
        return done();
    }

    bool WindowSizeIs(int w, int h) {
        // The window and its renderer can learn of a new size at different moments, so both have
        // to agree before pixels are read.
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &ow, &oh);
        return ww == w && wh == h && ow == w && oh == h;
    }

    // Resizes as the player would, then waits until SDL and the renderer have seen the new size.
    void ResizeWindow(int w, int h) {
        // The window manager may carry this out later, which is why the size is waited for and not
        // assumed.
        SDL_SetWindowSize(window_, w, h);
        ASSERT_TRUE(PumpUntil([&] { return WindowSizeIs(w, h); })) << "window did not become " << w << "x" << h;
        Settle();  // the size-change event, which repaints, may still be waiting
    }

    // Takes window coordinates, so after a resize the caller has to work out which game pixel lies
    // there.
    Bgr ScreenPixel(int x, int y) {
        Bgr c{};
        SDL_Rect r{x, y, 1, 1};
        EXPECT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window_), &r, SDL_PIXELFORMAT_BGR24, &c, 3), 0)
            << SDL_GetError();
        return c;
    }

    std::vector<uint8_t> Screenshot() {
        // Goes through a file, as a player's screenshot does. The bytes are compared whole with
        // PngOf's, so size and every pixel have to match.
        std::string path = temp_.Path() + "shot.png";
        EXPECT_TRUE(platform_->SaveScreenshot(path));
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadHostFile(path, bytes));
        return bytes;
    }

    // The PNG that a frame writes when given straight to the PNG writer.
    std::vector<uint8_t> PngOf(const FrameView& view) {
        // The file is overwritten by each call, but the bytes returned are a copy and stay valid.
        std::string path = temp_.Path() + "expected.png";
        EXPECT_TRUE(WritePng(path, view));
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadHostFile(path, bytes));
        return bytes;
    }

    std::vector<uint8_t> BlackPng(int w, int h) {
        std::vector<uint8_t> black(static_cast<size_t>(w) * h * 3, 0);
        // Black without padding and top-down, unlike TestFrame, so the writer is used with the
        // other row layout too.
        return PngOf({black.data(), w, h, w * 3, false});
    }

    // Pushes SDL events and returns what PollEvent makes of them (focus changes of the real window dropped).
    std::vector<Event> Translate(std::vector<SDL_Event> sdlEvents) {
        // All events are queued before the first poll, so the result also shows the order in which
        // they are handled.
        for (SDL_Event& e : sdlEvents) {
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        std::vector<Event> events;
        Event event;
        while (platform_->PollEvent(event)) {
            if (event.type != Event::Type::FocusGained && event.type != Event::Type::FocusLost) {
                events.push_back(event);
            }
        }
        return events;
    }

    // Coordinates are those of the window, as SDL reports them; turning them into game pixels is
    // the platform's part.
    SDL_Event MouseButtonEvent(Uint32 type, uint8_t button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, uint8_t repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        // Held modifiers travel inside the event, so Alt can be tested without any real key being
        // down.
        e.key.keysym.mod = mod;
        return e;
    }

    SDL_Event WindowEvent(uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_);
        e.window.event = what;
        return e;
    }

    std::unique_ptr<Platform> platform_;
    // Borrowed: the window belongs to the platform, and the fixture does not destroy it.
    SDL_Window* window_ = nullptr;
    TempFolder temp_;
};

// The kept picture exists at the full game size from the start, so a screenshot needs no earlier
// Present.
TEST_F(SdlWindowTest, ScreenshotBeforeAnyFrameIsBlackOfTheGameSize) {
    EXPECT_EQ(Screenshot(), BlackPng(kGameWidth, kGameHeight));
    EXPECT_EQ(ScreenPixel(0, 0), kBlack);
}

TEST_F(SdlWindowTest, PresentedBottomUpFrameShowsUprightAndIsKeptForScreenshots) {
    TestFrame frame(kGameWidth, kGameHeight);
    platform_->Present(frame.View());

    // Three corners and one inner pixel tell a flip in either direction, and swapped colour
    // channels, from the right picture.
    EXPECT_EQ(ScreenPixel(0, 0), GamePixel(0, 0));
    EXPECT_EQ(ScreenPixel(63, 0), GamePixel(63, 0));
    EXPECT_EQ(ScreenPixel(0, 47), GamePixel(0, 47));
    EXPECT_EQ(ScreenPixel(17, 29), GamePixel(17, 29));
    EXPECT_EQ(Screenshot(), PngOf(frame.View()));

    // The caller's buffer is only borrowed: changing it afterwards changes nothing kept.
    std::vector<uint8_t> expected = PngOf(frame.View());
    // Overwrites pixels and padding alike; the expected PNG had to be made before this.
    std::memset(frame.bytes.data(), 0x11, frame.bytes.size());
    EXPECT_EQ(Screenshot(), expected);
}

// Changes arrive row by row right after a present: screenshots take each at once, the screen takes them
// all with one present once the display's next refresh is due, in a sleep or a poll of the engine's.
TEST_F(SdlWindowTest, ChangesReachTheScreenAtMostOnceARefreshAndScreenshotsAtOnce) {
    auto& sdl = static_cast<SdlPlatform&>(*platform_);
    const double interval = sdl.FrameIntervalMs();
    ASSERT_GT(interval, 0.0);
    TestFrame before(kGameWidth, kGameHeight), after(kGameWidth, kGameHeight);
    // Flipping one bit in every byte makes each pixel of the two frames differ, so a row that was
    // not taken over cannot go unnoticed.
    for (uint8_t& b : after.bytes) b = uint8_t(b ^ 0x40);
    const auto afterPixel = [](int x, int y) { Bgr c = GamePixel(x, y); return Bgr{uint8_t(c.b ^ 0x40), uint8_t(c.g ^ 0x40), uint8_t(c.r ^ 0x40)}; };

    // The second pass swaps the frames, because the first one ends with `after` on the screen.
    for (const bool bySleep : {true, false}) {
        platform_->Present((bySleep ? before : after).View());
        TestFrame& next = bySleep ? after : before;
        const uint64_t presents = sdl.PresentCount();
        const uint32_t start = SDL_GetTicks();
        // 48 changes of one row each cover the whole picture, and later they may cost only one
        // present.
        for (int y = 0; y < kGameHeight; ++y) platform_->PresentChanged(next.View(), FrameRect{0, y, kGameWidth, 1});
        EXPECT_EQ(Screenshot(), PngOf(next.View()));
        // Checked only while no refresh can be due yet, since a slow machine may take longer for
        // the rows and the screenshot. Ticks are whole milliseconds, hence the 1 added: with an
        // interval of 16.7 ms, 15 elapsed ticks are still checked and 16 are not.
        if (SDL_GetTicks() - start + 1 < interval) {
            EXPECT_EQ(sdl.PresentCount(), presents);
        }

        if (bySleep) {
            // The cast drops the fraction and the 2 makes up for it: 16.7 ms becomes 18 ms, past
            // the next refresh.
            platform_->Sleep(uint32_t(interval) + 2);
        } else {
            // SDL's own delay does not go through the platform, so here the poll alone has to
            // bring the changes to the screen.
            SDL_Delay(uint32_t(interval) + 2);
            Event ignored;
            platform_->PollEvent(ignored);
        }
        EXPECT_EQ(sdl.PresentCount(), presents + 1) << (bySleep ? "sleep" : "poll");
        const Bgr shown = bySleep ? afterPixel(17, 40) : GamePixel(17, 40);
        EXPECT_EQ(ScreenPixel(17, 40), shown) << (bySleep ? "sleep" : "poll");
    }
}

// Three frames that do not fit are presented, and the kept picture must still be the black one
// from the start.
TEST_F(SdlWindowTest, FrameOfAnotherSizeIsIgnored) {
    TestFrame wrong(kGameWidth / 2, kGameHeight);
    platform_->Present(wrong.View());
    FrameView tooNarrowStride = TestFrame(kGameWidth, kGameHeight).View();
    // 64 pixels of three bytes need 192 bytes a row, so a stride of 191 is one too few.
    tooNarrowStride.stride = kGameWidth * 3 - 1;
    platform_->Present(tooNarrowStride);
    platform_->Present(FrameView{nullptr, kGameWidth, kGameHeight, kGameWidth * 3, true});
    EXPECT_EQ(Screenshot(), BlackPng(kGameWidth, kGameHeight));
}

TEST_F(SdlWindowTest, ResizedWindowShowsThePictureScaledAndLetterboxed) {
    TestFrame frame(kGameWidth, kGameHeight);
    platform_->Present(frame.View());
    // 64x48 in 200x96: twice the size, 128x96 at x = 36, black bars of 36 on each side.
    ResizeWindow(200, 96);
    // A window point (x, y) shows game pixel ((x - 36) / 2, y / 2), rounded down. Points (36, 10)
    // and (37, 11) both give (0, 5), and (163, 95) gives the last pixel, (63, 47). Columns 35 and
    // 164 are the first of the bars on either side.
    EXPECT_EQ(ScreenPixel(35, 10), kBlack);
    EXPECT_EQ(ScreenPixel(36, 10), GamePixel(0, 5));
    EXPECT_EQ(ScreenPixel(37, 11), GamePixel(0, 5));
    EXPECT_EQ(ScreenPixel(36 + 2 * 20, 2 * 30 + 1), GamePixel(20, 30));
    EXPECT_EQ(ScreenPixel(163, 95), GamePixel(63, 47));
    EXPECT_EQ(ScreenPixel(164, 10), kBlack);
    // Screenshots stay the game picture, whatever the window shows.
    EXPECT_EQ(Screenshot(), PngOf(frame.View()));
}

TEST_F(SdlWindowTest, SetGameSizeResizesTheWindowAndStartsFromBlack) {
    platform_->Present(TestFrame(kGameWidth, kGameHeight).View());
    // Drops the picture just presented; the game size changes at once, while the window follows
    // when the X server has resized it.
    platform_->SetGameSize(80, 60);
    EXPECT_EQ(platform_->GameWidth(), 80);
    EXPECT_EQ(platform_->GameHeight(), 60);
    EXPECT_TRUE(PumpUntil([&] { return WindowSizeIs(80, 60); }));
    EXPECT_EQ(Screenshot(), BlackPng(80, 60));

    TestFrame frame(80, 60);
    platform_->Present(frame.View());
    // This corner lies outside the former 64 × 48 picture, so it proves that the larger one is
    // used.
    EXPECT_EQ(ScreenPixel(79, 59), GamePixel(79, 59));
    EXPECT_EQ(Screenshot(), PngOf(frame.View()));
}

TEST_F(SdlWindowTest, LeavingFullScreenRestoresThePlayersWindowSize) {
    // Neither the game's size nor a multiple of it, so the size seen after full screen can only be
    // the one the player had chosen.
    ResizeWindow(150, 100);
    ASSERT_TRUE(platform_->SetFullScreen(true));
    EXPECT_TRUE(platform_->IsFullScreen());
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    Settle();

    ASSERT_TRUE(platform_->SetFullScreen(false));
    EXPECT_FALSE(platform_->IsFullScreen());
    // SDL's desktop full screen flag contains this bit, so its absence rules out both kinds of
    // full screen.
    EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_TRUE(PumpUntil([&] { return WindowSizeIs(150, 100); }));
    EXPECT_EQ(platform_->GameWidth(), kGameWidth);
}

// The engine's title is Shift-JIS while SDL wants UTF-8, so the test reads the title back on both
// sides.
TEST_F(SdlWindowTest, TitleIsShiftJisInAndOutAndUtf8OnTheWindow) {
    const std::string sjis = "\x83\x51\x81\x5B\x83\x80 1";  // "ゲーム 1"
    platform_->SetTitle(sjis);
    EXPECT_EQ(platform_->Title(), sjis);
    EXPECT_STREQ(SDL_GetWindowTitle(window_), "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 1");
}

TEST_F(SdlWindowTest, PointerEventsArriveInGameCoordinates) {
    ResizeWindow(200, 96);  // the picture at 2x, 36 units of bar on the left
    struct Case {
        Uint32 type;
        uint8_t sdlButton;
        int wx, wy;
        Event::Type expectedType;
        MouseButton expectedButton;
        int gx, gy;
    };
    // Game x is (window x - 36) / 2 and game y is window y / 2, rounded down and not clamped to
    // the picture. Window x 35 gives -0.5 and so -1, where cutting off the fraction would give 0,
    // a point inside the picture. Window x 199 gives 81, beyond the last column, 63.
    const Case cases[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 36, 0, Event::Type::MouseDown, MouseButton::Left, 0, 0},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 37, 1, Event::Type::MouseUp, MouseButton::Left, 0, 0},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 163, 95, Event::Type::MouseDown, MouseButton::Right, 63, 47},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 100, 50, Event::Type::MouseUp, MouseButton::Middle, 32, 25},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 35, 0, Event::Type::MouseDown, MouseButton::Left, -1, 0},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 199, 0, Event::Type::MouseDown, MouseButton::Left, 81, 0},
    };
    for (const Case& c : cases) {
        std::vector<Event> events = Translate({MouseButtonEvent(c.type, c.sdlButton, c.wx, c.wy)});
        // Stops the test before events[0] is read from an empty result.
        ASSERT_EQ(events.size(), 1u) << "window " << c.wx << "," << c.wy;
        EXPECT_EQ(events[0].type, c.expectedType);
        EXPECT_EQ(events[0].button, c.expectedButton);
        EXPECT_EQ(events[0].x, c.gx) << "window " << c.wx << "," << c.wy;
        EXPECT_EQ(events[0].y, c.gy) << "window " << c.wx << "," << c.wy;
    }

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window_);
    // (57 - 36) / 2 = 10.5 and 41 / 2 = 20.5 are rounded down to 10 and 20.
    motion.motion.x = 57;
    motion.motion.y = 41;
    std::vector<Event> events = Translate({motion});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::Type::MouseMove);
    EXPECT_EQ(events[0].x, 10);
    EXPECT_EQ(events[0].y, 20);

    // Side buttons mean nothing to the engine.
    EXPECT_TRUE(Translate({MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 50, 50)}).empty());
}

TEST_F(SdlWindowTest, WheelNotchesBecomeMultiplesOf120) {
    struct Case {
        int x, y;
        std::vector<int> expected;
    };
    // Two notches in one SDL event stay one engine event of -240, and a purely sideways turn gives
    // none.
    const Case cases[] = {{0, 1, {120}}, {0, -2, {-240}}, {3, 0, {}}};
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(window_);
        e.wheel.x = c.x;
        e.wheel.y = c.y;
        std::vector<int> got;
        for (const Event& event : Translate({e})) {
            EXPECT_EQ(event.type, Event::Type::Wheel);
            got.push_back(event.wheel);
        }
        EXPECT_EQ(got, c.expected) << "wheel y " << c.y;
    }
}

// One expected engine event, written compactly: a key event or a character.
struct Expected {
    Event::Type type;
    // The defaults let Down and Up leave out the character.
    Key key = Key::Unknown;
    uint32_t character = 0;
};
Expected Down(Key k) { return {Event::Type::KeyDown, k}; }
Expected Up(Key k) { return {Event::Type::KeyUp, k}; }
Expected Char(uint32_t c) { return {Event::Type::Char, Key::Unknown, c}; }

void ExpectEvents(const std::vector<Event>& got, const std::vector<Expected>& expected, const std::string& what) {
    // Ends this function when the counts differ, so the loop never indexes past the shorter list.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, expected[i].type) << what << " #" << i;
        // Compares only the value that belongs to the type: the character for Char, the key for
        // the others.
        if (expected[i].type == Event::Type::Char) {
            EXPECT_EQ(got[i].character, expected[i].character) << what << " #" << i;
        } else {
            EXPECT_EQ(got[i].key, expected[i].key) << what << " #" << i;
        }
    }
}

TEST_F(SdlWindowTest, KeysArriveAsEngineKeysWithTheCharactersTextInputLacks) {
    struct Case {
        const char* what;
        Uint32 type;
        SDL_Keycode sym;
        Uint16 mod;
        uint8_t repeat;
        std::vector<Expected> expected;
    };
    // Return, Escape, Backspace and Tab bring their control character along, as SDL sends no text
    // input for them. Letters, digits and space give the key alone, because their characters come
    // as text input. With Alt held, Return loses its character. A repeat counts as another press,
    // left and right modifiers are one key, and keys the engine does not know give nothing.
    const Case cases[] = {
        {"return", SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, 0, {Down(Key::Return), Char(13)}},
        {"keypad enter", SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_NONE, 0, {Down(Key::Return), Char(13)}},
        {"escape", SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 0, {Down(Key::Escape), Char(27)}},
        {"backspace", SDL_KEYDOWN, SDLK_BACKSPACE, KMOD_NONE, 0, {Down(Key::Backspace), Char(8)}},
        {"tab repeat", SDL_KEYDOWN, SDLK_TAB, KMOD_NONE, 1, {Down(Key::Tab), Char(9)}},
        {"alt+return", SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 0, {Down(Key::Return)}},
        {"return up", SDL_KEYUP, SDLK_RETURN, KMOD_NONE, 0, {Up(Key::Return)}},
        {"letter repeat", SDL_KEYDOWN, SDLK_q, KMOD_NONE, 1, {Down(Key::Q)}},
        {"letter up", SDL_KEYUP, SDLK_z, KMOD_NONE, 0, {Up(Key::Z)}},
        {"digit", SDL_KEYDOWN, SDLK_7, KMOD_NONE, 0, {Down(Key::Digit7)}},
        {"space", SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 0, {Down(Key::Space)}},
        {"f1", SDL_KEYDOWN, SDLK_F1, KMOD_NONE, 0, {Down(Key::F1)}},
        {"f12", SDL_KEYDOWN, SDLK_F12, KMOD_NONE, 0, {Down(Key::F12)}},
        {"right ctrl", SDL_KEYDOWN, SDLK_RCTRL, KMOD_NONE, 0, {Down(Key::Control)}},
        {"right alt", SDL_KEYUP, SDLK_RALT, KMOD_NONE, 0, {Up(Key::Alt)}},
        {"left shift", SDL_KEYDOWN, SDLK_LSHIFT, KMOD_NONE, 0, {Down(Key::Shift)}},
        {"page down", SDL_KEYDOWN, SDLK_PAGEDOWN, KMOD_NONE, 0, {Down(Key::PageDown)}},
        {"insert", SDL_KEYDOWN, SDLK_INSERT, KMOD_NONE, 0, {Down(Key::Insert)}},
        {"left arrow", SDL_KEYDOWN, SDLK_LEFT, KMOD_NONE, 0, {Down(Key::Left)}},
        {"f13 unknown", SDL_KEYDOWN, SDLK_F13, KMOD_NONE, 0, {}},
        {"keypad 5 unknown", SDL_KEYUP, SDLK_KP_5, KMOD_NONE, 0, {}},
    };
    for (const Case& c : cases) {
        ExpectEvents(Translate({KeyEvent(c.type, c.sym, c.mod, c.repeat)}), c.expected, c.what);
    }
}

TEST_F(SdlWindowTest, TextInputGivesOneCharacterPerCodePoint) {
    struct Case {
        const char* utf8;
        std::vector<Expected> expected;
    };
    // C3 A9 is decoded to 0xE9, and the four bytes of the last character give the single value
    // 0x1F600, not a surrogate pair. Broken bytes are dropped without losing the valid letter
    // beside them. The literals are split after some escapes because a following letter such as b
    // would be read as another hex digit.
    const Case cases[] = {
        {"a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", {Char('a'), Char(0xE9), Char(0x65E5), Char(0x1F600)}},
        {" ", {Char(32)}},
        {"\xFF" "b\xC3", {Char('b')}},      // a stray byte and a cut-off sequence are dropped
        {"\xC0\xAF" "c", {Char('c')}},      // overlong form of '/'
        {"\xED\xA0\x80" "d", {Char('d')}},  // a surrogate
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window_);
        std::strncpy(e.text.text, c.utf8, sizeof(e.text.text) - 1);
        ExpectEvents(Translate({e}), c.expected, c.utf8);
    }
}

TEST_F(SdlWindowTest, WindowEventsReportCloseAndFocusAndKeepRepaintsInside) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Four events go in and two come out: the repaint and the size change are handled inside the
    // platform, while closing the window and SDL's quit both become a CloseRequest.
    std::vector<Event> events = Translate({WindowEvent(SDL_WINDOWEVENT_EXPOSED), WindowEvent(SDL_WINDOWEVENT_CLOSE),
                                           WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), quit});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Event::Type::CloseRequest);
    EXPECT_EQ(events[1].type, Event::Type::CloseRequest);

    SDL_Event gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_EQ(SDL_PushEvent(&gained), 1);
    ASSERT_EQ(SDL_PushEvent(&lost), 1);
    std::vector<Event::Type> focus;
    Event event;
    // Polled here directly, because Translate drops the focus events this part is about.
    while (platform_->PollEvent(event)) {
        focus.push_back(event.type);
    }
    // The real window may add focus changes of its own; the pushed pair comes in order at the end.
    ASSERT_GE(focus.size(), 2u);
    EXPECT_EQ(focus[focus.size() - 2], Event::Type::FocusGained);
    EXPECT_EQ(focus[focus.size() - 1], Event::Type::FocusLost);
}

TEST_F(SdlWindowTest, PostedEventComesAfterTheEventsAlreadyWaiting) {
    // Queued with SDL but not yet polled when the engine posts its own event. The posted one must
    // not overtake it, nor fall behind the key release pushed later.
    SDL_Event before = KeyEvent(SDL_KEYDOWN, SDLK_a);
    ASSERT_EQ(SDL_PushEvent(&before), 1);
    Event user;
    user.type = Event::Type::User;
    user.command = 7;
    platform_->PostEvent(user);
    SDL_Event after = KeyEvent(SDL_KEYUP, SDLK_a);
    std::vector<Event> events = Translate({after});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, Event::Type::KeyDown);
    EXPECT_EQ(events[1].type, Event::Type::User);
    EXPECT_EQ(events[1].command, 7);
    EXPECT_EQ(events[2].type, Event::Type::KeyUp);
}

TEST_F(SdlWindowTest, WarpedPointerReadsBackInGameCoordinates) {
    // Away from where the other tests put their windows, which must never see this pointer.
    platform_->MoveWindow(700, 600);
    ResizeWindow(200, 96);
    platform_->WarpPointer(10, 20);
    // Start values that are not the expected answer, so a PointerPosition that writes nothing
    // cannot pass.
    int x = -100, y = -100;
    EXPECT_TRUE(PumpUntil([&] {
        platform_->PointerPosition(x, y);
        return x == 10 && y == 20;
    })) << "pointer at " << x << "," << y;

    // Outside the window the position goes on, beyond the picture.
    int windowX = 0, windowY = 0;
    SDL_GetWindowPosition(window_, &windowX, &windowY);
    // 236 units right of the window's left edge is outside its width of 200. Less the bar of 36
    // and halved this is game x 100, and 10 / 2 gives y 5, so positions are not clamped.
    SDL_WarpMouseGlobal(windowX + 200 + 36, windowY + 10);
    EXPECT_TRUE(PumpUntil([&] {
        platform_->PointerPosition(x, y);
        return x == 100 && y == 5;
    })) << "pointer at " << x << "," << y;
}

// One-pixel stripes, the hardest case for scaling: black and white columns, and a grey row every fourth row.
struct StripeFrame {
    static constexpr int kWidth = 64, kHeight = 48;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kWidth) * kHeight * 3);
    // The grey rows win over the columns: (0, 3) is 128, (0, 0) is 255 and (1, 0) is 0. All three
    // channels get the same value, so the tests can compare green alone.
    static uint8_t Value(int x, int y) { return y % 4 == 3 ? 128 : (x % 2 == 0 ? 255 : 0); }
    StripeFrame() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) bytes[(size_t(y) * kWidth + x) * 3 + c] = Value(x, y);
    }
    // Top-down and without padding, and valid only while the StripeFrame lives.
    FrameView View() const { return {bytes.data(), kWidth, kHeight, kWidth * 3, false}; }
};

// The sharp scaling of one channel to `width` × `height`: each game pixel as a block of `factor` pixels,
// then bilinear filtering (pixel centres at half steps, edges clamped) to the final size.
double SharpReference(int width, int height, int factor, int x, int y) {
    const int pw = StripeFrame::kWidth * factor, ph = StripeFrame::kHeight * factor;
    // Finds where the centre of an output pixel falls in the enlarged picture. For width 96 and
    // factor 1, x = 1 gives 1.5 * 64 / 96 - 0.5 = 0.5, halfway between a white and a black column,
    // so 127.5 is expected.
    const double u = (x + 0.5) * pw / width - 0.5, v = (y + 0.5) * ph / height - 0.5;
    const auto at = [&](int px, int py) {
        // Neighbours beyond the edge repeat the edge pixel. For width 96, x = 0 gives u = -0.17,
        // whose left neighbour -1 becomes 0.
        px = std::clamp(px, 0, pw - 1);
        py = std::clamp(py, 0, ph - 1);
        return double(StripeFrame::Value(px / factor, py / factor));
    };
    // Rounds down also below zero, where a plain cast would turn -0.17 into 0 and make the weight
    // negative.
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const double fx = u - x0, fy = v - y0;
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

TEST_F(SdlWindowTest, SharpScalingIsWholePixelsThenSmoothAndNearestStaysAChoice) {
    StripeFrame frame;
    platform_->Present(frame.View());
    struct Case {
        double scale;
        int factor;  // the whole multiple sharp scaling reaches first
    };
    // The factor is the whole part of the scale: the windows are 96 × 72 with factor 1 and 160 ×
    // 120 with factor 2.
    for (const Case c : {Case{1.5, 1}, Case{2.5, 2}}) {
        const int width = int(StripeFrame::kWidth * c.scale), height = int(StripeFrame::kHeight * c.scale);
        ResizeWindow(width, height);
        const auto worstDifference = [&] {
            // The largest error over all pixels, so a single wrong one is enough to fail.
            int worst = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const double expected = SharpReference(width, height, c.factor, x, y);
                    worst = std::max(worst, int(std::lround(std::fabs(ScreenPixel(x, y).g - expected))));
                }
            return worst;
        };
        // No Present or poll follows, so changing the filter has to repaint the window by itself.
        platform_->SetScaleFilter(ScaleFilter::Sharp);
        // Up to 3 of 255 levels are allowed for rounding in the renderer's filtering.
        EXPECT_LE(worstDifference(), 3) << "at " << c.scale << "x";
        // With factor 1 the enlarging step changes nothing and sharp scaling equals linear, so
        // there is no difference to look for.
        if (c.factor > 1) {
            // Smooth filtering all the way blurs the stripes across more than the last fraction.
            platform_->SetScaleFilter(ScaleFilter::Linear);
            EXPECT_GT(worstDifference(), 20) << "linear at " << c.scale << "x";
        }

        // Nearest neighbour keeps only black, white and grey, with strokes of uneven width.
        platform_->SetScaleFilter(ScaleFilter::Nearest);
        // The top row comes from game row 0, which has no grey, so a mixed value here would mean
        // smoothing.
        for (int x = 0; x < width; ++x) {
            const uint8_t g = ScreenPixel(x, 0).g;
            EXPECT_TRUE(g == 0 || g == 255) << x << " at " << c.scale << "x";
        }
        platform_->SetScaleFilter(ScaleFilter::Sharp);
    }
    // Screenshots are the game picture whatever the filter.
    EXPECT_EQ(Screenshot(), PngOf(frame.View()));
}

TEST_F(SdlWindowTest, TheModeMarkLiesOverTheCornerOnScreenOnly) {
    TestFrame frame(kGameWidth, kGameHeight);
    platform_->Present(frame.View());
    // 12 pixels high, 6 from the top and the right edge: (55, 12) lies inside the plate.
    for (auto mark : {Platform::ModeMark::Skip, Platform::ModeMark::Auto}) {
        platform_->SetModeMark(mark);
        // The window still has the game's size, so window and game coordinates are the same here.
        // The mark appears without another Present.
        EXPECT_NE(ScreenPixel(55, 12), GamePixel(55, 12));
        EXPECT_EQ(ScreenPixel(10, 40), GamePixel(10, 40));  // the rest of the picture as it is
        EXPECT_EQ(Screenshot(), PngOf(frame.View()));
    }
    platform_->SetModeMark(Platform::ModeMark::None);
    // Taking the mark away brings back the picture underneath, so the mark is never drawn into the
    // kept frame.
    EXPECT_EQ(ScreenPixel(55, 12), GamePixel(55, 12));
}

TEST_F(SdlWindowTest, MessageBoxesAreDrawnInTheWindowAndAnswerToTheirKeys) {
    auto& sdl = static_cast<SdlPlatform&>(*platform_);
    // Five times the game's size, to give the box room for its text and buttons.
    ResizeWindow(320, 240);
    const std::string text = "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";  // 終了しますか？
    const std::string caption = "\x8F\x49\x97\xB9\x8A\x6D\x94\x46";                       // 終了確認
    struct Case {
        SDL_Keycode key;
        MessageBoxButtons buttons;
        MessageBoxAnswer expected;
    };
    // Letters pick the button they stand for, Return accepts, and Escape answers No where there is
    // no Cancel button.
    for (const Case c : {Case{SDLK_n, MessageBoxButtons::YesNo, MessageBoxAnswer::No},
                         Case{SDLK_y, MessageBoxButtons::YesNo, MessageBoxAnswer::Yes},
                         Case{SDLK_ESCAPE, MessageBoxButtons::YesNo, MessageBoxAnswer::No},
                         Case{SDLK_RETURN, MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok},
                         Case{SDLK_c, MessageBoxButtons::OkCancel, MessageBoxAnswer::Cancel}}) {
        int rounds = 0;
        bool drawn = false;
        // ShowMessageBox returns only with an answer, so the test acts from this hook, which the
        // platform calls while the box is open. Without it nothing would press a key.
        sdl.onBoxRound = [&] {
            // The player looks at the box for a few rounds, then presses the key.
            drawn = drawn || sdl.BoxButtonBounds(0).has_value();
            // Equality, not a lower bound, so the key is pushed only once.
            if (++rounds == 3) {
                SDL_Event key = KeyEvent(SDL_KEYDOWN, c.key);
                SDL_PushEvent(&key);
            }
        };
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(platform_->ShowMessageBox(text, caption, c.buttons, MessageBoxIcon::Question), c.expected) << c.key;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[終了確認] 終了しますか？\n");
        EXPECT_TRUE(drawn) << "the box is drawn in the window";
        EXPECT_FALSE(sdl.BoxButtonBounds(0).has_value()) << "and gone after the answer";
    }
    // A click on a button answers too.
    int rounds = 0;
    sdl.onBoxRound = [&] {
        // Button 1 is the second one, No in a YesNo box.
        std::optional<PixelRect> no = sdl.BoxButtonBounds(1);
        // Waits for the third round and for the button to have a place. After that the click is
        // repeated each round until the box is answered.
        if (++rounds < 3 || !no) return;
        // The middle of the button, in the same window units that the mouse events use.
        const int x = no->x + no->width / 2, y = no->y + no->height / 2;
        for (SDL_Event e : {MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y),
                            MouseButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y)}) {
            // A motion goes ahead of both press and release, so the box knows that the pointer is
            // over the button when the click arrives.
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.windowID = SDL_GetWindowID(window_);
            motion.motion.x = x;
            motion.motion.y = y;
            SDL_PushEvent(&motion);
            SDL_PushEvent(&e);
        }
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform_->ShowMessageBox(text, caption, MessageBoxButtons::YesNo, MessageBoxIcon::Question),
              MessageBoxAnswer::No);
    ::testing::internal::GetCapturedStderr();
    // The hook refers to the local counter, so it is removed before that goes out of scope.
    sdl.onBoxRound = nullptr;
}

}  // namespace
// The box's text is drawn with the bar's font, which takes the box's characters in when it opens, also
// one that no label of the bar has.
TEST_F(SdlWindowTest, MessageBoxCharactersAreInTheFontWhileItShows) {
    auto& sdl = static_cast<SdlPlatform&>(*platform_);
    int rounds = 0;
    bool inFont = false;
    sdl.onBoxRound = [&] {
        // Remembers whether the character was in the font in any round; the test asks nothing
        // about the font after the box has closed.
        inFont = inFont || sdl.MenuFontHas(U'薔');
        // Return on the third round closes the box, which has only an Ok button.
        if (++rounds == 3) {
            SDL_Event key = KeyEvent(SDL_KEYDOWN, SDLK_RETURN);
            SDL_PushEvent(&key);
        }
    };
    ::testing::internal::CaptureStderr();
    // The answer is not looked at here, and stderr is captured only to keep the box's line out of
    // the test's output.
    platform_->ShowMessageBox(Utf8ToSjis("薔薇の庭"), Utf8ToSjis("庭"), MessageBoxButtons::Ok, MessageBoxIcon::None);
    ::testing::internal::GetCapturedStderr();
    sdl.onBoxRound = nullptr;
    EXPECT_TRUE(inFont);
}

}  // namespace vantrelle::platform
