// The windowed backend: one SDL2 window with a renderer, SDL input, SDL audio, SDL message boxes.
//
// One instance at a time: it owns SDL itself (SDL_Init in Start, SDL_Quit when destroyed). Everything runs on
// the main thread except the audio callback, which SDL calls on its audio thread.
//
// The picture: the engine's frames are kept (top-down BGR24) and converted into a streaming texture of the
// game size in the display's own 32-bit format, which the renderer draws letterboxed into the window
// (picture_placement.h). Exposed and resized windows are repainted from the kept frame inside PollEvent.
//
// Pacing (sdl_frame_pacing.cpp): PresentChanged copies the changed rectangle into the kept frame at once and
// widens the part not yet on screen; the texture upload (that part only) and the renderer's present happen
// at most once a display refresh: when one is due at the change itself, or while the engine sleeps, yields
// or polls once one is due. The renderer does not wait for vertical sync, so the engine never waits for the
// screen; the refresh rate only spaces the presents.
//
// Menu bar (sdl_menu_bar.h): drawn with Dear ImGui across the top of the window. In a window the bar has a
// band of its own, MenuBarUi::kBarHeight units above the picture, so the window is that much taller than the
// picture area; the area keeps the game's size. In full screen the bar, while shown, lies over the top of
// the picture. Mouse events that belong to the bar never reach the engine; a chosen item arrives as a
// MenuCommand event with the item's command number. Without a model (SetMenuBar(nullptr)) or while hidden,
// nothing is drawn and the window has no band.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pixel_rows.h"
#include "platform/platform.h"
#include "platform/sdl/picture_placement.h"
#include "platform/sdl/sdl_debug_window.h"
#include "platform/sdl/sdl_menu_bar.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
union SDL_Event;

namespace vantrelle::platform {

class SdlPlatform : public Platform {
public:
    SdlPlatform() = default;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;
    ~SdlPlatform() override;

    // Starts SDL's video and timer (required) and audio (optional: without it the engine runs silent).
    // False with `error` set when there is no video (no display).
    bool Start(std::string& error);

    bool IsHeadless() const override { return false; }

    bool CreateMainWindow(int gameWidth, int gameHeight, int x, int y) override;
    void SetGameSize(int width, int height) override;
    int GameWidth() const override { return gameWidth_; }
    int GameHeight() const override { return gameHeight_; }
    void MoveWindow(int x, int y) override;
    void ShowWindow(bool shown) override;
    void MinimizeWindow() override;
    void SetTitle(std::string_view sjisTitle) override;
    std::string Title() const override { return title_; }
    void Present(const FrameView& frame) override;
    void PresentChanged(const FrameView& frame, FrameRect changed) override;
    bool SetFullScreen(bool on) override;
    bool IsFullScreen() const override { return fullScreen_; }
    bool HasFocus() const override;
    void SetScaleFilter(ScaleFilter filter) override;
    void SetModeMark(ModeMark mark) override;

    void SetMenuBar(const MenuBar* bar) override;
    void SetMenuBarVisible(bool visible) override;
    void OpenMenuBar() override;

    bool PollEvent(Event& event) override;
    void PostEvent(Event event) override;
    bool EventWaiting() const override;
    bool IsKeyDown(Key key) const override;
    bool IsMouseButtonDown(MouseButton button) const override;
    void PointerPosition(int& x, int& y) const override;
    void WarpPointer(int x, int y) override;
    bool SetPointerPicture(const FrameView* picture, const uint8_t* alphaOrNull, int hotX, int hotY) override;

    uint32_t Ticks() const override;
    void Sleep(uint32_t ms) override;
    void Yield() override;
    bool TimeLimitReached() const override { return false; }

    MessageBoxAnswer ShowMessageBox(std::string_view sjisText, std::string_view sjisCaption,
                                    MessageBoxButtons buttons, MessageBoxIcon icon) override;
    int ShowDialog(Dialog& dialog) override;  // sdl_dialog.cpp
    // the text field (sdl_text_field.cpp)
    void OpenTextField(const TextField& field) override;
    std::string TextFieldText() const override;
    void SetTextFieldText(std::string_view sjisText) override;
    void FocusTextField() override;
    void CloseTextField() override;

    bool SaveScreenshot(const std::string& path) const override;

    // the debug window (sdl_debug_window.cpp): a second SDL window, see sdl_debug_window.h
    bool OpenDebugWindow(int belowTop) override;
    bool DebugWindowOpen() const override;
    void SetDebugWindowText(std::string_view sjisText) override;
    std::string DebugWindowText() const override;
    bool DebugStepChecked() override;

    bool OpenAudio(const AudioFormat& format, AudioCallback callback) override;
    void CloseAudio() override;
    void LockAudio() override;
    void UnlockAudio() override;

    // How many times the window's picture reached the screen (renderer presents), and the time between two
    // display refreshes in milliseconds, as the pacing uses it. For tests and benchmarks.
    uint64_t PresentCount() const { return presentCount_; }
    double FrameIntervalMs() const;

    // The SDL id of the main window (0 before CreateMainWindow), as SDL events carry it.
    uint32_t WindowId() const;
    // The menu bar as last set (nullopt when removed) and whether it is to be shown.
    const std::optional<MenuBar>& CurrentMenuBar() const { return menuBar_; }
    bool MenuBarVisible() const { return menuBarVisible_; }
    // The height of the band the bar takes above the picture now (0 in full screen or without a bar).
    int MenuBarBand() const { return BarInset(); }
    // Where the bar's last frame drew a command item or a popup's title (Shift-JIS label), in window units;
    // empty when it is not on screen. For tests that click the bar as a player would.
    std::optional<PixelRect> MenuItemBounds(int command) const;
    std::optional<PixelRect> MenuPopupBounds(std::string_view sjisLabel) const;
    // Where the message box drawn in the window has its button `index` (0 the left one); empty without a box.
    std::optional<PixelRect> BoxButtonBounds(int index) const;
    // The pixel size of the font the text field's text is drawn with, before scaling (0 without the bar's
    // frames). For tests.
    float TextFieldFontPixels() const { return menuUi_ ? menuUi_->TextFieldFontPixels() : 0.0f; }
    // While a dialog is shown: where its box and its buttons were last drawn (window units). For tests.
    std::optional<PixelRect> DialogBounds() const {
        return menuUi_ && menuUi_->DialogShown() ? std::optional<PixelRect>(menuUi_->DialogRect()) : std::nullopt;
    }
    std::optional<PixelRect> DialogButtonBounds(int index) const {
        return menuUi_ ? menuUi_->DialogButtonRect(index) : std::nullopt;
    }
    std::optional<PixelRect> DialogFieldBounds(int index) const {
        return menuUi_ ? menuUi_->DialogFieldRect(index) : std::nullopt;
    }
    // Called on every round of a message box drawn in the window (tests answer it as a player would).
    std::function<void()> onBoxRound;
    // Whether the bar's font holds a glyph for the character (false without a bar). For tests.
    bool MenuFontHas(uint32_t codePoint) const { return menuUi_ && menuUi_->AtlasHas(codePoint); }
    // The debug window's SDL id (0 while it is closed) and where its check box was last drawn, in its
    // window's units. For tests that click it as an author would.
    uint32_t DebugWindowId() const { return debugWindow_ ? debugWindow_->WindowId() : 0; }
    std::optional<PixelRect> DebugStepBoxBounds() const {
        return debugWindow_ ? debugWindow_->StepBoxBounds() : std::nullopt;
    }

private:
    // SDL_Quit once everything below it is gone: declared first, destroyed last.
    struct Session {
        bool started = false;
        ~Session();
    };
    struct WindowDeleter { void operator()(SDL_Window* w) const; };
    struct RendererDeleter { void operator()(SDL_Renderer* r) const; };
    struct TextureDeleter { void operator()(SDL_Texture* t) const; };
    struct CursorDeleter { void operator()(SDL_Cursor* c) const; };

    // window and picture (sdl_window.cpp)
    bool CreateRenderer();
    bool RecreateTexture();
    void ResetFrameToBlack();
    PicturePlacement CurrentPlacement() const;
    // Uploads what changed and presents: the only place the window reaches the screen.
    void Repaint();

    // frame pacing (sdl_frame_pacing.cpp)
    // Copies the rectangle (already cut to the game area) of `frame` into the kept frame.
    void CopyIntoKeptFrame(const FrameView& frame, FrameRect rect);
    void MarkUnshown(FrameRect rect);
    // Converts the unshown part of the kept frame into the texture.
    void UploadUnshown();
    // Milliseconds, rounded up, until the next present is allowed (0: now).
    uint32_t MsUntilFrameDue() const;
    // Presents when something is unshown and a display refresh is due.
    void ShowIfDue();
    // The display's refresh rate for the window as it is placed now (60 Hz when the display tells none).
    void UpdateFrameInterval();
    // The texture format: the window's own 32-bit order when the renderer takes it, else RGB888.
    uint32_t ChooseTextureFormat() const;
    // Window size in units and drawable pixels per unit, as the bar is laid out in them.
    void BarFrameGeometry(PixelSize& window, float& scaleX, float& scaleY) const;

    // the message box drawn in the window (sdl_message_box.cpp); nullopt when it cannot be drawn there
    std::optional<MessageBoxAnswer> WindowMessageBox(const std::string& text, const std::string& caption,
                                                     MessageBoxButtons buttons);

    // scaling (sdl_scaling.cpp): draws the texture into `destination` (drawable pixels) with the filter
    void DrawPicture(const PixelRect& destination);
    // the mode mark (sdl_mode_mark.cpp) over the picture's rectangle
    void DrawModeMark(const PixelRect& picture);

    // menu bar (sdl_platform.cpp)
    bool BarDrawn() const { return menuUi_.has_value() && menuBar_.has_value() && menuBarVisible_; }
    int BarInset() const { return !fullScreen_ && BarDrawn() ? MenuBarUi::kBarHeight : 0; }
    // Grows or shrinks the window by the change of the band, so that the picture area keeps its size.
    void ResizeForBand(int oldInset);
    // Feeds a pointer event to the bar; true when the engine must not see it.
    bool MenuBarTakes(const SDL_Event& sdlEvent);
    // Runs a bar frame without input and repaints with it.
    void RefreshMenuBar();
    void QueueMenuCommands(const std::vector<int>& commands);

    // input (sdl_input.cpp)
    // Maps one SDL event to the engine's events (none, one, or two: a key and its character) at the back
    // of pending_; window housekeeping (repaint) happens here too.
    void TranslateSdlEvent(const SDL_Event& sdlEvent);
    void TranslateWindowEvent(const SDL_Event& sdlEvent);
    void TranslateKeyDown(const SDL_Event& sdlEvent);
    void TranslateText(const char* utf8);
    // Moves every SDL event already waiting into pending_, so that a posted event comes after them.
    void DrainSdlEvents();
    // Mouse buttons, motion, wheel and the pointer leaving the window: what the menu bar looks at.
    static bool IsPointerEvent(const SDL_Event& sdlEvent);

    // debug window (sdl_debug_window.cpp)
    // Feeds an event addressed to the debug window to it; true when it was one (the game never sees it).
    // Its close box destroys the window and queues a DebugWindowClosed event.
    bool TakeDebugWindowEvent(const SDL_Event& sdlEvent);
    // Draws the debug window's text when it changed and a drawing is due (PollEvent, Sleep, Yield, boxes).
    void ServiceDebugWindow();

    // the text field (sdl_text_field.cpp): true when `sdlEvent` is the field's (typing, editing keys, a
    // left button inside it); places the field over the picture as the window now shows it
    bool TextFieldTakes(const SDL_Event& sdlEvent);
    bool FieldHasPoint(int gameX, int gameY) const;
    void PlaceTextField();

    // audio (sdl_audio.cpp)
    static void AudioTrampoline(void* self, uint8_t* stream, int length);

    Session session_;
    bool audioAvailable_ = false;

    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
    // The picture at a whole multiple of its size, the first step of sharp scaling; made on demand.
    std::unique_ptr<SDL_Texture, TextureDeleter> prescaled_;
    int prescaledFactor_ = 0;
    ScaleFilter scaleFilter_ = ScaleFilter::Sharp;
    std::unique_ptr<SDL_Cursor, CursorDeleter> cursor_;
    std::unique_ptr<SDL_Cursor, CursorDeleter> pictureCursor_;  // the game's own pointer (mousecursor)
    // After the renderer, so that it goes first: its font texture belongs to the renderer.
    std::optional<MenuBarUi> menuUi_;
    std::unique_ptr<DebugWindowUi> debugWindow_;  // while the debug window is open
    bool menuNeedsRepaint_ = false;  // the bar took input since the last repaint
    bool escapeTaken_ = false;       // an Escape press closed a menu: the game sees none of it until released

    int gameWidth_ = 640;
    int gameHeight_ = 480;
    std::vector<uint8_t> frame_;  // the last frame, top-down BGR24, gameWidth_ * 3 bytes per row
    Pixel32Order textureOrder_ = Pixel32Order::Bgrx;  // the byte order of the texture's pixels
    FrameRect unshown_;              // the part of frame_ not yet in the texture and on screen (width 0: none)
    uint64_t lastPresentCounter_ = 0;  // SDL performance counter at the last present
    uint64_t frameCounts_ = 0;         // performance counts between two display refreshes
    uint64_t presentCount_ = 0;
    std::string title_;           // Shift-JIS, as last set

    bool fullScreen_ = false;
    // The window's place and picture-area size (without the bar's band) before full screen, restored when
    // leaving it.
    int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;

    std::optional<MenuBar> menuBar_;
    bool menuBarVisible_ = true;

    std::deque<Event> pending_;
    std::optional<TextField> textField_;  // the open text field
    uint32_t fieldFrameTicks_ = 0;        // when the field was last drawn (its caret blinks)

    uint32_t audioDevice_ = 0;  // SDL_AudioDeviceID, 0 when closed
    AudioCallback audioCallback_;
};

}  // namespace vantrelle::platform
