// The one interface between the engine and the operating system: window, input, clock, boxes, menu bar, audio.
//
// Contract for every backend:
// - All calls are made from the main thread, except the audio callback, which the backend runs on its own
//   audio thread (or, headless, from Sleep/Yield on the main thread).
// - No call throws. Failures the engine can live with are reported by return values.
// - Text crossing this interface is Shift-JIS (CP932), as the engine keeps it; the backend converts it for
//   the screen, the terminal and the file system itself.
// - Coordinates of pointer events and queries are always game coordinates (0..gameWidth-1, 0..gameHeight-1
//   for a pointer over the picture), whatever the window's real size, scaling or full-screen state.
// - Times are milliseconds.
//
// The files, the temporary folder, the instance lock, shared libraries and text conversion are plain OS
// services shared by both backends; they live beside this header (files.h, temp_folder.h, instance_lock.h,
// shared_library.h, text_encoding.h, png_writer.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_writer.h"

namespace vantrelle::platform {

// Keys the engine asks about or receives. Letters and digits are contiguous so that
// Key(int(Key::A) + (c - 'a')) names a letter key.
enum class Key : int {
    Unknown = 0,
    Return, Escape, Space, Tab, Backspace, Delete, Insert, Home, End,
    Up, Down, Left, Right, PageUp, PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Control, Alt, Shift,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Count
};

// The names used by the events file and the README ("Return", "F5", "a", "7", ...). Unknown for anything else.
Key KeyFromName(std::string_view name);
std::string_view KeyName(Key key);

enum class MouseButton : int { Left = 0, Right = 1, Middle = 2 };

// A window position (x and y alike) that puts the window in the middle of the screen it is on.
inline constexpr int kCentredOnScreen = INT32_MIN;

// One input event, as the window procedure of the engine consumes it.
struct Event {
    enum class Type {
        None,
        MouseDown,     // button, x, y
        MouseUp,       // button, x, y
        MouseMove,     // x, y
        Wheel,         // wheel: +120 per notch away from the player, -120 towards
        KeyDown,       // key (repeats arrive as further KeyDown events)
        KeyUp,         // key
        Char,          // character: the typed character as a Unicode code point (13 for Return, 32 for space)
        MenuCommand,   // command: the menu item's command number
        CloseRequest,  // the window's close button (or the headless `quit` event)
        FocusGained,
        FocusLost,
        DumpVariables, // headless `vars FILE` event: text holds the path to write the variables to
        TextInput,     // headless `text STRING` event: text holds the Shift-JIS string for the next input box
                       // (never returned by PollEvent)
        User,          // posted by the engine itself with PostEvent: command holds the engine's own code
        DebugWindowClosed,  // the player closed the debug window with its close box
    };
    Type type = Type::None;
    MouseButton button = MouseButton::Left;
    int x = 0, y = 0;
    int wheel = 0;
    Key key = Key::Unknown;
    uint32_t character = 0;
    int command = 0;
    std::string text;
};

// How the window scales the game picture to its size. Sharp: whole game pixels up to the largest whole
// multiple that fits, then smooth filtering the rest of the way (crisp, even strokes at any size). Nearest:
// every window pixel takes the nearest game pixel. Linear: smooth filtering all the way.
enum class ScaleFilter { Sharp, Nearest, Linear };

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxIcon { None, Information, Question, Warning, Error };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

// A modal dialog as the engine describes it: fields top to bottom, then a row of buttons. The backend draws
// it over the game picture and returns when a button is pressed, Return presses the default button, or
// Escape / the close box cancels. The fields come back holding what the player left in them.
struct DialogField {
    enum class Kind { Label, Edit, Slider, List, Check };
    Kind kind = Kind::Label;
    std::string label;     // Shift-JIS: a label's text; the caption of a slider, list or check box
    std::string text;      // Edit: the text at opening; on return the text entered (Shift-JIS)
    int value = 0;         // Slider: the position; List: the selected item; Check: 0 or 1
    int minimum = 0;       // Slider range, inclusive
    int maximum = 100;
    bool vertical = false; // Slider: upright, its top at the minimum
    bool enabled = true;   // a disabled field is shown but cannot change
    std::vector<std::string> items;  // List entries, Shift-JIS; value -1 while none is chosen
    bool dropDown = false;           // List: one line that opens to show the entries, not an open list
    int width = 0, height = 0;       // Edit: the field's size in dialog pixels; 0 keeps the usual size
    std::string leftEnd, rightEnd;   // Slider (not upright): Shift-JIS words at its two ends; may be empty
};
inline DialogField DialogLabel(std::string sjisText) {
    DialogField field;
    field.label = std::move(sjisText);
    return field;
}
struct Dialog {
    std::string caption;   // Shift-JIS
    std::vector<DialogField> fields;
    std::vector<std::string> buttons;  // Shift-JIS labels, left to right
    int defaultButton = 0;             // pressed by Return
    // The box's outer size in dialog pixels (at 96 per inch); 0 fits that side to the contents.
    int width = 0, height = 0;
    // Above 0: the buttons stand on the row of the last edit field, as tall as it, their right edge this
    // many dialog pixels short of the box's right edge. 0: they form a row of their own under the fields.
    int buttonsBesideEdit = 0;
    // Called while the dialog is open, after the player moved a slider, chose a list entry or ticked a
    // box (the fields hold the new values), so that a setting can follow live. May be empty.
    std::function<void(const Dialog&)> onChange;
};
// The line ShowDialog writes to stderr (UTF-8, ending in a line feed): "[CAPTION]", then each field's label,
// an edit field's text in quotes, a list's entries as " {ENTRY|ENTRY|...}", a slider's or list's value
// (a slider's value between the words at its ends).
std::string DialogEchoLine(const Dialog& dialog);
// What ShowDialog returns besides a button index.
inline constexpr int kDialogCancelled = -1;  // Escape or the dialog's close box
inline constexpr int kDialogUnanswered = -2; // the main window is being closed (headless: nothing scripted)

// The menu bar as the engine describes it; the backend draws it and reports a chosen item as a
// MenuCommand event. An item with children is a popup; an item with command 0 and no children and an
// empty label is a separator.
struct MenuItem {
    std::string label;  // Shift-JIS
    int command = 0;
    bool checked = false;
    bool enabled = true;
    bool popup = false;  // a submenu even while it has no items (a script's empty "sub")
    std::vector<MenuItem> children;
};
struct MenuBar {
    std::vector<MenuItem> items;
};

// A borrowed view of a 24-bit picture: bytes blue, green, red per pixel; rows `stride` bytes apart;
// bottom-up (the first row in memory is the bottom row of the picture) when bottomUp is set.
struct FrameView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool bottomUp = true;
};

// A rectangle of game pixels: top-left corner and size.
struct FrameRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The audio device: the backend pulls interleaved signed 16-bit stereo frames from the callback.
// `frames` is the number of sample frames wanted; the callback fills out[0 .. frames*channels).
struct AudioFormat {
    int sampleRate = 44100;
    int channels = 2;
};
using AudioCallback = std::function<void(std::span<int16_t> out)>;

class Platform {
public:
    virtual ~Platform() = default;

    // ---- backend identity
    virtual bool IsHeadless() const = 0;

    // ---- main window
    // Creates the window (hidden until ShowWindow) with a client area of the game size at (x, y) on the
    // desktop (kCentredOnScreen for both: in the middle of the screen). Returns false when no window can be made (no display); the engine then cannot run.
    virtual bool CreateMainWindow(int gameWidth, int gameHeight, int x, int y) = 0;
    // The picture size of the game; the window's client area follows it (plus the menu bar when shown).
    virtual void SetGameSize(int width, int height) = 0;
    virtual int GameWidth() const = 0;
    virtual int GameHeight() const = 0;
    virtual void MoveWindow(int x, int y) = 0;  // kCentredOnScreen for both: to the middle of the screen
    virtual void ShowWindow(bool shown) = 0;
    virtual void MinimizeWindow() = 0;
    virtual void SetTitle(std::string_view sjisTitle) = 0;
    // The window title as last set, Shift-JIS.
    virtual std::string Title() const = 0;
    // Shows the frame (game size) at once. The backend keeps a copy: it repaints from it and takes
    // screenshots of it.
    virtual void Present(const FrameView& frame) = 0;
    // The window's picture `frame` (game size) changed inside `changed` (game pixels; cut to the game area).
    // That part is copied into the kept frame at once, so screenshots and repaints always show the latest
    // picture. Putting it on the screen is paced: at most once a display refresh (the display's rate, 60 Hz
    // when it tells none), now when a refresh is due, otherwise as soon as one is due while the engine
    // sleeps, yields or polls for events. The engine never waits for the screen here.
    virtual void PresentChanged(const FrameView& frame, FrameRect changed) = 0;
    // Desktop full screen, the picture scaled to fit with its aspect kept and centred; no display-mode change.
    virtual bool SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
    // Whether the game window is the foreground window (key-state queries are honoured only then).
    virtual bool HasFocus() const = 0;
    // A small mark over a corner of the picture while the player's skip or automatic mode is on; it lies over
    // the picture on screen only, never in screenshots.
    enum class ModeMark { None, Skip, Auto };
    virtual void SetModeMark(ModeMark mark) { shownMark_ = mark; }
    ModeMark ShownModeMark() const { return shownMark_; }
    // The filter the window scales the picture with (Sharp at start). Screenshots are never scaled, so a
    // backend without a window has nothing to do.
    virtual void SetScaleFilter(ScaleFilter filter) { (void)filter; }

    // ---- menu bar
    // Replaces the menu bar; nullptr removes it (the window then has none, as with `deletemenu`).
    virtual void SetMenuBar(const MenuBar* bar) = 0;
    // Shows or hides the bar without forgetting it (full screen hides it until the pointer reaches the top).
    virtual void SetMenuBarVisible(bool visible) = 0;
    // Opens the bar's first menu, as F10 or a lone Alt does on the desktop (nothing without a drawn bar).
    virtual void OpenMenuBar() {}

    // ---- input
    // Takes one waiting event, or returns false when none is waiting. Never blocks, never advances the clock.
    virtual bool PollEvent(Event& event) = 0;
    // Queues an event to be returned by a later PollEvent, after those already waiting.
    virtual void PostEvent(Event event) = 0;
    // Whether PollEvent would return an input event now (the animation tick yields to it). Takes nothing.
    virtual bool EventWaiting() const { return false; }
    // Key and button state now, as GetAsyncKeyState would see it.
    virtual bool IsKeyDown(Key key) const = 0;
    virtual bool IsMouseButtonDown(MouseButton button) const = 0;
    // Pointer position in game coordinates (may lie outside the picture).
    virtual void PointerPosition(int& x, int& y) const = 0;
    virtual void WarpPointer(int x, int y) = 0;
    // Shows `picture` as the mouse pointer over the game window, its tip at (hotX, hotY) of the picture;
    // `alphaOrNull` holds width × height opacities (0 transparent .. 255 opaque) in the picture's row order,
    // nullptr for an opaque picture. The picture is copied. nullptr restores the standard arrow. False when
    // the backend cannot make such a pointer (the pointer is then left as it was).
    virtual bool SetPointerPicture(const FrameView* picture, const uint8_t* alphaOrNull, int hotX, int hotY) = 0;

    // ---- clock
    // Milliseconds since an arbitrary start (headless: since 0). Reading it never advances it.
    virtual uint32_t Ticks() const = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // Gives the processor away for a moment (headless: advances the clock by 1 ms).
    virtual void Yield() = 0;
    // Headless only: true once the virtual clock passed the --max-time limit. Always false with a window.
    virtual bool TimeLimitReached() const = 0;

    // ---- message boxes (text and caption are Shift-JIS). Modal; the engine's loop waits for the answer.
    // Both backends also write "[CAPTION] TEXT" to stderr (UTF-8).
    virtual MessageBoxAnswer ShowMessageBox(std::string_view sjisText, std::string_view sjisCaption,
                                            MessageBoxButtons buttons, MessageBoxIcon icon) = 0;

    // Shows `dialog` modally and returns the index of the button pressed, kDialogCancelled or
    // kDialogUnanswered; its fields are updated in place. Both backends also write "[CAPTION] LABEL..." to
    // stderr (UTF-8; a list as " {ENTRY|ENTRY|...} CHOSEN"). Headless, each Edit, Slider and List field takes
    // the next waiting `text` event (a slider or list reads it as a decimal number, a list's entries counted
    // from 0), then a waiting `answer` picks the button: yes or ok the
    // default one, no or cancel kDialogCancelled; with text but no answer the default button is pressed;
    // with neither waiting at the head of the events the dialog is kDialogUnanswered.
    virtual int ShowDialog(Dialog& dialog) = 0;

    // ---- the debug window "デバッグウィンドウ": modeless (the game goes on while it is open), beside the main
    // window; it shows a read-only text (Shift-JIS, "\r\n" between lines) and the check box "ステップ実行".
    // Its close box closes it and queues a DebugWindowClosed event. Both backends start it with an empty
    // text and the box unticked.
    // Opens it, its top-left at the main window's left edge and `belowTop` units below the main window's
    // top where the backend can place windows (it never covers the picture). Nothing when it is open.
    // False when no such window can be made (it stays closed).
    virtual bool OpenDebugWindow(int belowTop) = 0;
    virtual bool DebugWindowOpen() const = 0;
    // Replaces the text (nothing while closed). Headless, each text is also written to stderr as
    // "[デバッグウィンドウ] TEXT" (UTF-8, each "\r\n" as one line feed); with a window it is drawn at most
    // every 33 ms, whenever the engine sleeps, yields or polls.
    virtual void SetDebugWindowText(std::string_view sjisText) = 0;
    virtual std::string DebugWindowText() const = 0;
    // Whether "ステップ実行" is ticked (false while closed). Headless, the check-box events of the events file
    // that are due are applied first, so that the answer follows the file whether or not the engine polled.
    virtual bool DebugStepChecked() = 0;
    // ---- the in-window text field of `textfield`: one line of editable text over `area` of the picture (game
    // pixels; it scales with the picture), its characters `fontWidth` × `fontHeight` game pixels, until
    // CloseTextField. While it is open it has the keyboard: typing (input-method composition included) and
    // the editing keys go into it, except Tab, Return and Escape, which still arrive as KeyDown events (with
    // their characters); a left-button press or release inside `area` is the field's and never arrives.
    // Both backends write `[textfield] "TEXT"` (UTF-8) to stderr when it opens. Headless, a `text` event that
    // falls due while the field is open becomes the field's whole text.
    struct TextField {
        FrameRect area;
        int fontWidth = 0;
        int fontHeight = 0;
        std::string text;  // Shift-JIS
    };
    virtual void OpenTextField(const TextField& field) = 0;
    // The field's text now (Shift-JIS, at most 255 bytes, never half a character); empty while none is open.
    virtual std::string TextFieldText() const = 0;
    virtual void SetTextFieldText(std::string_view sjisText) = 0;
    // Gives the keyboard back to the field (after a message box took it).
    virtual void FocusTextField() {}
    virtual void CloseTextField() = 0;

    // ---- screenshots: writes the last presented frame (black of the game size before any) as a PNG.
    virtual bool SaveScreenshot(const std::string& path) const = 0;
    // Headless: takes the scripted screenshots that are due now, delivering no other event (for the window
    // animations, which draw frames on the clock without taking events). Nothing with a window.
    virtual void TakeDueScreenshots() {}

    // ---- audio device
    virtual bool OpenAudio(const AudioFormat& format, AudioCallback callback) = 0;
    virtual void CloseAudio() = 0;
    // Keeps the callback from running while held (pair every Lock with an Unlock).
    virtual void LockAudio() = 0;
    virtual void UnlockAudio() = 0;

    // ---- file faults: every writer of the engine passes these to WriteFileAtomically, so that tests can
    // make the next write fail on purpose. Never set outside tests.
    FileFaults& Faults() const { return faults_; }

protected:
    ModeMark shownMark_ = ModeMark::None;

private:
    mutable FileFaults faults_;  // test switches, not state of the platform's own
};

// Options of the headless backend, from the command line.
struct HeadlessOptions {
    std::string eventsFile;         // empty: no input
    uint32_t maxTimeMs = 600000;    // the virtual clock limit
    bool quietMessageBoxes = false; // fuzzers: message boxes answer without writing to stderr
};

// The two backends. CreateHeadlessPlatform fails (nullptr, with `error` set) only for an unreadable or bad
// events file; CreateSdlPlatform fails when SDL cannot start (no display), with `error` set.
std::unique_ptr<Platform> CreateHeadlessPlatform(const HeadlessOptions& options, std::string& error);
std::unique_ptr<Platform> CreateSdlPlatform(std::string& error);

}  // namespace vantrelle::platform
