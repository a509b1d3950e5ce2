// Scaling the game picture to the window: sharp (whole pixels, then smooth), nearest neighbour or linear.
#include <SDL.h>

#include "platform/sdl/sdl_platform.h"

namespace vantrelle::platform {

void SdlPlatform::SetScaleFilter(ScaleFilter filter) {
    if (filter == scaleFilter_) {
        return;
    }
    scaleFilter_ = filter;
    Repaint();
}

void SdlPlatform::DrawPicture(const PixelRect& destination) {
    const SDL_Rect target{destination.x, destination.y, destination.width, destination.height};
    const PixelSize game{gameWidth_, gameHeight_};
    const int factor = SharpPrescaleFactor(game, {destination.width, destination.height});
    const bool wholeMultiple = destination.width == gameWidth_ * factor && destination.height == gameHeight_ * factor;
    const auto copy = [&](SDL_Texture* texture, SDL_ScaleMode mode) {
        SDL_SetTextureScaleMode(texture, mode);
        SDL_RenderCopy(renderer_.get(), texture, nullptr, &target);
    };
    if (scaleFilter_ == ScaleFilter::Nearest || (scaleFilter_ == ScaleFilter::Sharp && wholeMultiple)) {
        copy(texture_.get(), SDL_ScaleModeNearest);
        return;
    }
    if (scaleFilter_ == ScaleFilter::Linear || factor == 1) {
        copy(texture_.get(), SDL_ScaleModeLinear);
        return;
    }
    // Sharp between whole multiples: blocks of factor × factor window pixels per game pixel, then the
    // smooth filter only has the last fraction to cover, so every stroke keeps one width.
    if (prescaledFactor_ != factor) {
        prescaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                           gameWidth_ * factor, gameHeight_ * factor));
        prescaledFactor_ = prescaled_ ? factor : 0;
    }
    if (!prescaled_ || SDL_SetRenderTarget(renderer_.get(), prescaled_.get()) != 0) {
        copy(texture_.get(), SDL_ScaleModeLinear);  // no render targets here: smooth all the way
        return;
    }
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    copy(prescaled_.get(), SDL_ScaleModeLinear);
}

}  // namespace vantrelle::platform
