// Extended-button command strings: the little sprite language of `spstr` and of extended buttons
// ("C" n hides, "P" n[,c] shows at a cell, "M" n,x,y moves, "S" ch,(file) plays a sound).
//
// Format: items one after the other, blanks (spaces, tabs) between them; the letters in either case;
// numbers are up to 18 decimal digits without a sign (none at all reads 0).
//   "C" n           if sprite n is loaded and visible: hidden, its rectangle marked dirty
//   "P" n ["," c]   if sprite n is loaded: cell ← c (0 when absent); unless it was visible and the cell is
//                   unchanged: shown and its rectangle marked dirty
//   "M" n "," x "," y  if sprite n is loaded: shown, old rectangle marked, moved to (x, y), new rectangle
//                   marked (the two separators are skipped whatever byte they are)
//   "S" ch ",(" file ")"  plays file once on DirectSound channel ch; an empty file stops the channel
// Errors (reported through ReportError, which does not return): any other letter, or "S" without its ","
// or "(", is "拡張ボタン指定が間違っています。" (caption "エラー"); a 19th digit is "数字が長すぎます。:%s"
// (caption "構文エラー"); a sprite number outside 0..999 is the sprite range error.
//
// Running an item only changes the sprites and the dirty rectangle; the caller refreshes and shows.
#pragma once

#include <string_view>

namespace vantrelle {

struct EngineState;

// Runs every item of `commands` (Shift-JIS bytes; the view need not be NUL-terminated and is copied
// first, so it may point into a variable or the script).
void RunExtendedButtonString(EngineState& state, std::string_view commands);

}  // namespace vantrelle
