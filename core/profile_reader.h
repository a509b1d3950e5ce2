// Profile files (".ini" text of [sections] and key=value lines), read for the `getini` command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrelle {

inline constexpr size_t kProfileValueMax = 255;

// The value of `key` in `section` of the profile text `text` (Shift-JIS bytes), or the empty string when the
// file has no such entry. Section and key names compare case-insensitively (ASCII letters; the second byte
// of a two-byte character never folds); blanks around names and values are ignored, as are lines that begin
// with ';' and a carriage return before each line feed. A value wrapped in one pair of matching quotes
// (" or ') loses them. The first matching entry wins. The value is cut to at most 255 bytes, never inside a
// two-byte character.
std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key);

}  // namespace vantrelle
