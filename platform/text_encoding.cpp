// Shift-JIS (CP932) <-> UTF-8 through iconv, with '?' in place of every byte or character that does not convert.
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace vantrelle::platform {
namespace {

// One conversion direction. iconv_open loads and looks up tables, which costs far more than converting a
// short string, so each thread keeps its own descriptors (an iconv_t must not be shared between threads).
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

private:
    iconv_t cd_;
};

iconv_t SjisToUtf8Descriptor() {
    thread_local Converter converter("UTF-8", "CP932");
    return converter.Ok() ? converter.Get() : reinterpret_cast<iconv_t>(-1);
}

iconv_t Utf8ToSjisDescriptor() {
    thread_local Converter converter("CP932", "UTF-8");
    return converter.Ok() ? converter.Get() : reinterpret_cast<iconv_t>(-1);
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    auto b0 = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    uint32_t code = 0;
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) { length = 2; code = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { length = 3; code = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { length = 4; code = b0 & 0x07; }
    else return 0;
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// How far to step over input that iconv refused: a well-formed but unassigned character as a whole, any other
// bad byte alone (the next byte may start a good character).
using SkipRule = size_t (*)(std::string_view rest);
size_t SkipSjisCharacter(std::string_view rest) {
    if (rest.size() < 2) return 1;
    auto lead = static_cast<unsigned char>(rest[0]);
    auto trail = static_cast<unsigned char>(rest[1]);
    bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    bool isTrail = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    return isLead && isTrail ? 2 : 1;
}
size_t SkipUtf8Character(std::string_view rest) {
    size_t length = Utf8SequenceLength(rest);
    return length == 0 ? 1 : length;
}

// Converts all of `input`; returns false when anything had to be replaced by '?'.
bool Convert(iconv_t cd, std::string_view input, SkipRule skip, std::string& out) {
    out.clear();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter at all: keep ASCII, which both encodings share, and mark the rest.
        for (char c : input) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
        return IsAscii(input);
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every string
    bool clean = true;
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());  // iconv's prototype is not const-correct; it only reads
    size_t inLeft = input.size();
    size_t written = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + written;
        size_t outLeft = out.size() - written;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ (a bad or unmappable sequence) or EINVAL (a sequence cut off at the end).
        clean = false;
        size_t step = skip(std::string_view(in, inLeft));
        if (step > inLeft) step = inLeft;
        if (written == out.size()) out.resize(out.size() * 2);
        out[written++] = '?';
        in += step;
        inLeft -= step;
    }
    out.resize(written);
    return clean;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
    // Plain ASCII is the same in both encodings (CP932 keeps 0x5C as '\' and 0x7E as '~').
    if (IsAscii(sjis)) return std::string(sjis);
    std::string out;
    Convert(SjisToUtf8Descriptor(), sjis, SkipSjisCharacter, out);
    return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    std::string out;
    Convert(Utf8ToSjisDescriptor(), utf8, SkipUtf8Character, out);
    return out;
}

std::string_view CutSjis(std::string_view sjis, size_t maxBytes) {
    size_t end = 0;
    while (end < sjis.size()) {
        const auto b = static_cast<unsigned char>(sjis[end]);
        const size_t width = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        if (end + width > maxBytes || end + width > sjis.size()) break;
        end += width;
    }
    return sjis.substr(0, end);
}

bool IsValidSjis(std::string_view bytes) {
    if (IsAscii(bytes)) return true;
    std::string out;
    return Convert(SjisToUtf8Descriptor(), bytes, SkipSjisCharacter, out);
}

namespace {

uint32_t DecodeUtf8(std::string_view sequence) {
    auto b0 = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return b0;
    uint32_t code = b0 & (sequence.size() == 2 ? 0x1F : sequence.size() == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return code;
}

bool IsJapaneseCodePoint(uint32_t code) {
    return (code >= 0x3000 && code <= 0x30FF) || (code >= 0x4E00 && code <= 0x9FFF) ||
           (code >= 0xFF00 && code <= 0xFFEF);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool LooksLikeUtf8Script(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) return true;
    bool multiByte = false, japanese = false;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes.substr(i));
        if (length == 0) return false;
        if (length > 1) {
            multiByte = true;
            japanese = japanese || (length == 3 && IsJapaneseCodePoint(DecodeUtf8(bytes.substr(i, length))));
        }
        i += length;
    }
    return multiByte && (japanese || !IsValidSjis(bytes));
}

Utf8ScriptConversion ConvertUtf8Script(std::string_view utf8) {
    Utf8ScriptConversion result;
    if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
    std::string converted;
    if (Convert(Utf8ToSjisDescriptor(), utf8, SkipUtf8Character, converted)) {
        result.sjis = std::move(converted);
        return result;
    }
    result.sjis.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // ASCII runs are copied as they are; each other character goes through the converter alone, so that
        // the one without a CP932 form is known exactly.
        size_t run = i;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
        result.sjis.append(utf8.substr(i, run - i));
        i = run;
        if (i >= utf8.size()) break;
        const size_t length = SkipUtf8Character(utf8.substr(i));
        const std::string_view character = utf8.substr(i, length);
        if (Convert(Utf8ToSjisDescriptor(), character, SkipUtf8Character, converted)) {
            result.sjis += converted;
        } else {
            if (result.complete) {
                result.complete = false;
                result.firstBadOffset = result.sjis.size();
                result.firstBadCode = Utf8SequenceLength(character) == length ? DecodeUtf8(character) : 0xFFFD;
            }
            result.sjis += '?';
        }
        i += length;
    }
    return result;
}

}  // namespace vantrelle::platform
