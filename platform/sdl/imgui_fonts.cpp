// The Japanese face and the glyph ranges of the ImGui windows' atlases.
#include "platform/sdl/imgui_fonts.h"

#include <imgui.h>

#include <cstdio>

namespace vantrelle::platform {
namespace {

// Whether `path` can be read and begins like a TrueType or OpenType font, so that a damaged or missing file
// never reaches the font rasterizer.
bool LooksLikeFont(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        return false;
    }
    unsigned char tag[4] = {};
    // A file shorter than four bytes fails here. The result is held until after the close so that
    // no path leaks the handle.
    const bool read = std::fread(tag, 1, sizeof tag, file) == sizeof tag;
    std::fclose(file);
    const bool trueType = tag[0] == 0 && tag[1] == 1 && tag[2] == 0 && tag[3] == 0;
    const bool openType = tag[0] == 'O' && tag[1] == 'T' && tag[2] == 'T' && tag[3] == 'O';
    return read && (trueType || openType);
}

static_assert(sizeof(ImWchar) == sizeof(uint16_t), "the atlas ranges are kept as 16-bit characters");

}  // namespace

float LoadImGuiFonts(ImGuiIO& io, const uint16_t* ranges, float pixels, float secondPixels) {
    // ImGui keeps this pointer instead of copying the ranges, so the array must outlive every
    // build of the atlas.
    const auto* glyphs = reinterpret_cast<const ImWchar*>(ranges);
    if (LooksLikeFont(kImGuiJapaneseFontPath)) {
        ImFontConfig config;
        // Small labels stay crisp without oversampling.
        config.OversampleH = 1;
        config.OversampleV = 1;
        config.PixelSnapH = true;
        bool added = io.Fonts->AddFontFromFileTTF(kImGuiJapaneseFontPath, pixels, &config, glyphs) != nullptr;
        if (added && secondPixels > 0.0f)
            added = io.Fonts->AddFontFromFileTTF(kImGuiJapaneseFontPath, secondPixels, &config, glyphs) != nullptr;
        if (added && io.Fonts->Build()) {
            return pixels;
        }
        // Drops a face added before the failure, so that the built-in font becomes the first one.
        io.Fonts->Clear();
    }
    ImFont* font = io.Fonts->AddFontDefault();
    io.Fonts->Build();
    return font ? font->FontSize : 13.0f;
}

void AddCodePoints(std::string_view utf8, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length; any other byte counts as one, so the loop always
        // advances. E3 81 82 has length 3 and mask 0x0F: 3, then 3 << 6 | 1, then 0xC1 << 6 | 2 =
        // U+3042.
        const int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
        uint32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
        // A sequence cut off by the end of the text is dropped, never read past.
        if (i + size_t(length) > utf8.size()) break;
        for (int k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        // Repeats are kept in text order; callers sort and deduplicate before RangesOf.
        if (c >= 0x20 && c <= 0xFFFF) out.push_back(c);
        i += size_t(length);
    }
}

std::vector<uint16_t> RangesOf(const std::vector<uint32_t>& codePoints) {
    std::vector<uint16_t> ranges;
    for (size_t i = 0; i < codePoints.size(); ++i) {
        // 41 42 43 50 (hex) becomes 41 43 50 50 0. Adding in 32 bits keeps FFFF + 1 from wrapping
        // to 0.
        if (!ranges.empty() && codePoints[i] == uint32_t(ranges.back()) + 1) {
            ranges.back() = uint16_t(codePoints[i]);
        } else {
            ranges.push_back(uint16_t(codePoints[i]));
            ranges.push_back(uint16_t(codePoints[i]));
        }
    }
    ranges.push_back(0);
    return ranges;
}

// Ascending, so RangesOf makes it a single pair.
std::vector<uint32_t> PrintableAscii() {
    std::vector<uint32_t> ascii;
    for (uint32_t c = 0x20; c <= 0x7E; ++c) ascii.push_back(c);
    return ascii;
}

}  // namespace vantrelle::platform
