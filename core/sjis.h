// Shift-JIS byte classes and the ASCII-only case folding that script names use.
#pragma once

#include <cstdint>

namespace vantrelle {

// A byte that starts a two-byte Shift-JIS character.
constexpr bool IsSjisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsAsciiLetter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
constexpr bool IsAsciiDigit(uint8_t b) { return b >= '0' && b <= '9'; }
constexpr uint8_t AsciiLower(uint8_t b) { return (b >= 'A' && b <= 'Z') ? uint8_t(b + 32) : b; }
constexpr uint8_t AsciiUpper(uint8_t b) { return (b >= 'a' && b <= 'z') ? uint8_t(b - 32) : b; }
// The quotes a string literal may stand in: the double quote, and the back-quote of English scripts.
constexpr bool IsStringQuote(uint8_t b) { return b == '"' || b == '`'; }
// Blanks for the readers: space and tab (a line feed ends what is being read).
constexpr bool IsBlank(uint8_t b) { return b == ' ' || b == '\t'; }

}  // namespace vantrelle
