// A script's own menu bar (resetmenu, insertmenu, killmenu, deletemenu) and the font menu's faces.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

inline constexpr size_t kMaxMenuFonts = 400;  // faces the font menu lists at most

// Lists the installed fixed-pitch Japanese faces in `popup` before its "デフォルト" item (40004), face k
// with command k, and keeps their Shift-JIS names in state.menu.fontList (k = slot). Called for the
// standard "フォント" popup at start-up and for a script's `font` popup.
void FillFontMenu(EngineState& state, platform::MenuItem& popup);
// The font menu slot of `face` (Shift-JIS), or -1 when the menu does not list it.
int FontMenuIndex(const EngineState& state, std::string_view face);

}  // namespace vantrelle
