// The lookback commands: recording, reading pages back, and the display's settings.
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/image_loader.h"
#include "text/lookback.h"

namespace vantrelle {
namespace {

// The handlers set fields of the lookback log and its display settings in the engine state, and
// getlog copies a page out to a script variable. Recording, flushing and reading back are
// registered for the game block, the settings for the define block.
void CommandLookbackon(EngineState& state) { state.lookback.recording = true; }
void CommandLookbackoff(EngineState& state) { state.lookback.recording = false; }
void CommandLookbackflush(EngineState& state) { ClearLookbackLog(state); }

void CommandGetlog(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, "構文エラー", "getlogの第一引数は文字列変数です。");
    ReadComma(state);
    const std::string* page = LookbackPage(state, ReadExpression(state));
    // A page number with no page gives an empty string. The text is copied, so later changes to
    // the log do not alter the variable.
    target = page ? *page : std::string();
}

// Stored pages are trimmed to this limit when a page with text is next closed, not here; zero or
// less keeps none.
void CommandMaxkaisoupage(EngineState& state) { state.lookback.maxPages = ReadExpression(state); }

void CommandLookbackbutton(EngineState& state) {
    // The display uses the images in this order: older button lit, older plain, newer lit, newer
    // plain.
    std::array<Surface, 4>& buttons = state.cursors.lookbackButtons;
    for (size_t k = 0; k < buttons.size(); ++k) {
        if (k > 0) ReadComma(state);
        const std::string spec(ReadString(state));
        LoadOptionalImage(state, buttons[k], spec);
    }
    state.cursors.lookbackButtonsSet = true;
}

void CommandLookbackcolor(EngineState& state) {
    if (SkipBlanks(state) != '#') ReportError(state, "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。");
    const uint32_t rgb = ReadColourLiteral(state);
    // Each cast keeps the low eight bits: 0xFF8000 gives 255, 128 and 0.
    state.lookbackSettings.colour = TextColour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}

void CommandLookbackvoice(EngineState& state) { state.lookbackSettings.voice = std::string(ReadString(state)); }

}  // namespace

void RegisterLookbackCommands(CommandTable& table) {
    constexpr CommandBlock game = CommandBlock::Game, define = CommandBlock::Define;
    table.Register("lookbackon", game, CommandLookbackon);
    table.Register("lookbackoff", game, CommandLookbackoff);
    table.Register("lookbackflush", game, CommandLookbackflush);
    table.Register("getlog", game, CommandGetlog);
    table.Register("maxkaisoupage", define, CommandMaxkaisoupage);
    table.Register("lookbackbutton", define, CommandLookbackbutton);
    table.Register("lookbackcolor", define, CommandLookbackcolor);
    table.Register("lookbackvoice", define, CommandLookbackvoice);
}

}  // namespace vantrelle
