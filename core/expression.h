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

// Reads one condition (fchk, lchk, a string or a numeric comparison) and returns whether it holds.
// `defineMode` rejects fchk and lchk, which need the game's logs.
bool ReadCondition(EngineState& state, bool defineMode);

}  // namespace vantrelle
