// The wait and input commands: click, delay, wait, timers, pointer queries, skip and automatic modes, the
// click cursors and the mouse pointer. The trap commands are in trap_commands.cpp.
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/archive_lookup.h"
#include "graphics/image_loader.h"
#include "platform/files.h"
#include "graphics/sprites.h"
#include "shell/menu_bar.h"
#include "text/cursor_file.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

// Each handler reads its parameters in written order, acts on the engine state or the platform,
// and is bound to its command word at the end. Commands that give back numbers first take
// references to the script's variables, then do any waiting, and fill the variables last, with
// Store making the final write. Clicks reach the handlers through the flags and positions kept in
// the state, which the message pump and the click wait work with. The timer commands share one
// base time, which resettimer moves and waittimer and gettimer count from.
constexpr const char* kSyntaxError = "構文エラー";

// Stores `value` into a variable a command wrote, with the `intlimit` bounds applied.
void Store(EngineState& state, int32_t& target, int32_t value) {
    // ApplyIntLimits gets the state and not the variable, so a command with two results writes the
    // first one plainly and calls Store once, for the second.
    target = value;
    ApplyIntLimits(state);
}

// The click commands end as a display line's wait does: a reset asked for in the wait is carried out and
// an abandoned line is forgotten.
void AfterClickCommand(EngineState& state) {
    CarryOutPendingReset(state);
    state.textOutput.abortLine = false;
}

// A click wait without a cursor; right clicks do nothing in it.
void PlainClickWait(EngineState& state) {
    // The mode is saved and put back after the wait, because Nothing would otherwise stay in force
    // for later waits. The cursor kind is not restored.
    const RightClickMode mode = state.hooks.rightClickMode;
    state.hooks.rightClickMode = RightClickMode::Nothing;
    state.waits.cursorKind = 0;
    ClickWait(state);
    state.hooks.rightClickMode = mode;
}

void CommandClick(EngineState& state) {
    PlainClickWait(state);
    AfterClickCommand(state);
}

void CommandLrclick(EngineState& state) {
    InputState& input = state.input;
    // Clicks made before the command are dropped, so only a new one can answer it.
    input.click = input.rightClick = false;
    while (true) {
        // The flags are looked at only after a message was handled. The left button is tested
        // first, so it wins if both are set: left gives 1, right gives 0.
        if (PumpMessage(state)) {
            if (input.click) {
                state.pluginResults.number = 1;
                break;
            }
            if (input.rightClick) {
                state.pluginResults.number = 0;
                break;
            }
        }
        // Until a click arrives, sprite cells keep animating and the short sleep keeps the loop
        // from spinning.
        AnimateCells(state);
        EngineSleep(state, 1);
    }
    // The click is used up here, so a wait that follows does not take it as its own.
    input.click = input.rightClick = false;
    AfterClickCommand(state);
}

void CommandClickpos(EngineState& state) {
    int32_t& x = ReadNumVarTarget(state, kSyntaxError, "clickposの第一引数は数字変数です。");
    ReadComma(state);
    int32_t& y = ReadNumVarTarget(state, kSyntaxError, "clickposの第ニ引数は数字変数です。");
    PlainClickWait(state);
    // The position is read after the wait, so it belongs to the click that ended it. Both
    // variables were parsed before the wait began.
    x = state.window.clickX;
    Store(state, y, state.window.clickY);
    AfterClickCommand(state);
}

void CommandGetmousepos(EngineState& state) {
    int32_t& x = ReadNumVarTarget(state, kSyntaxError, "getmouseposの第一引数は数字変数です。");
    ReadComma(state);
    int32_t& y = ReadNumVarTarget(state, kSyntaxError, "getmouseposの第ニ引数は数字変数です。");
    int px = 0, py = 0;
    // This is the position at this moment, with no click needed. The platform fills plain ints,
    // which are then copied to the script's variables.
    state.platform->PointerPosition(px, py);
    x = px;
    Store(state, y, py);
}

void CommandMovemousecursor(EngineState& state) {
    // Separate statements fix the reading order. As arguments of one call, the two expressions
    // could be evaluated in either order and take each other's text.
    const int32_t x = ReadExpression(state);
    ReadComma(state);
    const int32_t y = ReadExpression(state);
    state.platform->WarpPointer(x, y);
}

// The pixel position of the next text cell by the plain cell geometry (no ruby spacing).
void CommandGetcursorpos(EngineState& state) {
    static constexpr const char* kMessage = "getcurposの第１，２引数は数字変数です。";
    int32_t& x = ReadNumVarTarget(state, kSyntaxError, kMessage);
    ReadComma(state);
    int32_t& y = ReadNumVarTarget(state, kSyntaxError, kMessage);
    const TextWindow& w = state.textWindow;
    const TextCursor& c = state.text.cursor;
    if (w.vertical) {
        x = w.textX + (w.charsPerLine - c.line - 1) * w.pitchX;
        Store(state, y, w.textY + c.column * w.pitchY);
    } else {
        x = w.textX + c.column * w.pitchX;
        Store(state, y, w.textY + c.line * w.pitchY);
    }
}

// The one-variable queries: isdown, isskip, ispage, isfull.
template <int32_t (*kValue)(const EngineState&)>
void QueryCommand(EngineState& state, const char* message) {
    // The value is computed after the variable has been parsed, so each query differs only in its
    // function and its error message.
    int32_t& v = ReadNumVarTarget(state, kSyntaxError, message);
    Store(state, v, kValue(state));
}

int32_t LeftButtonDown(const EngineState& state) {
    // Focus is tested first, so a button held while another window is in front counts as up.
    return state.platform->HasFocus() && state.platform->IsMouseButtonDown(platform::MouseButton::Left);
}
// Automatic mode takes precedence: 2 when it is on, even if skipping is on too, 1 for skipping
// alone, 0 for neither.
int32_t SkipState(const EngineState& state) { return state.input.autoMode ? 2 : state.input.skipMode ? 1 : 0; }
int32_t PageWaitPending(const EngineState& state) { return state.textOutput.pendingHookWait; }
int32_t FullScreen(const EngineState& state) { return state.window.fullScreen; }

void CommandIsdown(EngineState& state) { QueryCommand<LeftButtonDown>(state, "isdownの引数は数字変数です。"); }
void CommandIsskip(EngineState& state) { QueryCommand<SkipState>(state, "isskipの引数は数字変数です。"); }
void CommandIspage(EngineState& state) { QueryCommand<PageWaitPending>(state, "ispageの引数は数字変数です。"); }
void CommandIsfull(EngineState& state) { QueryCommand<FullScreen>(state, "isfullの引数は数字変数です。"); }

void CommandSkipoff(EngineState& state) { state.input.skipMode = state.input.autoMode = false; }

// Auto-click shows text line by line, so the page-at-a-time display is switched off with it.
void CommandAutoclick(EngineState& state) {
    const int32_t ms = ReadExpression(state);
    state.waits.autoClick = ms != 0;
    // The menu command goes through the event queue, so it acts when that event is handled and not
    // inside this function. It is posted for a time of 0 too, which turns auto-click off.
    platform::Event event;
    event.type = platform::Event::Type::MenuCommand;
    event.command = menu_command::kClickDefault;
    state.platform->PostEvent(std::move(event));
    state.waits.autoClickTime = ms;
}

// This only permits automatic mode; autoMode itself, which isskip reports, is left as it is.
void CommandAutomode(EngineState& state) { state.input.autoModeAllowed = true; }
void CommandAutomodeTime(EngineState& state) { state.waits.autoModeTime = ReadExpression(state); }
void CommandCtrlalt(EngineState& state) { state.pump.skipKeyCtrlAlt = true; }
void CommandModePelsin(EngineState& state) { state.waits.noPointerKick = true; }

void CommandClickvoice(EngineState& state) {
    // The first name is held in its own string while the second is read, so it does not depend on
    // the reader's earlier result staying valid.
    std::string click(ReadString(state));
    ReadComma(state);
    state.waits.clickVoices[1].assign(ReadString(state));
    state.waits.clickVoices[0] = std::move(click);
}

// setcursor / abssetcursor: cursor 0 ("@") or 1 ("\"), its picture and its offset.
void SetCursorCommand(EngineState& state, bool relative) {
    const int32_t k = ReadExpression(state);
    if (k != 0 && k != 1) ReportError(state, "エラー", "カーソルは０（通常）と１（クリック消去用）です。");
    ReadComma(state);
    ClickCursor& cursor = state.cursors.click[size_t(k)];
    // The image specification is kept as the save files keep it: at most 255 bytes.
    cursor.spec.assign(ReadString(state).substr(0, 255));
    ReadComma(state);
    const int32_t x = ReadExpression(state);
    ReadComma(state);
    const int32_t y = ReadExpression(state);
    cursor.relative = relative;
    // The picture is loaded from the stored specification, so a text longer than 255 bytes is
    // loaded in its shortened form.
    LoadImage(state, cursor.surface, cursor.spec);
    cursor.offsetX = x;
    cursor.offsetY = y;
}

void CommandSetcursor(EngineState& state) { SetCursorCommand(state, true); }
void CommandAbssetcursor(EngineState& state) { SetCursorCommand(state, false); }

// The game's own pointer from a cursor file in the game folder or the archives; "off" brings the arrow back.
void CommandMousecursor(EngineState& state) {
    // A parameter beginning with a bare o is taken as the word off; anything else is read as a
    // string naming the file.
    const uint8_t b = SkipBlanks(state);
    if (b == 'o' || b == 'O') {
        TokenBuffer word;
        ReadToken(state, word);
        if (std::string_view(word) != "off") ReportError(state, "エラー", "mousecursorのパラメータは、offかファイル名です。");
        state.platform->SetPointerPicture(nullptr, nullptr, 0, 0);
        return;
    }
    const std::string name(ReadString(state));
    std::vector<uint8_t> bytes;
    // A loose file in the game folder wins; the archives are searched only when that read fails.
    if (!platform::ReadGameFile(state.gameFolder, name, bytes) && !ReadArchivedFile(state, name, bytes))
        ReportError(state, "エラー", "カーソルファイルが見つかりません。");
    CursorPicture picture;
    std::string why;
    if (!ReadCursorFile(bytes, picture, why))
        ReportError(state, "エラー", FormatMessage("カーソルファイル%sを読み込めません。", name));
    // Rows are packed at three bytes per pixel, so a picture 32 wide has 96 bytes per row. The
    // view only points into the local picture, and alpha travels separately.
    const platform::FrameView view{picture.pixels.data(), picture.width, picture.height, picture.width * 3, false};
    state.platform->SetPointerPicture(&view, picture.alpha.data(), picture.hotX, picture.hotY);
}

void CommandDelay(EngineState& state) { TimedWait(state, uint32_t(ReadExpression(state)), true); }
void CommandWait(EngineState& state) { TimedWait(state, uint32_t(ReadExpression(state)), false); }

void CommandResettimer(EngineState& state) { state.waits.timerBase = state.platform->Ticks(); }

void CommandWaittimer(EngineState& state) {
    // The deadline counts from the last resettimer, not from now. With base 1000 and a parameter
    // of 500, arriving at tick 1300 waits 200 more, and arriving at 1600 does not wait.
    const uint32_t deadline = state.waits.timerBase + uint32_t(ReadExpression(state));
    // One pump comes before the test, so messages are handled even when the deadline has already
    // passed.
    PumpMessage(state);
    while (state.platform->Ticks() < deadline) {
        PumpMessage(state);
        AnimateCells(state);
    }
}

void CommandGettimer(EngineState& state) {
    int32_t& v = ReadNumVarTarget(state, kSyntaxError, "gettimerの引数は数字変数です。");
    // Unsigned subtraction stays right when the tick counter wraps: base 4294967290 and ticks 10
    // give 16.
    Store(state, v, int32_t(state.platform->Ticks() - state.waits.timerBase));
}

}  // namespace

void RegisterInputCommands(CommandTable& table) {
    // Waits and queries are registered for the game block, settings such as automode and
    // clickvoice for the define block, and automode_time and mousecursor for both.
    constexpr CommandBlock G = CommandBlock::Game, D = CommandBlock::Define, B = CommandBlock::Both;
    table.Register("click", G, CommandClick);
    table.Register("lrclick", G, CommandLrclick);
    table.Register("clickpos", G, CommandClickpos);
    table.Register("getmousepos", G, CommandGetmousepos);
    table.Register("movemousecursor", G, CommandMovemousecursor);
    table.Register("getcursorpos", G, CommandGetcursorpos);
    table.Register("isdown", G, CommandIsdown);
    table.Register("isskip", G, CommandIsskip);
    table.Register("ispage", G, CommandIspage);
    table.Register("isfull", G, CommandIsfull);
    table.Register("skipoff", G, CommandSkipoff);
    table.Register("autoclick", G, CommandAutoclick);
    table.Register("automode", D, CommandAutomode);
    table.Register("automode_time", B, CommandAutomodeTime);
    table.Register("ctrlalt", D, CommandCtrlalt);
    table.Register("mode_pelsin", D, CommandModePelsin);
    table.Register("clickvoice", D, CommandClickvoice);
    table.Register("setcursor", G, CommandSetcursor);
    table.Register("abssetcursor", G, CommandAbssetcursor);
    table.Register("mousecursor", B, CommandMousecursor);
    table.Register("delay", G, CommandDelay);
    table.Register("wait", G, CommandWait);
    table.Register("resettimer", G, CommandResettimer);
    table.Register("waittimer", G, CommandWaittimer);
    table.Register("gettimer", G, CommandGettimer);
    // The trap commands join the same table here, so one call to this function registers both
    // groups.
    RegisterTrapCommands(table);
}

}  // namespace vantrelle
