// Painting straight onto the display surface (the draw… family, ofscpy) and the window (blt), the
// standing images' opacity (tal), and the bar gauges and number displays that the scene refresh draws
// (bar, prnum and their clears).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "graphics/gauges.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "text/buttons.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

int32_t ReadNextNumber(EngineState& state) {
    ReadComma(state);
    return ReadExpression(state);
}

// A colour argument: "#rrggbb" as it stands, or a string that holds it.
uint32_t ReadColourArgument(EngineState& state) {
    if (SkipBlanks(state) == '#') {
        const int32_t digitsAt = state.scriptPos + 1;
        const size_t available = size_t(std::max(0, state.script.length - digitsAt));
        const uint32_t rgb =
            ParseColourDigits(state, std::string_view(state.script.Data() + digitsAt, std::min<size_t>(6, available)));
        state.scriptPos += 7;
        SkipBlanks(state);
        return rgb;
    }
    const std::string text(ReadString(state));
    if (text.empty() || text[0] != '#') ParseColourDigits(state, "");  // reports the colour syntax error
    return ParseColourDigits(state, std::string_view(text).substr(1));
}

// Marks x ≤ · ≤ right, y ≤ · ≤ bottom dirty; sums of script values are made in 64 bits and brought back
// within a range the dirty rectangle arithmetic cannot overflow (it clamps to the screen anyway).
void MarkDirty(EngineState& state, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    static constexpr int64_t kFar = int64_t(1) << 30;
    const auto near = [](int64_t v) { return int(std::clamp(v, -kFar, kFar)); };
    AddDirty(state, near(left), near(top), near(right), near(bottom));
}

// ---- drawing on the display surface (shown by `draw` or the next transition's finish)

void CommandDrawclear(EngineState& state) { state.surfaces.display.Fill(0x000000); }

void CommandDrawfill(EngineState& state) {
    const int32_t red = ReadExpression(state);
    const int32_t green = ReadNextNumber(state);
    const int32_t blue = ReadNextNumber(state);
    // Each component is taken as a byte, as a colour made of three bytes would take it.
    state.surfaces.display.Fill((uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF));
}

void CommandDrawbg(EngineState& state) {
    state.surfaces.display.BitBlt(0, 0, state.screen.width, state.screen.height, state.surfaces.background, 0, 0);
}

void CommandDrawbg2(EngineState& state) {
    const int32_t centreX = ReadExpression(state);
    const int32_t centreY = ReadNextNumber(state);
    const int32_t scaleX = ReadNextNumber(state);
    const int32_t scaleY = ReadNextNumber(state);
    const int32_t degrees = ReadNextNumber(state);
    Surface& background = state.surfaces.background;
    background.transMode = ModeCopy;
    background.cellCount = 1;
    background.cell = 0;
    background.alpha = 255;
    background.BlitTransformed(state.surfaces.display, centreX, centreY, scaleX, scaleY, degrees);
}

// The sprite's cell (kept within 0..cellCount: the blitters show the last cell for cellCount) and its
// opacity (0..255), as drawsp and drawsp2 set them before drawing.
Surface& PrepareSprite(EngineState& state, int32_t number, int32_t cell, int32_t alpha) {
    Surface& surface = SpriteAt(state, number).surface;
    surface.cell = std::clamp(cell, 0, std::max(surface.cellCount, 0));
    surface.alpha = std::clamp(alpha, 0, 255);
    return surface;
}

void CommandDrawsp(EngineState& state) {
    const int32_t number = ReadExpression(state);
    const int32_t cell = ReadNextNumber(state);
    const int32_t alpha = ReadNextNumber(state);
    const int32_t x = ReadNextNumber(state);
    const int32_t y = ReadNextNumber(state);
    Surface& sprite = PrepareSprite(state, number, cell, alpha);
    sprite.Blit(state.surfaces.display, std::nullopt, x, y, state.screen.width, state.screen.height);
}

void CommandDrawsp2(EngineState& state) {
    const int32_t number = ReadExpression(state);
    const int32_t cell = ReadNextNumber(state);
    const int32_t alpha = ReadNextNumber(state);
    const int32_t centreX = ReadNextNumber(state);
    const int32_t centreY = ReadNextNumber(state);
    const int32_t scaleX = ReadNextNumber(state);
    const int32_t scaleY = ReadNextNumber(state);
    const int32_t degrees = ReadNextNumber(state);
    Surface& sprite = PrepareSprite(state, number, cell, alpha);
    sprite.BlitTransformed(state.surfaces.display, centreX, centreY, scaleX, scaleY, degrees);
}

void CommandDrawtext(EngineState& state) { ComposeTextWindow(state, state.surfaces.display, std::nullopt, true); }

void CommandDraw(EngineState& state) { PresentDisplay(state); }

void CommandOfscpy(EngineState& state) {
    state.surfaces.display.BitBlt(0, 0, state.screen.width, state.screen.height, state.surfaces.window, 0, 0);
}

// The rectangle (sx, sy, sw, sh) of the 24-bit `source` stretched over (dx, dy, dw, dh) of the window
// picture, each window pixel taking the source pixel its place falls on. Window pixels whose source pixel
// lies outside the picture are left alone; non-positive sizes draw nothing. 64-bit arithmetic throughout.
void StretchToWindow(EngineState& state, const Surface& source, int64_t dx, int64_t dy, int64_t dw, int64_t dh,
                     int64_t sx, int64_t sy, int64_t sw, int64_t sh) {
    Surface& window = state.surfaces.window;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || source.Empty() || !source.HoldsRows(24)) return;
    const int64_t left = std::max<int64_t>(dx, 0), right = std::min<int64_t>(dx + dw, window.width);
    const int64_t top = std::max<int64_t>(dy, 0), bottom = std::min<int64_t>(dy + dh, window.height);
    if (right <= left || bottom <= top) return;
    for (int64_t y = top; y < bottom; ++y) {
        const int64_t from = sy + (y - dy) * sh / dh;
        if (from < 0 || from >= source.height) continue;
        const uint8_t* in = source.Row(int(from));
        uint8_t* out = window.Row(int(y));
        for (int64_t x = left; x < right; ++x) {
            const int64_t at = sx + (x - dx) * sw / dw;
            if (at < 0 || at >= source.width) continue;
            std::copy_n(in + size_t(at) * 3, 3, out + size_t(x) * 3);
        }
    }
    MarkWindowChanged(state, ClipRect{int(left), int(top), int(right - 1), int(bottom - 1)});
}

// blt: a rectangle of the btndef picture straight onto the window, shown at once.
void CommandBlt(EngineState& state) {
    const int32_t dx = ReadExpression(state);
    const int32_t dy = ReadNextNumber(state);
    const int32_t dw = ReadNextNumber(state);
    const int32_t dh = ReadNextNumber(state);
    const int32_t sx = ReadNextNumber(state);
    const int32_t sy = ReadNextNumber(state);
    int32_t sw = dw, sh = dh;
    if (SkipBlanks(state) == ',') {
        sw = ReadNextNumber(state);
        sh = ReadNextNumber(state);
    }
    const Surface& image = state.buttons.image;
    if (image.bitCount == 24) {
        StretchToWindow(state, image, dx, dy, dw, dh, sx, sy, sw, sh);
    } else {
        Surface converted;
        if (converted.CreateBlank(image.width, image.height, 24)) converted.BitBlt(0, 0, image.width, image.height, image, 0, 0);
        StretchToWindow(state, converted, dx, dy, dw, dh, sx, sy, sw, sh);
    }
    UpdateWindow(state);
}

// ---- standing-image opacity

void CommandTal(EngineState& state) {
    const int index = ReadSlotPosition(state, false);
    const int32_t alpha = ReadNextNumber(state);
    ReadComma(state);
    if (index >= 0) {
        if (!state.textOutput.keepForStandingImages) HideTextWindow(state);
        StandingSlot& slot = state.scene.slots[size_t(index)];
        slot.surface.alpha = std::clamp(alpha, 0, 255);
        if (!slot.surface.Empty())
            MarkDirty(state, slot.x, slot.y, int64_t(slot.x) + slot.surface.CellWidth() + 1,
                      int64_t(slot.y) + slot.surface.height + 1);
    }
    RunEffectArgument(state);
}

// ---- gauges and number displays

int ReadGaugeNumber(EngineState& state, std::string_view utf8Message) {
    const int32_t n = ReadExpression(state);
    if (n < 0 || n >= kGaugeSlots) ReportError(state, "エラー", FormatMessage(utf8Message, int64_t(n)));
    return n;
}

void MarkBar(EngineState& state, const BarSlot& bar) {
    MarkDirty(state, bar.x, bar.y, int64_t(bar.x) + bar.width, int64_t(bar.y) + bar.height);
}
void MarkNumber(EngineState& state, const NumberSlot& number) {
    MarkDirty(state, number.x, number.y, int64_t(number.x) + 3 * int64_t(number.charWidth),
              int64_t(number.y) + number.charHeight);
}

void CommandBar(EngineState& state) {
    const int n = ReadGaugeNumber(state, "bar番号%dが範囲（0～99）外です。");
    BarSlot& bar = state.gauges.bars[size_t(n)];
    if (bar.x != -1) MarkBar(state, bar);
    BarSlot next;
    next.value = ReadNextNumber(state);
    next.x = ReadNextNumber(state);
    next.y = ReadNextNumber(state);
    next.width = ReadNextNumber(state);
    next.height = ReadNextNumber(state);
    next.maximum = ReadNextNumber(state);
    ReadComma(state);
    next.colour = ReadColourArgument(state);
    bar = next;
    MarkBar(state, bar);
}

void CommandBarclear(EngineState& state) {
    for (BarSlot& bar : state.gauges.bars) bar.x = -1;
}

void CommandPrnum(EngineState& state) {
    const int n = ReadGaugeNumber(state, "prnum番号%dが範囲（0～99）外です。");
    NumberSlot& number = state.gauges.numbers[size_t(n)];
    if (number.x != -1) MarkNumber(state, number);
    NumberSlot next;
    next.value = ReadNextNumber(state);
    next.x = ReadNextNumber(state);
    next.y = ReadNextNumber(state);
    next.charWidth = ReadNextNumber(state);
    next.charHeight = ReadNextNumber(state);
    ReadComma(state);
    next.colour = ReadColourArgument(state);
    number = next;
    MarkNumber(state, number);
}

void CommandPrnumclear(EngineState& state) {
    for (NumberSlot& number : state.gauges.numbers) number.x = -1;
}

}  // namespace

void RegisterDrawingCommands(CommandTable& table) {
    table.Register("bar", CommandBlock::Game, CommandBar);
    table.Register("barclear", CommandBlock::Game, CommandBarclear);
    table.Register("blt", CommandBlock::Game, CommandBlt);
    table.Register("draw", CommandBlock::Game, CommandDraw);
    table.Register("drawbg", CommandBlock::Game, CommandDrawbg);
    table.Register("drawbg2", CommandBlock::Game, CommandDrawbg2);
    table.Register("drawclear", CommandBlock::Game, CommandDrawclear);
    table.Register("drawfill", CommandBlock::Game, CommandDrawfill);
    table.Register("drawsp", CommandBlock::Game, CommandDrawsp);
    table.Register("drawsp2", CommandBlock::Game, CommandDrawsp2);
    table.Register("drawtext", CommandBlock::Game, CommandDrawtext);
    table.Register("ofscpy", CommandBlock::Game, CommandOfscpy);
    table.Register("prnum", CommandBlock::Game, CommandPrnum);
    table.Register("prnumclear", CommandBlock::Game, CommandPrnumclear);
    table.Register("tal", CommandBlock::Game, CommandTal);
}

}  // namespace vantrelle
