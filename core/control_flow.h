// Subroutine calls on the call stack, shared by the control-flow commands and by the engine's own calls
// into script routines (pretextgosub, textgosub, rgosub, selgosub, loadgosub).
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrelle {

struct EngineState;

// Pushes a subroutine frame returning to `returnPosition` (> 0, an offset in the script image). A stack
// that already holds its 1000 entries is a script error with `utf8OverflowMessage` (caption
// "スタックエラー"), e.g. "gosub文のせいでスタックが溢れました。".
void PushSubroutineFrame(EngineState& state, int32_t returnPosition, std::string_view utf8OverflowMessage);

// Pushes the frame as above, then jumps to `label` (a name without '*'; a missing label is reported by the
// jump).
void CallSubroutine(EngineState& state, int32_t returnPosition, std::string_view label,
                    std::string_view utf8OverflowMessage);

}  // namespace vantrelle
