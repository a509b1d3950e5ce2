// Putting the window's picture on the screen at the display's pace: the kept frame takes every change at
// once, the texture and the screen take the changed part at most once a display refresh.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/sdl/sdl_platform.h"

namespace vantrelle::platform {
namespace {

// Refresh rates a display may report; anything outside is taken for a wrong report.
constexpr int kMinRefreshHz = 24;
constexpr int kMaxRefreshHz = 500;
constexpr int kDefaultRefreshHz = 60;

FrameRect Cut(FrameRect r, int width, int height) {
    const int left = std::max(r.x, 0), top = std::max(r.y, 0);
    const int right = std::min<int64_t>(int64_t(r.x) + r.width, width);
    const int bottom = std::min<int64_t>(int64_t(r.y) + r.height, height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

FrameRect Union(FrameRect a, FrameRect b) {
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

bool IsEmpty(FrameRect r) { return r.width <= 0 || r.height <= 0; }

}  // namespace

void SdlPlatform::PresentChanged(const FrameView& frame, FrameRect changed) {
    if (!frame.pixels || frame.width != gameWidth_ || frame.height != gameHeight_ ||
        frame.stride < frame.width * 3) {
        return;  // not a frame of the current game size: nothing sensible to show
    }
    const FrameRect rect = Cut(changed, gameWidth_, gameHeight_);
    if (IsEmpty(rect)) return;
    CopyIntoKeptFrame(frame, rect);
    ShowIfDue();
}

void SdlPlatform::CopyIntoKeptFrame(const FrameView& frame, FrameRect rect) {
    const size_t rowBytes = size_t(gameWidth_) * 3;
    const size_t offset = size_t(rect.x) * 3, bytes = size_t(rect.width) * 3;
    for (int row = rect.y; row < rect.y + rect.height; ++row) {
        const int sourceRow = frame.bottomUp ? gameHeight_ - 1 - row : row;
        std::memcpy(frame_.data() + size_t(row) * rowBytes + offset,
                    frame.pixels + size_t(sourceRow) * size_t(frame.stride) + offset, bytes);
    }
    MarkUnshown(rect);
}

void SdlPlatform::MarkUnshown(FrameRect rect) { unshown_ = Union(unshown_, Cut(rect, gameWidth_, gameHeight_)); }

void SdlPlatform::UploadUnshown() {
    if (IsEmpty(unshown_) || !texture_) return;
    const FrameRect r = unshown_;
    unshown_ = {};
    const SDL_Rect area{r.x, r.y, r.width, r.height};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_.get(), &area, &pixels, &pitch) != 0) return;
    const size_t rowBytes = size_t(gameWidth_) * 3;
    for (int row = 0; row < r.height; ++row) {
        ConvertRow(frame_.data() + size_t(r.y + row) * rowBytes + size_t(r.x) * 3,
                   static_cast<uint8_t*>(pixels) + size_t(row) * size_t(pitch), size_t(r.width), textureOrder_);
    }
    SDL_UnlockTexture(texture_.get());
}

uint32_t SdlPlatform::MsUntilFrameDue() const {
    const uint64_t now = SDL_GetPerformanceCounter();
    const uint64_t elapsed = now - lastPresentCounter_;
    if (presentCount_ == 0 || elapsed >= frameCounts_) return 0;
    const uint64_t left = frameCounts_ - elapsed;
    const uint64_t perMs = std::max<uint64_t>(SDL_GetPerformanceFrequency() / 1000, 1);
    return uint32_t((left + perMs - 1) / perMs);
}

void SdlPlatform::ShowIfDue() {
    if (IsEmpty(unshown_)) return;
    if (presentCount_ == 0 || SDL_GetPerformanceCounter() - lastPresentCounter_ >= frameCounts_) Repaint();
}

void SdlPlatform::UpdateFrameInterval() {
    int hz = kDefaultRefreshHz;
    SDL_DisplayMode mode{};
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_.get()) : 0;
    if (SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 && mode.refresh_rate >= kMinRefreshHz &&
        mode.refresh_rate <= kMaxRefreshHz)
        hz = mode.refresh_rate;
    frameCounts_ = SDL_GetPerformanceFrequency() / uint64_t(hz);
}

double SdlPlatform::FrameIntervalMs() const {
    return double(frameCounts_) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

uint32_t SdlPlatform::ChooseTextureFormat() const {
    uint32_t wanted = SDL_PIXELFORMAT_RGB888;
    if (window_) {
        const uint32_t native = SDL_GetWindowPixelFormat(window_.get());
        if (native == SDL_PIXELFORMAT_BGR888 || native == SDL_PIXELFORMAT_ABGR8888) wanted = SDL_PIXELFORMAT_BGR888;
    }
    SDL_RendererInfo info{};
    if (wanted != SDL_PIXELFORMAT_RGB888 && renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
        info.num_texture_formats > 0) {
        const Uint32* begin = info.texture_formats;
        const Uint32* end = begin + std::min<Uint32>(info.num_texture_formats, 16);
        if (std::find(begin, end, wanted) == end) wanted = SDL_PIXELFORMAT_RGB888;
    }
    return wanted;
}

// The engine's waits: a picture left unshown goes on screen as soon as its refresh is due, also in the
// middle of a sleep, so the screen is never more than a refresh behind while the engine waits.
void SdlPlatform::Sleep(uint32_t ms) {
    ServiceDebugWindow();
    if (!IsEmpty(unshown_)) {
        const uint32_t until = MsUntilFrameDue();
        if (until < ms || until == 0) {
            SDL_Delay(until);
            Repaint();
            ms -= std::min(ms, until);
        }
    }
    SDL_Delay(ms);
}

void SdlPlatform::Yield() {
    ShowIfDue();
    ServiceDebugWindow();
    std::this_thread::yield();
}

}  // namespace vantrelle::platform
