// The windowed backend's life cycle (SDL start and shutdown), its clock, the menu bar's model, band and input,
// and screenshots.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>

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

namespace {
constexpr const char* kNoDisplay = "no display: use --headless to run without a window";
}  // namespace

bool SdlPlatform::Start(std::string& error) {
    // Closing the window is a CloseRequest that the engine confirms with the player; SDL must not turn it
    // into a quit of its own as well.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates the window is still a click, as players expect from the game's window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Full screen covers the desktop without a mode change, so switching away need not minimize it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // SIGINT and SIGTERM end the engine at once (termination_signals.h), not through the close question.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The software renderer's picture goes to the window as an X shared-memory image, not through a GL
    // context made behind it (see CreateRenderer).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    session_.started = true;  // SDL_Quit is right even after a failed SDL_Init
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        error = std::string(kNoDisplay) + " (" + SDL_GetError() + ")";
        return false;
    }
    // Without a display SDL falls back to drivers that draw nowhere: the engine would run unseen for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the environment or a hint chose it on purpose
    if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 || SDL_strcmp(driver, "evdev") == 0)) {
        error = kNoDisplay;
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
    debugWindow_.reset();
    menuUi_.reset();
    prescaled_.reset();
    texture_.reset();
    renderer_.reset();
    window_.reset();
    cursor_.reset();
}

void SdlPlatform::SetMenuBar(const MenuBar* bar) {
    const int oldInset = BarInset();
    if (bar) {
        menuBar_ = *bar;
    } else {
        menuBar_.reset();
    }
    if (bar && !menuUi_ && renderer_) {
        // Made on first use: fonts are loaded only for games that show a bar.
        if (std::optional<MenuBarUi> ui = MenuBarUi::Create(renderer_.get())) {
            menuUi_.emplace(std::move(*ui));
        }
    }
    if (menuUi_) {
        if (bar) {
            menuUi_->SetModel(*bar);
        } else {
            menuUi_->CloseMenus();
        }
    }
    ResizeForBand(oldInset);
    Repaint();
}

void SdlPlatform::SetMenuBarVisible(bool visible) {
    if (visible == menuBarVisible_) {
        return;
    }
    const int oldInset = BarInset();
    menuBarVisible_ = visible;
    if (!visible && menuUi_) {
        menuUi_->CloseMenus();
    }
    ResizeForBand(oldInset);
    Repaint();
}

void SdlPlatform::ResizeForBand(int oldInset) {
    const int newInset = BarInset();
    if (!window_ || fullScreen_ || newInset == oldInset) {
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSize(window_.get(), &width, &height);
    SDL_SetWindowSize(window_.get(), width, std::max(1, height - oldInset + newInset));
}

bool SdlPlatform::MenuBarTakes(const SDL_Event& sdlEvent) {
    if (!BarDrawn()) {
        return false;
    }
    PixelSize window;
    float scaleX = 1.0f, scaleY = 1.0f;
    BarFrameGeometry(window, scaleX, scaleY);
    std::vector<int> chosen;
    const bool wasOnBar = menuUi_->PointerOnBar();
    bool taken = menuUi_->Feed(sdlEvent, window, scaleX, scaleY, SDL_GetTicks(), chosen);
    QueueMenuCommands(chosen);
    // The bar looks the same while the pointer moves over the picture: no repaint for that.
    if (taken || wasOnBar || menuUi_->PointerOnBar() || !chosen.empty()) {
        menuNeedsRepaint_ = true;
    }
    // The band itself is the bar's, whatever ImGui made of the event (its first frame knows no windows yet).
    const int inset = BarInset();
    if (sdlEvent.type == SDL_MOUSEMOTION) {
        taken = taken || sdlEvent.motion.y < inset;
    }
    return taken;
}

void SdlPlatform::RefreshMenuBar() {
    PixelSize window;
    float scaleX = 1.0f, scaleY = 1.0f;
    BarFrameGeometry(window, scaleX, scaleY);
    std::vector<int> chosen;
    menuUi_->Refresh(window, scaleX, scaleY, SDL_GetTicks(), chosen);
    QueueMenuCommands(chosen);
}

void SdlPlatform::OpenMenuBar() {
    if (!BarDrawn()) {
        return;
    }
    menuUi_->OpenFirstMenu();
    Repaint();
}

void SdlPlatform::QueueMenuCommands(const std::vector<int>& commands) {
    if (!commands.empty() && menuUi_) {
        // The menu closes with its choice, before the command runs (it may open a box and wait there), so
        // no popup stays drawn behind it.
        menuUi_->CloseMenus();
        menuNeedsRepaint_ = true;
    }
    for (int command : commands) {
        Event event;
        event.type = Event::Type::MenuCommand;
        event.command = command;
        pending_.push_back(std::move(event));
    }
}

std::optional<PixelRect> SdlPlatform::MenuItemBounds(int command) const {
    return BarDrawn() ? menuUi_->ItemBounds(command) : std::nullopt;
}

std::optional<PixelRect> SdlPlatform::MenuPopupBounds(std::string_view sjisLabel) const {
    return BarDrawn() ? menuUi_->PopupBounds(sjisLabel) : std::nullopt;
}

uint32_t SdlPlatform::Ticks() const { return SDL_GetTicks(); }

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
