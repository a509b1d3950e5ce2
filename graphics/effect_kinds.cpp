// The transition kinds: their steps and timings, and the per-frame pixel work of the blending kinds.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/engine_state.h"
#include "core/message_pump.h"
#include "graphics/effect_frames.h"
#include "graphics/image_loader.h"
#include "graphics/mul_table.h"
#include "graphics/screen_surfaces.h"

namespace vantrelle {
namespace {

// Plays the transitions frame by frame: pixels of the scene or display surface are copied or
// blended into the window picture, the window is shown, messages are pumped and the rest of the
// step is slept. The start tick is taken before drawing, so drawing time counts towards the step.
// Shutter, curtain, scroll, mosaic and hold run a set number of steps, while the cross-fade and
// the mask kinds skip levels when frames are slow. The effect work surface is shared scratch
// space, holding the mask, the old picture or the blended frame depending on the kind, so nothing
// in it outlasts a transition.
uint32_t Now(const EngineState& state) { return state.platform->Ticks(); }
// Subtracting in 32 bits keeps the result right when the tick counter wraps: a start of 0xFFFFFFF0
// and a present tick of 0x10 give 32 ms.
int64_t Since(const EngineState& state, uint32_t start) { return int64_t(uint32_t(Now(state) - start)); }

// The mask specification loaded into a temporary and tiled over the effect work surface, whose blue bytes
// are then the mask values.
void PrepareMask(EngineState& state, const std::string& specification) {
    Surface mask;
    LoadImage(state, mask, specification);
    // If the mask is still empty here, all mask values are 0, so a wipe copies the whole region in
    // its first frame.
    TileMask(state.surfaces.effectWork, mask);
}

// How far a blending kind moves on after a frame: the elapsed time in units, or, when the frame was quicker
// than a unit, one unit after sleeping out the rest of `minimum` ms.
int64_t Advance(EngineState& state, uint32_t start, int64_t unit, int64_t minimum) {
    // With a unit of 4 ms, a 13 ms frame moves on 3 units without sleeping, and a 2 ms frame
    // sleeps and moves on 1. The unit must be at least 1, and the result is never below 1, so the
    // callers' loops end.
    const int64_t step = Since(state, start) / unit;
    if (step > 0) return step;
    SleepUntil(state, start, minimum);
    return 1;
}

void CopyColumn(EngineState& state, int x, EffectRegion region) {
    // ClipRect bounds are inclusive, so equal left and right values select a column one pixel
    // wide.
    CopyToWindow(state, state.surfaces.scene, ClipRect{x, region.top, x, region.Bottom()});
}
void CopyRow(EngineState& state, int y, EffectRegion region) {
    CopyToWindow(state, state.surfaces.scene, ClipRect{region.left, y, region.Right(), y});
}

}  // namespace

// ---- stepping

void SleepUntil(EngineState& state, uint32_t start, int64_t ms) {
    const int64_t elapsed = Since(state, start);
    // The comparison comes first because a late step would make the difference negative, which as
    // an unsigned value would be a huge sleep.
    if (ms > elapsed) EngineSleep(state, uint32_t(std::min<int64_t>(ms - elapsed, UINT32_MAX)));
}

void EndStep(EngineState& state, uint32_t start, int64_t stepTime) {
    UpdateWindow(state);
    PumpMessage(state);
    SleepUntil(state, start, stepTime);
}

// ---- per-frame pixel work

void CrossFadeFrame(Surface& work, const Surface& newPicture, const Surface& oldPicture, EffectRegion region,
                    int level, int parity) {
    // The table has 256 entries per weight, so these point at the rows for level and 255 − level.
    // Level must stay within 0..255.
    const uint8_t* newWeight = kMulTable.data() + size_t(level) * 256;
    const uint8_t* oldWeight = kMulTable.data() + size_t(255 - level) * 256;
    const size_t first = size_t(region.left) * 3, bytes = size_t(region.width) * 3;
    for (int y = region.top; y <= region.Bottom(); ++y) {
        uint8_t* out = work.Row(y) + first;
        const uint8_t* n = newPicture.Row(y) + first;
        const uint8_t* o = oldPicture.Row(y) + first;
        // Parity counts bytes, not pixels, so neighbouring colour components of a pixel change in
        // alternate frames. The skipped bytes keep what `work` already held, which must therefore
        // be the old picture or the previous frame.
        for (size_t i = size_t(parity); i < bytes; i += 2) out[i] = uint8_t(newWeight[n[i]] + oldWeight[o[i]]);
    }
}

void MaskWipeFrame(Surface& display, Surface& mask, const Surface& newPicture, EffectRegion region,
                   int threshold) {
    const size_t first = size_t(region.left) * 3, end = first + size_t(region.width) * 3;
    for (int y = region.top; y <= region.Bottom(); ++y) {
        uint8_t* out = display.Row(y);
        uint8_t* m = mask.Row(y);
        const uint8_t* n = newPicture.Row(y);
        // Without branches: a mask of random values would otherwise mispredict on every other pixel.
        for (size_t i = first; i < end; i += 3) {
            // The comparison gives 0 or 1, and negating it gives a mask of 0x00 or 0xFF. With
            // threshold 50, a mask value of 40 gives 0xFF: the new bytes are taken and the mask
            // value becomes 255. The threshold must stay below 255, or finished pixels would be
            // copied again.
            const uint8_t take = uint8_t(-int(m[i] <= threshold));
            out[i] = uint8_t((n[i] & take) | (out[i] & ~take));
            out[i + 1] = uint8_t((n[i + 1] & take) | (out[i + 1] & ~take));
            out[i + 2] = uint8_t((n[i + 2] & take) | (out[i + 2] & ~take));
            m[i] = uint8_t(m[i] | take);
        }
    }
}

void MaskFadeFrame(Surface& display, const Surface& oldPicture, const Surface& newPicture, const Surface& mask,
                   std::span<uint8_t> done, EffectRegion region, int level) {
    for (int y = region.top; y <= region.Bottom(); ++y) {
        uint8_t* out = display.Row(y);
        const uint8_t* o = oldPicture.Row(y);
        const uint8_t* n = newPicture.Row(y);
        const uint8_t* m = mask.Row(y);
        uint8_t* finished = done.data() + size_t(y) * size_t(display.width);
        for (int x = region.left; x <= region.Right(); ++x) {
            if (finished[x]) continue;
            const size_t i = size_t(x) * 3;
            // For a mask value of 40, level 40 gives 0 and leaves the pixel alone, level 100 gives
            // 60 and blends 60 parts new with 195 parts old, and level 300 gives 260 and finishes
            // it.
            const int diff = level - m[i];
            if (diff > 254) {
                out[i] = n[i];
                out[i + 1] = n[i + 1];
                out[i + 2] = n[i + 2];
                finished[x] = 1;
            } else if (diff > 0) {
                const uint8_t* newWeight = kMulTable.data() + size_t(diff) * 256;
                const uint8_t* oldWeight = kMulTable.data() + size_t(255 - diff) * 256;
                // The blend starts from the untouched old picture rather than from `display`, so
                // earlier frames don't build up in the result.
                out[i] = uint8_t(newWeight[n[i]] + oldWeight[o[i]]);
                out[i + 1] = uint8_t(newWeight[n[i + 1]] + oldWeight[o[i + 1]]);
                out[i + 2] = uint8_t(newWeight[n[i + 2]] + oldWeight[o[i + 2]]);
            }
        }
    }
}

void MosaicFrame(Surface& dest, const Surface& source, int n) {
    const int w = std::min(dest.width, source.width), h = std::min(dest.height, source.height);
    if (n < 1 || w < 1 || h < 1 || dest.bitCount != 24 || source.bitCount != 24) return;
    const size_t destStride = size_t(dest.Stride()), sourceStride = size_t(source.Stride());
    for (int band = 0; band < h; band += n) {
        // The band's first row in memory is built block by block, then repeated up the band.
        uint8_t* first = dest.pixels.data() + size_t(band) * destStride;
        const uint8_t* from = source.pixels.data() + size_t(band) * sourceStride;
        for (int x0 = 0; x0 < w; x0 += n) {
            const uint8_t* colour = from + size_t(x0) * 3;
            const uint8_t b = colour[0], g = colour[1], r = colour[2];
            for (int x = x0, end = std::min(x0 + n, w); x < end; ++x) {
                first[size_t(x) * 3] = b;
                first[size_t(x) * 3 + 1] = g;
                first[size_t(x) * 3 + 2] = r;
            }
        }
        // The last band may be cut short: 600 rows in blocks of 160 leave 120 rows for the fourth
        // band.
        for (int row = band + 1, end = std::min(band + n, h); row < end; ++row)
            std::memcpy(dest.pixels.data() + size_t(row) * destStride, first, size_t(w) * 3);
    }
}

void TileMask(Surface& work, const Surface& mask) {
    work.Fill(0x000000);
    const int cellWidth = mask.CellWidth(), cellHeight = mask.height;
    // A cell size of 0 would keep the loops below from ever advancing.
    if (mask.Empty() || cellWidth < 1 || cellHeight < 1) return;
    for (int y = 0; y < work.height; y += cellHeight)
        for (int x = 0; x < work.width; x += cellWidth) work.BitBlt(x, y, cellWidth, cellHeight, mask, 0, 0);
}

// ---- the kinds

void RunShutter(EngineState& state, int kind, int duration, EffectRegion region) {
    const bool columns = kind == 2 || kind == 3, backwards = kind == 3 || kind == 5;
    const int64_t stepTime = duration / 16;
    for (int i = 0; i < 16; ++i) {
        // Each step copies every 16th line from offset s, so the 16 offsets together cover each
        // line of the region once, in either direction.
        const int s = backwards ? 15 - i : i;
        const uint32_t start = Now(state);
        if (columns) {
            for (int x = region.left + s; x <= region.Right(); x += 16) CopyColumn(state, x, region);
        } else {
            for (int y = region.top + s; y <= region.Bottom(); y += 16) CopyRow(state, y, region);
        }
        EndStep(state, start, stepTime);
    }
}

void RunCurtain(EngineState& state, int kind, int duration, EffectRegion region) {
    const int w = state.screen.width, h = state.screen.height;
    // Kinds 6 and 7 move across columns, 8 and 9 across rows; 7 and 9 start from the far end.
    const bool columns = kind == 6 || kind == 7, backwards = kind == 7 || kind == 9;
    // Positions are screen coordinates; the 24 lines of a step trail the position 23 pixels apart.
    const int last = columns ? w * 1170 / 640 - 1 : h * 1010 / 480 - 1;
    // At 640 pixels wide this is duration / 48, and at 480 high duration / 42, close to the 49 and
    // 43 steps those sizes take.
    const int64_t stepTime = columns ? int64_t(duration) * w / 30720 : int64_t(duration) * h / 20160;
    const auto step = [&](int p) {
        const uint32_t start = Now(state);
        for (int k = 0; k < 24; ++k) {
            const int line = p - 23 * k;
            if (columns && line >= region.left && line <= region.Right()) CopyColumn(state, line, region);
            if (!columns && line >= region.top && line <= region.Bottom()) CopyRow(state, line, region);
        }
        EndStep(state, start, stepTime);
    };
    if (backwards) {
        for (int p = last; p >= 0; p -= 24) step(p);
    } else {
        for (int p = 0; p <= last; p += 24) step(p);
    }
}

void RunCrossFade(EngineState& state, int duration, EffectRegion region) {
    // Without a duration there is nothing to fade over: the finish shows the new picture at once.
    if (duration <= 0) return;
    ScreenSurfaces& s = state.surfaces;
    // A frame rewrites only half the bytes, so the work surface must begin as the old picture.
    s.effectWork.BitBlt(0, 0, s.display.width, s.display.height, s.display, 0, 0);
    int level = 1, parity = 1;
    for (;;) {
        const uint32_t start = Now(state);
        CrossFadeFrame(s.effectWork, s.scene, s.display, region, level, parity);
        CopyToWindow(state, s.effectWork, region.Clip());
        UpdateWindow(state);
        PumpMessage(state);
        if (level == 255) break;
        // Our timer period is 1 ms, so the rule that counts an elapsed time equal to a coarse timer period
        // (one above 9 ms) as 5 ms never applies here.
        int64_t step = Since(state, start) * 256 / duration;
        // Levels follow elapsed time: at 1000 ms, a 20 ms frame moves on 20 * 256 / 1000 = 5
        // levels. A 2 ms frame gives 0, so it sleeps until 3 ms have passed and moves on 1.
        if (step == 0) {
            SleepUntil(state, start, duration / 256);
            step = 1;
        }
        // The clamp keeps the weight inside the table and makes sure level 255 is reached, which
        // is what ends the loop.
        level = int(std::min<int64_t>(level + step, 255));
        parity ^= 1;
    }
}

void RunScrollIn(EngineState& state, int kind, int duration) {
    const int w = state.screen.width, h = state.screen.height;
    const Surface& scene = state.surfaces.scene;
    // At 640 × 480 both are duration / 80, matching 80 strips of 8 columns or 6 rows.
    const int64_t across = int64_t(duration) * w / 51200, down = int64_t(duration) * h / 38400;
    const auto step = [&](int dx, int dy, int sx, int sy, int bw, int bh, int x, int y, int64_t stepTime) {
        const uint32_t start = Now(state);
        // The window picture is shifted first, and the scene strip then fills the edge this frees.
        // The other way round, the new strip would be shifted as well.
        ScrollWindow(state, dx, dy);
        CopyToWindowAt(state, scene, sx, sy, bw, bh, x, y);
        EndStep(state, start, stepTime);
    };
    switch (kind) {
        // The strip that enters first travels furthest, so kind 11 starts with the scene's right
        // edge: the strip taken from p enters at x = 0 and is shifted 8 pixels by each of the p /
        // 8 later steps, ending at p.
        case 11: for (int p = w - 8; p >= 0; p -= 8) step(8, 0, p, 0, 8, h, 0, 0, across); break;
        case 12: for (int p = 0; p < w - 7; p += 8) step(-8, 0, p, 0, 8, h, w - 8, 0, across); break;
        case 13: for (int p = h - 6; p >= 0; p -= 6) step(0, 6, 0, p, w, 6, 0, 0, down); break;
        default: for (int p = 0; p <= h - 6; p += 6) step(0, -6, 0, p, w, 6, 0, h - 6, down); break;
    }
}

void RunMaskWipe(EngineState& state, int duration, const std::string& mask, EffectRegion region) {
    PrepareMask(state, mask);
    ScreenSurfaces& s = state.surfaces;
    // Durations under 256 ms would make the unit 0 and Advance would divide by it.
    const int64_t unit = std::max(duration / 256, 1);
    int64_t threshold = 1;
    // The loop stops short of 255, the value that marks copied pixels, so pixels whose mask value
    // began at 255 are left for the finish. Skipped thresholds lose nothing, since a jump from 10
    // to 40 takes every value up to 40.
    while (threshold < 255) {
        const uint32_t start = Now(state);
        MaskWipeFrame(s.display, s.effectWork, s.scene, region, int(threshold));
        CopyToWindow(state, s.display, region.Clip());
        UpdateWindow(state);
        PumpMessage(state);
        threshold += Advance(state, start, unit, duration / 256);
    }
}

void RunMaskFade(EngineState& state, int duration, const std::string& mask, EffectRegion region) {
    PrepareMask(state, mask);
    ScreenSurfaces& s = state.surfaces;
    // The frames are drawn into the display surface itself and the work surface holds the mask, so
    // the old picture needs its own copy.
    const Surface oldPicture = s.display;
    std::vector<uint8_t> done(size_t(s.display.width) * size_t(s.display.height), 0);
    const int64_t unit = std::max(duration / 512, 1);
    int64_t level = 1;
    // A pixel with mask value 255 is finished from level 510 on, so 511 levels cover the whole
    // mask range. A slow frame may jump past the end, leaving the remaining pixels to the finish.
    while (level <= 511) {
        const uint32_t start = Now(state);
        MaskFadeFrame(s.display, oldPicture, s.scene, s.effectWork, done, region, int(level));
        CopyToWindow(state, s.display, region.Clip());
        UpdateWindow(state);
        PumpMessage(state);
        level += Advance(state, start, unit, duration / 512);
    }
}

void RunMosaic(EngineState& state, int kind, int duration) {
    ScreenSurfaces& s = state.surfaces;
    static constexpr std::array<int, 6> kGrowing{5, 10, 20, 40, 80, 160};
    const Surface* source = &s.scene;
    if (kind == 16) {
        // Kind 16 breaks up the old picture, which MosaicFrame overwrites in the display surface,
        // so each step reads from this saved copy. Other kinds read the scene directly.
        s.effectWork.BitBlt(0, 0, s.display.width, s.display.height, s.display, 0, 0);
        source = &s.effectWork;
    }
    for (int i = 0; i < int(kGrowing.size()); ++i) {
        // Blocks grow from 5 to 160 for kind 16 and shrink from 160 to 5 otherwise.
        const int n = kind == 16 ? kGrowing[size_t(i)] : kGrowing[kGrowing.size() - 1 - size_t(i)];
        const uint32_t start = Now(state);
        MosaicFrame(s.display, *source, n);
        CopyWholeToWindow(state, s.display);
        // Six steps of a tenth each use about 600 ms of a 1000 ms duration.
        EndStep(state, start, duration / 10);
    }
}

void RunHold(EngineState& state, int duration) {
    ScreenSurfaces& s = state.surfaces;
    s.effectWork.BitBlt(0, 0, s.display.width, s.display.height, s.display, 0, 0);
    for (int round = 0; round < 10; ++round) {
        const uint32_t start = Now(state);
        // Each pass only looks at the queue: sleeping 2 ms for each of H passes would stretch every round
        // far beyond the duration the script asked for.
        for (int i = 0; i < state.screen.height; ++i) PumpMessageNoSleep(state);
        CopyWholeToWindow(state, s.display);
        s.effectWork.BitBlt(0, 0, s.display.width, s.display.height, s.display, 0, 0);
        UpdateWindow(state);
        // Ten rounds of a tenth each fill the duration, and time spent pumping messages counts
        // towards the round.
        SleepUntil(state, start, duration / 10);
    }
}

}  // namespace vantrelle
