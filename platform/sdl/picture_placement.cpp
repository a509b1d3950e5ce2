// Letterbox placement of the game picture and the window <-> game coordinate mapping.
#include "platform/sdl/picture_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vantrelle::platform {
namespace {

// Pointer positions can be anything the engine passes (WarpPointer) or the window system reports; keeping
// them in this range keeps every product below in 64 bits.
constexpr int64_t kCoordinateLimit = int64_t{1} << 24;
constexpr int kSizeLimit = 1 << 15;

int64_t FloorDiv(int64_t numerator, int64_t denominator) {
    int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

int64_t ClampCoordinate(int v) {
    return std::clamp<int64_t>(v, -kCoordinateLimit, kCoordinateLimit);
}

int ToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool Usable(PixelSize size) {
    return size.width > 0 && size.height > 0;
}

PixelSize Limited(PixelSize size) {
    return {std::min(size.width, kSizeLimit), std::min(size.height, kSizeLimit)};
}

// The largest picture of the game's aspect that fits the area, rounded to whole pixels.
PixelSize FitKeepingAspect(PixelSize game, PixelSize area) {
    int64_t gw = game.width, gh = game.height, aw = area.width, ah = area.height;
    if (aw * gh <= ah * gw) {  // the width is the limit
        int64_t h = (gh * aw + gw / 2) / gw;
        return {area.width, static_cast<int>(std::max<int64_t>(h, 1))};
    }
    int64_t w = (gw * ah + gh / 2) / gh;
    return {static_cast<int>(std::max<int64_t>(w, 1)), area.height};
}

}  // namespace

PicturePlacement PicturePlacement::Compute(PixelSize game, PixelSize window, PixelSize drawable) {
    PicturePlacement placement;
    if (!Usable(game)) {
        return placement;
    }
    game = Limited(game);
    placement.game_ = game;
    if (!Usable(window) || !Usable(drawable)) {
        placement.window_ = game;
        placement.drawable_ = game;
        placement.destination_ = {0, 0, game.width, game.height};
        return placement;
    }
    window = Limited(window);
    drawable = Limited(drawable);
    placement.window_ = window;
    placement.drawable_ = drawable;

    PixelSize size;
    bool hiDpi = drawable.width > window.width || drawable.height > window.height;
    int wholeScale = std::min(drawable.width / game.width, drawable.height / game.height);
    if (hiDpi && wholeScale >= 1) {
        // Fractional scales smear game pixels over the screen's many small ones; whole ones stay sharp.
        size = {game.width * wholeScale, game.height * wholeScale};
    } else {
        size = FitKeepingAspect(game, drawable);
    }
    placement.destination_ = {(drawable.width - size.width) / 2, (drawable.height - size.height) / 2, size.width,
                              size.height};
    return placement;
}

PicturePlacement PicturePlacement::ComputeBelow(PixelSize game, PixelSize window, PixelSize drawable,
                                                int topInset) {
    if (topInset <= 0 || !Usable(window) || !Usable(drawable)) {
        return Compute(game, window, drawable);
    }
    window = Limited(window);
    drawable = Limited(drawable);
    const int inset = std::min(topInset, window.height);
    // The band in drawable pixels, rounded, so that the picture starts on the row right below it.
    const int drawableInset = static_cast<int>((int64_t{inset} * drawable.height + window.height / 2) / window.height);
    PicturePlacement placement = Compute(game, {window.width, window.height - inset},
                                         {drawable.width, drawable.height - drawableInset});
    placement.windowTop_ = inset;
    placement.drawableTop_ = drawableInset;
    placement.destination_.y += drawableInset;
    return placement;
}

PixelPoint PicturePlacement::WindowToGame(int wx, int wy) const {
    // game = ((w + 1/2) * drawable / window - dest.origin) * game / dest.size, kept in integers (doubled to
    // hold the half) so that the same point always lands on the same pixel.
    auto axis = [](int64_t w, int64_t windowSize, int64_t drawableSize, int64_t origin, int64_t destSize,
                   int64_t gameSize) {
        int64_t numerator = ((2 * w + 1) * drawableSize - 2 * origin * windowSize) * gameSize;
        return FloorDiv(numerator, 2 * windowSize * destSize);
    };
    // The axis arithmetic works in the area below the band: its origin is the band's lower edge.
    PixelRect d = destination_;
    d.y -= drawableTop_;
    return {ToInt(axis(ClampCoordinate(wx), window_.width, drawable_.width, d.x, d.width, game_.width)),
            ToInt(axis(ClampCoordinate(wy) - windowTop_, window_.height, drawable_.height, d.y, d.height,
                       game_.height))};
}

PixelPoint PicturePlacement::GameToWindow(int gx, int gy) const {
    // window = (dest.origin + (g + 1/2) * dest.size / game) * window / drawable, doubled as above.
    auto axis = [](int64_t g, int64_t windowSize, int64_t drawableSize, int64_t origin, int64_t destSize,
                   int64_t gameSize) {
        int64_t numerator = (2 * origin * gameSize + (2 * g + 1) * destSize) * windowSize;
        return FloorDiv(numerator, 2 * gameSize * drawableSize);
    };
    PixelRect d = destination_;
    d.y -= drawableTop_;
    return {ToInt(axis(ClampCoordinate(gx), window_.width, drawable_.width, d.x, d.width, game_.width)),
            ToInt(axis(ClampCoordinate(gy), window_.height, drawable_.height, d.y, d.height, game_.height)) +
                windowTop_};
}

int SharpPrescaleFactor(PixelSize game, PixelSize destination) {
    if (game.width <= 0 || game.height <= 0) return 1;
    return std::max(1, std::min(destination.width / game.width, destination.height / game.height));
}

}  // namespace vantrelle::platform
