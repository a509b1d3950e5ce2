// Menu customization: resetmenu, insertmenu, killmenu and deletemenu build a script's own menu bar (or
// none) in the define block; FillFontMenu lists the installed fonts in a font popup.
#include "shell/menu_customization.h"

#include <algorithm>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "platform/font_list.h"
#include "platform/text_encoding.h"
#include "shell/menu_bar.h"

namespace vantrelle {
namespace {

using platform::MenuItem;
namespace mc = menu_command;

// One script word and the menu command it stands for. `font` and `sub` have no entry because they
// build popups, which CommandInsertmenu does itself.
struct MenuName {
    std::string_view name;  // lower case: names are matched without regard to case
    int command;
};

constexpr MenuName kMenuNames[] = {
    {"reset", mc::kReset},        {"end", mc::kClose},           {"full", mc::kFullScreen},
    {"window", mc::kWindow},      {"version", mc::kVersion},     {"skip", mc::kSkipToChoice},
    {"auto", mc::kAutoMode},      {"cddrive", mc::kCdDrive},     {"dwavevolume", mc::kVolume},
    {"waveon", mc::kSoundOn},     {"waveoff", mc::kSoundOff},    {"cdon", mc::kCdOn},
    {"cdoff", mc::kCdOff},        {"textslow", mc::kTextSlow},   {"textmiddle", mc::kTextMiddle},
    {"textfast", mc::kTextFast},  {"clickdef", mc::kClickDefault}, {"clickpage", mc::kClickPage},
    {"kidokuon", mc::kReadSkipOn}, {"kidokuoff", mc::kReadSkipOff}, {"textspeed", mc::kTextSpeed},
};

// Compares exactly, so the caller passes a name already in lower case. The -1 for an unknown name
// relies on every command in the table being non-negative; CommandInsertmenu then goes on to try
// `font` and `sub`.
int MenuCommandOf(std::string_view lowerName) {
    for (const MenuName& entry : kMenuNames)
        if (entry.name == lowerName) return entry.command;
    return -1;
}

MenuItem StringItem(std::string label, int command, bool checked = false) {
    MenuItem item;
    item.label = std::move(label);
    item.command = command;
    item.checked = checked;
    return item;
}

// The popup flag marks the item as a submenu while it has no children yet, so MenuAtDepth can
// descend into a fresh `sub` and fill it.
MenuItem PopupItem(std::string label) {
    MenuItem item;
    item.label = std::move(label);
    item.popup = true;
    return item;
}

bool IsSubmenu(const MenuItem& item) { return item.popup || !item.children.empty(); }

// The menu `depth` levels down through the first item of each level; a level without a submenu there ends
// the descent (the item goes into the deepest menu reached).
std::vector<MenuItem>& MenuAtDepth(std::vector<MenuItem>& bar, int depth) {
    std::vector<MenuItem>* menu = &bar;
    // Items are inserted at the front, so the first item is the newest one and the descent follows
    // it. After a `sub` goes into the bar, depth 1 reaches its children; depth 5 also stops there
    // while it is empty. Zero or a negative depth stays on the bar.
    for (int i = 0; i < depth && !menu->empty() && IsSubmenu(menu->front()); ++i) menu = &menu->front().children;
    return *menu;
}

void CommandResetmenu(EngineState& state) {
    if (state.menu.rebuilt) ReportError(state, "エラー", "resetmenuは一度だけしか使えません。");
    // CommandInsertmenu checks this flag before it adds anything.
    state.menu.rebuilt = true;
    state.menu.bar = platform::MenuBar{};
    PushMenuBar(state);
}

void CommandInsertmenu(EngineState& state) {
    std::string caption(ReadString(state));
    ReadComma(state);
    TokenBuffer name;
    const uint8_t next = ReadToken(state, name);
    int depth = 0;
    // The depth is optional: without a comma after the name it stays 0 and the item goes into the
    // bar itself.
    if (next == ',') {
        ReadComma(state);
        depth = ReadNumber(state);
    }
    if (!state.menu.rebuilt) ReportError(state, "エラー", "resetmenuを使わないとメニューをカスタムできません。");
    const std::string_view lower(name);
    // `textspeed` is also in the name table, so besides setting this flag it gets an ordinary item
    // below.
    if (lower == "textspeed") state.menu.textSpeedItem = true;
    std::vector<MenuItem>& menu = MenuAtDepth(state.menu.bar.items, depth);
    if (const int command = MenuCommandOf(lower); command >= 0) {
        // Inserting at the front means a script lists its items backwards: `end` and then `reset`
        // gives reset, end.
        menu.insert(menu.begin(), StringItem(std::move(caption), command));
    } else if (lower == "font") {
        MenuItem popup = PopupItem(std::move(caption));
        // The default item has to be in the popup before FillFontMenu runs, which looks for it by
        // its command and puts the faces in front of it.
        popup.children.push_back(StringItem(platform::Utf8ToSjis("デフォルト"), mc::kDefaultFont, true));
        FillFontMenu(state, popup);
        menu.insert(menu.begin(), std::move(popup));
    } else if (lower == "sub") {
        menu.insert(menu.begin(), PopupItem(std::move(caption)));
    } else {
        ReportError(state, "エラー", "メニューカスタマイズ指定が間違っています。");
    }
    PushMenuBar(state);
}

void CommandKillmenu(EngineState& state) {
    const int32_t position = ReadNumber(state);
    std::vector<MenuItem>& items = state.menu.bar.items;
    // Positions count from 0 in the top level only. With three items, 2 removes the last and 3
    // changes nothing. Later items move down after a removal, so killing 0 and then 1 takes out
    // the original first and third.
    if (position < 0 || size_t(position) >= items.size()) return;
    items.erase(items.begin() + position);
    PushMenuBar(state);
}

// Only sets the flag; the items stay in the bar's record and nothing is pushed from here.
void CommandDeletemenu(EngineState& state) { state.menu.removed = true; }

}  // namespace

void FillFontMenu(EngineState& state, MenuItem& popup) {
    std::vector<std::string>& fonts = state.menu.fontList;
    // The list is shared by all font popups, so each call rebuilds it from empty and slot numbers
    // start at 0 again.
    fonts.clear();
    for (const std::string& family : platform::FixedPitchJapaneseFamilies(kMaxMenuFonts))
        fonts.push_back(platform::Utf8ToSjis(family));
    // Each face goes before "デフォルト", so the faces keep their order above it; slot k has command k.
    auto defaultItem = std::find_if(popup.children.begin(), popup.children.end(),
                                    [](const MenuItem& item) { return item.command == mc::kDefaultFont; });
    // Collected apart from the popup, because adding to its children now could invalidate
    // `defaultItem`.
    std::vector<MenuItem> faces;
    for (size_t k = 0; k < fonts.size(); ++k) faces.push_back(StringItem(fonts[k], int(k)));
    // Without a default item the search gives the end, and the faces are simply appended.
    popup.children.insert(defaultItem, faces.begin(), faces.end());
}

int FontMenuIndex(const EngineState& state, std::string_view face) {
    const std::vector<std::string>& fonts = state.menu.fontList;
    // The bytes must match exactly, in Shift-JIS as FillFontMenu stored them. The result is also
    // the command of that face's item.
    for (size_t k = 0; k < fonts.size(); ++k)
        if (fonts[k] == face) return int(k);
    return -1;
}

void RegisterMenuCustomizationCommands(CommandTable& table) {
    table.Register("resetmenu", CommandBlock::Define, CommandResetmenu);
    table.Register("insertmenu", CommandBlock::Define, CommandInsertmenu);
    table.Register("killmenu", CommandBlock::Define, CommandKillmenu);
    table.Register("deletemenu", CommandBlock::Define, CommandDeletemenu);
}

}  // namespace vantrelle
