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

}  // namespace vantrelle::platform
