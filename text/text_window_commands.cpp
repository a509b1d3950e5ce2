// The text window's commands: setwindow and its variants, tateyoko, ruby, indent, fonts, shadow, chips.
#include <algorithm>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "graphics/effects.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "text/lookback.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

// Takes the comma before the value, so it suits the second and later arguments. The first argument
// has no comma and is read with ReadExpression directly.
int32_t ReadNextNumber(EngineState& state) {
    ReadComma(state);
    return ReadExpression(state);
}

// Cuts the name to its first 255 bytes. A shorter name passes whole, because substr limits the
// count to what is there.
std::string FaceName(std::string_view face) { return std::string(face.substr(0, kMaxFaceBytes)); }

// The background argument of setwindow and setwindow2: a colour, or an image specification loaded into
// windowImage. Returns whether it was an image.
bool ReadWindowBackground(EngineState& state) {
    TextWindow& w = state.textWindow;
    // The first byte after the blanks picks the form: '#' begins a colour literal, anything else
    // is read as a string that names the image.
    if (SkipBlanks(state) == '#') {
        w.windowColour = int32_t(ReadColourLiteral(state));
        // windowColour and windowImage are kept in step: the colour form drops the old picture,
        // and the image form sets the colour to −1, the mark that the image is in use.
        w.windowImage.Reset();
        return false;
    }
    const std::string specification(ReadString(state));
    w.windowColour = -1;
    LoadImage(state, w.windowImage, specification);
    return true;
}

// setwindow and setwindow3: the whole window anew, hidden until text is shown.
void SetWindow(EngineState& state, bool emptyLookback) {
    // Hiding and clearing come before any field is overwritten, so the old window is taken off
    // with its own rectangle and settings. ClearTextPage also puts the cursor back to (0, 0) and
    // lets a waiting tateyoko take effect.
    HideTextWindow(state, true);
    ClearTextPage(state);
    if (emptyLookback) ClearLookbackLog(state);
    TextWindow& w = state.textWindow;
    w.textX = ReadExpression(state);
    w.textY = ReadNextNumber(state);
    w.charsPerLine = ReadNextNumber(state);
    w.lineCount = ReadNextNumber(state);
    // Only negative counts are reported; a count of zero passes this test.
    if (w.charsPerLine < 0 || w.lineCount < 0)
        ReportError(state, "エラー", "setwindowの縦横文字数指定が間違っています。");
    w.fontWidth = ReadNextNumber(state);
    w.fontHeight = ReadNextNumber(state);
    // The script gives the gap between cells, but the fields hold the whole step from cell to
    // cell, so the font size must have been read already. A width of 26 with spacing 0 gives
    // pitchX 26; a height of 26 with spacing 2 gives pitchY 28.
    w.pitchX = ReadNextNumber(state) + w.fontWidth;
    w.pitchY = ReadNextNumber(state) + w.fontHeight;
    w.textSpeed = ReadNextNumber(state);
    w.bold = ReadNextNumber(state);
    w.shadow = ReadNextNumber(state);
    ReadComma(state);
    if (!ReadWindowBackground(state)) {
        w.windowLeft = ReadNextNumber(state);
        w.windowTop = ReadNextNumber(state);
        w.windowRight = ReadNextNumber(state);
        w.windowBottom = ReadNextNumber(state);
    } else {
        w.windowLeft = ReadNextNumber(state);
        w.windowTop = ReadNextNumber(state);
        // The image form takes only the left and top from the script; the picture's size gives the
        // rest. The edges are inclusive, hence the −1: left 10 with a cell 200 pixels wide gives
        // right 209.
        w.windowRight = w.windowLeft + w.windowImage.CellWidth() - 1;
        w.windowBottom = w.windowTop + w.windowImage.height - 1;
    }
    PresentDisplay(state);
}

void CommandSetwindow(EngineState& state) { SetWindow(state, true); }
void CommandSetwindow3(EngineState& state) { SetWindow(state, false); }

// setwindow2: only the background changes, and the window is shown with it at once. The window is taken
// off the scene before the refresh, so the new colour multiplies the scene alone, not the old tint.
void CommandSetwindow2(EngineState& state) {
    TextWindow& w = state.textWindow;
    AddDirty(state, w.windowLeft, w.windowTop, w.windowRight, w.windowBottom);
    w.windowShown = false;
    w.composeWindow = false;
    RefreshScene(state, DirtyClip(state));
    // No rectangle follows the background here, so even an image is painted within the rectangle
    // the last setwindow left.
    ReadWindowBackground(state);
    ComposeTextWindow(state, state.surfaces.scene, std::nullopt);
    w.windowShown = true;
    w.composeWindow = true;
    // The rectangle is marked a second time so that the effect brings the newly composed window to
    // the screen; the first marking served the refresh that removed the old one.
    AddDirty(state, w.windowLeft, w.windowTop, w.windowRight, w.windowBottom);
    RunEffect(state, 1, 0, std::string(), DirtyClip(state));
    PresentDisplay(state);
}

void CommandTateyoko(EngineState& state) {
    TextWindow& w = state.textWindow;
    w.verticalRequested = ReadExpression(state) != 0;
    // The direction changes at once only while the cursor stands at the start of the page.
    // Otherwise the text already laid out keeps its direction, and ClearTextPage takes over the
    // request later.
    if (state.text.cursor.column == 0 && state.text.cursor.line == 0) w.vertical = w.verticalRequested;
}

// Ruby set in the define block is also what every reset returns to.
void KeepRubyForResets(EngineState& state) {
    // Outside the define block a ruby change lasts only until the next reset, which restores
    // defineRuby.
    if (!state.life.inDefineBlock) return;
    TextWindow& w = state.textWindow;
    w.defineRuby = TextWindow::RubySetting{w.rubyOn, w.rubyWidth, w.rubyHeight, w.rubyFace};
}

void CommandRubyon(EngineState& state) {
    TextWindow& w = state.textWindow;
    w.rubyOn = true;
    // Starting from the defaults means that a bare rubyon also undoes the sizes and the face an
    // earlier one set.
    w.rubyWidth = w.rubyHeight = -1;
    w.rubyFace.clear();
    // Without arguments the statement ends here: the line, a comment or the next statement follows.
    const uint8_t next = SkipBlanks(state);
    if (next != '\n' && next != '\0' && next != ':' && next != ';') {
        // Width and height come as a pair; only the face after them may be left out.
        w.rubyWidth = ReadExpression(state);
        w.rubyHeight = ReadNextNumber(state);
        if (SkipBlanks(state) == ',') {
            ReadComma(state);
            w.rubyFace = FaceName(ReadString(state));
        }
    }
    KeepRubyForResets(state);
}

void CommandRubyoff(EngineState& state) {
    state.textWindow.rubyOn = false;
    KeepRubyForResets(state);
}
void CommandIndent(EngineState& state) { state.textWindow.indent = ReadExpression(state); }
// Only gameFace changes here; currentFace follows when the page is next cleared or the window
// reset.
void CommandSetfont(EngineState& state) { state.text.gameFace = FaceName(ReadString(state)); }
void CommandDefaultfont(EngineState& state) { state.text.defineFace = FaceName(ReadString(state)); }
void CommandZenkakko(EngineState& state) { state.text.zenkakko = true; }

void CommandShadedistance(EngineState& state) {
    TextWindow& w = state.textWindow;
    w.shadowOffsetSet = true;
    w.shadowDx = ReadExpression(state);
    w.shadowDy = ReadNextNumber(state);
}

// Numbers beyond the list's capacity are dropped.
void CommandWindowchip(EngineState& state) {
    const int sprite = ReadExpression(state);
    std::vector<int>& chips = state.textWindow.windowChips;
    // The number is read before the test, so the argument is consumed even when the list is full.
    if (chips.size() < kMaxWindowChips) chips.push_back(sprite);
}

void CommandLinkcolor(EngineState& state) {
    const int r = ReadExpression(state);
    const int g = ReadNextNumber(state);
    const int b = ReadNextNumber(state);
    // Each part keeps only its low eight bits, so 255 stays 255 and 256 becomes 0.
    state.textWindow.linkColour = TextColour{uint8_t(r), uint8_t(g), uint8_t(b)};
}

}  // namespace

void RegisterTextWindowCommands(CommandTable& table) {
    table.Register("setwindow", CommandBlock::Game, CommandSetwindow);
    table.Register("setwindow2", CommandBlock::Game, CommandSetwindow2);
    table.Register("setwindow3", CommandBlock::Game, CommandSetwindow3);
    table.Register("tateyoko", CommandBlock::Game, CommandTateyoko);
    // The ruby switches are registered for both blocks, which is why KeepRubyForResets has to test
    // which block is running.
    table.Register("rubyon", CommandBlock::Both, CommandRubyon);
    table.Register("rubyoff", CommandBlock::Both, CommandRubyoff);
    table.Register("indent", CommandBlock::Game, CommandIndent);
    table.Register("setfont", CommandBlock::Game, CommandSetfont);
    table.Register("defaultfont", CommandBlock::Define, CommandDefaultfont);
    table.Register("zenkakko", CommandBlock::Define, CommandZenkakko);
    table.Register("shadedistance", CommandBlock::Define, CommandShadedistance);
    table.Register("windowchip", CommandBlock::Define, CommandWindowchip);
    table.Register("linkcolor", CommandBlock::Define, CommandLinkcolor);
}

}  // namespace vantrelle
