// Integer expressions (+ - * / mod, parentheses, negation) over number values, and the conditions of
// `if` and `notif`.
#pragma once

#include <cstdint>

namespace vantrelle {

struct EngineState;

// Reads an expression at scriptPos and returns its value. The expression ends before the first byte that
// cannot continue it (a comma, a comparison sign, '&', ':', a line feed, or an operand after an operand).
// Arithmetic wraps; division truncates toward zero; division or remainder by zero is a script error.
// Allocates nothing: the token lists are fixed buffers sized for the longest statement.
int32_t ReadExpression(EngineState& state);

// Where a string or numeric comparison was written, so that it can be run again without reading its
// comparison sign (the sides are read again: their values change).
struct KeptCondition {
    int32_t leftAt = -1;    // where the left side starts; -1: not kept (fchk, lchk)
    int32_t rightAt = 0;    // where the right side starts, after the comparison sign
    uint8_t comparison = 0;
    bool strings = false;   // the sides are strings
};

// Reads one condition (fchk, lchk, a string or a numeric comparison) and returns whether it holds.
// `defineMode` rejects fchk and lchk, which need the game's logs. With `keep`, also says where it was
// written.
bool ReadCondition(EngineState& state, bool defineMode, KeptCondition* keep = nullptr);
// Runs a kept condition: reads its two sides again and compares them; scriptPos ends where reading the
// condition ends.
bool RunKeptCondition(EngineState& state, const KeptCondition& kept);

}  // namespace vantrelle
