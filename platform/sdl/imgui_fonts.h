// The fonts of the windowed backend's Dear ImGui windows (the menu bar with its boxes, the debug window):
// the Japanese face with glyph atlases built only for the characters shown.
//
// An atlas of a whole Japanese range takes thousands of glyphs; these helpers build it for the printable
// ASCII characters and the characters of the texts shown so far, which takes a few milliseconds and is
// rebuilt when a text brings new ones. Main thread only; every call works on the current ImGui context.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct ImGuiIO;

namespace vantrelle::platform {

// The face for Japanese text, used when it is installed; ImGui's own Latin font otherwise.
inline constexpr const char* kImGuiJapaneseFontPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Adds the Japanese face (or, when it is missing or damaged, ImGui's built-in font) to the context's atlas
// with the glyph ranges given (pairs of first and last character, then 0) at `pixels`, and builds it.
// With `secondPixels` above 0 the Japanese face is added a second time at that size (Fonts[1]; none when
// the face is missing). Returns the first font's pixel size.
float LoadImGuiFonts(ImGuiIO& io, const uint16_t* ranges, float pixels, float secondPixels = 0.0f);

// Appends the characters of UTF-8 text that a 16-bit glyph range can name (from U+0020) to `out`.
void AddCodePoints(std::string_view utf8, std::vector<uint32_t>& out);

// Glyph ranges of sorted, distinct characters: runs of neighbours become one pair; a 0 ends them.
std::vector<uint16_t> RangesOf(const std::vector<uint32_t>& codePoints);

// U+0020..U+007E.
std::vector<uint32_t> PrintableAscii();

}  // namespace vantrelle::platform
