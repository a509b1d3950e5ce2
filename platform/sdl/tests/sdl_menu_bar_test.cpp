// The menu bar of the SDL window under a real X display: its band above the picture, clicks on its items
// arriving as menu commands, check marks, and full screen.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

MenuItem Command(const char* utf8, int command, bool checked = false) {
    MenuItem item;
    item.label = Utf8ToSjis(utf8);
    item.command = command;
    item.checked = checked;
    return item;
}

MenuItem Popup(const char* utf8, std::vector<MenuItem> children) {
    MenuItem item;
    item.label = Utf8ToSjis(utf8);
    item.children = std::move(children);
    return item;
}

MenuBar SmallBar(bool windowChecked = true) {
    MenuBar bar;
    bar.items.push_back(Popup("画面", {Command("フルスクリーン", 40002, !windowChecked),
                                       Command("ウィンドウ", 40003, windowChecked)}));
    bar.items.push_back(Command("終了", 40001));
    return bar;
}

class SdlMenuBarTest : public ::testing::Test {
protected:
    static constexpr int kGameWidth = 320;
    static constexpr int kGameHeight = 240;

    void SetUp() override {
        if (!HasDisplay()) {
            GTEST_SKIP() << "DISPLAY is not set";
        }
        std::string error;
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        auto made = CreateSdlPlatform(error);
        ASSERT_NE(made, nullptr) << error;
        platform_.reset(static_cast<SdlPlatform*>(made.release()));
        // Apart from the other window tests' windows, so that their pointer moves stay off this one.
        ASSERT_TRUE(platform_->CreateMainWindow(kGameWidth, kGameHeight, 300, 300));
        window_ = SDL_GetWindowFromID(platform_->WindowId());
        ASSERT_NE(window_, nullptr);
        platform_->ShowWindow(true);
        Settle();
    }

    void Settle() {
        for (int i = 0; i < 10; ++i) {
            Collect();
            SDL_Delay(10);
        }
    }

    // Every engine event waiting now, focus changes of the real window left out.
    std::vector<Event> Collect() {
        std::vector<Event> events;
        Event event;
        while (platform_->PollEvent(event)) {
            if (event.type != Event::Type::FocusGained && event.type != Event::Type::FocusLost) {
                events.push_back(event);
            }
        }
        return events;
    }

    template <class Done>
    bool PumpUntil(Done done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            Collect();
            SDL_Delay(5);
        }
        return done();
    }

    bool WindowSizeIs(int w, int h) {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &ow, &oh);
        return ww == w && wh == h && ow == w && oh == h;
    }

    SDL_Event Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = platform_->WindowId();
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }

    SDL_Event Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = platform_->WindowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    // A player's click at window point (x, y): the pointer moves there, presses and releases.
    std::vector<Event> ClickAt(int x, int y) {
        std::vector<SDL_Event> sdlEvents = {Motion(x, y), Button(SDL_MOUSEBUTTONDOWN, x, y),
                                            Button(SDL_MOUSEBUTTONUP, x, y)};
        for (SDL_Event& e : sdlEvents) {
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        return Collect();
    }

    static PixelPoint Centre(const PixelRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

    // Opens the popup titled `utf8` and waits until its item `command` is on screen.
    std::optional<PixelRect> OpenPopupShowing(const char* utf8, int command) {
        std::optional<PixelRect> title = platform_->MenuPopupBounds(Utf8ToSjis(utf8));
        EXPECT_TRUE(title.has_value()) << utf8;
        if (!title) {
            return std::nullopt;
        }
        PixelPoint c = Centre(*title);
        EXPECT_TRUE(ClickAt(c.x, c.y).empty());
        // A popup takes a frame or two to lay itself out; the pointer resting on the title gives those.
        for (int i = 0; i < 20 && !platform_->MenuItemBounds(command); ++i) {
            SDL_Event e = Motion(c.x, c.y + (i % 2));
            SDL_PushEvent(&e);
            Collect();
        }
        return platform_->MenuItemBounds(command);
    }

    // Dark pixels (any channel below 100) inside `r` on the screen: text and check marks on the light bar.
    int DarkPixels(const PixelRect& r) {
        std::vector<uint8_t> pixels(static_cast<size_t>(r.width) * r.height * 3);
        SDL_Rect area{r.x, r.y, r.width, r.height};
        EXPECT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window_), &area, SDL_PIXELFORMAT_BGR24, pixels.data(),
                                       r.width * 3), 0)
            << SDL_GetError();
        int dark = 0;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            if (pixels[i] < 100 && pixels[i + 1] < 100 && pixels[i + 2] < 100) {
                ++dark;
            }
        }
        return dark;
    }

    std::unique_ptr<SdlPlatform> platform_;
    SDL_Window* window_ = nullptr;
};

TEST_F(SdlMenuBarTest, BarMakesTheWindowTallerAndThePictureKeepsTheGameSize) {
    ASSERT_TRUE(WindowSizeIs(kGameWidth, kGameHeight));
    MenuBar bar = SmallBar();
    platform_->SetMenuBar(&bar);
    const int band = platform_->MenuBarBand();
    EXPECT_EQ(band, 20);
    EXPECT_TRUE(PumpUntil([&] { return WindowSizeIs(kGameWidth, kGameHeight + band); }));

    // The picture lies right below the band, pixel for pixel, and screenshots are still the game picture.
    std::vector<uint8_t> frame(static_cast<size_t>(kGameWidth) * kGameHeight * 3, 0);
    for (size_t i = 0; i < frame.size(); i += 3) {
        frame[i + 2] = 0xC0;  // red
    }
    frame[0] = 0x40;  // the top-left pixel (top-down frame) is told apart
    platform_->Present({frame.data(), kGameWidth, kGameHeight, kGameWidth * 3, false});
    uint8_t px[3] = {};
    SDL_Rect first{0, band, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window_), &first, SDL_PIXELFORMAT_BGR24, px, 3), 0);
    EXPECT_EQ(px[0], 0x40);
    EXPECT_EQ(px[2], 0xC0);
    SDL_Rect last{kGameWidth - 1, band + kGameHeight - 1, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window_), &last, SDL_PIXELFORMAT_BGR24, px, 3), 0);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 0xC0);
    EXPECT_EQ(platform_->GameWidth(), kGameWidth);
    EXPECT_EQ(platform_->GameHeight(), kGameHeight);

    // A new game size keeps the band; removing the bar gives its height back.
    platform_->SetGameSize(400, 300);
    EXPECT_TRUE(PumpUntil([&] { return WindowSizeIs(400, 300 + band); }));
    platform_->SetMenuBar(nullptr);
    EXPECT_EQ(platform_->MenuBarBand(), 0);
    EXPECT_TRUE(PumpUntil([&] { return WindowSizeIs(400, 300); }));
}

TEST_F(SdlMenuBarTest, ClicksOnItemsArriveAsMenuCommandsAndNeverAsClicks) {
    MenuBar bar = SmallBar();
    platform_->SetMenuBar(&bar);
    Settle();

    // A command on the bar itself.
    std::optional<PixelRect> end = platform_->MenuItemBounds(40001);
    ASSERT_TRUE(end.has_value());
    PixelPoint c = Centre(*end);
    std::vector<Event> events = ClickAt(c.x, c.y);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::Type::MenuCommand);
    EXPECT_EQ(events[0].command, 40001);

    // An item of a popup.
    std::optional<PixelRect> full = OpenPopupShowing("画面", 40002);
    ASSERT_TRUE(full.has_value());
    EXPECT_GE(full->y, platform_->MenuBarBand());  // below the bar, over the picture
    c = Centre(*full);
    events = ClickAt(c.x, c.y);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::Type::MenuCommand);
    EXPECT_EQ(events[0].command, 40002);
    EXPECT_FALSE(platform_->MenuItemBounds(40002).has_value()) << "the popup closes after a choice";
}

TEST_F(SdlMenuBarTest, ClickOutsideAnOpenPopupOnlyClosesIt) {
    MenuBar bar = SmallBar();
    platform_->SetMenuBar(&bar);
    Settle();
    ASSERT_TRUE(OpenPopupShowing("画面", 40003).has_value());
    EXPECT_TRUE(ClickAt(kGameWidth - 10, kGameHeight).empty());
    EXPECT_FALSE(platform_->MenuItemBounds(40003).has_value());
    // With the popup gone the picture takes clicks again, in game coordinates below the band.
    std::vector<Event> events = ClickAt(kGameWidth - 10, kGameHeight);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].type, Event::Type::MouseDown);
    EXPECT_EQ(events[1].x, kGameWidth - 10);
    EXPECT_EQ(events[1].y, kGameHeight - platform_->MenuBarBand());
}

TEST_F(SdlMenuBarTest, CheckMarksAreDrawn) {
    MenuBar bar = SmallBar(true);
    platform_->SetMenuBar(&bar);
    Settle();
    std::optional<PixelRect> item = OpenPopupShowing("画面", 40003);
    ASSERT_TRUE(item.has_value());
    const int checked = DarkPixels(*item);
    bar = SmallBar(false);  // the same popup stays open with the mark moved to the other item
    platform_->SetMenuBar(&bar);
    const int unchecked = DarkPixels(*item);
    EXPECT_GT(checked, unchecked + 10) << "checked " << checked << " unchecked " << unchecked;
}

TEST_F(SdlMenuBarTest, JapaneseLabelsUseTheJapaneseFont) {
    struct stat info{};
    if (stat(MenuBarUi::kJapaneseFontPath, &info) != 0) {
        GTEST_SKIP() << "the Japanese font is not installed";
    }
    MenuBar bar = SmallBar();
    platform_->SetMenuBar(&bar);
    Settle();
    std::optional<PixelRect> title = platform_->MenuPopupBounds(Utf8ToSjis("画面"));
    ASSERT_TRUE(title.has_value());
    // Two full-width glyphs of 12 pixels; the Latin fallback would draw two narrow question marks.
    EXPECT_GE(title->width, 24);
    EXPECT_GT(DarkPixels(*title), 40);
}

// The bar's font is built from the labels it shows: a label with a character no earlier label had (here
// one outside the common kanji) brings it into the font, drawn full-width like the others.
TEST_F(SdlMenuBarTest, FontHoldsTheCharactersOfTheLabelsShown) {
    struct stat info{};
    if (stat(MenuBarUi::kJapaneseFontPath, &info) != 0) {
        GTEST_SKIP() << "the Japanese font is not installed";
    }
    MenuBar bar = SmallBar();
    platform_->SetMenuBar(&bar);
    EXPECT_TRUE(platform_->MenuFontHas(U'画'));
    EXPECT_TRUE(platform_->MenuFontHas(U'A'));
    EXPECT_FALSE(platform_->MenuFontHas(U'薔'));

    bar.items.push_back(Command("薔薇", 40030));
    platform_->SetMenuBar(&bar);
    Settle();
    EXPECT_TRUE(platform_->MenuFontHas(U'薔'));
    EXPECT_TRUE(platform_->MenuFontHas(U'画'));
    std::optional<PixelRect> item = platform_->MenuItemBounds(40030);
    ASSERT_TRUE(item.has_value());
    EXPECT_GE(item->width, 24);
    EXPECT_GT(DarkPixels(*item), 40);
}

TEST_F(SdlMenuBarTest, FullScreenPutsTheBarOverThePictureAndHidesIt) {
    MenuBar bar = SmallBar();
    platform_->SetMenuBar(&bar);
    ASSERT_TRUE(PumpUntil([&] { return WindowSizeIs(kGameWidth, kGameHeight + 20); }));
    ASSERT_TRUE(platform_->SetFullScreen(true));
    Settle();
    EXPECT_EQ(platform_->MenuBarBand(), 0);
    EXPECT_TRUE(platform_->MenuItemBounds(40001).has_value()) << "shown over the picture";

    // Hidden: the top of the screen is the picture's, and clicks there reach the game.
    platform_->SetMenuBarVisible(false);
    EXPECT_FALSE(platform_->MenuItemBounds(40001).has_value());
    std::vector<Event> events = ClickAt(5, 5);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].type, Event::Type::MouseDown);

    // Back in a window with the bar shown again: the band is back and the picture area kept its size.
    platform_->SetMenuBarVisible(true);
    ASSERT_TRUE(platform_->SetFullScreen(false));
    EXPECT_TRUE(PumpUntil([&] { return WindowSizeIs(kGameWidth, kGameHeight + 20); }));
    EXPECT_EQ(platform_->MenuBarBand(), 20);
}

TEST_F(SdlMenuBarTest, TheMenuKeyOpensTheFirstMenuAndEscapeClosesItUnseenByTheGame) {
    MenuBar bar = SmallBar();
    platform_->SetMenuBar(&bar);
    Settle();
    ASSERT_FALSE(platform_->MenuItemBounds(40002).has_value());
    platform_->OpenMenuBar();  // what the engine does for F10 and a lone Alt
    for (int i = 0; i < 20 && !platform_->MenuItemBounds(40002); ++i) {
        SDL_Event e = Motion(kGameWidth - 10, kGameHeight);
        SDL_PushEvent(&e);
        Collect();
    }
    ASSERT_TRUE(platform_->MenuItemBounds(40002).has_value()) << "the first menu is open";

    SDL_Event press{}, release{};
    press.type = SDL_KEYDOWN;
    press.key.windowID = SDL_GetWindowID(window_);
    press.key.state = SDL_PRESSED;
    press.key.keysym.sym = SDLK_ESCAPE;
    press.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    release = press;
    release.type = SDL_KEYUP;
    release.key.state = SDL_RELEASED;
    SDL_PushEvent(&press);
    std::vector<Event> events = Collect();
    EXPECT_FALSE(platform_->MenuItemBounds(40002).has_value()) << "Escape closes the menu";
    EXPECT_FALSE(platform_->IsKeyDown(Key::Escape));
    SDL_PushEvent(&release);
    for (const Event& e : Collect()) events.push_back(e);
    for (const Event& e : events)
        EXPECT_FALSE((e.type == Event::Type::KeyDown || e.type == Event::Type::KeyUp || e.type == Event::Type::Char) &&
                     (e.key == Key::Escape || e.character == 27))
            << "the game saw the Escape";

    // With no menu open, Escape is the game's again.
    SDL_PushEvent(&press);
    events = Collect();
    SDL_PushEvent(&release);
    Collect();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].type, Event::Type::KeyDown);
    EXPECT_EQ(events[0].key, Key::Escape);

    // A chosen item closes its menu before the command runs: nothing of the popup stays on the screen,
    // here the black picture, even before any further input.
    const std::optional<PixelRect> full = OpenPopupShowing("画面", 40002);
    ASSERT_TRUE(full.has_value());
    EXPECT_LT(DarkPixels(*full), full->width * full->height);
    const PixelPoint c = Centre(*full);
    events = ClickAt(c.x, c.y);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, 40002);
    EXPECT_EQ(DarkPixels(*full), full->width * full->height) << "the popup is still drawn";
}

TEST_F(SdlMenuBarTest, TitlesPastTheWindowEdgeMoveIntoALastPopup) {
    // The standard bar's titles need about 700 pixels; this window is 320 wide.
    MenuBar bar = SmallBar();
    bar.items.pop_back();
    for (const char* title : {"フォント", "表示形式", "文字速度", "ボリューム"})
        bar.items.push_back(Popup(title, {Command("オン", 40017)}));
    bar.items.push_back(Command("選択肢まで進む", 40006));
    bar.items.push_back(Command("デバッグウィンドウ", 40031));
    bar.items.push_back(Command("バージョン情報", 40009));
    bar.items.push_back(Command("終了", 40001));
    platform_->SetMenuBar(&bar);
    Settle();

    // Nothing on the bar is cut off at the right edge, and what did not fit is not on the bar.
    std::optional<PixelRect> screen = platform_->MenuPopupBounds(Utf8ToSjis("画面"));
    ASSERT_TRUE(screen.has_value());
    std::optional<PixelRect> more = platform_->MenuPopupBounds(Utf8ToSjis("≫"));
    ASSERT_TRUE(more.has_value());
    EXPECT_LE(more->x + more->width, kGameWidth);
    EXPECT_FALSE(platform_->MenuItemBounds(40001).has_value());

    // The last title is a click away in that popup, and arrives as its command.
    std::optional<PixelRect> end = OpenPopupShowing("≫", 40001);
    ASSERT_TRUE(end.has_value());
    EXPECT_LE(end->x + end->width, kGameWidth);
    const PixelPoint c = Centre(*end);
    std::vector<Event> events = ClickAt(c.x, c.y);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Event::Type::MenuCommand);
    EXPECT_EQ(events[0].command, 40001);

    // A bar that fits has no such popup.
    MenuBar small = SmallBar();
    platform_->SetMenuBar(&small);
    Settle();
    EXPECT_FALSE(platform_->MenuPopupBounds(Utf8ToSjis("≫")).has_value());
    EXPECT_TRUE(platform_->MenuItemBounds(40001).has_value());
}

}  // namespace
}  // namespace vantrelle::platform
