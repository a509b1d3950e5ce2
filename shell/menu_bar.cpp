// The standard menu bar, its check marks and the game block's changes to it.
#include "shell/menu_bar.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "platform/text_encoding.h"

namespace vantrelle {

namespace {

using platform::MenuBar;
using platform::MenuItem;
namespace mc = menu_command;

MenuItem Item(std::string_view utf8, int command, bool checked = false) {
    MenuItem item;
    item.label = platform::Utf8ToSjis(utf8);
    item.command = command;
    item.checked = checked;
    return item;
}

MenuItem Separator() { return MenuItem{}; }

MenuItem Popup(std::string_view utf8, std::vector<MenuItem> children) {
    MenuItem item;
    item.label = platform::Utf8ToSjis(utf8);
    item.children = std::move(children);
    return item;
}

// Depth first, as the window system looks a command up in a menu and its popups.
template <typename Items>
auto FindIn(Items& items, int command) -> decltype(&items[0]) {
    for (auto& item : items) {
        if (item.children.empty() && !item.popup) {
            // A separator has command 0 too, and the font menu's first face is command 0.
            if (item.command == command && !(item.label.empty() && command == 0)) return &item;
        } else if (auto* found = FindIn(item.children, command)) {
            return found;
        }
    }
    return nullptr;
}

void Post(EngineState& state, int command) {
    platform::Event event;
    event.type = platform::Event::Type::MenuCommand;
    event.command = command;
    state.platform->PostEvent(std::move(event));
}

}  // namespace

MenuBar StandardMenuBar() {
    MenuBar bar;
    bar.items = {
        Popup("画面", {Item("フルスクリーン", mc::kFullScreen), Item("ウィンドウ", mc::kWindow, true), Separator(),
                       Item("拡大：くっきり", mc::kScaleSharp, true), Item("拡大：ドットのまま", mc::kScaleNearest),
                       Item("拡大：なめらか", mc::kScaleLinear)}),
        Popup("フォント", {Item("デフォルト", mc::kDefaultFont)}),
        Popup("表示形式", {Item("デフォルト", mc::kClickDefault, true), Item("一ページごと", mc::kClickPage)}),
        Popup("文字速度", {Item("低速", mc::kTextSlow), Item("普通", mc::kTextMiddle, true), Item("高速", mc::kTextFast)}),
        Popup("ボリューム", {Item("オン", mc::kSoundOn, true), Item("オフ", mc::kSoundOff), Item("ボリューム", mc::kVolume)}),
        Item("選択肢まで進む", mc::kSkipToChoice),
        Item("オートモード", mc::kAutoMode),
        Popup("CD-DA", {Item("演奏ドライブ選択", mc::kCdDrive),
                        Popup("CD-DA再生", {Item("オン", mc::kCdOn, true), Item("オフ", mc::kCdOff)})}),
        Item("バージョン情報", mc::kVersion),
        Item("終了", mc::kClose),
    };
    return bar;
}

MenuItem* FindMenuItem(MenuBar& bar, int command) { return FindIn(bar.items, command); }

const MenuItem* FindMenuItem(const MenuBar& bar, int command) { return FindIn(bar.items, command); }

void CheckMenuItem(EngineState& state, int check, std::initializer_list<int> uncheck) {
    MenuBar& bar = state.menu.bar;
    // Unchecking first lets `check` appear in `uncheck` (the font item that is already current).
    for (int command : uncheck)
        if (MenuItem* item = FindMenuItem(bar, command)) item->checked = false;
    if (MenuItem* item = FindMenuItem(bar, check)) item->checked = true;
    PushMenuBar(state);
}

void RemoveAutoModeAndVolumeItems(MenuBar& bar) {
    std::erase_if(bar.items, [](const MenuItem& item) { return item.children.empty() && item.command == mc::kAutoMode; });
    const size_t examined = std::min<size_t>(bar.items.size(), 10);
    for (size_t i = 0; i < examined; ++i) {
        std::vector<MenuItem>& children = bar.items[i].children;
        if (children.size() > 2 && children[2].children.empty() && children[2].command == mc::kVolume)
            children.erase(children.begin() + 2);
    }
}

void PushMenuBar(EngineState& state) {
    if (state.menu.removed) {
        state.platform->SetMenuBar(nullptr);
        return;
    }
    state.platform->SetMenuBar(&state.menu.bar);
    state.platform->SetMenuBarVisible(!state.menu.hidden);
}

void ApplyMenuAtGameStart(EngineState& state) {
    MenuBarState& menu = state.menu;
    if (menu.removed) {
        PushMenuBar(state);
        // The window loses its bar's height; in a window it goes back to its place as well.
        if (!state.window.fullScreen) state.platform->MoveWindow(platform::kCentredOnScreen, platform::kCentredOnScreen);
    }
    if (menu.rebuilt) {
        // A script's own bar starts without marks: the current settings put them on.
        const PlayerSettings& settings = state.playerSettings;
        Post(state, state.window.fullScreen ? mc::kFullScreen : mc::kWindow);
        Post(state, settings.soundOn ? mc::kSoundOn : mc::kSoundOff);
        Post(state, state.readSkipMode ? mc::kReadSkipOn : mc::kReadSkipOff);
        Post(state, settings.cdAudioOn ? mc::kCdOn : mc::kCdOff);
        Post(state, settings.pageAtATime ? mc::kClickPage : mc::kClickDefault);
        Post(state, mc::kTextSlow + std::clamp(settings.speedChoice, 0, 2));
        menu.currentFontItem = -1;
        Post(state, mc::kDefaultFont);
        return;
    }
    // Authors, who play from the plain script files, find the debug window in the bar as well as under "d".
    if (state.script.plainText && !FindMenuItem(menu.bar, mc::kDebugWindow)) {
        auto version = std::find_if(menu.bar.items.begin(), menu.bar.items.end(), [](const MenuItem& item) {
            return item.children.empty() && item.command == mc::kVersion;
        });
        menu.bar.items.insert(version, Item("デバッグウィンドウ", mc::kDebugWindow));
    }
    if (!state.input.autoModeAllowed && !menu.keepExtraItems) RemoveAutoModeAndVolumeItems(menu.bar);
    PushMenuBar(state);
}

}  // namespace vantrelle
