// Creating and clearing the screen surfaces, and moving pictures into the window.
#include "graphics/screen_surfaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/engine_state.h"

namespace vantrelle {

// Pictures reach the screen in two steps: the copying functions write into the window picture and
// widen one pending rectangle, then UpdateWindow takes that rectangle, lays the overlay over it
// and hands it to the platform. A copy therefore stays unseen until UpdateWindow runs. Rectangles
// are inclusive at all four edges up to that last call. Each change of the window picture also
// advances screenWork, the shared counter by which text output knows that its earlier copy may be
// stale.
void CreateScreenSurfaces(EngineState& state) {
    const int w = state.screen.width, h = state.screen.height;
    ScreenSurfaces& s = state.surfaces;
    ++s.screenWork;
    for (Surface* surface : {&s.display, &s.scene, &s.background, &s.effectWork, &s.blackWork, &s.window}) {
        surface->Reset();
        surface->CreateBlank(w, h, 24);
    }
}

void ClearScreenForReset(EngineState& state) {
    ScreenSurfaces& s = state.surfaces;
    // Surfaces are created zeroed (black); a restart re-creates them, so only the display needs showing.
    for (Surface* surface : {&s.display, &s.scene, &s.background, &s.effectWork}) surface->Fill(0x000000);
    // The window picture is not filled above; it turns black here, through the copy from the
    // display.
    PresentDisplay(state);
}

void CopyToWindow(EngineState& state, const Surface& source, ClipRect rect) {
    Surface& window = state.surfaces.window;
    ++state.surfaces.screenWork;
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    const int right = std::min({rect.right, window.width - 1, source.width - 1});
    const int bottom = std::min({rect.bottom, window.height - 1, source.height - 1});
    // The byte arithmetic below assumes three bytes per pixel, and a width of 0 makes right -1, so
    // both cases must end before a row is touched.
    if (right < left || bottom < top || source.bitCount != 24 || window.bitCount != 24) return;
    // Only what differs is copied and marked changed: a page shown at once copies the whole text window,
    // of which a line or two is new, and what is marked is all the platform copies and uploads.
    const size_t bytes = size_t(right - left + 1) * 3;
    // Starts inside out, so the first differing row sets every edge; if no row differs, left stays
    // beyond right and nothing is marked.
    ClipRect changed{right + 1, bottom + 1, left - 1, top - 1};
    for (int y = top; y <= bottom; ++y) {
        uint8_t* to = window.Row(y) + size_t(left) * 3;
        const uint8_t* from = source.Row(y) + size_t(left) * 3;
        if (std::memcmp(to, from, bytes) == 0) continue;
        size_t first = 0, last = bytes;
        while (first + 8 <= last && std::memcmp(to + first, from + first, 8) == 0) first += 8;
        while (last >= first + 8 && std::memcmp(to + last - 8, from + last - 8, 8) == 0) last -= 8;
        std::memcpy(to + first, from + first, last - first);
        // first and last are byte offsets, last exclusive, and may fall inside a pixel. In a
        // 30-byte row differing only at byte 13, first stops at 8 and last at 14, so pixels 2 to 4
        // are marked.
        changed.left = std::min(changed.left, left + int(first / 3));
        changed.right = std::max(changed.right, left + int((last - 1) / 3));
        changed.top = std::min(changed.top, y);
        changed.bottom = y;
    }
    if (changed.left <= changed.right) MarkWindowChanged(state, changed);
}

void CopyToWindowAt(EngineState& state, const Surface& source, int sx, int sy, int w, int h, int x, int y) {
    ++state.surfaces.screenWork;
    state.surfaces.window.BitBlt(x, y, w, h, source, sx, sy);
    // Marks the rectangle asked for, even where the blit was cut, which can only show too much.
    if (w > 0 && h > 0) MarkWindowChanged(state, ClipRect{x, y, x + w - 1, y + h - 1});
}

void CopyWholeToWindow(EngineState& state, const Surface& source) {
    CopyToWindow(state, source, ClipRect{0, 0, source.width - 1, source.height - 1});
}

void ScrollWindow(EngineState& state, int dx, int dy) {
    Surface& window = state.surfaces.window;
    ++state.surfaces.screenWork;
    const int w = window.width, h = window.height;
    // Past this test at least one row and column remain, and std::abs cannot overflow.
    if (window.Empty() || (dx == 0 && dy == 0) || dx <= -w || dx >= w || dy <= -h || dy >= h) return;
    const int width = w - std::abs(dx);
    // With w = 640 and dx = -16, 624 pixels move from column 16 to column 0.
    const int fromX = dx > 0 ? 0 : -dx, toX = dx > 0 ? dx : 0;
    // Rows are walked away from the direction of travel so that no source row is overwritten before use.
    const auto moveRow = [&](int y) {
        // With dy = 0 source and target share a row and overlap, which memcpy does not allow.
        std::memmove(window.Row(y + dy) + size_t(toX) * 3, window.Row(y) + size_t(fromX) * 3, size_t(width) * 3);
    };
    if (dy > 0) {
        for (int y = h - 1 - dy; y >= 0; --y) moveRow(y);
    } else {
        for (int y = -dy; y < h; ++y) moveRow(y);
    }
    MarkWholeWindowChanged(state);
}

void MarkWindowChanged(EngineState& state, ClipRect rect) {
    const Surface& window = state.surfaces.window;
    ++state.surfaces.screenWork;
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, window.width - 1);
    rect.bottom = std::min(rect.bottom, window.height - 1);
    // An empty rectangle must not reach the union below, where its edges would still widen the
    // pending one.
    if (rect.right < rect.left || rect.bottom < rect.top) return;
    std::optional<ClipRect>& dirty = state.surfaces.windowDirty;
    if (!dirty) {
        dirty = rect;
        return;
    }
    // One bounding rectangle is kept, so changes at 0..9 and 100..109 also show everything between
    // them.
    dirty->left = std::min(dirty->left, rect.left);
    dirty->top = std::min(dirty->top, rect.top);
    dirty->right = std::max(dirty->right, rect.right);
    dirty->bottom = std::max(dirty->bottom, rect.bottom);
}

void MarkWholeWindowChanged(EngineState& state) {
    const Surface& window = state.surfaces.window;
    MarkWindowChanged(state, ClipRect{0, 0, window.width - 1, window.height - 1});
}

namespace {

// Copies the part of the overlay inside `changed` (already cut to the window) into the window picture.
void PutOverlay(ScreenSurfaces& s, const ClipRect& changed) {
    const WindowOverlay& o = s.overlay;
    if (o.pixels.empty() || o.width < 1 || o.height < 1 || s.window.bitCount != 24 ||
        o.pixels.size() < size_t(o.width) * size_t(o.height) * 3)
        return;
    const int left = std::max(changed.left, o.x), top = std::max(changed.top, o.y);
    // The sum is taken in 64 bits because x + width may exceed an int; the minimum brings it back
    // into range.
    const int right = int(std::min<int64_t>(changed.right, int64_t(o.x) + o.width - 1));
    const int bottom = int(std::min<int64_t>(changed.bottom, int64_t(o.y) + o.height - 1));
    if (right < left || bottom < top) return;
    ++s.screenWork;
    const size_t bytes = size_t(right - left + 1) * 3;
    for (int y = top; y <= bottom; ++y)
        std::memcpy(s.window.Row(y) + size_t(left) * 3,
                    o.pixels.data() + (size_t(y - o.y) * size_t(o.width) + size_t(left - o.x)) * 3, bytes);
}

}  // namespace

void UpdateWindow(EngineState& state) {
    std::optional<ClipRect>& dirty = state.surfaces.windowDirty;
    if (!dirty) return;
    const ClipRect r = *dirty;
    dirty.reset();
    // Overlay pixels stay in the window picture, so a later CopyToWindow there finds them
    // different from its source and marks them again.
    PutOverlay(state.surfaces, r);
    state.platform->PresentChanged(state.surfaces.window.View(),
                                   platform::FrameRect{r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1});
}

void PresentDisplay(EngineState& state) {
    // If the window picture already equals the display and nothing is pending, the platform is not
    // called.
    CopyWholeToWindow(state, state.surfaces.display);
    UpdateWindow(state);
}

}  // namespace vantrelle
