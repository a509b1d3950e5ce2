// The script commands of the window and its menu bar: caption, versionstr, minimizewindow, mode_ext and
// the menu_* commands that choose a menu item for the player.
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/message_pump.h"
#include "core/script_reader.h"
#include "shell/menu_bar.h"

namespace vantrelle {

namespace {

namespace mc = menu_command;

void CommandCaption(EngineState& state) {
    const std::string title(ReadString(state));
    state.platform->SetTitle(title);
}

void CommandVersionstr(EngineState& state) {
    std::string version(ReadString(state));
    ReadComma(state);
    state.window.versionCredit.assign(ReadString(state));
    state.window.versionString = std::move(version);
}

// The desktop's own display mode stays in force in full screen, so there is none to give back here; the
// full-screen flag stays as it is and restoring the window shows the game as it was.
void CommandMinimizewindow(EngineState& state) { state.platform->MinimizeWindow(); }

void CommandModeExt(EngineState& state) { state.menu.keepExtraItems = true; }

// About 150 ms of the window's own time: 50 rounds of a 1 ms sleep and one pumped event (with its 2 ms).
void GiveTheWindowTime(EngineState& state) {
    for (int round = 0; round < 50; ++round) {
        EngineSleep(state, 1);
        PumpMessage(state);
    }
}

// Chooses a menu item as the player would: the command is posted and handled by the window in the pumping
// that follows, after whatever the window had to do before.
void ChooseMenuItem(EngineState& state, int command) {
    GiveTheWindowTime(state);
    platform::Event event;
    event.type = platform::Event::Type::MenuCommand;
    event.command = command;
    state.platform->PostEvent(std::move(event));
    GiveTheWindowTime(state);
}

template <int kCommand>
void CommandChooseMenuItem(EngineState& state) {
    ChooseMenuItem(state, kCommand);
}

}  // namespace

void RegisterWindowCommands(CommandTable& table) {
    table.Register("caption", CommandBlock::Both, CommandCaption);
    table.Register("versionstr", CommandBlock::Define, CommandVersionstr);
    table.Register("minimizewindow", CommandBlock::Game, CommandMinimizewindow);
    table.Register("mode_ext", CommandBlock::Define, CommandModeExt);
    table.Register("menu_full", CommandBlock::Game, CommandChooseMenuItem<mc::kFullScreen>);
    table.Register("menu_window", CommandBlock::Game, CommandChooseMenuItem<mc::kWindow>);
    table.Register("menu_click_def", CommandBlock::Game, CommandChooseMenuItem<mc::kClickDefault>);
    table.Register("menu_click_page", CommandBlock::Game, CommandChooseMenuItem<mc::kClickPage>);
    table.Register("menu_automode", CommandBlock::Game, CommandChooseMenuItem<mc::kAutoMode>);
    table.Register("menu_dwavvol", CommandBlock::Game, CommandChooseMenuItem<mc::kVolume>);
    table.Register("menu_cd_on", CommandBlock::Game, CommandChooseMenuItem<mc::kCdOn>);
    table.Register("menu_cd_off", CommandBlock::Game, CommandChooseMenuItem<mc::kCdOff>);
    table.Register("menu_end", CommandBlock::Game, CommandChooseMenuItem<mc::kClose>);
}

}  // namespace vantrelle
