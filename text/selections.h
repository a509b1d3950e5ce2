// Selections: the player chooses one of several text options drawn in the text window (or, for the
// right-click menu, centred on the screen), with the pointer, the arrow keys and Return.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "text/text_state.h"

namespace vantrelle {

struct EngineState;
class CommandTable;

inline constexpr size_t kMaxSelectionOptions = 50;  // select, selgosub, selnum
inline constexpr size_t kMaxCustomOptions = 20;     // csel

// The option tables and the look of the script's selections. Colours and sounds are define-block
// settings (defaults restored at every initialisation); the tables live until the next selection command.
struct SelectionState {
    std::array<std::string, kMaxSelectionOptions> texts;   // select, selgosub, selnum
    std::array<std::string, kMaxSelectionOptions> labels;  // select, selgosub, csel (without '*')
    int count = 0;
    std::array<std::string, kMaxCustomOptions> customTexts;  // csel's texts, read by getcselstr and cselbtn
    int customCount = 0;                                     // the number of options of the last csel
    uint32_t highlightedColour = 0xFFFFFF;  // 0xRRGGBB
    uint32_t normalColour = 0xAAAAAA;
    std::string openSound;    // selectvoice: played when a selection opens,
    std::string moveSound;    // when the highlight moves onto another option,
    std::string chooseSound;  // and when an option is chosen (empty: none)
};

// How one run of the selection routine looks and sounds. The script's selections take the selectcolor
// and selectvoice settings (ScriptSelectionLook); the right-click menu passes its own with `menu` set.
struct SelectionLook {
    uint32_t highlightedColour = 0xFFFFFF;
    uint32_t normalColour = 0xAAAAAA;
    std::string_view openSound;
    std::string_view moveSound;
    std::string_view chooseSound;
    std::string_view cancelSound;  // menu layout only: a right click or Esc abandons the choice
    bool menu = false;             // centred on the screen with the menu window's pitch (state.waits.menuMode)
};

// What the routine answers.
inline constexpr int kSelectionAbandoned = -1;

SelectionLook ScriptSelectionLook(const EngineState& state);

// Shows `texts` (Shift-JIS, none empty, at most kMaxSelectionOptions) one option a line from `at` (the
// text window's column and line), or centred in the menu layout, and waits for the player: the index of
// the option chosen (0-based); kSelectionAbandoned when a right click ended it (menu layout) or the
// right-click functions started a subroutine or asked for a reset (window layout); 0 when a menu-bar reset
// request ended the wait. The options stay drawn in the text layer; the caller clears the page.
int RunSelection(EngineState& state, std::span<const std::string_view> texts, TextCursor at,
                 const SelectionLook& look);

// select, selgosub, selnum, csel, getcselnum, getcselstr, cselgoto, cselbtn, selectcolor, selectvoice.
void RegisterSelectionCommands(CommandTable& table);

}  // namespace vantrelle
