// Windows cursor files (.cur) read into a picture with an alpha mask and a hot spot, for `mousecursor`.
//
// The file is an icon directory (type 2) whose entries point at device-independent bitmaps: an
// information header, a palette for 1-, 4- and 8-bit pictures, the colour (XOR) rows and the 1-bit AND mask
// rows, both bottom-up with rows padded to 4 bytes. Every size and offset is checked against the bytes
// before anything is read; a bad file gives false and a reason, never a read outside the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantrelle {

struct CursorPicture {
    int width = 0;
    int height = 0;
    int hotX = 0;                 // the pointer's tip, in pixels from the top-left
    int hotY = 0;
    std::vector<uint8_t> pixels;  // top-down rows of blue, green, red; width × 3 bytes a row
    std::vector<uint8_t> alpha;   // top-down, width bytes a row: 0 transparent .. 255 opaque
};

// The largest cursor side read (the directory's byte can say at most 256).
inline constexpr int kMaxCursorSide = 256;

// Reads the entry nearest 32 × 32 pixels (the pointer size of the window system; the first of equals).
// 32-bit pictures with any alpha keep their alpha; all others take it from the AND mask (set bits are
// transparent; the screen-inverting pixels of monochrome cursors are transparent as well). PNG-compressed
// entries and compressed bitmaps are refused. False, with `error` in English and `out` untouched, on any
// fault.
bool ReadCursorFile(std::span<const uint8_t> bytes, CursorPicture& out, std::string& error);

}  // namespace vantrelle
