// The menu bar "IDR_MENU": its model, the check marks the menu commands move, and the changes the start
// of the game block makes to it.
//
// The engine keeps the bar as a platform::MenuBar and hands a copy to the platform after every change
// (PushMenuBar); the platform draws it (or, headless, only keeps it) and reports a chosen item as a
// MenuCommand event. Labels are Shift-JIS.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vantrelle {

struct EngineState;

// Command numbers of the standard bar's items (and of the commands scripts and records post).
namespace menu_command {
inline constexpr int kClose = 40001;
inline constexpr int kFullScreen = 40002;
inline constexpr int kWindow = 40003;
inline constexpr int kDefaultFont = 40004;
inline constexpr int kVersion = 40005;
inline constexpr int kSkipToChoice = 40006;
inline constexpr int kClickPage = 40007;
inline constexpr int kClickDefault = 40008;
inline constexpr int kTextSlow = 40014;
inline constexpr int kTextMiddle = 40015;
inline constexpr int kTextFast = 40016;
inline constexpr int kSoundOn = 40017;
inline constexpr int kSoundOff = 40018;
inline constexpr int kAutoMode = 40019;
inline constexpr int kCdDrive = 40020;
inline constexpr int kCdOn = 40021;
inline constexpr int kCdOff = 40022;
inline constexpr int kVolume = 40024;
inline constexpr int kReadSkipOn = 40025;
inline constexpr int kReadSkipOff = 40026;
inline constexpr int kReset = 40028;
inline constexpr int kToggleFullScreen = 40029;  // the accelerator Alt+Enter
inline constexpr int kTextSpeed = 40030;
// The engine's own items in "画面": how the picture is scaled to the window.
inline constexpr int kScaleSharp = 40101;
inline constexpr int kScaleNearest = 40102;
inline constexpr int kScaleLinear = 40103;
// The engine's own item before "バージョン情報" in games played from plain script files: the debug window.
inline constexpr int kDebugWindow = 40104;
}  // namespace menu_command

struct MenuBarState {
    platform::MenuBar bar;        // the bar as the window shows it
    bool hidden = false;          // full screen took the bar off the window (the pointer at the top shows it)
    bool removed = false;         // `deletemenu`: the window never shows a bar again
    bool rebuilt = false;         // `resetmenu`: the script built its own bar
    bool keepExtraItems = false;  // `mode_ext`: the auto-mode and volume items stay at the game's start
    int currentFontItem = menu_command::kDefaultFont;  // the checked entry of the font menu
    bool textSpeedItem = false;   // `insertmenu` gave a "textspeed" item
    std::vector<std::string> fontList;  // the font menu's faces (Shift-JIS); face k has command k
};

// The standard bar as the program's resources define it, with its initial check marks.
platform::MenuBar StandardMenuBar();

// The item with `command` anywhere in the bar (popups searched depth first), or nullptr.
platform::MenuItem* FindMenuItem(platform::MenuBar& bar, int command);
const platform::MenuItem* FindMenuItem(const platform::MenuBar& bar, int command);

// Clears the marks of `uncheck` first and then marks `check`, as the menu commands do; items that the bar
// does not have are left alone. Then hands the bar to the platform.
void CheckMenuItem(EngineState& state, int check, std::initializer_list<int> uncheck);

// Removes the top-level item 40019 and, in each of the first ten popups whose third item is 40024, that
// item (what the game block's start does with the standard bar).
void RemoveAutoModeAndVolumeItems(platform::MenuBar& bar);

// Hands the bar to the platform: the model (none once `deletemenu` removed it) and whether it is shown.
void PushMenuBar(EngineState& state);

// The start of the game block (`game`): detaches a removed bar; with a script's own bar puts every check
// mark on the current settings; with the standard bar removes the auto-mode and volume items unless the
// define block gave `automode` or `mode_ext`.
void ApplyMenuAtGameStart(EngineState& state);

}  // namespace vantrelle
