// The initialisation sequence with its restart point, and the reset routine.
#include "core/message_pump.h"
#include "core/startup.h"

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/main_loop.h"
#include "core/random.h"
#include "graphics/image_loader.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "persist/persistent_records.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "platform/user_folders.h"
#include "shell/main_window.h"
#include "sound/movie_player.h"
#include "sound/sound_channels.h"
#include "text/buttons.h"
#include "sound/sound_device.h"
#include "sound/sound_settings.h"
#include "text/click_cursors.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

// "config.txt": a line that begins with "cdfadeoff" switches the CD fade-out off; nothing else is read.
void ReadConfigFile(EngineState& state) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadGameFile(state.gameFolder, "config.txt", bytes)) return;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start).starts_with("cdfadeoff")) state.life.cdFadeOutOff = true;
        start = end + 1;
    }
}

// What an engine killed while writing left beside its files: in the game folder, the save folder and the
// per-user folder that stands in for them when the game folder is read-only. Only this engine writes
// there (the instance lock), and the writer leaves nothing behind otherwise.
void RemoveWriterLeftovers(const EngineState& state) {
    std::vector<std::string> folders{state.gameFolder};
    const std::string user = platform::UserDataFolderFor(state.gameFolder);
    if (!user.empty()) folders.push_back(user);
    if (!state.saves.saveFolder.empty()) {
        for (const std::string& root : std::vector<std::string>(folders)) {
            if (auto saves = platform::ResolveGamePath(root, state.saves.saveFolder)) folders.push_back(*saves);
        }
    }
    for (const std::string& folder : folders) platform::RemoveStaleTemporaryFiles(folder);
}

// Steps 5 to 23 of the initialisation: everything the define block needs, then the define block.
void RunDefinePhase(EngineState& state) {
    state.hooks = ScriptHooks{};
    state.userCommands.Clear();
    SetDefaultSettings(state);
    SeedRandom(state, state.platform->Ticks());
    StopAllSound(state);
    LoadScript(state);
    CreateScreenSurfaces(state);
    state.textLayer.Create(state.screen.width, state.screen.height);
    ResetSceneSettings(state);
    LoadEnvironment(state);
    ResetLocalVariables(state);
    LoadGlobalVariables(state);
    ClearVariableDefinitions(state);
    state.life.restartRequested = false;
    BuildLabelTable(state);
    RunMainLoop(state, true);
    LoadLogs(state);
    LoadDefaultLookbackButtons(state);
}

}  // namespace

void SetDefaultSettings(EngineState& state) {
    ResetImageSettings(state);
    ResetArchiveSettings(state);
    ResetWindowSettings(state);
    ResetEffectSettings(state);
    ResetSpriteFont(state);
    state.textWindow = TextWindow{};
    state.textOutput = TextOutputState{};
    state.waits = WaitState{};
    state.pump.skipKeyCtrlAlt = false;
    state.selections = SelectionState{};
    state.buttons = ButtonState{};
    state.cursors.lookbackButtonsSet = false;
    state.lookbackSettings = LookbackSettings{};
    state.rightClickMenu = RightClickMenuSettings{};
    state.text = TextState{};
    state.text.defineFace = platform::Utf8ToSjis("ＭＳ ゴシック");
    state.text.gameFace = state.text.defineFace;
    state.text.currentFace = state.text.defineFace;
    state.readSkipMode = true;
    const bool announced = state.saves.fallbackAnnounced;
    state.saves = SaveSettings{};
    state.saves.fallbackAnnounced = announced;
    state.saves.saveTitle = platform::Utf8ToSjis("＜セーブ＞");
    state.saves.loadTitle = platform::Utf8ToSjis("＜ロード＞");
    state.saves.slotLabel = platform::Utf8ToSjis("しおり");
    state.errorSave = false;
    state.noLoadError = false;
    state.input.autoModeAllowed = false;
    ResetSoundSettings(state);
}

void RunInitialisation(EngineState& state) {
    OpenSoundDevice(state);
    ReadConfigFile(state);
    state.life.debugMode = platform::GameFileExists(state.gameFolder, "trace.582");
    state.life.restartRequested = false;
    while (true) {
        RunDefinePhase(state);
        RemoveWriterLeftovers(state);
        ShowGameWindow(state);
        WaitPumping(state, 500);
        do {
            ResetGame(state);
            WaitPumping(state, 5);
            RunMainLoop(state, false);
        } while (!state.life.restartRequested);
        if (!state.platform->IsFullScreen()) HideGameWindow(state);
    }
}

void ResetGame(EngineState& state) {
    ++state.surfaces.screenWork;
    StopAllSound(state);
    // An asynchronous movie would otherwise play on over the new game, picture and sound, with nothing left
    // to stop it: the script that started it is gone.
    MovieRelease(state);
    state.saveSnapshotsOn = true;
    state.input.skipMode = false;
    state.input.click = state.input.rightClick = false;
    state.life.systemResetRequested = false;
    state.traps = Traps{};
    state.text.currentFace = state.text.gameFace;
    LoadClickCursors(state);
    ClearScreenForReset(state);
    ResetSprites(state);
    ResetTextWindow(state);
    ResetTextOutput(state);
    ResetWaits(state);
    ResetButtonsForReset(state);
    ResetLookback(state);
    StartLookbackPage(state);
    state.gauges = GaugeState{};  // every bar and number display free
    ResetLocalVariables(state);
    JumpToLabel(state, "start");
    state.callStack.depth = 0;
    state.scene.filters = ColourFilters{};
}

}  // namespace vantrelle
