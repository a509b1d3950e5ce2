// The lookback's sprite text (logsp family): any text laid out as the text window lays out a page, drawn
// into a sprite with one cell per colour, each the text in its colour beside its coverage mask.
#include <algorithm>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "graphics/image_spec.h"
#include "graphics/sprites.h"
#include "text/lookback.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

// The name such sprites carry: save files leave them out, as the lookback text is not the game's.
constexpr std::string_view kLookbackSpriteName = "bklg";

struct SpriteText {
    int number = 0;
    std::string text;
    int x = 0, y = 0;
    std::vector<uint32_t> colours;  // 0xRRGGBB, one cell each
};

// Cell positions as the lookback draws a page: a line feed starts the next line, "(base/ruby)" shows its
// base, every other byte pair is one cell.
template <class Draw>
void LayOut(std::string_view text, Draw&& draw) {
    int column = 0, line = 0;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        if (b == '\n') {
            ++line;
            column = 0;
            ++i;
            continue;
        }
        if (b == '(' || b == ')') {
            ++i;
            continue;
        }
        if (b == '/') {  // the ruby text of a group is not drawn in sprites
            const size_t close = text.find(')', i);
            i = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        draw(column++, line, b, i + 1 < text.size() ? uint8_t(text[i + 1]) : uint8_t(' '));
        i += 2;
    }
}

void BuildSprite(EngineState& state, const SpriteText& t, bool visible) {
    const TextWindow& w = state.textWindow;
    const GlyphStyle style = TextWindowStyle(state);
    const int shadow = w.shadow ? (w.shadowOffsetSet ? std::max(w.shadowDx, w.shadowDy) : 1) : 0;
    const int64_t cellWidth = int64_t(std::max(w.charsPerLine, 1)) * w.pitchX + shadow + 4;
    const int64_t height = int64_t(std::max(w.lineCount, 1)) * w.pitchY + shadow + 4;
    const int64_t cells = int64_t(t.colours.size());
    SpriteSlot& sprite = SpriteAt(state, t.number);
    if (sprite.Loaded() && sprite.visible) MarkSpriteDirty(state, sprite);
    sprite.surface.Reset();
    if (cellWidth * 2 * cells > Surface::kMaxSide || height > Surface::kMaxSide ||
        !sprite.surface.CreateBlank(int(cellWidth * 2 * cells), int(height), 24))
        return;
    Surface ink;
    TextLayer coverage;
    if (!ink.CreateBlank(int(cellWidth), int(height), 24) || !coverage.Create(int(cellWidth), int(height))) return;
    for (int64_t k = 0; k < cells; ++k) {
        ink.Fill(0x000000);
        coverage.Clear();
        const uint32_t rgb = t.colours[size_t(k)];
        const TextColour colour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
        LayOut(t.text, [&](int column, int line, uint8_t first, uint8_t second) {
            if (column >= w.charsPerLine || line >= w.lineCount) return;
            state.glyphs.RenderGlyph(style, 2 + column * w.pitchX, 2 + line * w.pitchY, first, second, colour, ink, coverage);
        });
        const int left = int(2 * cellWidth * k);
        sprite.surface.BitBlt(left, 0, int(cellWidth), int(height), ink, 0, 0);
        for (int y = 0; y < int(height); ++y) {
            uint8_t* mask = sprite.surface.Row(y) + size_t(left + cellWidth) * 3;
            const uint8_t* c = coverage.coverage.Row(y);
            for (int x = 0; x < int(cellWidth); ++x, mask += 3) mask[0] = mask[1] = mask[2] = uint8_t(255 - c[x]);
        }
    }
    Surface& s = sprite.surface;
    s.premultiplied = true;  // the ink is the colour already weighed by its coverage, as text images hold it
    s.transMode = ModeAlpha;
    s.cellCount = int32_t(std::max<int64_t>(cells, 1));
    s.cell = 0;
    s.animMode = 3;  // cells change only when a script says so
    s.cellDuration = int32_t(kAnimModeStopDuration);
    s.cellDurations.clear();
    s.animStartTime = state.platform->Ticks();
    sprite.name = std::string(kLookbackSpriteName);
    sprite.x = t.x;
    sprite.y = t.y;
    sprite.visible = visible;
    if (visible) MarkSpriteDirty(state, sprite);
}

// The colours after the position: "#rrggbb" each, white when none is given.
std::vector<uint32_t> ReadColours(EngineState& state) {
    std::vector<uint32_t> colours;
    while (SkipBlanks(state) == ',') {
        ReadComma(state);
        if (SkipBlanks(state) != '#') break;
        colours.push_back(ReadColourLiteral(state));
    }
    if (colours.empty()) colours.push_back(0xFFFFFF);
    return colours;
}

SpriteText ReadSpriteText(EngineState& state) {
    SpriteText t;
    t.number = ReadExpression(state);
    ReadComma(state);
    t.text = std::string(ReadString(state));
    ReadComma(state);
    t.x = ReadExpression(state);
    ReadComma(state);
    t.y = ReadExpression(state);
    return t;
}

void LogSprite(EngineState& state, bool visible) {
    SpriteText t = ReadSpriteText(state);
    t.colours = ReadColours(state);
    BuildSprite(state, t, visible);
}

// logsp2: its own font size and pitches for this sprite; the window's settings come back afterwards.
void LogSprite2(EngineState& state, bool visible) {
    SpriteText t = ReadSpriteText(state);
    int32_t size[4];
    for (int32_t& v : size) {
        ReadComma(state);
        v = ReadExpression(state);
    }
    t.colours = ReadColours(state);
    TextWindow& w = state.textWindow;
    const int keep[4] = {w.fontWidth, w.fontHeight, w.pitchX, w.pitchY};
    w.fontWidth = size[0];
    w.fontHeight = size[1];
    w.pitchX = size[0] + size[2];
    w.pitchY = size[1] + size[3];
    BuildSprite(state, t, visible);
    w.fontWidth = keep[0];
    w.fontHeight = keep[1];
    w.pitchX = keep[2];
    w.pitchY = keep[3];
}

void CommandLogsp(EngineState& state) { LogSprite(state, true); }
void CommandLogsph(EngineState& state) { LogSprite(state, false); }
void CommandLogsp2(EngineState& state) { LogSprite2(state, true); }
void CommandLogsph2(EngineState& state) { LogSprite2(state, false); }

void CommandLookbacksp(EngineState& state) {
    LookbackSettings& s = state.lookbackSettings;
    s.olderSprite = ReadExpression(state);
    ReadComma(state);
    s.newerSprite = ReadExpression(state);
    SpriteAt(state, s.olderSprite);  // the range check, at the command that names them
    SpriteAt(state, s.newerSprite);
    s.spriteButtons = true;
}

}  // namespace

void RegisterLookbackSpriteCommands(CommandTable& table) {
    constexpr CommandBlock game = CommandBlock::Game;
    table.Register("logsp", game, CommandLogsp);
    table.Register("logsph", game, CommandLogsph);
    table.Register("logsp2", game, CommandLogsp2);
    table.Register("logsph2", game, CommandLogsph2);
    table.Register("lookbacksp", CommandBlock::Define, CommandLookbacksp);
}

}  // namespace vantrelle
