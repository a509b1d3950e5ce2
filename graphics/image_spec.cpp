// Parsing of image specifications: the parameter block, the tag part with its cell layout, text images.
#include "graphics/image_spec.h"

#include <algorithm>
#include <limits>

#include "core/sjis.h"

namespace vantrelle {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A read position in the image specification. Past the end it reads NUL, as the script's C strings would, so
// every rule below meets a terminator instead of running off the bytes.
class SpecCursor {
public:
    explicit SpecCursor(std::string_view text) : text_(text) {}
    char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    bool AtEnd() const { return pos_ >= text_.size(); }
    void Advance(size_t n = 1) { pos_ = pos_ + n < text_.size() ? pos_ + n : text_.size(); }
    size_t Position() const { return pos_; }
    std::string_view Rest() const { return text_.substr(pos_); }
    std::string_view Slice(size_t from, size_t to) const { return text_.substr(from, to - from); }

    void SkipBlanks() {
        while (Peek() == ' ' || Peek() == '\t') Advance();
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        Advance();
        return true;
    }
    // Decimal digits, with an optional sign when `signed_`; no digits read 0 (as atoi would). Values that do
    // not fit saturate instead of overflowing.
    int32_t Number(bool signed_ = false) {
        bool negative = false;
        if (signed_ && (Peek() == '+' || Peek() == '-')) {
            negative = Peek() == '-';
            Advance();
        }
        int64_t value = 0;
        while (IsDigit(Peek())) {
            if (value < std::numeric_limits<int32_t>::max()) value = value * 10 + (Peek() - '0');
            Advance();
        }
        if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
        return int32_t(negative ? -value : value);
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

ImageSpecResult Fail(ImageSpecError error) { return ImageSpecResult{error, {}}; }
constexpr ImageSpecResult kOk{};

// The six hexadecimal digits after a '#' (the cursor stands after the '#').
ImageSpecResult ReadHexColour(SpecCursor& in, uint32_t& colour) {
    const std::string_view digits = in.Rest().substr(0, 6);
    uint32_t value = 0;
    for (size_t i = 0; i < 6; ++i) {
        const int digit = i < digits.size() ? HexValue(digits[i]) : -1;
        if (digit < 0) return ImageSpecResult{ImageSpecError::Colour, digits};
        value = value * 16 + uint32_t(digit);
    }
    in.Advance(6);
    colour = value;
    return kOk;
}

// "<" items ">" : "b" n, "rgb" r "," g "," b, separated by spaces or commas.
ImageSpecResult ReadParameterBlock(SpecCursor& in, ImageSpec& out) {
    in.Advance();  // '<'
    for (;;) {
        const char c = in.Peek();
        if (c == ' ' || c == ',') {
            in.Advance();
        } else if (c == '>') {
            in.Advance();
            return kOk;
        } else if (c == 'b' || c == 'B') {
            in.Advance();
            out.brightness = in.Number();
        } else if (c == 'r' || c == 'R') {
            in.Advance();
            if (!(in.Take('g') || in.Take('G')) || !(in.Take('b') || in.Take('B'))) return Fail(ImageSpecError::Tag);
            out.hasRgb = true;
            out.red = in.Number();
            if (!in.Take(',')) return Fail(ImageSpecError::Tag);
            out.green = in.Number();
            if (!in.Take(',')) return Fail(ImageSpecError::Tag);
            out.blue = in.Number();
        } else {
            return Fail(ImageSpecError::Tag);  // includes the end of the string before '>'
        }
    }
}

// "/" cells "," timing "," mode, with the cursor on the '/'.
ImageSpecResult ReadCellLayout(SpecCursor& in, CellLayout& cells) {
    in.Advance();
    cells.present = true;
    in.SkipBlanks();
    // A picture is never cut into fewer than one cell: the cell width divides by the count.
    cells.cellCount = std::max<int32_t>(1, in.Number());
    in.SkipBlanks();
    if (!in.Take(',')) return Fail(ImageSpecError::Tag);
    in.SkipBlanks();
    cells.perCell.clear();
    if (in.Take('<')) {
        cells.cellDuration = -1;
        for (int32_t i = 0; i < cells.cellCount; ++i) {
            while (!in.AtEnd() && !IsDigit(in.Peek()) && in.Peek() != '>') in.Advance();
            if (!IsDigit(in.Peek())) return Fail(ImageSpecError::Tag);  // '>' or the end too early
            cells.perCell.push_back(in.Number());
        }
        in.SkipBlanks();
        if (!in.Take('>')) return Fail(ImageSpecError::Tag);
    } else {
        cells.cellDuration = in.Number();
    }
    in.SkipBlanks();
    if (!in.Take(',')) return Fail(ImageSpecError::Tag);
    in.SkipBlanks();
    cells.animMode = in.Number();
    if (cells.animMode == 3) cells.cellDuration = int32_t(kAnimModeStopDuration);
    return kOk;
}

// What follows ":s": the optional size part, the colours, then the text.
ImageSpecResult ReadTextImage(SpecCursor& in, TextImageSpec& text) {
    if (in.Take('/')) {
        text.hasSize = true;
        text.width = in.Number(true);
        if (!in.Take(',')) return Fail(ImageSpecError::Tag);
        text.height = in.Number(true);
        if (!in.Take(',')) return Fail(ImageSpecError::Tag);
        text.pitch = in.Number(true);
        if (in.Take(',')) text.style = in.Number(true);
        if (!in.Take(';')) return Fail(ImageSpecError::Tag);
    }
    if (in.Peek() != '#') return Fail(ImageSpecError::TextColour);
    while (in.Peek() == '#' && int(text.colours.size()) < kMaxTextImageColours) {
        in.Advance();
        uint32_t colour = 0;
        if (ImageSpecResult r = ReadHexColour(in, colour); r.error != ImageSpecError::None) return r;
        text.colours.push_back(colour);
    }
    if (in.Peek() == '$') {
        in.Advance();
        text.stringVariable = in.Number();
    } else {
        text.text = in.Rest();
    }
    return kOk;
}

// The tag letter and its argument, with the cursor after the ':' and its blanks.
ImageSpecResult ReadTag(SpecCursor& in, ImageSpec& out) {
    const char letter = in.Peek();
    in.Advance();
    switch (letter) {
    case 'a': out.tag = ImageTag::Alpha; break;
    case 'c': out.tag = ImageTag::Copy; break;
    case 'l': out.tag = ImageTag::LeftUp; break;
    case 'r': out.tag = ImageTag::RightUp; break;
    case '#':
        out.tag = ImageTag::KeyColour;
        if (ImageSpecResult r = ReadHexColour(in, out.keyColour); r.error != ImageSpecError::None) return r;
        break;
    case '!':
        out.tag = ImageTag::KeyIndex;
        out.keyIndex = in.Number();
        break;
    case 'm': {
        out.tag = ImageTag::Mask;
        const size_t start = in.Position();
        while (!in.AtEnd() && in.Peek() != '/' && in.Peek() != ';') in.Advance();
        out.maskName = in.Slice(start, in.Position());
        break;
    }
    case 's': out.tag = ImageTag::Text; break;
    default:
        // An unknown letter (or the end) leaves the default mode; the letter itself is not part of the name.
        out.tag = ImageTag::Unknown;
        if (letter == '\0') return kOk;
        break;
    }
    return kOk;
}

// From after the tag up to the first ';': skipped, except for cell layouts.
ImageSpecResult ReadUpToFileName(SpecCursor& in, ImageSpec& out) {
    while (in.Peek() != ';') {
        if (in.AtEnd()) {
            // A layout promises a file name after it; a bare tag simply names no file.
            return out.cells.present ? Fail(ImageSpecError::Tag) : kOk;
        }
        out.stampsAnimStart = true;
        if (in.Peek() == '/') {
            if (ImageSpecResult r = ReadCellLayout(in, out.cells); r.error != ImageSpecError::None) return r;
        } else {
            in.Advance();
        }
    }
    in.Advance();  // ';'
    out.fileName = in.Rest();
    return kOk;
}

}  // namespace

ImageSpecResult ParseImageSpec(std::string_view specText, ImageSpec& out) {
    out = ImageSpec{};
    SpecCursor in(specText);
    if (in.Peek() == '*') {
        in.Advance();
        out.layer = true;
        out.layerNumber = in.Number();
        return kOk;
    }
    if (in.Peek() == '<') {
        if (ImageSpecResult r = ReadParameterBlock(in, out); r.error != ImageSpecError::None) return r;
    }
    if (!in.Take(':')) {
        out.fileName = in.Rest();
        return kOk;
    }
    in.SkipBlanks();
    if (ImageSpecResult r = ReadTag(in, out); r.error != ImageSpecError::None) return r;
    if (out.tag == ImageTag::Text) {
        out.stampsAnimStart = true;
        return ReadTextImage(in, out.text);
    }
    return ReadUpToFileName(in, out);
}

std::string_view DecoderExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot != std::string_view::npos) return fileName.substr(dot + 1);
    return fileName.empty() ? fileName : fileName.substr(1);
}

std::string LowerSjisText(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t c = uint8_t(out[i]);
        if (IsSjisLeadByte(c)) ++i;
        else out[i] = char(AsciiLower(c));
    }
    return out;
}

std::string JpegModeRetrySpec(std::string_view specText) {
    std::string out(specText);
    const size_t dot = out.rfind('.');
    if (dot == std::string::npos) return out;
    static constexpr char kFrom[] = {'b', 'm', 'p'};
    static constexpr char kTo[] = {'j', 'p', 'g'};
    for (size_t i = 0; i < 3 && dot + 1 + i < out.size() && out[dot + 1 + i] == kFrom[i]; ++i)
        out[dot + 1 + i] = kTo[i];
    return out;
}

}  // namespace vantrelle
