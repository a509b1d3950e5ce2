// The call stack shared by subroutine frames (one entry: the return position, always > 0) and loop frames
// (four entries, the top one the negated loop start, <= 0), and the hooks through which the engine calls
// script subroutines on its own.
#pragma once

#include <array>
#include <cstdint>

namespace vantrelle {

inline constexpr int kCallStackSize = 1000;

struct CallStack {
    std::array<int32_t, kCallStackSize> entries{};
    int depth = 0;
};

// What a right click or Esc does during a text click wait or a selection. Set by the define block
// (rmenu, rlookback, roff, rgosub) and kept for the run.
enum class RightClickMode : int8_t { WindowErase = 0, Menu = 1, Lookback = -1, Nothing = -2, Subroutine = 2 };

// The wait that a textgosub routine stands in for (textgosubWaitKind) or that a right-click subroutine
// interrupted (resumeWaitKind).
inline constexpr int kWaitKindClick = 0;      // "@"
inline constexpr int kWaitKindPage = 1;       // "\"
inline constexpr int kWaitKindSelection = 2;  // resume only

// The engine's own calls into script subroutines (before display lines, at text waits, on right clicks,
// after loading), set by the define block and rebuilt only by the next initialisation. Labels are
// lower-case names without '*', NUL-terminated.
struct ScriptHooks {
    bool pretextgosubOn = false;
    char pretextgosubLabel[256] = {};
    bool textgosubOn = false;
    char textgosubLabel[256] = {};
    RightClickMode rightClickMode = RightClickMode::WindowErase;
    char rgosubLabel[256] = {};
    bool loadgosubOn = false;
    char loadgosubLabel[256] = {};

    // Written by text output when it hands a wait to the textgosub routine; read by texec.
    bool textgosubWaitPending = false;
    int textgosubWaitKind = kWaitKindClick;
    bool textgosubLineBreakPending = false;  // the "@" stood at the end of its source line

    // Written by the waits a right-click subroutine interrupted; `return` performs the wait again.
    bool resumeWaitPending = false;
    int resumeWaitKind = kWaitKindClick;
};

}  // namespace vantrelle
