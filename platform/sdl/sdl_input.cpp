// Input of the windowed backend: SDL events to engine events, key and button state, the pointer.
#include <SDL.h>

#include <utility>

#include <cstring>
#include <string_view>

#include "platform/sdl/sdl_platform.h"

namespace vantrelle::platform {
namespace {

// While a text field is open the window is drawn again this often, so that its caret blinks.
constexpr uint32_t kCaretFrameMs = 100;

Key KeyFromKeycode(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (sym - SDLK_a));
    }
    if (sym >= SDLK_0 && sym <= SDLK_9) {
        return static_cast<Key>(static_cast<int>(Key::Digit0) + (sym - SDLK_0));
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (sym - SDLK_F1));
    }
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Control;
    case SDLK_LALT:
    case SDLK_RALT: return Key::Alt;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    default: return Key::Unknown;
    }
}

// The keycode of a key whose meaning follows the keyboard layout (letters, digits), or SDLK_UNKNOWN.
SDL_Keycode LayoutKeycode(Key key) {
    int k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z)) {
        return SDLK_a + (k - static_cast<int>(Key::A));
    }
    if (k >= static_cast<int>(Key::Digit0) && k <= static_cast<int>(Key::Digit9)) {
        return SDLK_0 + (k - static_cast<int>(Key::Digit0));
    }
    return SDLK_UNKNOWN;
}

// The physical keys that make up `key`; two for the keys that exist on both sides (or twice, Return).
struct ScancodePair {
    SDL_Scancode first = SDL_SCANCODE_UNKNOWN;
    SDL_Scancode second = SDL_SCANCODE_UNKNOWN;
};

ScancodePair ScancodesOf(Key key) {
    if (SDL_Keycode sym = LayoutKeycode(key); sym != SDLK_UNKNOWN) {
        return {SDL_GetScancodeFromKey(sym)};
    }
    int k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::F1) && k <= static_cast<int>(Key::F12)) {
        return {static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (k - static_cast<int>(Key::F1)))};
    }
    switch (key) {
    case Key::Return: return {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
    case Key::Escape: return {SDL_SCANCODE_ESCAPE};
    case Key::Space: return {SDL_SCANCODE_SPACE};
    case Key::Tab: return {SDL_SCANCODE_TAB};
    case Key::Backspace: return {SDL_SCANCODE_BACKSPACE};
    case Key::Delete: return {SDL_SCANCODE_DELETE};
    case Key::Insert: return {SDL_SCANCODE_INSERT};
    case Key::Home: return {SDL_SCANCODE_HOME};
    case Key::End: return {SDL_SCANCODE_END};
    case Key::Up: return {SDL_SCANCODE_UP};
    case Key::Down: return {SDL_SCANCODE_DOWN};
    case Key::Left: return {SDL_SCANCODE_LEFT};
    case Key::Right: return {SDL_SCANCODE_RIGHT};
    case Key::PageUp: return {SDL_SCANCODE_PAGEUP};
    case Key::PageDown: return {SDL_SCANCODE_PAGEDOWN};
    case Key::Control: return {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
    case Key::Alt: return {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT};
    case Key::Shift: return {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
    default: return {};
    }
}

// Keys that SDL gives no text for but that the engine reads as characters too, as Windows sends them.
uint32_t ControlCharacterOf(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_ESCAPE: return 27;
    case SDLK_TAB: return 9;
    default: return 0;
    }
}

bool ButtonFromSdl(uint8_t sdlButton, MouseButton& button) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: button = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: button = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; return true;
    default: return false;
    }
}

// Takes the next code point off the front of `text`. A malformed sequence (bad lead or continuation byte,
// overlong form, surrogate, beyond U+10FFFF, cut short) gives 0 and drops one byte.
uint32_t NextCodePoint(std::string_view& text) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t value = 0, minimum = 0;
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    bool good = length != 0 && length <= text.size();
    for (size_t i = 1; good && i < length; ++i) {
        good = (byte(i) & 0xC0) == 0x80;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    good = good && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    if (!good) {
        text.remove_prefix(1);
        return 0;
    }
    text.remove_prefix(length);
    return value;
}

}  // namespace

bool SdlPlatform::PollEvent(Event& event) {
    ShowIfDue();
    ServiceDebugWindow();
    if (textField_ && SDL_GetTicks() - fieldFrameTicks_ >= kCaretFrameMs) {
        fieldFrameTicks_ = SDL_GetTicks();
        menuNeedsRepaint_ = true;  // the field's caret blinks
    }
    SDL_Event sdlEvent;
    while (pending_.empty() && SDL_PollEvent(&sdlEvent)) {
        TranslateSdlEvent(sdlEvent);
    }
    if (menuNeedsRepaint_) {
        Repaint();  // once per batch of pointer events, not once per event
    }
    if (pending_.empty()) {
        return false;
    }
    event = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

bool SdlPlatform::EventWaiting() const {
    return !pending_.empty() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

void SdlPlatform::PostEvent(Event event) {
    DrainSdlEvents();
    pending_.push_back(std::move(event));
}

void SdlPlatform::DrainSdlEvents() {
    SDL_Event sdlEvent;
    while (SDL_PollEvent(&sdlEvent)) {
        TranslateSdlEvent(sdlEvent);
    }
    if (menuNeedsRepaint_) {
        Repaint();
    }
}

bool SdlPlatform::IsPointerEvent(const SDL_Event& sdlEvent) {
    switch (sdlEvent.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
        return true;
    case SDL_WINDOWEVENT:
        return sdlEvent.window.event == SDL_WINDOWEVENT_LEAVE;
    default:
        return false;
    }
}

void SdlPlatform::TranslateSdlEvent(const SDL_Event& sdlEvent) {
    if (TakeDebugWindowEvent(sdlEvent)) {
        return;  // the debug window's own: its pointer, keys and close box are not the game's
    }
    if (textField_ && TextFieldTakes(sdlEvent)) {
        return;  // typed into the field, as into a child edit control: the window never sees it
    }
    if (IsPointerEvent(sdlEvent) && MenuBarTakes(sdlEvent)) {
        return;  // over the bar or an open popup: the game never sees it, as with a window system's menu
    }
    Event event;
    switch (sdlEvent.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!ButtonFromSdl(sdlEvent.button.button, event.button)) {
            return;
        }
        event.type = sdlEvent.type == SDL_MOUSEBUTTONDOWN ? Event::Type::MouseDown : Event::Type::MouseUp;
        PixelPoint p = CurrentPlacement().WindowToGame(sdlEvent.button.x, sdlEvent.button.y);
        event.x = p.x;
        event.y = p.y;
        break;
    }
    case SDL_MOUSEMOTION: {
        event.type = Event::Type::MouseMove;
        PixelPoint p = CurrentPlacement().WindowToGame(sdlEvent.motion.x, sdlEvent.motion.y);
        event.x = p.x;
        event.y = p.y;
        break;
    }
    case SDL_MOUSEWHEEL:
        if (sdlEvent.wheel.y == 0) {
            return;  // sideways scrolling: the engine knows only the vertical wheel
        }
        event.type = Event::Type::Wheel;
        event.wheel = sdlEvent.wheel.y * 120;
        break;
    case SDL_KEYDOWN:
        // Escape closes an open menu and does nothing else: the game never sees it.
        if (sdlEvent.key.keysym.sym == SDLK_ESCAPE && menuUi_ && menuUi_->MenuOpen()) {
            menuUi_->CloseMenus();
            escapeTaken_ = true;
            Repaint();
            return;
        }
        TranslateKeyDown(sdlEvent);
        return;
    case SDL_KEYUP:
        if (sdlEvent.key.keysym.sym == SDLK_ESCAPE && std::exchange(escapeTaken_, false)) {
            return;
        }
        event.key = KeyFromKeycode(sdlEvent.key.keysym.sym);
        if (event.key == Key::Unknown) {
            return;
        }
        event.type = Event::Type::KeyUp;
        break;
    case SDL_TEXTINPUT:
        TranslateText(sdlEvent.text.text);
        return;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(sdlEvent);
        return;
    case SDL_QUIT:
        // With closing the window kept out of it (see Start), a quit is the desktop or a signal asking.
        event.type = Event::Type::CloseRequest;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The texture's contents (or the texture itself) are gone; the kept frame brings them back.
        if (menuUi_ && sdlEvent.type == SDL_RENDER_DEVICE_RESET) {
            menuUi_->ReleaseTextures();
        }
        RecreateTexture();
        Repaint();
        return;
    default:
        return;
    }
    pending_.push_back(std::move(event));
}

void SdlPlatform::TranslateWindowEvent(const SDL_Event& sdlEvent) {
    Event event;
    switch (sdlEvent.window.event) {
    case SDL_WINDOWEVENT_CLOSE: event.type = Event::Type::CloseRequest; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: event.type = Event::Type::FocusGained; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: event.type = Event::Type::FocusLost; break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        Repaint();
        return;
    default:
        return;
    }
    pending_.push_back(std::move(event));
}

void SdlPlatform::TranslateKeyDown(const SDL_Event& sdlEvent) {
    const SDL_Keysym& keysym = sdlEvent.key.keysym;
    Event event;
    event.key = KeyFromKeycode(keysym.sym);
    if (event.key != Key::Unknown) {
        event.type = Event::Type::KeyDown;  // auto-repeat included, as further key-downs
        pending_.push_back(event);
    }
    // With Alt held the original window system sends a system character instead, which the engine never
    // reads (Alt+Return is the full-screen shortcut).
    uint32_t character = ControlCharacterOf(keysym.sym);
    if (character != 0 && (keysym.mod & KMOD_ALT) == 0) {
        Event charEvent;
        charEvent.type = Event::Type::Char;
        charEvent.character = character;
        pending_.push_back(std::move(charEvent));
    }
}

void SdlPlatform::TranslateText(const char* utf8) {
    // SDL terminates the text, but the field's size is the bound that is sure.
    const void* end = std::memchr(utf8, '\0', SDL_TEXTINPUTEVENT_TEXT_SIZE);
    size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - utf8) : SDL_TEXTINPUTEVENT_TEXT_SIZE;
    std::string_view text(utf8, length);
    while (!text.empty()) {
        uint32_t codePoint = NextCodePoint(text);
        if (codePoint == 0) {
            continue;
        }
        Event event;
        event.type = Event::Type::Char;
        event.character = codePoint;
        pending_.push_back(std::move(event));
    }
}

bool SdlPlatform::IsKeyDown(Key key) const {
    if (key == Key::Escape && escapeTaken_) {
        return false;  // the press that closed a menu
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    ScancodePair codes = ScancodesOf(key);
    auto down = [&](SDL_Scancode code) {
        return code != SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0;
    };
    return down(codes.first) || down(codes.second);
}

bool SdlPlatform::IsMouseButtonDown(MouseButton button) const {
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    switch (button) {
    case MouseButton::Left: return (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    case MouseButton::Right: return (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    case MouseButton::Middle: return (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    }
    return false;
}

void SdlPlatform::PointerPosition(int& x, int& y) const {
    x = 0;
    y = 0;
    if (!window_) {
        return;
    }
    int wx = 0, wy = 0;
    if (SDL_GetMouseFocus() == window_.get()) {
        SDL_GetMouseState(&wx, &wy);
    } else {
        // SDL keeps only the last position inside the window; outside it, ask the desktop where the
        // pointer is, as the engine may track a pointer that left the window.
        int windowX = 0, windowY = 0;
        SDL_GetGlobalMouseState(&wx, &wy);
        SDL_GetWindowPosition(window_.get(), &windowX, &windowY);
        wx -= windowX;
        wy -= windowY;
    }
    PixelPoint p = CurrentPlacement().WindowToGame(wx, wy);
    x = p.x;
    y = p.y;
}

void SdlPlatform::WarpPointer(int x, int y) {
    if (!window_) {
        return;
    }
    PixelPoint p = CurrentPlacement().GameToWindow(x, y);
    SDL_WarpMouseInWindow(window_.get(), p.x, p.y);
}

}  // namespace vantrelle::platform
