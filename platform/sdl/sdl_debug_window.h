// The debug window of the windowed backend: a second SDL window, with its own renderer and Dear ImGui
// context, that shows the engine's trace text and the check box "ステップ実行".
//
// A window of its own rather than an ImGui panel over the game: the game's picture stays whole (the trace
// needs the room of several lines and would cover the text window the author is checking), and the window
// can sit below the game's as the original's did. ImGui keeps one current context per process; every
// method here selects this window's context first, as the menu bar's methods select theirs.
//
// Input reaches it only through Feed, with the SDL events addressed to its window (SdlPlatform routes them
// by window id, in its event translation and in the loops of its modal boxes). Pointer events run one frame
// each, so that a press and a release that arrive together still tick the box; the text is drawn at most
// every kMinDrawMs. Ownership: SdlPlatform holds it while the window is open; it owns its SDL window,
// renderer and ImGui context. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/picture_placement.h"

struct SDL_Window;
struct SDL_Renderer;
struct ImGuiContext;
union SDL_Event;

namespace vantrelle::platform {

class DebugWindowUi {
    struct Key {
        explicit Key() = default;
    };

public:
    // The window's size in units, as the original's dialog was roughly.
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 220;
    // The least time between two drawings of a changed text: a game that traces thousands of commands a
    // second is not held up by drawing each of them.
    static constexpr uint32_t kMinDrawMs = 33;

    // Makes and shows the window "デバッグウィンドウ" with its client area's top-left at (x, y) on the
    // desktop, without taking the keyboard from the game's window. nullptr when SDL cannot make it.
    static std::unique_ptr<DebugWindowUi> Open(int x, int y);
    // Only Open makes one: the key is private to the class.
    explicit DebugWindowUi(Key) {}
    ~DebugWindowUi();
    DebugWindowUi(const DebugWindowUi&) = delete;
    DebugWindowUi& operator=(const DebugWindowUi&) = delete;

    uint32_t WindowId() const { return windowId_; }
    // Whether the SDL event is addressed to this window.
    bool Owns(const SDL_Event& event) const;
    // Takes one of its events. False when it was the close box (the owner then destroys the window).
    bool Feed(const SDL_Event& event);

    // The text shown (Shift-JIS, "\r\n" between lines); drawn by the next DrawIfDue.
    void SetText(std::string_view sjisText);
    const std::string& Text() const { return text_; }
    bool StepChecked() const { return stepChecked_; }
    // Draws when the text changed and kMinDrawMs passed since the last drawing.
    void DrawIfDue();

    // Where the last frame drew the check box, in window units (for tests that click it as an author would).
    std::optional<PixelRect> StepBoxBounds() const { return stepBox_; }

private:
    void Select() const;
    // Runs an ImGui frame over the current input and draws it to the window.
    void Draw();
    // Rebuilds the atlas when the text holds characters it lacks.
    void CoverText();

    SDL_Window* window_ = nullptr;      // owned
    SDL_Renderer* renderer_ = nullptr;  // owned
    ImGuiContext* context_ = nullptr;   // owned
    uint32_t windowId_ = 0;
    bool backendReady_ = false;

    std::string text_;              // Shift-JIS, as the engine gave it
    bool textChanged_ = false;      // since the last drawing
    std::string shown_;             // UTF-8 with plain line feeds, as ImGui draws it
    bool stepChecked_ = false;
    std::optional<PixelRect> stepBox_;
    uint32_t lastDraw_ = 0;
    bool drawn_ = false;
    std::vector<uint32_t> atlasCodePoints_;  // sorted: the characters the atlas was built with
    std::vector<uint16_t> atlasRanges_;      // the same as ImGui's glyph ranges, which the atlas keeps using
};

}  // namespace vantrelle::platform
