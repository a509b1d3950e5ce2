// The right-click functions: what a right click or Esc does during a text click wait or a selection (by
// default the text window is taken off until the next click; or the script's menu, the lookback, nothing,
// a subroutine), the system calls behind them, and the screens of the menu mode: the yes/no question and
// the save and load slot lists.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle {

struct EngineState;
class CommandTable;

// The call of a right click (system calls pass their code, 0 and up, instead).
inline constexpr int kRightClickCall = -1;

// The system call codes, as rmenu items and systemcall name them.
namespace system_call {
inline constexpr int kLookback = 0;
inline constexpr int kWindowErase = 1;
inline constexpr int kLoad = 2;
inline constexpr int kSave = 3;
inline constexpr int kReset = 4;
inline constexpr int kSkip = 5;
inline constexpr int kSaveDialog = 6;
inline constexpr int kLoadDialog = 7;
inline constexpr int kLookback2 = 8;
inline constexpr int kResetDialog = 9;
inline constexpr int kEnd = 10;
}  // namespace system_call

// The menu voices, in menuselectvoice's order.
enum MenuVoice : int { kVoiceOpen, kVoiceCancel, kVoiceHover, kVoiceChosen, kVoiceEmptySlot, kVoiceYes, kVoiceNo, kMenuVoiceCount };

inline constexpr size_t kMaxRightMenuItems = 50;
inline constexpr int kMaxSaveMenuSlots = 20;

struct RightMenuItem {
    std::string label;  // Shift-JIS
    int code = 0;
};

// The define block's settings of the right-click menu (every initialisation starts from these).
struct RightClickMenuSettings {
    std::vector<RightMenuItem> items;    // rmenu, at most kMaxRightMenuItems
    uint32_t hoverColour = 0xFFFFFF;     // menuselectcolor, 0xRRGGBB
    uint32_t normalColour = 0xAAAAAA;
    uint32_t emptySlotColour = 0x555599;
    std::array<std::string, kMenuVoiceCount> voices;  // menuselectvoice
};

// Runs the right-click function for `call` and returns when it is over. For a right click the right-click
// mode decides (state.hooks.rightClickMode); nothing happens while right clicks are disabled or the
// functions already run. In the subroutine mode it pushes a return to scriptPos, jumps to the rgosub
// label and sets state.waits.rightClickSubroutineEntered: the calling wait must then return at once. A
// load sets abortLine; a reset or the end are requested as the menu bar requests them. Called by the click
// wait, selections and systemcall.
void OpenRightClickMenu(EngineState& state, int call);

// Takes the text window (and its window-chip sprites) off the screen with the window effect, waits for a
// click, a right click, Space or Esc, and puts them back the same way. Ends at once on a reset request.
void WindowEraseWait(EngineState& state);

// The yes/no question of the menu screens: 1 yes, 0 no, -1 cancelled (right click, Esc) or a reset request.
int YesNoPrompt(EngineState& state, std::string_view sjisText);
// The slot list of the save (`save` set) or load menu: the index 0.. of the chosen slot, with its label
// (the prefix and the slot's number) in `slotName`; -1 when cancelled or a reset was requested.
int SaveLoadMenu(EngineState& state, bool save, std::string& slotName);
// One slot of the save and load lists, 0-based `index` of `count` slots: its label (the prefix, the number
// in full-width digits, and the file's date or dashes for a slot never saved), the name the confirmations
// use (the prefix and the number) and whether its file exists. Shift-JIS.
struct SaveSlotRow {
    std::string label;
    std::string name;
    bool exists = false;
};
SaveSlotRow DescribeSaveSlot(EngineState& state, int index, int count);
// Plays menu voice `voice` when one is set.
void PlayMenuVoice(EngineState& state, MenuVoice voice);

// rmenu, rlookback, roff, rmode, systemcall, menusetwindow, menuselectcolor, menuselectvoice.
void RegisterRightClickCommands(CommandTable& table);

}  // namespace vantrelle
