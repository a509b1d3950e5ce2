// The font service of the text window: finds the installed face for a script's face name and draws one
// Shift-JIS cell of it as a white-on-black 8-bit coverage picture, the way TextOutA draws two bytes.
//
// Face names. Scripts name Windows faces in Shift-JIS ("ＭＳ ゴシック"). The usual Windows names (ＭＳ ゴシック,
// ＭＳ Ｐゴシック, ＭＳ 明朝, ＭＳ Ｐ明朝, MS UI Gothic, メイリオ, in full- or half-width letters, with or without the
// space) are looked up first under their own name and then as the matching IPA family or the generic
// "sans-serif" / "serif", always asking for Japanese coverage. Any other name is used when a font of exactly
// that family is installed; a name that matches no installed family falls back to the engine's default face,
// the stand-in for ＭＳ ゴシック (IPAGothic, else whatever Japanese sans-serif face is installed). The answer
// is kept per (name, weight); opened font files stay open for the life of the rasterizer.
//
// Layout of a cell, as TextOutA at (0, 0) lays it: the pen starts at the top-left of the box; the top of the
// font's cell (its Windows ascent above the baseline) is row 0, so `cellHeight` pixels hold ascent plus
// descent. A half-width character advances by `halfWidth` (the face is scaled so that its half-width advance,
// half its em square, is exactly that), a full-width one by twice that. Ink outside the box is cut off.
//
// Vertical faces. A face name that starts with "@" asks for the vertical form of the face, laid out in a
// horizontal line as a Windows vertical font lays it, ready for the caller to turn the line 90° clockwise.
// Each full-width character, in this order of preference:
// 1. the font's own vertical glyph (its OpenType 'vert' substitution: vertical punctuation, brackets, the
//    long vowel mark, small kana moved to the top right, …), turned 90° counter-clockwise so that it stands
//    upright once the line is turned;
// 2. its vertical presentation form (U+FE10–FE19, U+FE30–FE44, U+FE47–FE48) when the font maps that code,
//    turned the same way;
// 3. for what vertical text writes on its side (ー, wave dashes, hyphens, ＝, ＜ ＞, brackets and dashes
//    without either form): the horizontal glyph as it is, so that turning the line lays it along the
//    column;
// 4. for 、。，：；！？ without either form: the horizontal glyph moved half a cell up and right (the
//    place vertical text gives them) and turned;
// 5. anything else (kana, kanji, other marks): the horizontal glyph turned 90° counter-clockwise.
// Turned glyphs are drawn with the cell's width and height exchanged, so that a glyph stands upright in
// a column as wide as the line is high. Half-width characters are never turned: they lie on their side
// in vertical text, as Windows shows them.
//
// Half-width characters the face has no glyph for are drawn with a Latin stand-in (ResolveLatinStandIn),
// in their half cell, so English text shows in a Japanese-only face.
//
// Bytes of a cell. A lead byte (0x81–0x9F, 0xE0–0xFC) and the byte after it are one full-width character;
// any other byte is one half-width character (ASCII, or half-width katakana 0xA1–0xDF). NUL, control bytes
// and a lead byte with nothing after it draw nothing; a pair that is not valid Shift-JIS draws "?".
//
// Threads and failures: one rasterizer is used from the main thread only. Nothing throws. FreeType and
// fontconfig start on first use; when they cannot start, or no font is installed at all, faces resolve as
// not found and cells draw nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle::platform {

// An 8-bit coverage picture: 0 nothing, 255 fully covered by ink. Rows top-down, `width` bytes each.
struct CoverageBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width × height

    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// What a face name resolved to.
struct ResolvedFace {
    bool found = false;          // false: no font could be found; nothing is drawn with this face
    std::string family;          // the installed family, UTF-8 (for example "IPAGothic")
    std::string file;            // font file and face index within it
    int faceIndex = 0;
    bool japanese = false;       // the font covers Japanese (fontconfig's lang "ja")
    bool syntheticBold = false;  // bold was asked for and the font has none: outlines are thickened
};

// One drawing request: the face, the font size and the box the cell is drawn into.
struct CellRequest {
    std::string_view sjisFace;  // face name as the script gives it, Shift-JIS; a leading "@" = vertical form
    int cellHeight = 0;         // pixels from the top of the font's cell to its bottom
    int halfWidth = 0;          // advance of a half-width character in pixels
    bool bold = false;          // weight 700
    int boxWidth = 0;           // size of the picture drawn into, pixels (each at most kMaxBoxSide)
    int boxHeight = 0;
};

class FontRasterizer {
public:
    static constexpr int kMaxBoxSide = 8192;

    FontRasterizer();
    ~FontRasterizer();
    FontRasterizer(FontRasterizer&&) noexcept;
    FontRasterizer& operator=(FontRasterizer&&) noexcept;
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;

    // The face a Shift-JIS face name stands for (a leading "@" is ignored here). Cached per (name, bold).
    ResolvedFace Resolve(std::string_view sjisFace, bool bold);

    // The face that draws the half-width character `codePoint` when the face of `sjisFace` has no glyph for
    // it: found through fontconfig as a face of the same family, else of its kind (serif for a Mincho face,
    // sans-serif otherwise), that holds the character. `family` names it; not found when none holds it.
    ResolvedFace ResolveLatinStandIn(std::string_view sjisFace, bool bold, uint32_t codePoint);

    // Whether any installed font covers Japanese.
    bool HasJapaneseFace();

    // Draws the one or two bytes of `cell` into `box`, which is resized to boxWidth × boxHeight and cleared
    // first. False when the request is out of range (sizes < 1, a box side above kMaxBoxSide) or the face
    // cannot be had; `box` is then empty (out of range) or all zero.
    bool DrawCell(const CellRequest& request, std::string_view cell, CoverageBitmap& box);

private:
    struct Impl;
    Impl& Get();
    std::unique_ptr<Impl> impl_;
};

// The vertical presentation form of a full-width character (a Unicode code point), or 0 when it has none.
uint32_t VerticalForm(uint32_t codePoint);

}  // namespace vantrelle::platform
