// Drawing the bar gauges and the number displays into the scene surface.
#include "graphics/gauges.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "graphics/mul_table.h"
#include "graphics/sjis_faces.h"

namespace vantrelle {
namespace {

// Whether the rectangle x ≤ · < x + width, y ≤ · < y + height meets the inclusive clip. 64-bit, so
// positions and sizes near the 32-bit limits cannot wrap.
bool Meets(int64_t x, int64_t y, int64_t width, int64_t height, const ClipRect& clip) {
    // The far edges are exclusive, hence the strict comparison: x 10 with width 5 covers 10..14,
    // so it meets a clip starting at 14 (15 > 14) but not one starting at 15.
    return x <= clip.right && y <= clip.bottom && x + width > clip.left && y + height > clip.top;
}

void DrawBar(Surface& scene, const BarSlot& bar, const ClipRect& clip) {
    // A slot with no maximum set has no ratio to draw, and the division below would fail on zero.
    if (bar.maximum == 0) return;
    // Multiplied in 64 bits before dividing, so the product cannot overflow and the fraction is
    // lost only once: width 200, value 30, maximum 80 gives 6000 / 80 = 75 pixels.
    const int64_t filled = int64_t(bar.width) * bar.value / bar.maximum;
    if (filled <= 0) return;
    const int64_t left = std::max<int64_t>(bar.x, clip.left);
    const int64_t top = std::max<int64_t>(bar.y, clip.top);
    // The clip is inclusive while right and bottom are exclusive, hence the + 1.
    const int64_t right = std::min<int64_t>(int64_t(bar.x) + filled, int64_t(clip.right) + 1);
    const int64_t bottom = std::min<int64_t>(int64_t(bar.y) + bar.height, int64_t(clip.bottom) + 1);
    if (right <= left || bottom <= top) return;
    const uint32_t rgb = bar.colour;
    // Red and blue change places for FillRect: 0xFF8000 becomes 0x0080FF.
    const uint32_t colorref = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    scene.FillRect(int(left), int(top), int(right), int(bottom), colorref);
}

// The digits at three times their size: white on black, 9 × charWidth by 3 × charHeight, cut to the
// screen as the screen-size work surface would cut them. Coverage bytes, rows top-down.
struct BigDigits {
    // Sizes after the cut to the screen; width is also the row stride of coverage.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
};

BigDigits RenderBigDigits(EngineState& state, const NumberSlot& number) {
    BigDigits big;
    const int64_t cellWidth = int64_t(number.charWidth) * 3, cellHeight = int64_t(number.charHeight) * 3;
    const int maxSide = platform::FontRasterizer::kMaxBoxSide;
    // An unusable cell size returns with coverage empty, which InkOf takes as nothing to draw. The
    // upper limit also keeps the int casts below in range.
    if (cellWidth < 1 || cellHeight < 1 || cellWidth > maxSide || cellHeight > maxSide) return big;
    big.width = int(std::min<int64_t>(cellWidth * 3, state.screen.width));
    big.height = int(std::min<int64_t>(cellHeight, state.screen.height));
    big.coverage.assign(size_t(big.width) * size_t(big.height), 0);
    char text[16];
    // Right-aligned in three places: 7 becomes two spaces and "7", while 1234 is written whole and
    // loses its last digit in the loop below.
    std::snprintf(text, sizeof text, "%3d", number.value);
    platform::CoverageBitmap cell;
    platform::CellRequest request{kFixedPitchGothic, int(cellHeight), int(cellWidth), false, int(cellWidth),
                                  int(cellHeight)};
    // Only the first three characters reach the 9-character-wide area that is read back.
    for (int k = 0; k < 3 && text[k] != '\0'; ++k) {
        if (text[k] == ' ') continue;
        // A character that cannot be drawn leaves its cell blank; the others keep their places.
        if (!state.glyphs.Fonts().DrawCell(request, std::string_view(text + k, 1), cell)) continue;
        const int64_t left = cellWidth * k;
        for (int y = 0; y < std::min(cell.height, big.height); ++y)
            for (int64_t x = 0; x < cell.width && left + x < big.width; ++x) {
                uint8_t& out = big.coverage[size_t(y) * size_t(big.width) + size_t(left + x)];
                // The larger coverage wins, so where cells overlap a later one cannot erase the
                // ink of an earlier one.
                out = std::max(out, cell.At(int(x), y));
            }
    }
    return big;
}

// The 3 × 3 block at (3i, 3j) weighed 1 2 1 / 2 4 2 / 1 2 1 over 16; samples outside the area count as 0.
int BlockCoverage(const BigDigits& big, int i, int j) {
    // The weights add up to 16, so a fully covered block gives 255 × 16 / 16 = 255 and the result
    // always fits a byte. If only the first column lies inside the area, the result is 255 × 4 /
    // 16 = 63.
    static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    int sum = 0;
    for (int dy = 0; dy < 3; ++dy) {
        const int y = j * 3 + dy;
        if (y >= big.height) break;
        for (int dx = 0; dx < 3; ++dx) {
            const int x = i * 3 + dx;
            if (x >= big.width) break;
            sum += kWeights[dy][dx] * big.coverage[size_t(y) * size_t(big.width) + size_t(x)];
        }
    }
    return sum / 16;
}

// The display's ink, rasterised again only when its value or cell size changed since the last refresh.
const NumberInk& InkOf(EngineState& state, int index) {
    const NumberSlot& number = state.gauges.numbers[size_t(index)];
    NumberInk& ink = state.gauges.inks[size_t(index)];
    // Colour and position are not compared because DrawNumber applies them afresh at each draw.
    if (ink.valid && ink.value == number.value && ink.charWidth == number.charWidth &&
        ink.charHeight == number.charHeight)
        return ink;
    // Marked valid before rendering, so a size that cannot be rendered is remembered as empty ink
    // and not tried again until the value or cell size changes.
    ink = NumberInk{true, number.value, number.charWidth, number.charHeight, 0, 0, {}};
    const BigDigits big = RenderBigDigits(state, number);
    if (big.coverage.empty()) return ink;
    // One output pixel per 3 × 3 block: charWidth 12 gives 108 big columns and 36 here. Both
    // widths are cut to the screen separately, so at charWidth 100 on a 640-wide screen the ink
    // has 300 columns, but those from 214 on start past the big picture and stay 0.
    ink.width = int(std::min<int64_t>(int64_t(number.charWidth) * 3, state.screen.width));
    ink.height = int(std::min<int64_t>(number.charHeight, state.screen.height));
    ink.coverage.resize(size_t(ink.width) * size_t(ink.height));
    for (int j = 0; j < ink.height; ++j)
        for (int i = 0; i < ink.width; ++i) ink.coverage[size_t(j) * size_t(ink.width) + size_t(i)] = uint8_t(BlockCoverage(big, i, j));
    return ink;
}

void DrawNumber(EngineState& state, int index, const ClipRect& clip) {
    const NumberSlot& number = state.gauges.numbers[size_t(index)];
    const NumberInk& ink = InkOf(state, index);
    if (ink.coverage.empty()) return;
    Surface& scene = state.surfaces.scene;
    // Lowest byte first, giving blue, green, red as the pixels of a 24-bit row are stored.
    const uint8_t colour[3] = {uint8_t(number.colour), uint8_t(number.colour >> 8), uint8_t(number.colour >> 16)};
    // The rows are written directly below, so the area is held to the surface itself as well as to
    // the clip.
    const int64_t left = std::max<int64_t>({number.x, clip.left, 0});
    const int64_t top = std::max<int64_t>({number.y, clip.top, 0});
    const int64_t right = std::min<int64_t>({int64_t(number.x) + ink.width, int64_t(clip.right) + 1, scene.width});
    const int64_t bottom = std::min<int64_t>({int64_t(number.y) + ink.height, int64_t(clip.bottom) + 1, scene.height});
    for (int64_t y = top; y < bottom; ++y) {
        uint8_t* row = scene.Row(int(y));
        // top is never less than number.y, nor left less than number.x, so the offsets into the
        // ink cannot be negative when part of the number is cut off.
        const uint8_t* c = ink.coverage.data() + size_t(y - number.y) * size_t(ink.width);
        for (int64_t x = left; x < right; ++x) {
            const int cover = c[x - number.x];
            uint8_t* p = row + size_t(x) * 3;
            // Picture and colour are mixed in proportion to the coverage; the minimum keeps the
            // sum from wrapping round in the byte.
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, Mul(p[k], 255 - cover) + Mul(colour[k], cover)));
        }
    }
}

}  // namespace

void DrawGauges(EngineState& state, const ClipRect& clip) {
    Surface& scene = state.surfaces.scene;
    // DrawNumber steps through the rows three bytes per pixel, so any other depth, or a surface
    // without rows, is left alone.
    if (scene.bitCount != 24 || !scene.HoldsRows(24)) return;
    // Only x = −1 means off; a bar at another negative x is drawn with its left part cut. Slots
    // are drawn in index order, so later bars cover earlier ones and the numbers cover them all.
    for (const BarSlot& bar : state.gauges.bars)
        if (bar.x != -1 && Meets(bar.x, bar.y, bar.width, bar.height, clip)) DrawBar(scene, bar, clip);
    for (int i = 0; i < kGaugeSlots; ++i) {
        const NumberSlot& number = state.gauges.numbers[size_t(i)];
        // The test spans four character widths but the ink three at most; a clip touching only the
        // fourth passes here, and DrawNumber's limits then leave nothing to draw.
        if (number.x != -1 && Meets(number.x, number.y, int64_t(number.charWidth) * 4, number.charHeight, clip))
            DrawNumber(state, i, clip);
    }
}

}  // namespace vantrelle
