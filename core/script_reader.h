// The readers every command uses to take its arguments from the script image at state.scriptPos: blanks,
// the comma, tokens, numbers, strings, labels and colours. Each leaves scriptPos after what it consumed and
// reports malformed input as a script error (which never returns).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrelle {

struct EngineState;

inline constexpr size_t kTokenBufferSize = 256;
using TokenBuffer = char[kTokenBufferSize];

// Skips spaces and tabs; returns the byte now at scriptPos.
uint8_t SkipBlanks(EngineState& state);
// Skips spaces, tabs and line feeds (between the items of selection lists).
void SkipBlanksAndLines(EngineState& state);
// Blanks, one ',', blanks; a missing comma is a script error.
void ReadComma(EngineState& state);
// Reads a lower-cased identifier (letters and '_', digits after the first character; possibly empty) into
// `out` (NUL-terminated) and the blanks after it; returns the byte that follows.
uint8_t ReadToken(EngineState& state, TokenBuffer& out);
// The same, returning the token as a view of `out`, its length known without counting it again (the main
// loop reads every command name this way).
std::string_view ReadTokenView(EngineState& state, TokenBuffer& out);
// Reads a number value: a literal, %n (a numeric variable; %%n and %alias nest), ?n[...] or a numeric alias.
int32_t ReadNumber(EngineState& state);
// Whether the value read from `from` up to scriptPos was a constant: a literal or a numeric alias, which
// name the same number for the life of the image. False for anything that reads a variable (% or ?).
// Handlers use it to keep a variable index they read (core/statement_cache.h).
bool ReadWasConstant(const EngineState& state, int32_t from);
// Reads a string value: a literal, $n, a string alias, ("file")"A""B" or [*label]"A""B".
// The result views the script image, a string variable or an alias: it stays valid until the next
// assignment to a variable or alias, so a caller that assigns copies it first.
std::string_view ReadString(EngineState& state);
// Reads a label value (*name, or a string that begins with '*') into `out` without the '*'; returns it as a
// view of `out`.
std::string_view ReadLabel(EngineState& state, TokenBuffer& out);
// The colour 0xRRGGBB of six hexadecimal digits; anything else is a script error.
uint32_t ParseColourDigits(EngineState& state, std::string_view sixDigits);
// A "#rrggbb" colour at scriptPos (the caller has seen the '#'): 0xRRGGBB; scriptPos moves past its seven
// bytes and the blanks after them.
uint32_t ReadColourLiteral(EngineState& state);

}  // namespace vantrelle
