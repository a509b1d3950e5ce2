// The main window: creation, size and place, title, full screen, and drawing the kept frame letterboxed
// below the menu bar.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/sdl_platform.h"
#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

// Game sizes the engine can ask for are a few hundred pixels; anything outside this is a caller's mistake
// that must not reach SDL or the frame buffer's size arithmetic.
constexpr int kMaxGameSide = 8192;

bool ValidGameSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxGameSide && height <= kMaxGameSide;
}

}  // namespace

uint32_t SdlPlatform::WindowId() const { return window_ ? SDL_GetWindowID(window_.get()) : 0; }

bool SdlPlatform::CreateMainWindow(int gameWidth, int gameHeight, int x, int y) {
    if (!ValidGameSize(gameWidth, gameHeight)) {
        return false;
    }
    if (window_) {
        SetGameSize(gameWidth, gameHeight);
        MoveWindow(x, y);
        return true;
    }
    gameWidth_ = gameWidth;
    gameHeight_ = gameHeight;
    ResetFrameToBlack();

    if (x == kCentredOnScreen || y == kCentredOnScreen) x = y = SDL_WINDOWPOS_CENTERED;
    window_.reset(SDL_CreateWindow(SjisToUtf8(title_).c_str(), x, y, gameWidth, gameHeight,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) {
        return false;
    }
    if (!CreateRenderer() || !RecreateTexture()) {
        texture_.reset();
        renderer_.reset();
        window_.reset();
        return false;
    }
    UpdateFrameInterval();
    if (menuBar_) {
        // A bar set before the window existed is drawn from now on, in a band of its own.
        if (std::optional<MenuBarUi> ui = MenuBarUi::Create(renderer_.get())) {
            menuUi_.emplace(std::move(*ui));
            menuUi_->SetModel(*menuBar_);
            ResizeForBand(0);
        }
    }
    cursor_.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
    if (cursor_) {
        SDL_SetCursor(cursor_.get());
    }
    // Typed characters come as text events only while text input is on.
    SDL_StartTextInput();
    Repaint();
    return true;
}

bool SdlPlatform::SetPointerPicture(const FrameView* picture, const uint8_t* alphaOrNull, int hotX, int hotY) {
    if (picture == nullptr) {
        if (cursor_) {
            SDL_SetCursor(cursor_.get());
        }
        pictureCursor_.reset();
        return true;
    }
    const int w = picture->width, h = picture->height;
    if (picture->pixels == nullptr || w <= 0 || h <= 0 || w > kMaxGameSide || h > kMaxGameSide ||
        picture->stride < w * 3 || hotX < 0 || hotX >= w || hotY < 0 || hotY >= h) {
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        return false;
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < h; ++y) {
        const int sourceRow = picture->bottomUp ? h - 1 - y : y;
        const uint8_t* from = picture->pixels + size_t(sourceRow) * size_t(picture->stride);
        const uint8_t* alpha = alphaOrNull ? alphaOrNull + size_t(sourceRow) * size_t(w) : nullptr;
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch));
        for (int x = 0; x < w; ++x, from += 3) {
            const uint32_t a = alpha ? alpha[x] : 255;
            to[x] = (a << 24) | (uint32_t(from[2]) << 16) | (uint32_t(from[1]) << 8) | from[0];
        }
    }
    SDL_UnlockSurface(surface);
    SDL_Cursor* made = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (made == nullptr) {
        return false;
    }
    // The new pointer is shown before the old one is freed, so SDL never holds a freed cursor.
    SDL_SetCursor(made);
    pictureCursor_.reset(made);
    return true;
}

// SDL's own software renderer by default: a 640×480 or 800×600 picture is uploaded and shown in about a
// millisecond without any GPU driver, which would otherwise take most of the engine's memory (a software
// GL rasterizer alone maps some 80 MiB) and its start-up. SDL_RENDER_DRIVER names another renderer.
bool SdlPlatform::CreateRenderer() {
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    }
    return renderer_ != nullptr;
}

bool SdlPlatform::RecreateTexture() {
    prescaled_.reset();
    prescaledFactor_ = 0;
    texture_.reset();
    if (!renderer_) {
        return false;
    }
    uint32_t format = ChooseTextureFormat();
    texture_.reset(SDL_CreateTexture(renderer_.get(), format, SDL_TEXTUREACCESS_STREAMING, gameWidth_, gameHeight_));
    if (!texture_ && format != SDL_PIXELFORMAT_RGB888) {
        format = SDL_PIXELFORMAT_RGB888;
        texture_.reset(SDL_CreateTexture(renderer_.get(), format, SDL_TEXTUREACCESS_STREAMING, gameWidth_, gameHeight_));
    }
    if (!texture_) {
        return false;
    }
    textureOrder_ = format == SDL_PIXELFORMAT_BGR888 ? Pixel32Order::Rgbx : Pixel32Order::Bgrx;
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
    // A new texture holds nothing yet: all of the kept frame goes in with the next present.
    MarkUnshown({0, 0, gameWidth_, gameHeight_});
    UploadUnshown();
    return true;
}

void SdlPlatform::ResetFrameToBlack() {
    frame_.assign(static_cast<size_t>(gameWidth_) * static_cast<size_t>(gameHeight_) * 3, 0);
}

PicturePlacement SdlPlatform::CurrentPlacement() const {
    PixelSize game{gameWidth_, gameHeight_};
    if (!window_) {
        return PicturePlacement::Compute(game, {}, {});
    }
    PixelSize window, drawable;
    SDL_GetWindowSize(window_.get(), &window.width, &window.height);
    // The renderer's output is the coordinate system of SDL_RenderCopy, so the picture is placed in it.
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_.get(), &drawable.width, &drawable.height) != 0) {
        SDL_GetWindowSizeInPixels(window_.get(), &drawable.width, &drawable.height);
    }
    return PicturePlacement::ComputeBelow(game, window, drawable, BarInset());
}

void SdlPlatform::BarFrameGeometry(PixelSize& window, float& scaleX, float& scaleY) const {
    window = {};
    scaleX = scaleY = 1.0f;
    if (!window_) {
        return;
    }
    SDL_GetWindowSize(window_.get(), &window.width, &window.height);
    PixelSize drawable;
    if (renderer_ && SDL_GetRendererOutputSize(renderer_.get(), &drawable.width, &drawable.height) == 0 &&
        window.width > 0 && window.height > 0) {
        scaleX = static_cast<float>(drawable.width) / static_cast<float>(window.width);
        scaleY = static_cast<float>(drawable.height) / static_cast<float>(window.height);
    }
}

void SdlPlatform::Repaint() {
    menuNeedsRepaint_ = false;
    if (!renderer_) {
        return;
    }
    if (menuUi_) {
        menuUi_->SetBarShown(BarDrawn());
    }
    const bool bar = BarDrawn() || (menuUi_ && (menuUi_->BoxShown() || menuUi_->TextFieldShown()));
    if (bar) {
        PlaceTextField();
        RefreshMenuBar();  // the bar follows the window's size and the model before it is drawn
    }
    UploadUnshown();
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (texture_) {
        const PixelRect picture = CurrentPlacement().Destination();
        DrawPicture(picture);
        DrawModeMark(picture);
    }
    if (bar) {
        menuUi_->Render();
    }
    SDL_RenderPresent(renderer_.get());
    lastPresentCounter_ = SDL_GetPerformanceCounter();
    ++presentCount_;
}

void SdlPlatform::SetGameSize(int width, int height) {
    if (!ValidGameSize(width, height)) {
        return;
    }
    if (width != gameWidth_ || height != gameHeight_) {
        gameWidth_ = width;
        gameHeight_ = height;
        ResetFrameToBlack();
        if (renderer_) {
            RecreateTexture();
        }
    }
    if (!window_) {
        return;
    }
    if (fullScreen_) {
        // Leaving full screen brings back a window that fits the new size.
        windowedWidth_ = width;
        windowedHeight_ = height;
    } else {
        SDL_SetWindowSize(window_.get(), width, height + BarInset());
    }
    Repaint();
}

void SdlPlatform::Present(const FrameView& frame) {
    if (!frame.pixels || frame.width != gameWidth_ || frame.height != gameHeight_ ||
        frame.stride < frame.width * 3) {
        return;  // not a frame of the current game size: nothing sensible to show
    }
    CopyIntoKeptFrame(frame, {0, 0, gameWidth_, gameHeight_});
    Repaint();
}

void SdlPlatform::MoveWindow(int x, int y) {
    if (!window_) {
        return;
    }
    if (x == kCentredOnScreen || y == kCentredOnScreen) {
        x = y = SDL_WINDOWPOS_CENTERED;
    }
    if (fullScreen_) {
        windowedX_ = x;
        windowedY_ = y;
        return;
    }
    SDL_SetWindowPosition(window_.get(), x, y);
}

void SdlPlatform::ShowWindow(bool shown) {
    if (!window_) {
        return;
    }
    if (shown) {
        SDL_ShowWindow(window_.get());
        SDL_RaiseWindow(window_.get());
        Repaint();
    } else {
        SDL_HideWindow(window_.get());
    }
}

void SdlPlatform::MinimizeWindow() {
    if (window_) {
        SDL_MinimizeWindow(window_.get());
    }
}

void SdlPlatform::SetTitle(std::string_view sjisTitle) {
    title_.assign(sjisTitle);
    if (window_) {
        SDL_SetWindowTitle(window_.get(), SjisToUtf8(title_).c_str());
    }
}

bool SdlPlatform::SetFullScreen(bool on) {
    if (!window_) {
        return false;
    }
    if (on == fullScreen_) {
        return true;
    }
    if (on) {
        SDL_GetWindowPosition(window_.get(), &windowedX_, &windowedY_);
        SDL_GetWindowSize(window_.get(), &windowedWidth_, &windowedHeight_);
        windowedHeight_ = std::max(1, windowedHeight_ - BarInset());
        if (SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            return false;
        }
        fullScreen_ = true;
    } else {
        if (SDL_SetWindowFullscreen(window_.get(), 0) != 0) {
            return false;
        }
        fullScreen_ = false;
        // The band follows the bar as it is now, which may differ from when full screen began.
        SDL_SetWindowSize(window_.get(), windowedWidth_, windowedHeight_ + BarInset());
        SDL_SetWindowPosition(window_.get(), windowedX_, windowedY_);
    }
    UpdateFrameInterval();
    Repaint();
    return true;
}

bool SdlPlatform::HasFocus() const {
    return window_ && SDL_GetKeyboardFocus() == window_.get();
}

}  // namespace vantrelle::platform
