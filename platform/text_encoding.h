// Conversion between the engine's Shift-JIS (CP932) text and UTF-8, for the terminal, the window system and
// file names. Invalid or unmappable input never fails: each bad byte (or character) becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace vantrelle::platform {

std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
// True when `bytes` is a complete, valid CP932 sequence (ASCII included).
bool IsValidSjis(std::string_view bytes);
// The longest start of `sjis` of at most `maxBytes` bytes that does not end in half a two-byte character.
std::string_view CutSjis(std::string_view sjis, size_t maxBytes);

// Script files written in UTF-8 (the default of today's editors). A file is taken as UTF-8 when it starts
// with the byte-order mark EF BB BF, or when it is valid UTF-8 holding multi-byte characters and is not
// plausible Shift-JIS (it does not convert as CP932, or it holds kana, kanji or full-width forms as UTF-8).
// Pure ASCII is never UTF-8 here: it reads the same either way.
bool LooksLikeUtf8Script(std::string_view bytes);

struct Utf8ScriptConversion {
    std::string sjis;            // the converted bytes (no byte-order mark); '?' for each character CP932 lacks
    bool complete = true;        // false when some character had no CP932 form
    size_t firstBadOffset = 0;   // offset in `sjis` of the first '?' put in for such a character
    uint32_t firstBadCode = 0;   // that character's code point
};
// Converts a UTF-8 script file to CP932 character by character; line feeds and every ASCII byte stay where
// they are, so lines keep their numbers.
Utf8ScriptConversion ConvertUtf8Script(std::string_view utf8);

}  // namespace vantrelle::platform
