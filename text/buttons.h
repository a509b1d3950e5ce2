// Buttons: rectangles of the screen the player points at and clicks while the script waits for them, each
// with its hover picture (a region of the btndef picture, a sprite's second cell, an extended-button
// string, a selection caption), the button waits with their negative results for the right button, the
// wheel, time-outs and reported keys, and the text buttons written into display lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;
class CommandTable;

inline constexpr int kMaxButtons = 255;

enum class ButtonKind : uint8_t {
    Image,     // btn: the hover picture is a region of the btndef picture
    Caption,   // cselbtn: a csel option's text, redrawn in the highlighted colour
    Sprite,    // spbtn family: the sprite shows its second cell
    Extended,  // exbtn family: the button's command string runs
};

struct ButtonEntry {
    ButtonKind kind = ButtonKind::Image;
    int number = 0;       // what the wait answers when this button is clicked
    int x = 0, y = 0, w = 0, h = 0;
    int right = 0;        // x + w − 1, y + h − 1 (inclusive)
    int bottom = 0;
    int sourceX = 0;      // Image: the hover picture's place in the btndef picture
    int sourceY = 0;
    int caption = 0;      // Caption: the csel option shown
    int sprite = 0;       // Sprite, Extended: the sprite the button covers (0..999)
    std::string commands; // Extended: run when the button becomes hovered
    bool dialectSprite = false;  // made by bsp: bexec answers "S" and the sprite number
};

// The results of the button waits besides button numbers.
namespace button_result {
inline constexpr int kRightClick = -1;
inline constexpr int kTimeOut = -2;          // also the wheel turned away with usewheel
inline constexpr int kWheelTowards = -3;
inline constexpr int kLeftArea = -4;
inline constexpr int kTimeOutWithWheel = -5;
inline constexpr int kEscape = -10;
inline constexpr int kSpace = -11;
inline constexpr int kPageUp = -12;
inline constexpr int kPageDown = -13;
inline constexpr int kEnter = -19;
inline constexpr int kTab = -20;
inline constexpr int kF1 = -21;              // F1 … F12: −21 … −32
inline constexpr int kUp = -40;
inline constexpr int kRight = -41;
inline constexpr int kDown = -42;
inline constexpr int kLeft = -43;
inline constexpr int kInsert = -50;
inline constexpr int kZ = -51;
inline constexpr int kX = -52;
inline constexpr int kC = -53;
}  // namespace button_result

// Keys the script asked the waits to report (all off after btndef).
struct KeyReports {
    bool pageUp = false;    // getpageup (PageUp only) or getpage
    bool page = false;      // getpage: PageUp and PageDown
    bool insert = false;
    bool zxc = false;
    bool cursor = false;    // the arrow keys are reported instead of moving between buttons
    bool function = false;  // F1 … F12 (the window then leaves F10 to the game)
    bool tab = false;
    bool enter = false;
};

// The button table and the switches of the button commands. Define-block switches (usewheel, useescspc,
// btnnowindowerase) last for the run; the others are reset by btndef.
struct ButtonState {
    std::array<ButtonEntry, kMaxButtons> entries;
    int count = 0;
    Surface image;              // the btndef picture
    std::string imageName;      // its specification (kept by save files), at most 255 bytes
    std::string extendedDefault;  // exbtn_d: run when no extended button is hovered
    int timeOut = -1;           // ms; −1 none
    bool timeOutWaitsForVoice = false;  // btntime2
    int mask = -1;              // buttons numbered ≤ mask are never hit
    int area = 0;               // > 0: leaving above y = area ends the wait; < 0: below y = −area
    bool pressEnds = false;     // btndown: a press ends the wait
    bool transparentHit = false;  // transbtn: sprite buttons are not hit on their transparent pixels
    bool spaceIsClick = false;  // spclclk
    bool escapeMovesPointer = false;  // escoutcursor
    int escapeX = 0, escapeY = 0;
    KeyReports keys;
    bool wheelReported = false;     // usewheel
    bool escSpaceReported = false;  // useescspc
    bool keepWindow = false;        // btnnowindowerase
    uint32_t lastWaitMs = 0;        // getbtntimer: ms of the last wait, or its time-out
};

// The variants of the button wait: btnwait and btnwait2 take the text window off; textbtnwait stands for
// a click wait (skip and automatic modes end it); selectbtnwait waits for csel captions.
enum class ButtonWaitKind { Plain, Text, Selection };

// Start-up: every setting to its default. Reset: the btndef picture and the time-out are forgotten.
void ResetButtonsForReset(EngineState& state);

// Adds a button of `entry` to the table; a 256th is a script error ("ボタン定義がオーバーフローしました。…").
void AddButton(EngineState& state, const ButtonEntry& entry);

// The button under (x, y) as the waits find it: the table index of the last button (the latest defined)
// whose rectangle holds the point, whose number is above the mask and, with transbtn, whose sprite is not
// transparent there; −1 for none. Called on pointer moves only.
int ButtonAt(const EngineState& state, int x, int y);

// Waits for a button (see the kinds above) and answers its number, 0 for a click on no button, or one of
// button_result. Sets lastWaitMs. `clickedIndex`, when given, receives the table index of the button
// clicked, or −1 for any other end.
int ButtonWait(EngineState& state, ButtonWaitKind kind, int* clickedIndex = nullptr);
// Waits for a text button of the display lines ("<n" … ">"), underlining the one under the pointer: its
// number, 0 for a click elsewhere, −1 for the right button. Empties the text-button table afterwards.
int TextButtonWait(EngineState& state);

// Whether pixel (x, y) of `picture`'s current cell (x, y inside the cell; of cell `cell` when it is given)
// is transparent: transbtn's hit test on a sprite. Pictures with a palette of other than 256 entries, and
// ModeCopy, are never transparent; nor is a point outside the cell.
bool IsTransparentAt(const Surface& picture, int x, int y, int cell = -1);

// The button commands.
void RegisterButtonCommands(CommandTable& table);

}  // namespace vantrelle
