// The commands of the right-click functions: the mode and menu of the define block, rmode, systemcall and
// the look and sounds of the menu screens.
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/message_pump.h"
#include "core/script_reader.h"
#include "shell/menu_bar.h"
#include "text/right_click.h"
#include "text/waits.h"

namespace vantrelle {
namespace {

namespace sc = system_call;

// One row serves both commands, and the two flags say which of them accepts the word: "end" is
// valid as an rmenu item but refused by systemcall, and "savedlg" the other way round.
struct CallWord {
    std::string_view word;
    int code;
    bool inRmenu;
    bool inSystemcall;
};
// The codes rmenu items and systemcall name; automode and rmenu are systemcall's own (no code).
constexpr int kAutomodeCall = -100;
constexpr CallWord kCallWords[] = {
    {"lookback", sc::kLookback, true, true},     {"windowerase", sc::kWindowErase, true, true},
    {"load", sc::kLoad, true, true},             {"save", sc::kSave, true, true},
    {"reset", sc::kReset, true, true},           {"skip", sc::kSkip, true, true},
    {"savedlg", sc::kSaveDialog, false, true},   {"loaddlg", sc::kLoadDialog, false, true},
    {"lookback2", sc::kLookback2, true, false},  {"resetdlg", sc::kResetDialog, true, true},
    {"end", sc::kEnd, true, false},              {"automode", kAutomodeCall, false, true},
    {"rmenu", kRightClickCall, false, true},
};

// Returns a pointer into the constant table, so it stays valid, or null both for an unknown word
// and for one that only the other command accepts.
const CallWord* FindCallWord(std::string_view word, bool rmenu) {
    for (const CallWord& w : kCallWords)
        if (w.word == word && (rmenu ? w.inRmenu : w.inSystemcall)) return &w;
    return nullptr;
}

// Reads pairs of label and call word for as long as a comma follows a pair.
void CommandRmenu(EngineState& state) {
    std::vector<RightMenuItem>& items = state.rightClickMenu.items;
    // A later rmenu replaces the whole list instead of adding to it.
    items.clear();
    while (true) {
        RightMenuItem item;
        item.label = std::string(ReadString(state));
        ReadComma(state);
        TokenBuffer word;
        ReadToken(state, word);
        const CallWord* call = FindCallWord(std::string_view(word), true);
        // The count is tested before the item is added, so the 50th item is still taken and a 51st
        // is reported.
        if (call == nullptr || items.size() >= kMaxRightMenuItems)
            ReportError(state, "エラー", "rmenu命令へのパラメータが間違っています。");
        item.code = call->code;
        items.push_back(std::move(item));
        if (SkipBlanks(state) != ',') break;
        ReadComma(state);
    }
    // The right-click mode is one setting shared with rlookback and roff, so whichever of the
    // three ran last decides.
    state.hooks.rightClickMode = RightClickMode::Menu;
}

void CommandRlookback(EngineState& state) { state.hooks.rightClickMode = RightClickMode::Lookback; }
void CommandRoff(EngineState& state) { state.hooks.rightClickMode = RightClickMode::Nothing; }
// This switch leaves the mode itself alone. OpenRightClickMenu tests it only for kRightClickCall,
// so systemcall words with other codes still work while it is off.
void CommandRmode(EngineState& state) { state.waits.rightClickEnabled = ReadExpression(state) != 0; }

void CommandSystemcall(EngineState& state) {
    TokenBuffer word;
    ReadToken(state, word);
    const CallWord* call = FindCallWord(std::string_view(word), false);
    if (call == nullptr) ReportError(state, "エラー", "systemcall命令へのパラメータが間違っています。");
    // savedlg names a title string after a comma; the slot list it opens has its own.
    if (call->code == sc::kSaveDialog && SkipBlanks(state) == ',') {
        // The title is read only to move the script position past it; its value is dropped.
        ReadComma(state);
        ReadString(state);
    }
    // Left button releases still queued are removed first, so the screen about to open does not
    // receive them.
    DropQueuedEvents(state, kQueuedLeftButtonUp);
    // Auto mode opens no screen: it is posted as a menu bar command and takes effect when that
    // event is handled, not here.
    if (call->code == kAutomodeCall) {
        platform::Event event;
        event.type = platform::Event::Type::MenuCommand;
        event.command = menu_command::kAutoMode;
        state.platform->PostEvent(std::move(event));
    } else {
        // The word "rmenu" passes kRightClickCall, so it acts as a right click does: the current
        // mode picks the function, and rmode 0 blocks it.
        OpenRightClickMenu(state, call->code);
    }
    // The menu screens only set a reset request and return, so it is carried out here, once they
    // have closed.
    CarryOutPendingReset(state);
    state.textOutput.abortLine = false;
}

void CommandMenusetwindow(EngineState& state) {
    MenuWindow& m = state.textWindow.menuWindow;
    m.fontWidth = ReadExpression(state);
    ReadComma(state);
    m.fontHeight = ReadExpression(state);
    ReadComma(state);
    // The script gives the gap between characters, but the stored pitch is the full advance: width
    // 24 and gap 2 make 26. The font size must therefore be read before the pitches.
    m.pitchX = ReadExpression(state) + m.fontWidth;
    ReadComma(state);
    m.pitchY = ReadExpression(state) + m.fontHeight;
    ReadComma(state);
    m.bold = ReadExpression(state);
    ReadComma(state);
    m.shadow = ReadExpression(state);
    ReadComma(state);
    // Without a colour literal the earlier colour stays.
    if (SkipBlanks(state) == '#') m.colour = int32_t(ReadColourLiteral(state));
}

void CommandMenuselectcolor(EngineState& state) {
    RightClickMenuSettings& menu = state.rightClickMenu;
    // The order of this array is the order of the script's arguments.
    uint32_t* colours[3] = {&menu.hoverColour, &menu.normalColour, &menu.emptySlotColour};
    for (int k = 0; k < 3; ++k) {
        if (k > 0) ReadComma(state);
        if (SkipBlanks(state) != '#') ReportError(state, "エラー", "menuselectcolorのパラメータが違います。");
        *colours[k] = ReadColourLiteral(state);
    }
}

void CommandMenuselectvoice(EngineState& state) {
    // The enum value doubles as the argument position, so reordering MenuVoice would change which
    // sound each argument sets. All seven strings are read.
    for (int k = 0; k < kMenuVoiceCount; ++k) {
        if (k > 0) ReadComma(state);
        state.rightClickMenu.voices[size_t(k)] = std::string(ReadString(state));
    }
}

}  // namespace

void RegisterRightClickCommands(CommandTable& table) {
    // The settings belong to the define block; rmode and systemcall act while the game runs.
    constexpr CommandBlock game = CommandBlock::Game, define = CommandBlock::Define;
    table.Register("rmenu", define, CommandRmenu);
    table.Register("rlookback", define, CommandRlookback);
    table.Register("roff", define, CommandRoff);
    table.Register("rmode", game, CommandRmode);
    table.Register("systemcall", game, CommandSystemcall);
    table.Register("menusetwindow", define, CommandMenusetwindow);
    table.Register("menuselectcolor", define, CommandMenuselectcolor);
    table.Register("menuselectvoice", define, CommandMenuselectvoice);
}

}  // namespace vantrelle
