// A picture in memory with its drawing attributes: pixel layout, life cycle, fills and copies, and the two
// software blitters (cell-aware Blit and the scaled, rotated BlitTransformed).
//
// Pixel layout. `pixels` holds either 24-bit pixels (bytes blue, green, red) or 1-, 4- or 8-bit palette
// indices, rows bottom-up: the top row of the picture is the last row in memory. A row is Stride() bytes,
// ((width × bitCount + 7) / 8 + 3) / 4 × 4, so row y counted from the top starts at RowOffset(y).
//
// How the blitters read a surface: `paletteEntries` 0 means 24-bit whatever `bitCount` says, 256 means 8-bit
// through `palette`; any other palette size is never drawn. A destination is always read as 24-bit. Either
// side whose buffer is too small for that reading is not drawn (for example a 16-bit picture).
//
// Every surface is used from the main thread only. A Surface owns its pixels, palette and cell durations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/bmp_reader.h"
#include "platform/jpeg_decoder.h"
#include "platform/platform.h"

namespace vantrelle {

// How a surface's pixels cover what lies under them (`Surface::transMode`). Values are the script's.
enum TransMode : int32_t {
    ModeLeftUp = 0,     // the colour of the picture's top-left pixel is transparent
    ModeAlpha = 1,      // each cell is twice as wide as shown: picture on the left, mask on the right
                        // (the mask's blue byte: 255 fully transparent, 0 opaque)
    ModeKeyColour = 2,  // keyRed/keyGreen/keyBlue (24-bit) or keyIndex (8-bit) is transparent
    ModeCopy = 3,       // opaque
    ModeRightUp = 4,    // the colour of the picture's top-right pixel is transparent
};

// An inclusive rectangle in destination pixels (right and bottom belong to it).
struct ClipRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Surface {
    static constexpr size_t kMaxNameBytes = 511;
    // Largest picture the engine makes or loads: each side and the pixel bytes as a whole.
    static constexpr int kMaxSide = 1 << 20;
    static constexpr int64_t kMaxPixelBytes = int64_t(1) << 28;
    static constexpr int64_t kMaxPixels = platform::kMaxDecodedPixels;  // width × height

    // The image specification this surface was last loaded from; empty when none (at most kMaxNameBytes).
    // Fills empty it, so that loading the same specification again reloads the picture.
    std::string name;
    uint32_t animStartTime = 0;  // platform clock (ms) when the current cell was entered
    int32_t cellStep = 1;        // +1 or -1: direction of cell animation
    int32_t keyRed = 0;          // transparent colour of ModeKeyColour on 24-bit pictures
    int32_t keyGreen = 0;
    int32_t keyBlue = 0;
    int32_t keyIndex = 0;        // transparent palette index of ModeKeyColour on 8-bit pictures
    BmpFileHeader fileHeader;    // as read from a BMP file (default values for blank surfaces)
    BmpInfoHeader infoHeader;    // describes `pixels`; height is positive (bottom-up)
    std::vector<PaletteEntry> palette;  // paletteEntries entries
    std::vector<uint8_t> pixels;        // Stride() × height bytes; empty when the surface is empty
    int32_t width = 0;           // pixel size of the whole picture (all cells)
    int32_t height = 0;
    int32_t imageSize = 0;       // height × Stride()
    int32_t paletteEntries = 0;  // 2, 16 or 256 for 1-, 4-, 8-bit pictures (or the file's colour count)
    int32_t bitCount = 0;
    bool premultiplied = false;  // text images: ModeAlpha adds the source instead of weighing it
    TransMode transMode = ModeCopy;
    int32_t alpha = -1;          // opacity 0..255, or -1 for none given
    int32_t cell = 0;            // current animation cell, 0-based
    int32_t cellCount = 1;       // cells laid side by side
    int32_t cellDuration = 0;    // ms per cell; -1 when cellDurations holds one per cell; 0xFFFFFF for mode 3
    std::vector<int32_t> cellDurations;
    int32_t animMode = 0;        // 0..3

    // ---- life cycle
    // Drops the pixels, palette and headers (the surface becomes empty) and clears `premultiplied` and
    // `name`. Transparency, opacity and cell attributes stay.
    void ReleaseBitmap();
    // ReleaseBitmap, then the constructor's values for every attribute; frees cellDurations. Every load
    // starts here.
    void Reset();
    // Reset; used for temporary surfaces (kept as its own name for the callers that free scratch pictures).
    void Free();
    // ReleaseBitmap, then a picture of zero bytes (black, palette entries zero) of the given size and bit
    // count (1, 4, 8, 16, 24 or 32). False, and the surface empty, for a size or bit count out of range.
    bool CreateBlank(int width, int height, int bitCount = 24);
    // Reads a BMP file: `name` is a game-relative name resolved against `gameFolder` (or an absolute host
    // path, which is used as it stands). False, and the surface empty, when the file is missing, unreadable
    // or not a BMP this reader takes.
    bool LoadBmpFile(const std::string& gameFolder, std::string_view name);
    // Reads a BMP file image (the layout is BmpLayout's, bmp_reader.h): the headers, the palette and the
    // pixels. 1-, 4-, 8- and 24-bit pictures keep their depth; 16- and 32-bit ones (plain, or bit fields with
    // the standard masks) become 24-bit, since the blitters read full colour as three bytes a pixel. Bottom-up
    // or top-down rows (stored bottom-up). A compressed picture is accepted with its pixels left black. Every
    // size is checked against the buffer first: truncated or bogus files give false and an empty surface
    // (DescribeBmpProblem says why). ReleaseBitmap comes first in every case.
    bool LoadBmpMemory(std::span<const uint8_t> bytes);

    // ---- queries
    bool Empty() const { return pixels.empty(); }
    // Bytes per row for the surface's bit count.
    int Stride() const;
    // The width of one cell as drawn: width / cellCount, halved in ModeAlpha (0 when cellCount < 1).
    int CellWidth() const;
    // Byte offset of row y counted from the top: (height − 1 − y) × Stride().
    size_t RowOffset(int y) const;
    // Row y counted from the top (0 ≤ y < height on a non-empty surface).
    uint8_t* Row(int y) { return pixels.data() + RowOffset(y); }
    const uint8_t* Row(int y) const { return pixels.data() + RowOffset(y); }
    // Whether `pixels` holds every row when read at `bitsPerPixel` (what the blitters check before reading).
    bool HoldsRows(int bitsPerPixel) const;
    // Sets `name`, cut to kMaxNameBytes.
    void SetName(std::string_view specification);

    // ---- primitives on 24-bit surfaces (nothing is drawn on others)
    // Empties `name`, then fills left ≤ x < right, top ≤ y < bottom (cut to the surface) with a COLORREF
    // colour 0x00BBGGRR.
    void FillRect(int left, int top, int right, int bottom, uint32_t colorref);
    // Empties `name`, then fills the whole surface with 0xRRGGBB.
    void Fill(uint32_t rgb);
    // Copies the w × h rectangle at (sx, sy) of `source` to (x, y), both counted from the top, cut to both
    // surfaces. Same bit counts copy bytes (8, 24 or 32 bits); a 1-, 4- or 8-bit source onto a 24-bit surface
    // goes through its palette (indices past its end are black). Other pairs copy nothing. `source` may not be *this.
    void BitBlt(int x, int y, int w, int h, const Surface& source, int sx, int sy);

    // ---- blitters
    // Draws the current cell at (x, y) of `dest` (a 24-bit picture) with the surface's transparency mode and
    // opacity. `clip` (inclusive; the whole destination when absent) is raised to at least 0 and cut to the
    // screen (`screenWidth` × `screenHeight`, the engine's screen size) and to the destination. A `cell` at
    // or beyond `cellCount` is set to the last cell first, and stays so. Vectorised where the result is the
    // same byte for byte as BlitReference.
    void Blit(Surface& dest, std::optional<ClipRect> clip, int x, int y, int screenWidth, int screenHeight);
    // The same drawing done pixel by pixel with table lookups; the reference Blit is checked against.
    void BlitReference(Surface& dest, std::optional<ClipRect> clip, int x, int y, int screenWidth,
                       int screenHeight);
    // Draws the current cell onto `dest` scaled by scaleX, scaleY per cent and turned by `degrees`
    // (counter-clockwise on the screen for positive angles) about the cell's centre, which lands on
    // (centreX, centreY). `alpha` is the opacity (callers set 0..255; −1 is drawn as 255). Nothing is drawn
    // for a scale of 0.
    void BlitTransformed(Surface& dest, int centreX, int centreY, int scaleX, int scaleY, int degrees);

    // ---- the platform's view of a 24-bit surface (for Present and screenshots)
    platform::FrameView View() const {
        return platform::FrameView{pixels.data(), width, height, Stride(), true};
    }
};

}  // namespace vantrelle
