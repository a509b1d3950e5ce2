// The save/load dialog that `systemcall savedlg` and `systemcall loaddlg` open: the save slots in a list.
#pragma once

#include <string>

namespace vantrelle {

struct EngineState;

// Shows the dialog ("セーブメニュー" with the button "セーブ" when `save`, else "ロードメニュー" with "ロード",
// and "ｷｬﾝｾﾙ") listing the slots with the captions of the slot menus, until the player picks a slot or gives
// up. Returns the chosen slot's index (0..) with its name (prefix and number, Shift-JIS) in `slotName`, or
// -1 for Cancel and Escape. An empty slot chosen for loading plays the empty-slot voice and the dialog
// opens again, as does OK with no slot chosen. Closing the window under the dialog asks whether to end, as
// the close box does; on No the dialog counts as cancelled. Called by the right-click functions, which
// confirm and carry out the save or load.
int ChooseSlotInDialog(EngineState& state, bool save, std::string& slotName);

}  // namespace vantrelle
