// The text output commands: puttext, br, locate, the text clear/show/hide family, speeds, colours,
// clickstr and linepage, read-text skipping, and the queries of the text position and the lookback.
#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "persist/save_files.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/scene.h"
#include "graphics/sprites.h"
#include "persist/persistent_records.h"
#include "text/lookback.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

// Counted in bytes, not characters: a longer list keeps 127 whole two-byte characters.
constexpr size_t kClickstrCapacity = 255;

// textoff and texton both call this before they touch the window, so the chips have their new
// visibility by the time the scene is refreshed.
void SetChipsVisible(EngineState& state, bool visible) {
    for (int chip : state.textWindow.windowChips) SetSpriteVisible(state, chip, visible);
}

void CommandPuttext(EngineState& state) {
    // The text is copied: a textgosub routine or a wait may change the variable it came from.
    std::string& line = state.textOutput.puttextBuffer;
    line.assign(ReadString(state));
    DisplayLine(state, line);
    // A wait inside DisplayLine may have ended the line for a reset. The reset is carried out only
    // here, once nothing uses `line` any more.
    CarryOutPendingReset(state);
}

void CommandBr(EngineState& state) { NewLine(state); }

// Any column and line are taken, negative ones too. CellPosition works out the pixels in 64 bits
// and cuts them to ±2^30.
void CommandLocate(EngineState& state) {
    const int32_t column = ReadExpression(state);
    ReadComma(state);
    const int32_t line = ReadExpression(state);
    // Flushed while the cursor still has its old position, the same order NewLine keeps.
    FlushSaveSnapshot(state);
    state.text.cursor.column = column;
    state.text.cursor.line = line;
}

// The lookback page is turned before ClearTextPage empties the text layer, returns the cursor to
// 0,0 and puts a requested change of writing direction into force.
void CommandTextclear(EngineState& state) {
    StartLookbackPage(state);
    ClearTextPage(state);
}

// The first half of textclear: without ClearTextPage, the writing direction requested meanwhile is
// not taken over here.
void CommandTextcommit(EngineState& state) { StartLookbackPage(state); }

void CommandTextoff(EngineState& state) {
    SetChipsVisible(state, false);
    // `true` overrides erasetextwindow 0, which would otherwise keep the window on. If the window
    // is not shown, the call returns without a redraw or effect.
    HideTextWindow(state, true);
}

void CommandTexton(EngineState& state) {
    SetChipsVisible(state, true);
    TextWindow& w = state.textWindow;
    // Must precede the refresh, which composes the scene that the window effect then brings to the
    // screen.
    w.composeWindow = true;
    RefreshScene(state, std::nullopt);
    RunWindowEffect(state, ClipRect{w.windowLeft, w.windowTop, w.windowRight + 1, w.windowBottom + 1});
}

void CommandTextmode(EngineState& state) {
    const int32_t mode = ReadExpression(state);
    // Not forced, so under erasetextwindow 0 the window stays as it is and only the mode changes.
    if (state.textWindow.windowShown) HideTextWindow(state);
    state.textOutput.textMode = mode;
}

void CommandErasetextwindow(EngineState& state) {
    const int32_t setting = ReadExpression(state);
    TextOutputState& out = state.textOutput;
    // HideTextWindow tests only for 0, so 2 is stored as 1 and its difference goes into the flag
    // below. Every other setting clears that flag.
    out.eraseSetting = setting == 2 ? 1 : setting;
    out.keepForStandingImages = setting == 2;
}

void CommandWindoweffect(EngineState& state) {
    WindowEffectSetting& effect = state.textOutput.windowEffect;
    effect.number = ReadExpression(state);
    // Cleared first so that a short form inherits nothing: after "15,800,image", a plain "10"
    // leaves duration 0 and no image.
    effect.duration = 0;
    effect.image.clear();
    // Effect 1 (at once) takes no duration; others may leave it out only at the end of the statement.
    if (effect.number == 1 || SkipBlanks(state) != ',') return;
    ReadComma(state);
    effect.duration = ReadExpression(state);
    if (effect.number != 15 && effect.number != 18) return;
    ReadComma(state);
    effect.image.assign(ReadString(state));
}

// −1 hands the speed to the speed menu's choice (see EffectiveTextSpeed).
void CommandTextspeed(EngineState& state) { state.textWindow.textSpeed = ReadExpression(state); }

void CommandTextspeeddefault(EngineState& state) { RestoreDefaultTextSpeed(state); }

void CommandDefaultspeed(EngineState& state) {
    std::array<int, 3>& speeds = state.textOutput.defaultSpeeds;
    // Script order is slow, normal, fast. The values are delays, so smaller is faster: 40 ms gives
    // 25 characters per second.
    speeds[0] = ReadExpression(state);
    ReadComma(state);
    speeds[1] = ReadExpression(state);
    ReadComma(state);
    speeds[2] = ReadExpression(state);
}

void CommandSettextspeed(EngineState& state) {
    state.textOutput.speedSliderMin = ReadExpression(state);
    ReadComma(state);
    state.textOutput.speedSliderMax = ReadExpression(state);
}

void CommandSetcolor(EngineState& state) {
    const int32_t index = ReadExpression(state);
    if (index < 0 || index > 255) ReportError(state, "エラー", "setcolorの番号は0-255です");
    ReadComma(state);
    // The byte after the comma stands for the "#" and is not looked at.
    ++state.scriptPos;
    // Near the end of the script fewer than six bytes may remain: with length 100 and position 97,
    // the view holds 3. The lower bound 0 keeps a negative rest from becoming a huge size_t.
    const int32_t left = std::max(state.script.length - state.scriptPos, 0);
    const std::string_view digits(state.script.Data() + state.scriptPos, size_t(std::min(left, 6)));
    state.textOutput.colourTable[size_t(index)] = int32_t(ParseColourDigits(state, digits));
    state.scriptPos += 6;
}

void CommandClickstr(EngineState& state) {
    const std::string_view chars = ReadString(state);
    // Copied before the next operand is read, because `chars` is only a view of text it does not
    // own.
    state.textOutput.clickstrChars.assign(chars.substr(0, kClickstrCapacity));
    ReadComma(state);
    state.text.clickstrLineMargin = ReadExpression(state);
}

void CommandLinepage(EngineState& state) { state.text.linepage = true; }

void CommandLinepage2(EngineState& state) {
    state.text.linepage2 = true;
    // The same field clickstr sets, so whichever of the two commands runs last decides the margin
    // for both.
    state.text.clickstrLineMargin = ReadExpression(state);
}

void CommandKidokumode(EngineState& state) { state.readSkipMode = ReadExpression(state) != 0; }

void CommandNoteraseman(EngineState& state) { state.textOutput.notEraseMan = true; }

void CommandModeToli(EngineState& state) { state.textOutput.modeToli = true; }

// One bit per script byte; the last few bytes of a script whose length is not a multiple of 8 have none.
void CommandKidokuskip(EngineState& state) {
    // Sized and zeroed before the load, so no marks of an earlier record remain. A script of 1003
    // bytes gets 125 record bytes, covering its first 1000.
    state.readTextRecord.assign(size_t(std::max(state.script.length, 0)) / 8, 0);
    LoadReadTextRecord(state);
}

void CommandGetnextline(EngineState& state) {
    constexpr std::string_view kMessage = "getnextlineの第１，２引数は数字変数です。";
    int32_t& x = ReadNumVarTarget(state, "構文エラー", kMessage);
    ReadComma(state);
    int32_t& y = ReadNumVarTarget(state, "構文エラー", kMessage);
    const TextWindow& w = state.textWindow;
    x = w.textX;
    y = w.textY + (state.text.cursor.line + 1) * w.pitchY;
    ApplyIntLimits(state);
}

void CommandCheckpage(EngineState& state) {
    int32_t& result = ReadNumVarTarget(state, "構文エラー", "checkpageの第一引数は数字変数です。");
    ReadComma(state);
    const int32_t pages = ReadExpression(state);
    // Compared as signed 64-bit values: with 3 pages, asking for 3 gives 1 and for 4 gives 0,
    // while zero or a negative count gives 1 instead of wrapping to a huge unsigned number.
    result = int64_t(state.lookback.pages.size()) >= int64_t(pages) ? 1 : 0;
    ApplyIntLimits(state);
}

void CommandGettext(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, "構文エラー", "gettextの引数は文字変数です。");
    const std::string* page = LookbackPage(state, 0);
    std::string text;
    // Takes out the breaks NewLine recorded. Byte by byte is enough, since a Shift-JIS second byte
    // is never below 0x40. Without a page the variable becomes empty.
    if (page) std::remove_copy(page->begin(), page->end(), std::back_inserter(text), '\n');
    target = std::move(text);
}

}  // namespace

void RegisterTextOutputCommands(CommandTable& table) {
    // The block given here is where a script may use the command. linepage, linepage2, noteraseman
    // and mode_toli belong to the define block, and their handlers only switch a flag on.
    constexpr CommandBlock game = CommandBlock::Game, define = CommandBlock::Define, both = CommandBlock::Both;
    table.Register("puttext", game, CommandPuttext);
    table.Register("br", game, CommandBr);
    table.Register("locate", game, CommandLocate);
    table.Register("textclear", game, CommandTextclear);
    table.Register("textcommit", game, CommandTextcommit);
    table.Register("textoff", game, CommandTextoff);
    table.Register("texton", game, CommandTexton);
    table.Register("textmode", game, CommandTextmode);
    table.Register("erasetextwindow", game, CommandErasetextwindow);
    table.Register("windoweffect", both, CommandWindoweffect);
    table.Register("textspeed", game, CommandTextspeed);
    table.Register("textspeeddefault", game, CommandTextspeeddefault);
    table.Register("defaultspeed", define, CommandDefaultspeed);
    table.Register("settextspeed", define, CommandSettextspeed);
    table.Register("setcolor", both, CommandSetcolor);
    table.Register("clickstr", define, CommandClickstr);
    table.Register("linepage", define, CommandLinepage);
    table.Register("linepage2", define, CommandLinepage2);
    table.Register("kidokumode", both, CommandKidokumode);
    table.Register("noteraseman", define, CommandNoteraseman);
    table.Register("mode_toli", define, CommandModeToli);
    table.Register("kidokuskip", define, CommandKidokuskip);
    table.Register("getnextline", game, CommandGetnextline);
    table.Register("checkpage", game, CommandCheckpage);
    table.Register("gettext", game, CommandGettext);
}

}  // namespace vantrelle
