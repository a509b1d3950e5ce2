// The windowed backend's life cycle (SDL start and shutdown), its clock, menu-bar model and screenshots.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <thread>

#include "platform/png_writer.h"

namespace vantrelle::platform {

SdlPlatform::Session::~Session() {
    if (started) {
        SDL_Quit();
    }
}

void SdlPlatform::WindowDeleter::operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
void SdlPlatform::RendererDeleter::operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
void SdlPlatform::TextureDeleter::operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
void SdlPlatform::CursorDeleter::operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }

bool SdlPlatform::Start(std::string& error) {
    // Closing the window is a CloseRequest that the engine confirms with the player; SDL must not turn it
    // into a quit of its own as well.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates the window is still a click, as players expect from the game's window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Full screen covers the desktop without a mode change, so switching away need not minimize it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");

    session_.started = true;  // SDL_Quit is right even after a failed SDL_Init
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        error = std::string("cannot open a window (no display?): ") + SDL_GetError();
        return false;
    }
    audioAvailable_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    ResetFrameToBlack();
    return true;
}

SdlPlatform::~SdlPlatform() {
    // The audio thread calls into audioCallback_; it must stop before any member goes.
    CloseAudio();
    if (window_) {
        SDL_StopTextInput();
    }
    texture_.reset();
    renderer_.reset();
    window_.reset();
    cursor_.reset();
}

void SdlPlatform::SetMenuBar(const MenuBar* bar) {
    if (bar) {
        menuBar_ = *bar;
    } else {
        menuBar_.reset();
    }
}

uint32_t SdlPlatform::Ticks() const { return SDL_GetTicks(); }

void SdlPlatform::Sleep(uint32_t ms) { SDL_Delay(ms); }

void SdlPlatform::Yield() { std::this_thread::yield(); }

bool SdlPlatform::SaveScreenshot(const std::string& path) const {
    FrameView view;
    view.pixels = frame_.data();
    view.width = gameWidth_;
    view.height = gameHeight_;
    view.stride = gameWidth_ * 3;
    view.bottomUp = false;
    return WritePng(path, view, &Faults());
}

std::unique_ptr<Platform> CreateSdlPlatform(std::string& error) {
    auto platform = std::make_unique<SdlPlatform>();
    if (!platform->Start(error)) {
        return nullptr;
    }
    return platform;
}

}  // namespace vantrelle::platform
