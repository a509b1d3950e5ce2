// The scene's commands: bg, ld, cl, repaint, texthide/textshow and the standing-image settings.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

// Background names, slot names and the order string are kept to this many bytes.
constexpr size_t kMaxSceneNameBytes = 255;

std::string CutName(std::string_view text) { return std::string(text.substr(0, kMaxSceneNameBytes)); }

// The slot's picture on the screen, one pixel more on the far sides; nothing for a slot without a picture.
void MarkSlotDirty(EngineState& state, const StandingSlot& slot) {
    if (slot.surface.Empty()) return;
    AddDirty(state, slot.x, slot.y, slot.x + slot.surface.CellWidth() + 1, slot.y + slot.surface.height + 1);
}

void HideWindowForStandingImages(EngineState& state) {
    if (!state.textOutput.keepForStandingImages) HideTextWindow(state);
}

// A plain background: a blank of the screen size, or of the placed background's size while bgalia is on,
// filled with `rgb`; `name` is what the script gave ("#rrggbb", "black" or "white").
void SetBackgroundFill(EngineState& state, std::string_view name, uint32_t rgb) {
    SceneState& scene = state.scene;
    Surface& background = state.surfaces.background;
    scene.bgName = CutName(name);
    background.Reset();
    if (scene.bgOffsetX != -1) background.CreateBlank(scene.bgWidth, scene.bgHeight, 24);
    else background.CreateBlank(state.screen.width, state.screen.height, 24);
    background.Fill(rgb);
}

// A background picture: loaded opaque; one that is not the screen's size is centred on black.
void SetBackgroundPicture(EngineState& state, std::string_view specification) {
    SceneState& scene = state.scene;
    Surface& background = state.surfaces.background;
    const int w = state.screen.width, h = state.screen.height;
    scene.bgName = CutName(specification);
    LoadImage(state, background, specification);
    background.transMode = ModeCopy;
    const int visibleWidth = background.CellWidth();
    if (visibleWidth == w && background.height == h) return;
    Surface& work = state.surfaces.effectWork;
    work.Fill(0x000000);
    work.BitBlt(w / 2 - visibleWidth / 2, h / 2 - background.height / 2, visibleWidth, background.height, background,
                0, 0);
    background.Reset();
    background.CreateBlank(w, h, 24);
    background.BitBlt(0, 0, w, h, work, 0, 0);
}

}  // namespace

// The argument of bg given through a string variable or an alias: a colour or a word when its text is one,
// otherwise an image specification.
void SetBackgroundFromText(EngineState& state, const std::string& text) {
    if (!text.empty() && text[0] == '#') {
        const uint32_t rgb = ParseColourDigits(state, std::string_view(text).substr(1));
        SetBackgroundFill(state, std::string_view(text).substr(0, 7), rgb);
    } else if (text == "black" || text == "white") {
        SetBackgroundFill(state, text, text == "white" ? 0xFFFFFF : 0x000000);
    } else {
        SetBackgroundPicture(state, text);
    }
}

namespace {

// bg's first argument: a quoted image specification, "#rrggbb" or the words black and white written as they
// are, or a string variable or alias that holds one of these.
void ReadBackground(EngineState& state) {
    const uint8_t first = SkipBlanks(state);
    if (IsStringQuote(first)) {
        const std::string specification(ReadString(state));
        SetBackgroundPicture(state, specification);
        return;
    }
    if (first == '#') {
        const size_t start = size_t(state.scriptPos) + 1;
        const size_t available = size_t(state.script.length) > start ? size_t(state.script.length) - start : 0;
        const std::string_view digits(state.script.Data() + start, std::min<size_t>(6, available));
        const uint32_t rgb = ParseColourDigits(state, digits);
        state.scriptPos += 7;
        SkipBlanks(state);
        SetBackgroundFill(state, std::string_view(state.script.Data() + start - 1, digits.size() + 1), rgb);
        return;
    }
    const int32_t wordStart = state.scriptPos;
    TokenBuffer word;
    ReadToken(state, word);
    const std::string_view w(word);
    if (w == "black" || w == "white") {
        SetBackgroundFill(state, w, w == "white" ? 0xFFFFFF : 0x000000);
        return;
    }
    state.scriptPos = wordStart;
    SetBackgroundFromText(state, std::string(ReadString(state)));
}

void CommandBg(EngineState& state) {
    HideTextWindow(state);
    ReadBackground(state);
    for (StandingSlot& slot : state.scene.slots) {
        slot.name.clear();
        slot.surface.ReleaseBitmap();
    }
    state.scene.dirty = DirtyRect{0, 0, state.screen.width, state.screen.height};
    ReadComma(state);
    RunEffectArgument(state);
}

void CommandLd(EngineState& state) {
    const int index = ReadSlotPosition(state, false);
    ReadComma(state);
    const std::string specification(ReadString(state));
    ReadComma(state);
    if (index >= 0) {
        HideWindowForStandingImages(state);
        SceneState& scene = state.scene;
        StandingSlot& slot = scene.slots[size_t(index)];
        MarkSlotDirty(state, slot);
        slot.name = CutName(specification);
        LoadImage(state, slot.surface, specification);
        const int visibleWidth = slot.surface.CellWidth();
        slot.x = scene.anchorX[size_t(index)] - visibleWidth / 2;
        slot.y = scene.underline - slot.surface.height;
        AddDirty(state, slot.x, slot.y, slot.x + visibleWidth + 1, scene.underline + 1);
    }
    RunEffectArgument(state);
}

void ClearSlot(EngineState& state, StandingSlot& slot) {
    MarkSlotDirty(state, slot);
    slot.surface.ReleaseBitmap();
    slot.name.clear();
}

void CommandCl(EngineState& state) {
    const int index = ReadSlotPosition(state, true);
    ReadComma(state);
    if (index >= 0) {
        HideWindowForStandingImages(state);
        if (index == 3) {
            for (StandingSlot& slot : state.scene.slots) ClearSlot(state, slot);
        } else {
            ClearSlot(state, state.scene.slots[size_t(index)]);
        }
    }
    RunEffectArgument(state);
}

void CommandRepaint(EngineState& state) {
    RefreshScene(state, std::nullopt);
    RunEffect(state, 1, 0, std::string(), std::nullopt);
}

void CommandHumanorder(EngineState& state) {
    state.scene.humanOrder = CutName(ReadString(state));
    AddDirty(state, 0, 0, state.screen.width, state.screen.height);
    ReadComma(state);
    RunEffectArgument(state);
}

void CommandHumanz(EngineState& state) {
    const int32_t z = ReadExpression(state);
    if (z < 0 || z > 999) ReportError(state, "エラー", "humanz指定が範囲外です。");
    state.scene.humanZ = z;
}

// Slot positions are computed from these with the picture's size added; no screen or picture comes near
// this bound, and kept within it no sum of them can overflow.
constexpr int32_t kFarPosition = 1 << 24;
int32_t ReadSlotCoordinate(EngineState& state) { return std::clamp(ReadExpression(state), -kFarPosition, kFarPosition); }

void CommandUnderline(EngineState& state) { state.scene.underline = ReadSlotCoordinate(state); }

void CommandHumanpos(EngineState& state) {
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0) ReadComma(state);
        state.scene.anchorX[i] = ReadSlotCoordinate(state);
    }
}

void CommandWindowback(EngineState& state) { state.scene.windowBack = true; }

void CommandBgalia(EngineState& state) {
    SceneState& scene = state.scene;
    scene.bgOffsetX = ReadExpression(state);
    ReadComma(state);
    scene.bgOffsetY = ReadExpression(state);
    ReadComma(state);
    scene.bgWidth = ReadExpression(state);
    ReadComma(state);
    scene.bgHeight = ReadExpression(state);
}

// The text window's rectangle recomposed with or without its characters, shown with the window's effect.
void SetTextHidden(EngineState& state, bool hidden) {
    state.textOutput.textHidden = hidden;
    const TextWindow& window = state.textWindow;
    const ClipRect rect{std::max(window.windowLeft, 0), std::max(window.windowTop, 0),
                        std::min(window.windowRight, state.screen.width - 1) + 1,
                        std::min(window.windowBottom, state.screen.height - 1) + 1};
    // An empty rectangle still goes through the effect, which clears the dirty rectangle (and reports an
    // undefined window effect) before it finds nothing to show.
    RefreshScene(state, rect);
    const WindowEffectSetting& effect = state.textOutput.windowEffect;
    RunEffect(state, effect.number, effect.duration, effect.image, rect);
}

void CommandTexthide(EngineState& state) { SetTextHidden(state, true); }
void CommandTextshow(EngineState& state) { SetTextHidden(state, false); }

}  // namespace

int ReadSlotPosition(EngineState& state, bool allowAll) {
    std::string word;
    const uint8_t next = SkipBlanks(state);
    if (IsStringQuote(next) || next == '$') {
        word.assign(ReadString(state));
    } else {
        TokenBuffer token;
        ReadToken(state, token);
        word = token;
    }
    if (word.size() != 1) return -1;
    switch (word[0]) {
        case 'l': case 'L': return 0;
        case 'c': case 'C': return 1;
        case 'r': case 'R': return 2;
        case 'a': case 'A': return allowAll ? 3 : -1;
        default: return -1;
    }
}

void RegisterSceneCommands(CommandTable& table) {
    table.Register("bg", CommandBlock::Game, CommandBg);
    table.Register("bgalia", CommandBlock::Define, CommandBgalia);
    table.Register("cl", CommandBlock::Game, CommandCl);
    table.Register("humanorder", CommandBlock::Game, CommandHumanorder);
    table.Register("humanpos", CommandBlock::Define, CommandHumanpos);
    table.Register("humanz", CommandBlock::Define, CommandHumanz);
    table.Register("ld", CommandBlock::Game, CommandLd);
    table.Register("repaint", CommandBlock::Game, CommandRepaint);
    table.Register("texthide", CommandBlock::Game, CommandTexthide);
    table.Register("textshow", CommandBlock::Game, CommandTextshow);
    table.Register("underline", CommandBlock::Define, CommandUnderline);
    table.Register("windowback", CommandBlock::Define, CommandWindowback);
}

}  // namespace vantrelle
