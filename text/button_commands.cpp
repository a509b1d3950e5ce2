// The button commands: btndef and the button kinds, the switches of the waits, the key reports, the
// time-outs and the waits themselves; and the button dialect of later scripts (bclear, btrans, bsp, bexec).
#include <algorithm>
#include <cctype>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/image_loader.h"
#include "text/button_sprites.h"
#include "text/buttons.h"

namespace vantrelle {

namespace {

// Heads each variable-target error below; the second text of each call says which argument was
// wrong.
constexpr const char* kSyntaxError = "構文エラー";
// Counted in bytes of the std::string; substr leaves a shorter name as it is.
constexpr size_t kMaxImageName = 255;

// For the second and later arguments: the comma is read before the expression, so a command's
// first number must go through ReadExpression directly. The order of the calls is the order of the
// arguments in the script.
int32_t ReadNextNumber(EngineState& state) {
    ReadComma(state);
    return ReadExpression(state);
}

// Whether the script stands at the bare word `word` (any case), which is then read.
bool ReadWord(EngineState& state, std::string_view word) {
    // Works on the raw script bytes and moves nothing until the whole word has matched, so after a
    // false answer the caller can parse the same place again.
    const char* at = state.script.Data() + state.scriptPos;
    // A position past the end gives 0 here; without the max a negative difference would turn into
    // a huge size_t.
    const size_t available = size_t(std::max(0, state.script.length - state.scriptPos));
    if (available < word.size()) return false;
    // Only the script's side is lowered, so `word` itself must be passed in lower case.
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(uint8_t(at[i])) != word[i]) return false;
    // The word must not run on into a longer name: "clear" matches before a colon but not in
    // "clear2" or "clear_all". At the end of the script 0 stands in and counts as a boundary.
    const uint8_t after = word.size() < available ? uint8_t(at[word.size()]) : 0;
    if (std::isalnum(after) || after == '_') return false;
    state.scriptPos += int32_t(word.size());
    SkipBlanks(state);
    return true;
}

// Everything btndef resets: the table and the switches of game-block commands.
void ClearButtonDefinitions(EngineState& state) {
    // The picture and its name are left alone, and so are wheelReported, escSpaceReported and
    // keepWindow, which are set from the define block and must outlast each btndef.
    ButtonState& b = state.buttons;
    b.count = 0;
    b.extendedDefault.clear();
    b.timeOut = -1;
    // ButtonAt passes over numbers up to and including the mask, so −1 lets buttons numbered 0 and
    // up be hit.
    b.mask = -1;
    b.area = 0;
    b.pressEnds = false;
    b.transparentHit = false;
    b.spaceIsClick = false;
    b.escapeMovesPointer = false;
    b.keys = KeyReports{};
    // The window holds its own copy of the getfunction switch; the two are set together and must
    // be cleared together.
    state.window.functionKeysReported = false;
}

void CommandBtndef(EngineState& state) {
    ButtonState& b = state.buttons;
    SkipBlanks(state);
    // "clear" may come as a bare word in any case or as a string in exactly these letters; both
    // empty the table and keep the loaded picture.
    bool keep = ReadWord(state, "clear");
    std::string name;
    if (!keep) {
        name.assign(ReadString(state));
        keep = name == "clear";
    }
    // Runs for every form of the command, once its argument has been read, and before any new
    // picture is loaded.
    ClearButtonDefinitions(state);
    if (keep) return;
    // An empty string is the form that also drops the picture, so that no old one is left for
    // later image buttons.
    if (name.empty()) {
        b.image.Reset();
        b.imageName.clear();
        return;
    }
    b.imageName = name.substr(0, kMaxImageName);
    LoadImage(state, b.image, b.imageName);
}

// Takes no argument and does what btndef does with "clear": the picture stays.
void CommandBclear(EngineState& state) { ClearButtonDefinitions(state); }

// Seven numbers: the button number, its rectangle on the screen, and where its hover picture
// starts in the btndef picture. The right and bottom edges are not set here; AddButton works them
// out.
void CommandBtn(EngineState& state) {
    ButtonEntry e;
    e.kind = ButtonKind::Image;
    e.number = ReadExpression(state);
    e.x = ReadNextNumber(state);
    e.y = ReadNextNumber(state);
    e.w = ReadNextNumber(state);
    e.h = ReadNextNumber(state);
    e.sourceX = ReadNextNumber(state);
    e.sourceY = ReadNextNumber(state);
    AddButton(state, e);
}

// spbtn, existspbtn, cellcheckspbtn, spbtn2, bsp: sprite, number.
void SpriteButtonCommand(EngineState& state, SpriteButtonRule rule) {
    const int32_t sprite = ReadExpression(state);
    const int32_t number = ReadNextNumber(state);
    // The empty command string is what makes this a plain sprite button; AddSpriteButton picks the
    // kind by it.
    AddSpriteButton(state, sprite, number, rule, std::string_view());
}

void CommandSpbtn(EngineState& state) { SpriteButtonCommand(state, SpriteButtonRule::Loaded); }
void CommandCellcheckspbtn(EngineState& state) { SpriteButtonCommand(state, SpriteButtonRule::SeveralCells); }
void CommandSpbtn2(EngineState& state) { SpriteButtonCommand(state, SpriteButtonRule::Replace); }

// One argument serves as both sprite and button number: bsp 5 covers sprite 5 with button 5. The
// Dialect rule marks the entry, which bexec needs to answer with "S5" instead of "5".
void CommandBsp(EngineState& state) {
    const int32_t sprite = ReadExpression(state);
    AddSpriteButton(state, sprite, sprite, SpriteButtonRule::Dialect, std::string_view());
}

// Like SpriteButtonCommand with a third argument, the commands run on hover. If that string is
// empty, the result is a plain sprite button.
void ExtendedButtonCommand(EngineState& state, SpriteButtonRule rule) {
    const int32_t sprite = ReadExpression(state);
    const int32_t number = ReadNextNumber(state);
    ReadComma(state);
    const std::string commands(ReadString(state));
    AddSpriteButton(state, sprite, number, rule, commands);
}

void CommandExbtn(EngineState& state) { ExtendedButtonCommand(state, SpriteButtonRule::Loaded); }
void CommandCellcheckexbtn(EngineState& state) { ExtendedButtonCommand(state, SpriteButtonRule::SeveralCells); }

// One string shared by all extended buttons; it runs before a button's own commands and when the
// pointer leaves them. A new call replaces it, and btndef empties it.
void CommandExbtnD(EngineState& state) { state.buttons.extendedDefault.assign(ReadString(state)); }

// The entry stays in the table, so the count and the indices of the other buttons do not change.
// The loop has no break because several buttons may share the number.
void CommandDelbtn(EngineState& state) {
    const int32_t number = ReadExpression(state);
    ButtonState& b = state.buttons;
    for (int i = 0; i < b.count; ++i) {
        ButtonEntry& e = b.entries[size_t(i)];
        if (e.number != number) continue;
        // Off the screen: no pointer reaches it any more.
        e.x = 999;
        // The hit test reads the right edge too, so it must follow x: a width of 50 gives 999 + 50
        // - 1 = 1048. The sum is made in 64 bits so that a huge width cannot overflow.
        e.right = int(std::min<int64_t>(int64_t(e.x) + e.w - 1, INT32_MAX));
    }
}

void CommandBtncancel(EngineState& state) {
    const int32_t n = ReadExpression(state);
    // Buttons go from the end of the table, the latest defined first: with 5 buttons, btncancel 2
    // keeps the first 3.
    ButtonState& b = state.buttons;
    // Forgetting more buttons than there are forgets them all; a negative count brings none back.
    b.count -= std::clamp(n, 0, b.count);
}

// Buttons numbered up to this value stop reacting to the pointer and to the arrow keys: maskbtn 3
// leaves 4 and up.
void CommandMaskbtn(EngineState& state) { state.buttons.mask = ReadExpression(state); }
// The sign picks the side: 50 ends the wait when the pointer is above row 50, −400 when it is
// below row 400, and 0 turns the test off.
void CommandBtnarea(EngineState& state) { state.buttons.area = ReadExpression(state); }
void CommandBtndown(EngineState& state) { state.buttons.pressEnds = ReadExpression(state) != 0; }
// There is no argument to switch it off; the next btndef or bclear does that.
void CommandTransbtn(EngineState& state) { state.buttons.transparentHit = true; }
// Also stops the Space report of useescspc, which KeyReported gives only while this is off.
void CommandSpclclk(EngineState& state) { state.buttons.spaceIsClick = true; }

// With a button hovered, Escape then moves the pointer here and the wait goes on. This is looked
// at only where Escape is reported, so it needs useescspc as well.
void CommandEscoutcursor(EngineState& state) {
    ButtonState& b = state.buttons;
    const int32_t x = ReadExpression(state);
    const int32_t y = ReadNextNumber(state);
    b.escapeMovesPointer = true;
    b.escapeX = x;
    b.escapeY = y;
}

void CommandGetpageup(EngineState& state) { state.buttons.keys.pageUp = true; }
void CommandGetpage(EngineState& state) { state.buttons.keys.page = true; }
void CommandGetinsert(EngineState& state) { state.buttons.keys.insert = true; }
void CommandGetzxc(EngineState& state) { state.buttons.keys.zxc = true; }
// Also takes Up and Down away from moving the pointer between buttons.
void CommandGetcursor(EngineState& state) { state.buttons.keys.cursor = true; }
void CommandGettab(EngineState& state) { state.buttons.keys.tab = true; }
void CommandGetenter(EngineState& state) { state.buttons.keys.enter = true; }
void CommandGetfunction(EngineState& state) {
    state.buttons.keys.function = true;
    state.window.functionKeysReported = true;
}

// Besides reporting the wheel, this changes the code a time-out returns, since one wheel direction
// uses the plain time-out code.
void CommandUsewheel(EngineState& state) { state.buttons.wheelReported = true; }
void CommandUseescspc(EngineState& state) { state.buttons.escSpaceReported = true; }
void CommandBtnnowindowerase(EngineState& state) { state.buttons.keepWindow = true; }

// A time-out in ms; −1 is none. Other negative values can only be a mistake in the script.
void SetTimeOut(EngineState& state, bool waitsForVoice) {
    const int32_t ms = ReadExpression(state);
    if (ms < -1)
        ReportError(state, "エラー",
                    FormatMessage("%sの時間%dは使えません（0以上のミリ秒、または-1で時間切れなし）。", state.currentCommand, ms));
    // Stays in force for every later button wait until it is set again or btndef puts it back to
    // −1.
    state.buttons.timeOut = ms;
    // Written by both commands, so a btntime after a btntime2 also ends the waiting for the voice.
    state.buttons.timeOutWaitsForVoice = waitsForVoice;
}

void CommandBtntime(EngineState& state) { SetTimeOut(state, false); }
void CommandBtntime2(EngineState& state) { SetTimeOut(state, true); }

void CommandGetbtntimer(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "getbtntimerの第一引数は数字変数です。");
    // The time is unsigned; capping it keeps a very long wait from showing up as a negative
    // number.
    target = int32_t(std::min<uint32_t>(state.buttons.lastWaitMs, INT32_MAX));
    ApplyIntLimits(state);
}

// After a button of btnwait was clicked, its buttons and picture are done with.
void ForgetButtonsAfterChoice(EngineState& state) {
    state.buttons.image.Reset();
    state.buttons.count = 0;
}

void CommandBtnwait(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "btnwaitの第一引数は数字変数です。");
    const int result = ButtonWait(state, ButtonWaitKind::Plain);
    target = result;
    // A result of 0, such as a click beside the buttons, keeps the table and the picture, so the
    // script can loop back to the same btnwait.
    if (result > 0) ForgetButtonsAfterChoice(state);
}

// The same wait as btnwait, but the buttons and the picture stay whatever the answer.
void CommandBtnwait2(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "btnwaitの第一引数は数字変数です。");
    target = ButtonWait(state, ButtonWaitKind::Plain);
}

void CommandTextbtnwait(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "textbtnwaitの第一引数は数字変数です。");
    target = ButtonWait(state, ButtonWaitKind::Text);
}

void CommandSelectbtnwait(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "textbtnwaitの第一引数は数字変数です。");
    target = ButtonWait(state, ButtonWaitKind::Selection);
}

void CommandTbtnwait(EngineState& state) {
    int32_t& target = ReadNumVarTarget(state, kSyntaxError, "tbtnwaitの第一引数は数字変数です。");
    target = TextButtonWait(state);
    // Done for every result, a right click included; the text buttons have to be printed again for
    // another wait.
    state.textOutput.textButtonCount = 0;
}

// bexec $v: btnwait with the answer as text: "S" and the sprite for a bsp button, else the number.
void CommandBexec(EngineState& state) {
    std::string& target = ReadStrVarTarget(state, kSyntaxError, "bexecの第一引数は文字変数です。");
    // The index is needed next to the result: bsp 0 returns number 0, just like a click beside all
    // buttons, and only the index tells them apart.
    int clicked = -1;
    const int result = ButtonWait(state, ButtonWaitKind::Plain, &clicked);
    const ButtonState& b = state.buttons;
    // The index stays −1 when a key, a time-out or a click on nothing ended the wait, so it is
    // checked before the entry is read.
    const bool dialectSprite = clicked >= 0 && clicked < b.count && b.entries[size_t(clicked)].dialectSprite;
    target = dialectSprite ? "S" + std::to_string(b.entries[size_t(clicked)].sprite) : std::to_string(result);
    // The second condition covers bsp 0, whose result is 0 although a button was chosen. The
    // answer must be built before this, while the entry is still counted.
    if (result > 0 || dialectSprite) ForgetButtonsAfterChoice(state);
}

}  // namespace

void RegisterButtonCommands(CommandTable& table) {
    // The block says in which part of the script a name is allowed. Some names share one function,
    // such as btntime and btntimer, so a change to it reaches both.
    constexpr CommandBlock G = CommandBlock::Game, D = CommandBlock::Define, B = CommandBlock::Both;
    table.Register("btndef", G, CommandBtndef);
    table.Register("btn", G, CommandBtn);
    table.Register("spbtn", G, CommandSpbtn);
    table.Register("existspbtn", G, CommandSpbtn);
    table.Register("cellcheckspbtn", G, CommandCellcheckspbtn);
    table.Register("spbtn2", G, CommandSpbtn2);
    table.Register("exbtn", G, CommandExbtn);
    table.Register("cellcheckexbtn", G, CommandCellcheckexbtn);
    table.Register("exbtn_d", G, CommandExbtnD);
    table.Register("delbtn", G, CommandDelbtn);
    table.Register("btncancel", G, CommandBtncancel);
    table.Register("maskbtn", G, CommandMaskbtn);
    table.Register("btnarea", G, CommandBtnarea);
    table.Register("btndown", G, CommandBtndown);
    table.Register("transbtn", B, CommandTransbtn);
    table.Register("spclclk", G, CommandSpclclk);
    table.Register("escoutcursor", G, CommandEscoutcursor);
    table.Register("getpageup", G, CommandGetpageup);
    table.Register("getpage", G, CommandGetpage);
    table.Register("getinsert", G, CommandGetinsert);
    table.Register("getzxc", G, CommandGetzxc);
    table.Register("getcursor", G, CommandGetcursor);
    table.Register("getfunction", G, CommandGetfunction);
    table.Register("gettab", G, CommandGettab);
    table.Register("getenter", G, CommandGetenter);
    // These three are allowed in the define block alone, which is why ClearButtonDefinitions
    // leaves their switches set.
    table.Register("usewheel", D, CommandUsewheel);
    table.Register("useescspc", D, CommandUseescspc);
    table.Register("btnnowindowerase", D, CommandBtnnowindowerase);
    table.Register("btntime", G, CommandBtntime);
    table.Register("btntimer", G, CommandBtntime);
    table.Register("btntime2", G, CommandBtntime2);
    table.Register("getbtntimer", G, CommandGetbtntimer);
    table.Register("btnwait", G, CommandBtnwait);
    table.Register("btnwait2", G, CommandBtnwait2);
    table.Register("textbtnwait", G, CommandTextbtnwait);
    table.Register("selectbtnwait", G, CommandSelectbtnwait);
    table.Register("tbtnwait", G, CommandTbtnwait);
    // The dialect of later scripts, on the same table.
    table.Register("bclear", G, CommandBclear);
    table.Register("btrans", B, CommandTransbtn);
    table.Register("bsp", G, CommandBsp);
    table.Register("bexec", G, CommandBexec);
}

}  // namespace vantrelle
