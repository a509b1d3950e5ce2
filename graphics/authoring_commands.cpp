// Authoring commands that write BMP files for game makers (bmpcut, chainbmp, createdummy, font2bmp) and
// convgif, which decodes a GIF picture straight into the background.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "graphics/bmp_writer.h"
#include "graphics/image_loader.h"
#include "graphics/image_sources.h"
#include "graphics/mul_table.h"
#include "graphics/sjis_faces.h"
#include "platform/files.h"
#include "platform/gif_decoder.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

// Takes the comma before the expression, so each call consumes exactly one further argument.
// Callers put each call in its own statement to keep the reads in script order.
int32_t ReadNextNumber(EngineState& state) {
    ReadComma(state);
    return ReadExpression(state);
}

// Bytes 0xA0 to 0xDF lie between the two ranges and count as single-byte characters. The parameter
// is unsigned because a plain char may be negative, so callers cast first.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// How a line of text is drawn into a 24-bit surface: the face, the font size and the ink colour.
struct TextPen {
    // Borrowed, not copied: the string behind it must outlive the pen.
    std::string_view sjisFace;
    int cellHeight = 0;
    int halfWidth = 0;
    bool bold = false;
    uint32_t rgb = 0;  // 0xRRGGBB
};

// Blends one cell's coverage into `target` at (x, y) in the pen's colour (a transparent background).
void BlendCoverage(Surface& target, const platform::CoverageBitmap& cell, int x, int y, uint32_t rgb) {
    // Blue, green, red: the byte order of a 24-bit pixel in memory.
    const uint8_t ink[3] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
    // The cell is clipped to the surface on all four sides. A cell wholly outside gives an empty
    // range, and the loops do nothing.
    const int top = std::max(y, 0), bottom = std::min(y + cell.height, target.height);
    const int left = std::max(x, 0), right = std::min(x + cell.width, target.width);
    for (int row = top; row < bottom; ++row) {
        uint8_t* p = target.Row(row) + size_t(left) * 3;
        for (int col = left; col < right; ++col, p += 3) {
            const int c = cell.At(col - x, row - y);
            if (c == 0) continue;
            // The two weights add up to 255, so the sum cannot overflow a byte. Black ink over
            // white with coverage 128 gives 0 + 127 = 127; coverage 255 gives the ink itself.
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(Mul(ink[k], c) + Mul(p[k], 255 - c));
        }
    }
}

// Draws `text` (Shift-JIS) from (x, y): a full-width character takes two half widths, anything else one.
void DrawTextLine(EngineState& state, Surface& target, const TextPen& pen, int x, int y, std::string_view text) {
    platform::CoverageBitmap cell;
    for (size_t i = 0; i < text.size() && x < target.width;) {
        // A lead byte that ends the text has no partner and is handled as a single byte, so the
        // loop never steps past the end.
        const size_t bytes = IsLeadByte(uint8_t(text[i])) && i + 1 < text.size() ? 2 : 1;
        const int advance = pen.halfWidth * int(bytes);
        const platform::CellRequest request{pen.sjisFace, pen.cellHeight, pen.halfWidth, pen.bold, advance,
                                            pen.cellHeight};
        // The position advances even when no cell is drawn, which leaves a gap and keeps later
        // characters in their columns.
        if (state.glyphs.Fonts().DrawCell(request, text.substr(i, bytes), cell)) BlendCoverage(target, cell, x, y, pen.rgb);
        x += advance;
        i += bytes;
    }
}

// A picture as a 24-bit one (8-bit pictures through their palette); other depths give an empty picture.
Surface As24Bit(Surface picture) {
    if (picture.Empty() || picture.bitCount == 24) return picture;
    Surface converted;
    if (picture.bitCount == 8 && converted.CreateBlank(picture.width, picture.height, 24))
        converted.BitBlt(0, 0, picture.width, picture.height, picture, 0, 0);
    return converted;
}

// ---- bmpcut

void CommandBmpcut(EngineState& state) {
    const std::string specification(ReadString(state));
    const int32_t columns = ReadNextNumber(state);
    const int32_t rows = ReadNextNumber(state);
    // The divisions below need both counts to be at least 1, so control must not continue past
    // this report.
    if (columns < 1 || rows < 1) ReportError(state, "エラー", "bmpcutの分割数は1以上です。");
    Surface picture;
    LoadImage(state, picture, specification);
    const Surface source = As24Bit(std::move(picture));
    // Integer division drops the remainder: a width of 100 cut into 3 columns gives pieces of 33,
    // and the last pixel column is written to no piece.
    const int pieceWidth = source.CellWidth() / columns, pieceHeight = source.height / rows;
    // Pieces narrower or lower than a pixel hold nothing to write.
    if (pieceWidth < 1 || pieceHeight < 1) return;
    Surface piece;
    piece.CreateBlank(pieceWidth, pieceHeight, 24);
    char suffix[32];
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // One surface serves for all pieces, since each copy covers it completely.
            piece.BitBlt(0, 0, pieceWidth, pieceHeight, source, c * pieceWidth, r * pieceHeight);
            // Column first, then row: the third column of the first row ends in "20.bmp".
            std::snprintf(suffix, sizeof suffix, "%d%d.bmp", c, r);
            WriteBmp(state, piece, "_" + specification + suffix);
        }
    }
}

// ---- chainbmp

void CommandChainbmp(EngineState& state) {
    const std::string name(ReadString(state));
    Surface added;
    added.LoadBmpFile(state.gameFolder, name);
    if (!platform::GameFileExists(state.gameFolder, "out.bmp")) {
        // With nothing to join yet, the picture is written without passing through As24Bit.
        WriteBmp(state, added, "out.bmp");
        return;
    }
    Surface old;
    old.LoadBmpFile(state.gameFolder, "out.bmp");
    const Surface left = As24Bit(std::move(old)), right = As24Bit(std::move(added));
    Surface chained;
    // The added picture alone sets the height. When the joined surface cannot be made, out.bmp
    // stays as it was.
    if (!chained.CreateBlank(left.width + right.width, right.height, 24)) return;
    chained.BitBlt(0, 0, left.width, left.height, left, 0, 0);
    chained.BitBlt(left.width, 0, right.width, right.height, right, 0, 0);
    WriteBmp(state, chained, "out.bmp");
}

// ---- createdummy

void CommandCreatedummy(EngineState& state) {
    const std::string name(ReadString(state));
    Surface picture;
    picture.CreateBlank(640, 480, 24);
    picture.Fill(0xFFFFFF);
    // The name serves as both the drawn text and the output file. At 50 pixels per half width, 12
    // half-width characters fit in 640 pixels and a 13th is cut at the edge.
    DrawTextLine(state, picture, TextPen{kFixedPitchGothic, 100, 50, true, 0x000000}, 0, 180, name);
    WriteBmp(state, picture, name);
}

// ---- font2bmp

constexpr int kFontTableColumns = 188;  // second bytes 0x40 … 0xFB
// 31 + 29 lead bytes.
constexpr int kFontTableRows = 60;      // first bytes 0x81 … 0x9F, then 0xE0 … 0xFC

void CommandFont2bmp(EngineState& state) {
    const std::string face(ReadString(state));
    const int32_t width = ReadNextNumber(state);
    const int32_t height = ReadNextNumber(state);
    Surface table;
    // The products are checked in 64 bits before CreateBlank multiplies in int, so the order of
    // these conditions matters. A 24×24 character gives a table of 4512×1440.
    if (width < 1 || height < 1 || int64_t(width) * kFontTableColumns > Surface::kMaxSide ||
        int64_t(height) * kFontTableRows > Surface::kMaxSide ||
        !table.CreateBlank(width * kFontTableColumns, height * kFontTableRows, 24))
        ReportError(state, "エラー", FormatMessage("font2bmpの文字の大きさ%d×%dでは画像が作れません。", int64_t(width),
                                                   int64_t(height)));
    // A two-byte character advances by twice the halved width: 24 pixels for a width of 25, while
    // the table's columns stay 25 apart.
    const TextPen pen{face, height, width / 2, false, 0xFFFFFF};
    for (int k = 0; k < kFontTableRows; ++k) {
        state.platform->SetTitle(FormatMessage("作業中:%d行目/60", int64_t(k + 1)).bytes);
        // Row 30 has lead byte 0x9F, row 31 jumps to 0xE0 and row 59 reaches 0xFC.
        const char first = char(k < 31 ? 0x81 + k : 0xE0 + (k - 31));
        for (int j = 0; j < kFontTableColumns; ++j) {
            // There is no terminating NUL, so the view below must state its length.
            const char cell[2] = {first, char(0x40 + j)};
            DrawTextLine(state, table, pen, j * width, k * height, std::string_view(cell, 2));
        }
    }
    state.platform->SetTitle(platform::Utf8ToSjis("終了"));
    WriteBmp(state, table, "testfont.bmp");
}

// ---- convgif

void CommandConvgif(EngineState& state) {
    const std::string name(ReadString(state));
    std::vector<uint8_t> bytes;
    std::string hostPath;
    bool extracted = false;
    // The game folder comes first; extraction is tried only when that fails.
    if (!ReadFolderImage(state, name, bytes, hostPath)) {
        extracted = ExtractImage(state, name, bytes, hostPath);
        if (!extracted) {
            // With noLoadError set, a missing file leaves the background untouched. A file that is
            // found but does not decode is still reported below.
            if (state.noLoadError) return;
            ReportError(state, "ロードエラー", FormatMessage("ファイル%sを開けません。", TextArg(name)));
        }
    }
    // Removed before decoding, so that a decoding error leaves no temporary copy behind. Without
    // extraction, hostPath must not be deleted, as it may name the game's own file.
    if (extracted) platform::RemoveFile(hostPath);
    platform::DecodedPicture picture;
    if (!platform::DecodeGif(bytes, picture))
        ReportError(state, "エラー", FormatMessage("GIFファイル%sがロード出来ません。", TextArg(name)));
    Surface decoded;
    if (!decoded.CreateBlank(picture.width, picture.height, 24)) return;
    // Only the pixel bytes are copied, because the strides of the two buffers may differ in
    // padding. Rows keep their storage order, so the decoder must deliver them in the order the
    // surface holds them.
    const size_t rowBytes = size_t(picture.width) * 3;
    for (int r = 0; r < picture.height; ++r)
        std::copy_n(picture.bgr.data() + size_t(r) * size_t(picture.stride), rowBytes,
                    decoded.pixels.data() + size_t(r) * size_t(decoded.Stride()));
    state.surfaces.background.BitBlt(0, 0, decoded.width, decoded.height, decoded, 0, 0);
}

}  // namespace

void RegisterAuthoringCommands(CommandTable& table) {
    table.Register("bmpcut", CommandBlock::Both, CommandBmpcut);
    table.Register("chainbmp", CommandBlock::Both, CommandChainbmp);
    table.Register("convgif", CommandBlock::Both, CommandConvgif);
    // The only command here limited to the define block.
    table.Register("createdummy", CommandBlock::Define, CommandCreatedummy);
    table.Register("font2bmp", CommandBlock::Both, CommandFont2bmp);
}

}  // namespace vantrelle
