// The shakes (quake, quakex, quakey) and the white flash (flushout), drawn into the window's picture.
#include "graphics/window_animations.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/engine_state.h"
#include "core/random.h"
#include "graphics/screen_surfaces.h"
#include "core/message_pump.h"

namespace vantrelle {
namespace {

// More swing cycles than this are not run (each is at least 16 ms); kept within it no offset arithmetic
// can overflow.
constexpr int64_t kMaxSwingCycles = 1 << 16;

uint32_t Now(const EngineState& state) { return state.platform->Ticks(); }

// Sleeps out what is left of `ms` since `start`. The animations take no events; only the screenshots a
// headless run asked for while the frame was shown are taken.
void HoldUntil(EngineState& state, uint32_t start, int64_t ms) {
    const int64_t elapsed = int64_t(uint32_t(Now(state) - start));
    if (ms > elapsed) EngineSleep(state, uint32_t(std::min<int64_t>(ms - elapsed, UINT32_MAX)));
    state.platform->TakeDueScreenshots();
}

// Black over the columns left ≤ x < right of the window picture (cut to it).
void BlackColumns(EngineState& state, int64_t left, int64_t right) {
    Surface& window = state.surfaces.window;
    left = std::max<int64_t>(left, 0);
    right = std::min<int64_t>(right, window.width);
    if (right > left) window.FillRect(int(left), 0, int(right), window.height, 0x000000);
}
void BlackRows(EngineState& state, int64_t top, int64_t bottom) {
    Surface& window = state.surfaces.window;
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, window.height);
    if (bottom > top) window.FillRect(0, int(top), window.width, int(bottom), 0x000000);
}

// The display at (dx, dy) in the window picture; offsets are cut to the screen first, where a picture
// moved that far is entirely out of sight anyway.
void DrawDisplayAt(EngineState& state, int64_t dx, int64_t dy) {
    const int w = state.screen.width, h = state.screen.height;
    dx = std::clamp<int64_t>(dx, -w, w);
    dy = std::clamp<int64_t>(dy, -h, h);
    CopyToWindowAt(state, state.surfaces.display, 0, 0, w, h, int(dx), int(dy));
}

void RestoreWindow(EngineState& state) {
    CopyWholeToWindow(state, state.surfaces.display);
    MarkWholeWindowChanged(state);
    UpdateWindow(state);
}

// One position of a horizontal swing: the picture from x = position, black to its left; or at a negative
// offset, black from W + position − 1 to the right edge.
void ShowSwingX(EngineState& state, int64_t position) {
    const int w = state.screen.width;
    DrawDisplayAt(state, position, 0);
    if (position > 0) BlackColumns(state, 0, position);
    else if (position < 0) BlackColumns(state, w + position - 1, w);
    MarkWholeWindowChanged(state);
    UpdateWindow(state);
}
void ShowSwingY(EngineState& state, int64_t position) {
    const int h = state.screen.height;
    DrawDisplayAt(state, 0, position);
    if (position > 0) BlackRows(state, 0, position);
    else if (position < 0) BlackRows(state, h + position - 1, h);
    MarkWholeWindowChanged(state);
    UpdateWindow(state);
}

// The damped swing shared by quakex and quakey: per cycle up from 0 below A, back down above 0, down
// above −A and back up below 0 in strides of s; A and s shrink by their first values' share each cycle.
void RunSwing(EngineState& state, int32_t amplitude, int32_t duration, int64_t amplitudeStep, int64_t strideStep,
              void (*show)(EngineState&, int64_t)) {
    const int64_t hold = amplitude > 0 ? int64_t(duration) / (16 * int64_t(amplitude)) : 0;
    // Positions held 0 ms could never be seen (nor photographed headless): only the restore is shown.
    if (hold > 0) {
        const int64_t n = std::min<int64_t>(amplitude, kMaxSwingCycles);
        int64_t a = amplitudeStep * n, s = strideStep * n;
        const auto at = [&](int64_t position) {
            const uint32_t start = Now(state);
            show(state, position);
            HoldUntil(state, start, hold);
        };
        for (int64_t cycle = 0; cycle < n; ++cycle, a -= amplitudeStep, s -= strideStep) {
            int64_t p = 0;
            for (; p < a; p += s) at(p);
            for (; p > 0; p -= s) at(p);
            for (; p > -a; p -= s) at(p);
            for (; p < 0; p += s) at(p);
        }
    }
    RestoreWindow(state);
}

// Each byte of the 24-bit surface raised by `amount`, stopping at 255.
void Brighten(Surface& surface, int amount) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = uint8_t(std::min(255, v + amount));
    for (uint8_t& byte : surface.pixels) byte = table[byte];
}

// The rectangle (left, top, width, height) of `source` stretched over all of `dest` (same size surfaces),
// each destination pixel taking the source pixel its position falls on.
void StretchOver(Surface& dest, const Surface& source, int left, int top, int width, int height) {
    const int w = dest.width, h = dest.height;
    for (int y = 0; y < h; ++y) {
        const int sy = std::clamp(top + int(int64_t(y) * height / h), 0, source.height - 1);
        const uint8_t* from = source.Row(sy);
        uint8_t* to = dest.Row(y);
        for (int x = 0; x < w; ++x) {
            const int sx = std::clamp(left + int(int64_t(x) * width / w), 0, source.width - 1);
            std::copy_n(from + size_t(sx) * 3, 3, to + size_t(x) * 3);
        }
    }
}

}  // namespace

void RunQuake(EngineState& state, int32_t amplitude, int32_t duration) {
    const int w = state.screen.width, h = state.screen.height;
    for (int32_t pass = 0; pass < duration / 100; ++pass) {
        const uint32_t start = Now(state);
        const int64_t dx = int64_t(amplitude) * (NextRandom(state) % 7 - 3);
        const int64_t dy = int64_t(amplitude) * (NextRandom(state) % 7 - 3);
        DrawDisplayAt(state, dx, dy);
        if (dx > 0) BlackColumns(state, 0, dx);
        else if (dx < 0) BlackColumns(state, w + dx, w);
        if (dy > 0) BlackRows(state, 0, dy);
        else if (dy < 0) BlackRows(state, h + dy, h);
        MarkWholeWindowChanged(state);
        UpdateWindow(state);
        HoldUntil(state, start, 100);
    }
    RestoreWindow(state);
}

void RunQuakeX(EngineState& state, int32_t amplitude, int32_t duration) {
    RunSwing(state, amplitude, duration, 16, 4, ShowSwingX);
}

void RunQuakeY(EngineState& state, int32_t amplitude, int32_t duration) {
    RunSwing(state, amplitude, duration, 12, 3, ShowSwingY);
}

void RunFlushOut(EngineState& state, int32_t duration) {
    ScreenSurfaces& s = state.surfaces;
    const int w = state.screen.width, h = state.screen.height;
    Surface& work = s.effectWork;
    work.BitBlt(0, 0, w, h, s.window, 0, 0);
    // The work surface is blended with a fixed opacity; its own drawing attributes come back afterwards.
    const TransMode mode = work.transMode;
    const int32_t alpha = work.alpha, cells = work.cellCount, cell = work.cell;
    work.transMode = ModeCopy;
    work.alpha = 64;
    work.cellCount = 1;
    work.cell = 0;
    for (int i = 4; i <= 31; ++i) {
        const uint32_t start = Now(state);
        StretchOver(work, s.display, w / 2 - (3 * w / 2) / i, h / 2 - (3 * h / 2) / i, 3 * w / i, 3 * h / i);
        Brighten(work, 8 * i);
        work.Blit(s.scene, std::nullopt, 0, 0, w, h);
        CopyWholeToWindow(state, s.scene);
        UpdateWindow(state);
        HoldUntil(state, start, duration / 27);
    }
    work.transMode = mode;
    work.alpha = alpha;
    work.cellCount = cells;
    work.cell = cell;
    for (Surface* surface : {&s.display, &s.scene, &s.background}) surface->Fill(0xFFFFFF);
    // The background is white now, and a save taken from here on says so.
    state.scene.bgName = "white";
    CopyWholeToWindow(state, s.scene);
    UpdateWindow(state);
}

}  // namespace vantrelle
