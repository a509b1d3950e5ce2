// The main window's record and the player settings its menu bar switches.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace vantrelle {

// The kind of the last event the window's handling saw, as the text-field, button and wait loops ask
// "was the last message a left-button release?".
enum class WindowMessage : uint8_t {
    None,
    MouseMove,
    LeftButtonDown,
    LeftButtonUp,
    RightButtonDown,
    RightButtonUp,
    OtherButton,  // the middle button: seen, never acted on
    Wheel,
    KeyDown,
    KeyUp,
    Char,
    Command,      // a menu command (also posted by the engine itself)
    Timer,        // the 10 ms timer duty
    Close,
    Focus,
    Other,
};

// The one main window (everything in it is main-thread state).
struct MainWindowState {
    bool fullScreen = false;    // the game fills the screen (entered by 40002, left by 40003)
    WindowMessage lastMessage = WindowMessage::None;
    int clickX = 0;             // where the last button press or release was, kept for `clickpos`
    int clickY = 0;
    bool closing = false;       // the player confirmed closing
    platform::ScaleFilter scaleFilter = platform::ScaleFilter::Sharp;  // how the picture fills the window

    // The 10 ms timer: runs from the moment the window is shown; stopped while the close question waits.
    bool timerRunning = false;
    uint32_t nextTimerTick = 0;  // platform ticks at which the next duty is due

    // `getfunction` reports the function keys: F10 then reaches the game instead of the menu bar.
    bool functionKeysReported = false;
    bool altAlone = false;  // Alt is down and no other key came since (its release opens the bar)

    // The About box: the version line and the line below it (Shift-JIS), set by `versionstr`.
    std::string versionString = "Vantrelle Version 2.49";
    std::string versionCredit = "Copyright (C) the Vantrelle developers";

    bool volumeDialogWithoutMusic = false;  // `delbgmvol`: the volume dialog's music slider cannot move
    bool textFieldOpen = false;  // a `textfield` has the keyboard: keys and typing are its, not the window's
    // What the last input box was asked and answered (Shift-JIS): the variable editor of debug mode shows
    // it as its prompts.
    std::string inputBoxText;
};

// The debug window "デバッグウィンドウ" (shell/debug_window.h); the platform draws it.
struct DebugWindowState {
    bool open = false;
    std::string text;  // Shift-JIS, "\r\n" between lines: what the window shows
};

// Settings the player changes from the menu bar; each is read by the subsystem named.
struct PlayerSettings {
    int speedChoice = 1;       // text speed 0 slow, 1 middle, 2 fast (text output)
    bool pageAtATime = false;  // the "一ページごと" display form of text output (menu 40007 on, 40008 off)
    bool soundOn = true;       // sound effects (sound channels)
    bool cdAudioOn = true;     // CD audio (CD audio)
};

}  // namespace vantrelle
