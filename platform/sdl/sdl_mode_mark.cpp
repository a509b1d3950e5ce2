// The mark of skip and automatic mode: one triangle ("play") or two ("fast forward") on a dark translucent
// plate in the top right corner of the picture, drawn over the picture on screen only.
#include <SDL.h>

#include <algorithm>

#include "platform/sdl/sdl_platform.h"

namespace vantrelle::platform {

void SdlPlatform::SetModeMark(ModeMark mark) {
    if (mark == shownMark_) {
        return;
    }
    shownMark_ = mark;
    Repaint();
}

void SdlPlatform::DrawModeMark(const PixelRect& picture) {
    if (shownMark_ == ModeMark::None) {
        return;
    }
    // Small beside the picture at any size: a thirty-second of its height, never below 12 pixels.
    const int size = std::max(12, picture.height / 32);
    const int triangles = shownMark_ == ModeMark::Skip ? 2 : 1;
    const int width = size * triangles * 3 / 4 + size / 2, margin = size / 2;
    const SDL_Rect plate{picture.x + picture.width - margin - width, picture.y + margin, width, size};
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 140);
    SDL_RenderFillRect(renderer_.get(), &plate);
    const SDL_Color white{255, 255, 255, 220};
    const float inset = float(size) / 5.0f, step = float(size) * 3.0f / 4.0f;
    SDL_Vertex vertices[6];
    for (int t = 0; t < triangles; ++t) {
        const float left = float(plate.x) + float(size) / 4.0f + step * float(t);
        vertices[3 * t + 0] = SDL_Vertex{{left, float(plate.y) + inset}, white, {0, 0}};
        vertices[3 * t + 1] = SDL_Vertex{{left + step, float(plate.y) + float(size) / 2.0f}, white, {0, 0}};
        vertices[3 * t + 2] = SDL_Vertex{{left, float(plate.y + size) - inset}, white, {0, 0}};
    }
    SDL_RenderGeometry(renderer_.get(), nullptr, vertices, 3 * triangles, nullptr, 0);
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
}

}  // namespace vantrelle::platform
