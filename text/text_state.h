// The text and input state the main loop reads: the text cursor, the display-line switches, the fonts,
// the input flags set by the window, and the click and timer traps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrelle {

struct TextCursor {
    int column = 0;
    int line = 0;
};

// The display line the main loop assembled last, with the script position after the source of each byte:
// an automatic wait handed to the textgosub routine resumes the script right after its cell, however long
// the variables in the line were and whatever `linepage` appended.
struct AssembledLine {
    static constexpr size_t kCapacity = 499;  // the longest display line after substitution
    const char* data = nullptr;                // the assembled bytes (the main loop's buffer)
    size_t size = 0;
    std::array<int32_t, kCapacity> resumeAfter{};
};

struct TextState {
    AssembledLine assembled;
    TextCursor cursor;
    bool linepage = false;       // every display line ends with a page wait
    bool linepage2 = false;      // page wait near the bottom of the window, click wait elsewhere
    int clickstrLineMargin = 0;  // lines kept free at the bottom by `clickstr` and `linepage2`
    bool zenkakko = false;       // full-width lenticular brackets start bracketed tags
    bool languageEnglish = false;  // `language english`: half-width display lines wrap at spaces
    std::string kinsokuNoStart;  // addkinsoku: two-byte characters added to those that may not start a line
    std::string kinsokuNoEnd;    // ... and to those that may not end one
    std::string defineFace;      // Shift-JIS face names; set at initialisation
    std::string gameFace;
    std::string currentFace;
};

// Flags the window's message handling sets and the waits read.
struct InputState {
    bool click = false;
    bool rightClick = false;
    bool skipMode = false;
    bool autoMode = false;
    bool autoModeAllowed = false;
    int lastEventValue = 0;
    int mouseY = 0;
};

// The click trap and the timer trap, armed by the trap commands and fired by the main loop.
struct Traps {
    enum State : int { kArmed = 0, kStopped = 1, kPending = 2 };
    std::string clickLabel;  // empty: no click trap
    bool clickOnRight = false;
    bool clickOnSkip = false;
    int clickState = kArmed;
    bool timerMode = false;
    std::string timerLabel;  // empty: no timer trap
    uint32_t timerDeadline = 0;
    int timerState = kArmed;
};

}  // namespace vantrelle
