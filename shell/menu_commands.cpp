// The menu commands of the standard bar, full screen, the About box and the reset question.
#include "shell/menu_commands.h"

#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "platform/text_encoding.h"
#include "shell/cd_drive_dialog.h"
#include "shell/debug_window.h"
#include "shell/input_box.h"
#include "shell/menu_bar.h"
#include "shell/settings_dialogs.h"
#include "sound/cd_audio.h"
#include "sound/sound_channels.h"

namespace vantrelle {

namespace {

namespace mc = menu_command;
using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;
using platform::MessageBoxIcon;

// The text must already be Shift-JIS, because only the caption is converted here. AskReset
// therefore converts its literal before the call, while ShowAboutBox passes the stored strings as
// they are.
MessageBoxAnswer Box(EngineState& state, std::string_view sjisText, std::string_view utf8Caption,
                     MessageBoxButtons buttons, MessageBoxIcon icon) {
    return state.platform->ShowMessageBox(sjisText, platform::Utf8ToSjis(utf8Caption), buttons, icon);
}

void Post(EngineState& state, platform::Event event) { state.platform->PostEvent(std::move(event)); }

// Queues the command instead of running it. HandleWindowEvent passes it to HandleMenuCommand when
// the event is delivered.
void PostCommand(EngineState& state, int command) {
    platform::Event event;
    event.type = platform::Event::Type::MenuCommand;
    event.command = command;
    Post(state, std::move(event));
}

// A pointer move at the top left, so that hover states (and the hidden bar) follow the new window at once.
void PostPointerKick(EngineState& state) {
    platform::Event event;
    event.type = platform::Event::Type::MouseMove;
    event.x = 0;
    // Row 1 lies within the top 20 rows that OnMouseMove watches, so in full screen this event
    // shows a hidden bar again. The bar then stays until a pointer event arrives from row 20 or
    // below.
    event.y = 1;
    Post(state, std::move(event));
}

// "バージョン情報": the version string over its second line.
void ShowAboutBox(EngineState& state) {
    const std::string text = state.window.versionString + "\n" + state.window.versionCredit;
    Box(state, text, "バージョン情報", MessageBoxButtons::Ok, MessageBoxIcon::Information);
}

bool IsMarkedRead(const EngineState& state, int32_t pos) {
    // One bit per script position, lowest bit first: position 19 is bit 3 of byte 2. A negative
    // position or one past the end of the record counts as unread, and both tests come before the
    // indexing.
    const size_t byte = size_t(pos) / 8;
    return pos >= 0 && byte < state.readTextRecord.size() && (state.readTextRecord[byte] >> (pos % 8) & 1) != 0;
}

// "選択肢まで進む": with read-text skipping on, only text read before may be skipped.
void SkipToChoice(EngineState& state) {
    // An empty record blocks nothing, so skipping then starts even with read-text skipping on.
    // Only the current script position is tested here.
    const bool unreadHere = state.readSkipMode && !state.readTextRecord.empty() && !IsMarkedRead(state, state.scriptPos);
    if (!unreadHere) state.input.skipMode = true;
}

void ChooseDefaultFont(EngineState& state) {
    state.text.gameFace = platform::Utf8ToSjis("ＭＳ ゴシック");
    // The old font item has to be unmarked before currentFontItem is overwritten, or two faces
    // would end up marked. When both are the same item, CheckMenuItem clears first and marks last,
    // so the mark survives.
    CheckMenuItem(state, mc::kDefaultFont, {state.menu.currentFontItem});
    state.menu.currentFontItem = mc::kDefaultFont;
}

// A face of the font menu: it becomes the game's face.
void ChooseFontFace(EngineState& state, int slot) {
    // `slot` is not checked here; HandleMenuCommand calls this only for an index inside fontList.
    state.text.gameFace = state.menu.fontList[size_t(slot)];
    CheckMenuItem(state, slot, {state.menu.currentFontItem});
    state.menu.currentFontItem = slot;
}

void AskReset(EngineState& state) {
    // Yes only raises a flag; nothing is reset inside this call.
    if (Box(state, platform::Utf8ToSjis("リセットしますか？"), "リセット確認", MessageBoxButtons::YesNo,
            MessageBoxIcon::Question) == MessageBoxAnswer::Yes)
        state.life.menuResetRequested = true;
}

// Games whose title starts with "TAVI" keep Alt+Enter for themselves.
void ToggleFullScreen(EngineState& state) {
    if (state.platform->Title().starts_with("TAVI")) return;
    PostCommand(state, state.window.fullScreen ? mc::kWindow : mc::kFullScreen);
}

void SwitchCdAudioOn(EngineState& state) {
    // The mark moves before the early return, so a kCdOn posted by ApplyMenuAtGameStart marks a
    // script's own bar without resuming a track when CD audio is already on.
    CheckMenuItem(state, mc::kCdOn, {mc::kCdOff});
    if (state.playerSettings.cdAudioOn) return;
    state.playerSettings.cdAudioOn = true;
    ResumeCdTrack(state);
}

// There is no early return here: choosing this with CD audio already off stops and marks again.
void SwitchCdAudioOff(EngineState& state) {
    StopCdAudio(state);
    CheckMenuItem(state, mc::kCdOff, {mc::kCdOn});
    state.playerSettings.cdAudioOn = false;
}

}  // namespace

void EnterFullScreen(EngineState& state) {
    CheckMenuItem(state, mc::kFullScreen, {mc::kWindow});
    if (state.window.fullScreen) return;
    // A display that refuses leaves the window as it was.
    if (!state.platform->SetFullScreen(true)) return;
    state.window.fullScreen = true;
    // Recorded even when the bar was removed; only the call to the platform depends on there being
    // a bar.
    state.menu.hidden = true;
    if (!state.menu.removed) state.platform->SetMenuBarVisible(false);
    PostPointerKick(state);
}

void LeaveFullScreen(EngineState& state) {
    // `hidden` has to be cleared before CheckMenuItem below, which pushes the bar with the
    // visibility taken from that flag. If the pointer had already revealed the bar, there is
    // nothing to do.
    if (!state.menu.removed && state.menu.hidden) {
        state.menu.hidden = false;
        state.platform->SetMenuBarVisible(true);
    }
    CheckMenuItem(state, mc::kWindow, {mc::kFullScreen});
    if (!state.window.fullScreen) return;
    state.window.fullScreen = false;
    if (!state.platform->SetFullScreen(false)) return;
    state.platform->MoveWindow(platform::kCentredOnScreen, platform::kCentredOnScreen);
    PostPointerKick(state);
}

void ChooseScaleFilter(EngineState& state, platform::ScaleFilter filter) {
    state.window.scaleFilter = filter;
    state.platform->SetScaleFilter(filter);
    // Any filter other than Sharp and Nearest gets the Linear mark.
    const int item = filter == platform::ScaleFilter::Sharp     ? mc::kScaleSharp
                     : filter == platform::ScaleFilter::Nearest ? mc::kScaleNearest
                                                                : mc::kScaleLinear;
    CheckMenuItem(state, item, {mc::kScaleSharp, mc::kScaleNearest, mc::kScaleLinear});
}

void HandleMenuCommand(EngineState& state, int command) {
    PlayerSettings& settings = state.playerSettings;
    switch (command) {
    case mc::kClose: {
        // The question is not asked in this call: the queued request reaches ConfirmClose through
        // HandleWindowEvent, and a Yes there throws EngineExit.
        platform::Event close;
        close.type = platform::Event::Type::CloseRequest;
        Post(state, std::move(close));
        break;
    }
    case mc::kFullScreen: EnterFullScreen(state); break;
    case mc::kWindow: LeaveFullScreen(state); break;
    case mc::kDefaultFont: ChooseDefaultFont(state); break;
    case mc::kVersion:
        // In debug mode the item sets a variable through two input boxes instead.
        if (state.life.debugMode) RunVariableEditor(state);
        else ShowAboutBox(state);
        break;
    case mc::kSkipToChoice: SkipToChoice(state); break;
    case mc::kClickPage:
        // A running auto-click time advances every wait by itself; page-at-a-time display would fight it.
        if (state.waits.autoClick) break;
        CheckMenuItem(state, mc::kClickPage, {mc::kClickDefault});
        settings.pageAtATime = true;
        break;
    case mc::kClickDefault:
        CheckMenuItem(state, mc::kClickDefault, {mc::kClickPage});
        settings.pageAtATime = false;
        break;
    case mc::kTextSlow:
    case mc::kTextMiddle:
    case mc::kTextFast:
        CheckMenuItem(state, command, {mc::kTextSlow, mc::kTextMiddle, mc::kTextFast});
        // Relies on the three commands being consecutive: 40014 gives 0, 40015 gives 1 and 40016
        // gives 2. ApplyMenuAtGameStart adds the choice back to kTextSlow to find the item to
        // mark.
        settings.speedChoice = command - mc::kTextSlow;
        break;
    case mc::kSoundOn:
    case mc::kSoundOff:
        CheckMenuItem(state, command, {mc::kSoundOn, mc::kSoundOff});
        // Only the setting changes here; unlike switching CD audio off, this makes no call to stop
        // sound.
        settings.soundOn = command == mc::kSoundOn;
        break;
    // Choosing the item again does not switch the mode off. Releasing the left or right mouse
    // button does, in OnMouseUp.
    case mc::kAutoMode: state.input.autoMode = true; break;
    case mc::kCdDrive: RunCdDriveDialog(state); break;
    case mc::kCdOn: SwitchCdAudioOn(state); break;
    case mc::kCdOff: SwitchCdAudioOff(state); break;
    case mc::kVolume: RunVolumeDialog(state); break;
    case mc::kReadSkipOn:
    case mc::kReadSkipOff:
        // The standard bar has neither of these items. CheckMenuItem passes over missing ones, so
        // the setting changes even where no mark can show it.
        CheckMenuItem(state, command, {mc::kReadSkipOn, mc::kReadSkipOff});
        state.readSkipMode = command == mc::kReadSkipOn;
        break;
    case mc::kReset: AskReset(state); break;
    case mc::kToggleFullScreen: ToggleFullScreen(state); break;
    case mc::kTextSpeed: RunTextSpeedDialog(state); break;
    case mc::kScaleSharp: ChooseScaleFilter(state, platform::ScaleFilter::Sharp); break;
    case mc::kScaleNearest: ChooseScaleFilter(state, platform::ScaleFilter::Nearest); break;
    case mc::kScaleLinear: ChooseScaleFilter(state, platform::ScaleFilter::Linear); break;
    case mc::kDebugWindow: OpenDebugWindow(state); break;
    default:
        // With three faces listed, commands 0 to 2 choose a font and any other unlisted number
        // does nothing.
        if (command >= 0 && size_t(command) < state.menu.fontList.size()) ChooseFontFace(state, command);
        break;
    }
}

}  // namespace vantrelle
