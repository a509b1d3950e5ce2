// The colour filter commands (monocro, nega), the shakes and the flash, and the authoring commands that
// build alpha-mask pictures from renders on black and white (bw2a, bw2a2, bw2a3) or write a picture's
// difference histogram (grptest).
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "graphics/bmp_writer.h"
#include "graphics/image_loader.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/window_animations.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

// The six hexadecimal digits of a colour; false for anything else.
bool ParseHexColour(std::string_view digits, uint32_t& rgb) {
    if (digits.size() < 6) return false;
    rgb = 0;
    for (size_t i = 0; i < 6; ++i) {
        const char c = digits[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) return false;
        rgb = rgb * 16u + uint32_t(v);
    }
    return true;
}

[[noreturn]] void MonocroSyntaxError(EngineState& state) {
    ReportError(state, "構文エラー", "monocro命令の次は#rrggbbで色指定、もしくは、offでモノクロ指定を解除、です。");
}

void MarkWholeScreen(EngineState& state) { AddDirty(state, 0, 0, state.screen.width, state.screen.height); }

// monocro: "#rrggbb" written as it is or held by a string, or the word off.
void CommandMonocro(EngineState& state) {
    ColourFilters& filters = state.scene.filters;
    std::string text;
    const uint8_t first = SkipBlanks(state);
    if (first == '#') {
        const size_t start = size_t(state.scriptPos);
        const size_t available = size_t(std::max(state.script.length - state.scriptPos, 0));
        text.assign(state.script.Data() + start, std::min<size_t>(7, available));
        state.scriptPos += int32_t(text.size());
        SkipBlanks(state);
    } else if (IsStringQuote(first) || first == '$') {
        text.assign(ReadString(state));
    } else {
        TokenBuffer word;
        ReadToken(state, word);
        text = word;
    }
    uint32_t rgb = 0;
    if (text == "off") {
        filters.monochrome = false;
    } else if (!text.empty() && text[0] == '#' && ParseHexColour(std::string_view(text).substr(1), rgb)) {
        filters.monochrome = true;
        filters.monoRed = uint8_t(rgb >> 16);
        filters.monoGreen = uint8_t(rgb >> 8);
        filters.monoBlue = uint8_t(rgb);
    } else {
        MonocroSyntaxError(state);
    }
    MarkWholeScreen(state);
}

void CommandNega(EngineState& state) {
    state.scene.filters.negativeMode = ReadExpression(state);
    MarkWholeScreen(state);
}

void ReadTwoNumbers(EngineState& state, int32_t& a, int32_t& b) {
    a = ReadExpression(state);
    ReadComma(state);
    b = ReadExpression(state);
}

void CommandQuake(EngineState& state) {
    int32_t amplitude = 0, duration = 0;
    ReadTwoNumbers(state, amplitude, duration);
    RunQuake(state, amplitude, duration);
}
void CommandQuakex(EngineState& state) {
    int32_t amplitude = 0, duration = 0;
    ReadTwoNumbers(state, amplitude, duration);
    RunQuakeX(state, amplitude, duration);
}
void CommandQuakey(EngineState& state) {
    int32_t amplitude = 0, duration = 0;
    ReadTwoNumbers(state, amplitude, duration);
    RunQuakeY(state, amplitude, duration);
}
void CommandFlushout(EngineState& state) { RunFlushOut(state, ReadExpression(state)); }

// ---- alpha-mask builders

// A BMP file read as a 24-bit picture: palette pictures go through their colours; what cannot be read (a
// missing file included) is an empty picture.
Surface LoadBmp24(EngineState& state, const std::string& name) {
    Surface loaded;
    if (!loaded.LoadBmpFile(state.gameFolder, name) || loaded.bitCount == 24) return loaded;
    Surface converted;
    if (converted.CreateBlank(loaded.width, loaded.height, 24))
        converted.BitBlt(0, 0, loaded.width, loaded.height, loaded, 0, 0);
    if (loaded.bitCount != 8) converted.Reset();  // no conversion for other depths: nothing to show
    return converted;
}

// The mask of a render on black `b` over its render on white `w` (same size): 0 where both agree,
// otherwise the brightness the white background adds, (Σw − Σb) / 3, kept within 0..255.
Surface BuildMask(const Surface& b, const Surface& w) {
    Surface mask;
    mask.CreateBlank(b.width, b.height, 24);
    for (int y = 0; y < b.height; ++y) {
        const uint8_t* pb = b.Row(y);
        const uint8_t* pw = w.Row(y);
        uint8_t* pm = mask.Row(y);
        for (int x = 0; x < b.width; ++x, pb += 3, pw += 3, pm += 3) {
            int value = 0;
            if (pb[0] != pw[0] || pb[1] != pw[1] || pb[2] != pw[2])
                value = std::clamp((pw[0] + pw[1] + pw[2] - pb[0] - pb[1] - pb[2]) / 3, 0, 255);
            std::fill_n(pm, 3, uint8_t(value));
        }
    }
    return mask;
}

bool ColumnTransparent(const Surface& mask, int x) {
    for (int y = 0; y < mask.height; ++y)
        if (mask.Row(y)[size_t(x) * 3] != 255) return false;
    return true;
}
bool RowTransparent(const Surface& mask, int y) {
    const uint8_t* row = mask.Row(y);
    for (int x = 0; x < mask.width; ++x)
        if (row[size_t(x) * 3] != 255) return false;
    return true;
}

// Writes `b` beside its mask into "out/<name>", trimmed of fully transparent edge columns (in pairs from
// both sides) and top rows when `trim` is set. Renders of different sizes are a script error: no pixel of
// one may be read past the other.
void WriteAlphaPicture(EngineState& state, const Surface& b, const Surface& w, const std::string& name, bool trim) {
    if (b.Empty()) return;  // a missing render: nothing to build
    if (w.width != b.width || w.height != b.height)
        ReportError(state, "エラー", FormatMessage("%sの黒背景と白背景の画像の大きさが違います。", TextArg(name)));
    const Surface mask = BuildMask(b, w);
    int cut = 0, topCut = 0;
    if (trim) {
        while (cut < b.width / 2 && ColumnTransparent(mask, cut) && ColumnTransparent(mask, b.width - 1 - cut)) ++cut;
        while (topCut < b.height && RowTransparent(mask, topCut)) ++topCut;
    }
    const int keptWidth = b.width - 2 * cut, keptHeight = b.height - topCut;
    Surface out;
    if (keptWidth < 1 || keptHeight < 1 || !out.CreateBlank(2 * keptWidth, keptHeight, 24)) return;
    out.BitBlt(0, 0, keptWidth, keptHeight, b, cut, topCut);
    out.BitBlt(keptWidth, 0, keptWidth, keptHeight, mask, cut, topCut);
    platform::CreateFolder(platform::GamePathForWriting(state.gameFolder, "out"));
    WriteBmp(state, out, "out/" + name);
}

std::string ReadName(EngineState& state) { return std::string(ReadString(state)); }

void CommandBw2a(EngineState& state) {
    const std::string base = ReadName(state);
    const Surface b = LoadBmp24(state, base + "_b.bmp");
    const Surface w = LoadBmp24(state, base + "_w.bmp");
    WriteAlphaPicture(state, b, w, base + ".bmp", true);
}

void CommandBw2a2(EngineState& state) {
    const std::string base = ReadName(state);
    const Surface b = LoadBmp24(state, base + "_b.bmp");
    Surface w;
    if (w.CreateBlank(b.width, b.height, 24)) w.Fill(0xFFFFFF);
    WriteAlphaPicture(state, b, w, base + ".bmp", true);
}

void CommandBw2a3(EngineState& state) {
    const std::string name = ReadName(state);
    const Surface b = LoadBmp24(state, "b/" + name);
    const Surface w = LoadBmp24(state, "w/" + name);
    WriteAlphaPicture(state, b, w, name, false);
}

// ---- grptest

constexpr int kHistogramWidth = 640, kHistogramHeight = 480;

void CommandGrptest(EngineState& state) {
    const std::string specification = ReadName(state);
    Surface picture;
    LoadImage(state, picture, specification);
    if (!picture.Empty() && picture.bitCount != 24) {
        Surface converted;
        if (converted.CreateBlank(picture.width, picture.height, 24))
            converted.BitBlt(0, 0, picture.width, picture.height, picture, 0, 0);
        picture = std::move(converted);
    }
    CopyToWindowAt(state, picture, 0, 0, kHistogramWidth, kHistogramHeight, 0, 0);
    UpdateWindow(state);
    // The top-left 640 × 480 at most, its rows in memory order (bottom-up), each channel walked on its own.
    const int width = std::min(picture.width, kHistogramWidth), height = std::min(picture.height, kHistogramHeight);
    std::array<int64_t, 511> counts{};
    if (!picture.Empty() && picture.HoldsRows(24)) {
        for (int channel = 0; channel < 3; ++channel) {
            int previous = 0;
            for (int y = height - 1; y >= 0; --y) {
                const uint8_t* row = picture.Row(y);
                for (int x = 0; x < width; ++x) {
                    const int value = row[size_t(x) * 3 + size_t(channel)];
                    ++counts[size_t(value - previous + 255)];
                    previous = value;
                }
            }
        }
    }
    std::string text = "\"" + specification + "\"" + platform::Utf8ToSjis(" 解析結果") + "\n";
    char line[64];
    for (int d = -255; d <= 255; ++d) {
        if (counts[size_t(d + 255)] == 0) continue;
        std::snprintf(line, sizeof line, "%d = %lld\n", d, static_cast<long long>(counts[size_t(d + 255)]));
        text += line;
    }
    std::string error;
    platform::WriteFileAtomically(platform::GamePathForWriting(state.gameFolder, "out.txt"), text, error,
                                  &state.platform->Faults());
}

}  // namespace

void RegisterFilterCommands(CommandTable& table) {
    table.Register("bw2a", CommandBlock::Both, CommandBw2a);
    table.Register("bw2a2", CommandBlock::Both, CommandBw2a2);
    table.Register("bw2a3", CommandBlock::Both, CommandBw2a3);
    table.Register("flushout", CommandBlock::Game, CommandFlushout);
    table.Register("grptest", CommandBlock::Both, CommandGrptest);
    table.Register("monocro", CommandBlock::Game, CommandMonocro);
    table.Register("nega", CommandBlock::Game, CommandNega);
    table.Register("quake", CommandBlock::Game, CommandQuake);
    table.Register("quakex", CommandBlock::Game, CommandQuakex);
    table.Register("quakey", CommandBlock::Game, CommandQuakey);
    table.Register("yugami", CommandBlock::Game, CommandFlushout);
}

}  // namespace vantrelle
