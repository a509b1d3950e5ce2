// Face lookup through fontconfig and cell drawing through FreeType, behind FontRasterizer.
#include "platform/font_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/text_encoding.h"
#include "platform/vertical_glyphs.h"

namespace vantrelle::platform {
namespace {

constexpr size_t kMaxResolvedNames = 256;

constexpr bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The first code point of well-formed UTF-8 (what SjisToUtf8 produces); '?' for anything else.
uint32_t FirstCodePoint(std::string_view utf8) {
    if (utf8.empty()) return '?';
    auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(utf8[i])); };
    uint32_t c = b(0);
    if (c < 0x80) return c;
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || utf8.size() < length) return '?';
    uint32_t code = c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) code = (code << 6) | (b(i) & 0x3F);
    return code;
}

// Names compared loosely: full-width ASCII and the ideographic space become ASCII, letters lower case,
// spaces dropped, so "ＭＳ ゴシック", "MS ゴシック" and "msゴシック" are the same name.
std::string NormaliseName(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // U+FF01–FF5E are EF BC 81 – EF BD 9E; U+3000 is E3 80 80.
        if (c == 0xEF && i + 2 < utf8.size() && (uint8_t(utf8[i + 1]) == 0xBC || uint8_t(utf8[i + 1]) == 0xBD)) {
            uint32_t code = FirstCodePoint(utf8.substr(i, 3));
            if (code >= 0xFF01 && code <= 0xFF5E) {
                c = static_cast<unsigned char>(code - 0xFF01 + 0x21);
                if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
                out.push_back(static_cast<char>(c));
                i += 3;
                continue;
            }
        }
        if (c == 0xE3 && utf8.substr(i, 3) == "\xE3\x80\x80") {
            i += 3;
            continue;
        }
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        ++i;
    }
    return out;
}

// The Windows faces scripts name, and what stands in for them here: their own names first (a real copy
// may be installed), then the IPA family of the same design, then the generic family.
struct WindowsFace {
    std::array<const char*, 2> names;  // normalised
    std::array<const char*, 4> families;
};
constexpr WindowsFace kWindowsFaces[] = {
    {{"msゴシック", "msgothic"}, {"MS Gothic", "ＭＳ ゴシック", "IPAGothic", "sans-serif"}},
    {{"mspゴシック", "mspgothic"}, {"MS PGothic", "ＭＳ Ｐゴシック", "IPAPGothic", "sans-serif"}},
    {{"ms明朝", "msmincho"}, {"MS Mincho", "ＭＳ 明朝", "IPAMincho", "serif"}},
    {{"msp明朝", "mspmincho"}, {"MS PMincho", "ＭＳ Ｐ明朝", "IPAPMincho", "serif"}},
    {{"msuigothic", "msuiゴシック"}, {"MS UI Gothic", "IPAPGothic", "sans-serif", nullptr}},
    {{"メイリオ", "meiryo"}, {"Meiryo", "メイリオ", "sans-serif", nullptr}},
};
// The engine's default face, ＭＳ ゴシック, stands in for every name no installed font has.
constexpr const WindowsFace& kDefaultFace = kWindowsFaces[0];

const WindowsFace* FindWindowsFace(const std::string& normalised) {
    for (const WindowsFace& face : kWindowsFaces) {
        for (const char* name : face.names) {
            if (normalised == name) return &face;
        }
    }
    return nullptr;
}

// Characters that vertical text writes on their side rather than upright.
bool IsSidewaysInVertical(uint32_t c) {
    switch (c) {
        case 0x30FC:  // ー
        case 0xFF5E:  // ～
        case 0x301C:  // 〜
        case 0x2010:  // ‐
        case 0xFF0D:  // －
        case 0x2212:  // −
        case 0xFF1D:  // ＝
        case 0xFF1C:  // ＜
        case 0xFF1E:  // ＞
        case 0x226A:  // ≪
        case 0x226B:  // ≫
        case 0xFFE3:  // ￣
            return true;
        default:
            return false;
    }
}

// Marks whose vertical form is a mark placed differently rather than the same mark turned: without the
// form they stand upright (the others, brackets and dashes, are laid on their side instead).
bool IsPlacedMark(uint32_t c) {
    switch (c) {
        case 0xFF0C: case 0x3001: case 0x3002: case 0xFF1A: case 0xFF1B: case 0xFF01: case 0xFF1F:
            return true;
        default:
            return false;
    }
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// Copies `glyph` (FreeType's rendered bitmap) into `canvas` with its top-left at (left, top), keeping the
// larger coverage where two glyphs meet.
void MaxInto(const FT_Bitmap& glyph, int left, int top, CoverageBitmap& canvas) {
    if (glyph.pixel_mode != FT_PIXEL_MODE_GRAY || glyph.buffer == nullptr) return;
    const int rows = int(glyph.rows), cols = int(glyph.width);
    for (int r = 0; r < rows; ++r) {
        int y = top + r;
        if (y < 0 || y >= canvas.height) continue;
        const uint8_t* src = glyph.pitch >= 0 ? glyph.buffer + size_t(r) * size_t(glyph.pitch)
                                              : glyph.buffer + size_t(rows - 1 - r) * size_t(-glyph.pitch);
        uint8_t* dst = canvas.pixels.data() + size_t(y) * size_t(canvas.width);
        int c0 = std::max(0, -left), c1 = std::min(cols, canvas.width - left);
        for (int c = c0; c < c1; ++c) dst[left + c] = std::max(dst[left + c], src[c]);
    }
}

}  // namespace

uint32_t VerticalForm(uint32_t c) {
    switch (c) {
        case 0xFF0C: return 0xFE10;  // ，
        case 0x3001: return 0xFE11;  // 、
        case 0x3002: return 0xFE12;  // 。
        case 0xFF1A: return 0xFE13;  // ：
        case 0xFF1B: return 0xFE14;  // ；
        case 0xFF01: return 0xFE15;  // ！
        case 0xFF1F: return 0xFE16;  // ？
        case 0x3016: return 0xFE17;  // 〖
        case 0x3017: return 0xFE18;  // 〗
        case 0x2026: return 0xFE19;  // …
        case 0x2025: return 0xFE30;  // ‥
        case 0x2014: return 0xFE31;  // —
        case 0x2015: return 0xFE31;  // ― (what Shift-JIS 0x815C is)
        case 0x2013: return 0xFE32;  // –
        case 0xFF3F: return 0xFE33;  // ＿
        case 0xFF08: return 0xFE35;  // （
        case 0xFF09: return 0xFE36;  // ）
        case 0xFF5B: return 0xFE37;  // ｛
        case 0xFF5D: return 0xFE38;  // ｝
        case 0x3014: return 0xFE39;  // 〔
        case 0x3015: return 0xFE3A;  // 〕
        case 0x3010: return 0xFE3B;  // 【
        case 0x3011: return 0xFE3C;  // 】
        case 0x300A: return 0xFE3D;  // 《
        case 0x300B: return 0xFE3E;  // 》
        case 0x3008: return 0xFE3F;  // 〈
        case 0x3009: return 0xFE40;  // 〉
        case 0x300C: return 0xFE41;  // 「
        case 0x300D: return 0xFE42;  // 」
        case 0x300E: return 0xFE43;  // 『
        case 0x300F: return 0xFE44;  // 』
        case 0xFF3B: return 0xFE47;  // ［
        case 0xFF3D: return 0xFE48;  // ］
        default: return 0;
    }
}

struct FontRasterizer::Impl {
    // An opened font file with the metrics that place its cell.
    struct OpenFace {
        FacePtr face;
        int ascent = 0;   // Windows ascent and descent, font units (what a GDI cell height spans)
        int descent = 0;
        FT_F26Dot6 sizeX = 0, sizeY = 0;  // the size last requested, to skip asking again
        std::optional<std::unordered_map<uint16_t, uint16_t>> vertical;  // read on first vertical use
    };
    struct Resolved {
        ResolvedFace info;
        OpenFace* open = nullptr;
        bool bold = false;
        // Half-width characters the face lacks, each with the Latin face that stands in (nullptr: none).
        std::unordered_map<uint32_t, OpenFace*> latin;
    };
    // One character of a cell and where it goes.
    struct Placed {
        uint32_t code = 0;
        bool fullWidth = false;
    };

    bool startTried = false;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::map<std::string, std::unique_ptr<OpenFace>> files;  // "file#index"
    std::map<std::string, Resolved> resolved;                // name + weight byte
    CoverageBitmap turned;                                   // scratch for glyphs turned upright

    ~Impl() {
        resolved.clear();
        files.clear();  // faces before the library that made them
        if (library != nullptr) FT_Done_FreeType(library);
        if (config != nullptr) FcConfigDestroy(config);
    }

    bool Start() {
        if (!startTried) {
            startTried = true;
            if (FT_Init_FreeType(&library) != 0) library = nullptr;
            config = FcInitLoadConfigAndFonts();
        }
        return library != nullptr && config != nullptr;
    }

    PatternPtr Match(std::initializer_list<const char*> families, std::string_view extraFamily, bool bold) {
        PatternPtr pattern(FcPatternCreate());
        if (!pattern) return nullptr;
        std::string extra(extraFamily);
        if (!extra.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(extra.c_str()));
        for (const char* family : families) {
            if (family != nullptr) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        }
        FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return nullptr;
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        return PatternPtr(FcFontMatch(config, pattern.get(), &result));
    }

    static bool HasFamily(FcPattern* match, const std::string& normalisedName) {
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
            if (NormaliseName(reinterpret_cast<const char*>(family)) == normalisedName) return true;
        }
        return false;
    }

    PatternPtr MatchWindowsFace(const WindowsFace& face, bool bold) {
        const auto& f = face.families;
        return Match({f[0], f[1], f[2], f[3]}, {}, bold);
    }

    // The font for a name: a Windows name through its stand-ins, any other name only when a family of
    // that name is installed, else the default face.
    PatternPtr MatchName(const std::string& utf8, bool bold) {
        std::string normalised = NormaliseName(utf8);
        if (const WindowsFace* face = FindWindowsFace(normalised)) return MatchWindowsFace(*face, bold);
        if (!normalised.empty()) {
            PatternPtr exact = Match({}, utf8, bold);
            if (exact && HasFamily(exact.get(), normalised)) return exact;
        }
        return MatchWindowsFace(kDefaultFace, bold);
    }

    OpenFace* Open(const std::string& file, int index) {
        std::string key = file + "#" + std::to_string(index);
        auto it = files.find(key);
        if (it != files.end()) return it->second.get();
        FT_Face raw = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &raw) != 0 || raw == nullptr) return nullptr;
        auto open = std::make_unique<OpenFace>();
        open->face.reset(raw);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(raw, FT_SFNT_OS2));
        if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            open->ascent = os2->usWinAscent;
            open->descent = os2->usWinDescent;
        } else if (raw->ascender - raw->descender > 0) {
            open->ascent = raw->ascender;
            open->descent = -raw->descender;
        } else {
            open->ascent = raw->units_per_EM * 7 / 8;
            open->descent = raw->units_per_EM - open->ascent;
        }
        OpenFace* result = open.get();
        files.emplace(std::move(key), std::move(open));
        return result;
    }

    Resolved& Resolve(std::string_view sjisFace, bool bold) {
        if (!sjisFace.empty() && sjisFace.front() == '@') sjisFace.remove_prefix(1);
        std::string key(sjisFace);
        key.push_back(bold ? '\1' : '\0');
        auto it = resolved.find(key);
        if (it != resolved.end()) return it->second;
        // A script may name any number of faces; the answers are cheap to find again, the files stay open.
        if (resolved.size() >= kMaxResolvedNames) resolved.clear();
        Resolved entry;
        entry.bold = bold;
        if (Start()) Fill(entry, SjisToUtf8(sjisFace), bold);
        return resolved.emplace(std::move(key), std::move(entry)).first->second;
    }

    void Fill(Resolved& entry, const std::string& utf8, bool bold) {
        PatternPtr match = MatchName(utf8, bold);
        if (!match) return;
        FcChar8* file = nullptr;
        if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return;
        int index = 0;
        FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
        entry.open = Open(reinterpret_cast<const char*>(file), index);
        if (entry.open == nullptr) return;
        ResolvedFace& info = entry.info;
        info.found = true;
        info.file = reinterpret_cast<const char*>(file);
        info.faceIndex = index;
        FcChar8* family = nullptr;
        if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch) {
            info.family = reinterpret_cast<const char*>(family);
        }
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(match.get(), FC_LANG, 0, &langs) == FcResultMatch) {
            FcLangResult ja = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja"));
            info.japanese = ja == FcLangEqual || ja == FcLangDifferentTerritory;
        }
        // fontconfig's own synthetic-bold rule marks the match and raises its weight to bold; without that
        // rule the weight tells.
        FcBool embolden = FcFalse;
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
        if (FcPatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden) == FcResultMatch) {
            info.syntheticBold = bold && embolden;
        } else {
            info.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        }
    }

    // The font's vertical glyphs ('vert' substitutions of its GSUB table), read once.
    static const std::unordered_map<uint16_t, uint16_t>& VerticalGlyphs(OpenFace& open) {
        if (!open.vertical) {
            open.vertical.emplace();
            FT_Face face = open.face.get();
            FT_ULong length = 0;
            constexpr FT_ULong kMaxTable = FT_ULong(16) << 20;
            if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) == 0 && length > 0 && length <= kMaxTable) {
                std::vector<uint8_t> table(length);
                if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, table.data(), &length) == 0) {
                    *open.vertical = ReadVerticalSubstitutions(table);
                }
            }
        }
        return *open.vertical;
    }

    // Draws glyph `index` with its em square `emX` pixels wide (26.6) and its cell `cellHeight` pixels high,
    // the pen at (penX, top) of `canvas`. Returns the advance in whole pixels.
    int DrawGlyph(OpenFace& open, FT_UInt index, FT_F26Dot6 emX, int cellHeight, bool embolden, int penX,
                  int top, CoverageBitmap& canvas) {
        FT_Face face = open.face.get();
        const int cellUnits = open.ascent + open.descent;
        if (cellUnits <= 0 || face->units_per_EM == 0) return 0;
        const FT_F26Dot6 emY =
            FT_F26Dot6(std::llround(double(cellHeight) * 64.0 * face->units_per_EM / cellUnits));
        if (emX < 64 || emY < 64) return 0;
        if (emX != open.sizeX || emY != open.sizeY) {
            FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_NOMINAL, emX, emY, 0, 0};
            if (FT_Request_Size(face, &request) != 0) return 0;
            open.sizeX = emX;
            open.sizeY = emY;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return 0;
        FT_GlyphSlot slot = face->glyph;
        const int advance = int(std::lround(double(slot->linearHoriAdvance) / 65536.0));
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && embolden) {
            // The same thickening FreeType's synthetic bold uses: a 24th of the em.
            FT_Outline_Embolden(&slot->outline, FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24);
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return advance;
        const int baseline = int(std::lround(double(cellHeight) * open.ascent / cellUnits));
        MaxInto(slot->bitmap, penX + slot->bitmap_left, top + baseline - slot->bitmap_top, canvas);
        return advance;
    }

    // A full-width glyph stood upright for a vertical line: drawn with the cell's width and height
    // exchanged into a picture as tall as the box is wide, then turned a quarter counter-clockwise into it.
    // `toTopRight` moves it by half a cell up and right first, the way vertical text places 、 and 。.
    void DrawTurned(OpenFace& open, FT_UInt index, const CellRequest& request, bool embolden, int penX,
                    bool toTopRight, CoverageBitmap& box) {
        turned.width = box.height;
        turned.height = box.width;
        turned.pixels.assign(size_t(turned.width) * size_t(turned.height), 0);
        int uprightX = turned.width - request.cellHeight, uprightTop = penX;
        if (toTopRight) {
            uprightX += request.cellHeight / 2;
            uprightTop -= request.halfWidth;
        }
        DrawGlyph(open, index, FT_F26Dot6(request.cellHeight) * 64, 2 * request.halfWidth, embolden, uprightX,
                  uprightTop, turned);
        for (int y = 0; y < box.height; ++y) {
            uint8_t* row = box.pixels.data() + size_t(y) * size_t(box.width);
            for (int x = 0; x < box.width; ++x) row[x] = std::max(row[x], turned.At(turned.width - 1 - y, x));
        }
    }

    // One full-width character of a vertical face, by the rule in the header.
    void DrawVerticalFullWidth(OpenFace& open, uint32_t code, const CellRequest& request, bool embolden, int pen,
                               CoverageBitmap& box) {
        FT_Face face = open.face.get();
        const FT_UInt index = FT_Get_Char_Index(face, code);
        const auto& vertical = VerticalGlyphs(open);
        if (auto it = vertical.find(uint16_t(index)); index != 0 && index <= 0xFFFF && it != vertical.end()) {
            DrawTurned(open, it->second, request, embolden, pen, false, box);
            return;
        }
        const uint32_t form = VerticalForm(code);
        const FT_UInt formIndex = form != 0 ? FT_Get_Char_Index(face, form) : 0;
        if (formIndex != 0) {
            DrawTurned(open, formIndex, request, embolden, pen, false, box);
        } else if (IsSidewaysInVertical(code) || (form != 0 && !IsPlacedMark(code))) {
            DrawGlyph(open, index, FT_F26Dot6(request.halfWidth) * 128, request.cellHeight, embolden, pen, 0, box);
        } else {
            DrawTurned(open, index, request, embolden, pen, IsPlacedMark(code), box);
        }
    }

    // The characters of a cell in drawing order.
    static std::array<Placed, 2> Split(std::string_view cell, int& count) {
        std::array<Placed, 2> out{};
        count = 0;
        size_t i = 0;
        while (i < cell.size() && count < 2) {
            auto b = static_cast<uint8_t>(cell[i]);
            if (IsLeadByte(b)) {
                if (i + 1 >= cell.size() || cell[i + 1] == '\0') return out;  // a lead byte alone
                std::string_view pair = cell.substr(i, 2);
                out[count++] = {IsValidSjis(pair) ? FirstCodePoint(SjisToUtf8(pair)) : uint32_t('?'), true};
                i += 2;
                continue;
            }
            if (b == 0) return out;
            if (b >= 0x20 && b != 0x7F) out[count++] = {FirstCodePoint(SjisToUtf8(cell.substr(i, 1))), false};
            else out[count++] = {0, false};  // a control byte takes its place and draws nothing
            ++i;
        }
        return out;
    }

    // A face that holds `code` and looks like `face`: the same family first, then the generic family of its
    // kind (a Mincho face is a serif face, every other one sans-serif), asked for Latin text.
    OpenFace* LatinStandIn(Resolved& face, uint32_t code) {
        auto it = face.latin.find(code);
        if (it != face.latin.end()) return it->second;
        OpenFace* standIn = nullptr;
        PatternPtr pattern(FcPatternCreate());
        std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> chars(FcCharSetCreate(), FcCharSetDestroy);
        if (pattern && chars && FcCharSetAddChar(chars.get(), code)) {
            const std::string& family = face.info.family;
            const bool serif = family.find("Mincho") != std::string::npos || family.find("明朝") != std::string::npos ||
                               family.find("Serif") != std::string::npos;
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(serif ? "serif" : "sans-serif"));
            FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("en"));
            FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
            FcPatternAddInteger(pattern.get(), FC_WEIGHT, face.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
            if (FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) {
                FcDefaultSubstitute(pattern.get());
                FcResult result = FcResultNoMatch;
                PatternPtr match(FcFontMatch(config, pattern.get(), &result));
                FcChar8* file = nullptr;
                int index = 0;
                if (match && FcPatternGetString(match.get(), FC_FILE, 0, &file) == FcResultMatch) {
                    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
                    standIn = Open(reinterpret_cast<const char*>(file), index);
                    if (standIn && FT_Get_Char_Index(standIn->face.get(), code) == 0) standIn = nullptr;
                }
            }
        }
        face.latin.emplace(code, standIn);
        return standIn;
    }

    // The face and glyph a half-width character is drawn with: the face's own, else a Latin stand-in's.
    std::pair<OpenFace*, FT_UInt> HalfWidthGlyph(Resolved& face, uint32_t code) {
        const FT_UInt own = FT_Get_Char_Index(face.open->face.get(), code);
        if (own != 0 || code == ' ') return {face.open, own};
        OpenFace* standIn = LatinStandIn(face, code);
        if (standIn == nullptr) return {face.open, own};
        return {standIn, FT_Get_Char_Index(standIn->face.get(), code)};
    }

    bool DrawCell(const CellRequest& request, std::string_view cell, CoverageBitmap& box) {
        box.width = box.height = 0;
        box.pixels.clear();
        if (request.boxWidth < 1 || request.boxHeight < 1 || request.boxWidth > kMaxBoxSide ||
            request.boxHeight > kMaxBoxSide || request.cellHeight < 1 || request.halfWidth < 1 ||
            request.cellHeight > kMaxBoxSide || request.halfWidth > kMaxBoxSide) {
            return false;
        }
        box.width = request.boxWidth;
        box.height = request.boxHeight;
        box.pixels.assign(size_t(box.width) * size_t(box.height), 0);
        Resolved& face = Resolve(request.sjisFace, request.bold);
        if (!face.info.found) return false;
        const bool vertical = !request.sjisFace.empty() && request.sjisFace.front() == '@';
        const bool embolden = face.info.syntheticBold;
        int count = 0;
        std::array<Placed, 2> chars = Split(cell, count);
        int pen = 0;
        for (int k = 0; k < count; ++k) {
            const Placed& c = chars[k];
            if (c.code == 0) {
                pen += request.halfWidth;
                continue;
            }
            if (vertical && c.fullWidth) {
                DrawVerticalFullWidth(*face.open, c.code, request, embolden, pen, box);
                pen += 2 * request.halfWidth;
                continue;
            }
            if (!c.fullWidth) {
                const auto [open, index] = HalfWidthGlyph(face, c.code);
                const int advance =
                    DrawGlyph(*open, index, FT_F26Dot6(request.halfWidth) * 128, request.cellHeight, embolden, pen, 0, box);
                // A stand-in's own advance would drift from the cell grid: it keeps to its half cell.
                pen += open == face.open ? advance : request.halfWidth;
                continue;
            }
            pen += DrawGlyph(*face.open, FT_Get_Char_Index(face.open->face.get(), c.code),
                             FT_F26Dot6(request.halfWidth) * 128, request.cellHeight, embolden, pen, 0, box);
        }
        return true;
    }
};

FontRasterizer::FontRasterizer() : impl_(std::make_unique<Impl>()) {}
FontRasterizer::~FontRasterizer() = default;
FontRasterizer::FontRasterizer(FontRasterizer&&) noexcept = default;
FontRasterizer& FontRasterizer::operator=(FontRasterizer&&) noexcept = default;

// A moved-from rasterizer starts afresh when it is used again.
FontRasterizer::Impl& FontRasterizer::Get() {
    if (!impl_) impl_ = std::make_unique<Impl>();
    return *impl_;
}

ResolvedFace FontRasterizer::ResolveLatinStandIn(std::string_view sjisFace, bool bold, uint32_t codePoint) {
    Impl& impl = Get();
    Impl::Resolved& face = impl.Resolve(sjisFace, bold);
    ResolvedFace out;
    if (!face.info.found) return out;
    Impl::OpenFace* standIn = impl.LatinStandIn(face, codePoint);
    if (standIn == nullptr) return out;
    out.found = true;
    out.family = standIn->face->family_name != nullptr ? standIn->face->family_name : "";
    return out;
}

ResolvedFace FontRasterizer::Resolve(std::string_view sjisFace, bool bold) {
    return Get().Resolve(sjisFace, bold).info;
}

bool FontRasterizer::HasJapaneseFace() {
    Impl& impl = Get();
    if (!impl.Start()) return false;
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) return false;
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(impl.config, pattern.get(), objects);
    bool any = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    return any;
}

bool FontRasterizer::DrawCell(const CellRequest& request, std::string_view cell, CoverageBitmap& box) {
    return Get().DrawCell(request, cell, box);
}

}  // namespace vantrelle::platform
