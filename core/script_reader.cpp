// The argument readers: single-pass over the image, no allocation.
#include "core/script_reader.h"

#include <cstring>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/sjis.h"
#include "shell/debug_window.h"

namespace vantrelle {

namespace {

// One less than the 255 characters a TokenBuffer can hold with its NUL: the character that breaks
// the limit is still stored at index 254, so that the error message shows it.
constexpr size_t kMaxTokenLength = 254;
constexpr size_t kMaxStringLength = 254;
constexpr int kMaxNumberDigits = 18;

// No bounds check: at the end of the image this reads the terminating NUL, which is no blank,
// digit or letter, so the loops below stop there by themselves.
uint8_t Peek(const EngineState& state) { return state.script.At(state.scriptPos); }

// A sign counts only directly before the digits: when no digit follows it, the result is 0 and
// scriptPos stays after the sign.
int32_t ReadNumberLiteral(EngineState& state) {
    bool negative = false;
    uint8_t b = Peek(state);
    if (b == '-' || b == '+') {
        negative = b == '-';
        ++state.scriptPos;
    }
    // Accumulated in 32 bits without overflow detection: values beyond the range wrap, as scripts expect.
    uint32_t value = 0;
    // Room for the 19th digit, which triggers the error, and its NUL. Leading zeros count towards
    // the limit too.
    char digits[kMaxNumberDigits + 2];
    int count = 0;
    while (IsAsciiDigit(Peek(state))) {
        digits[count++] = char(Peek(state));
        if (count > kMaxNumberDigits) {
            digits[count] = '\0';
            ReportError(state, "構文エラー", FormatMessage("数字が長すぎます。:%s", std::string_view(digits, size_t(count))));
        }
        value = value * 10u + uint32_t(Peek(state) - '0');
        ++state.scriptPos;
    }
    SkipBlanks(state);
    // Negated while still unsigned, so no signed overflow can occur: -2147483648 comes out exact,
    // and 4294967295 wraps to -1.
    return int32_t(negative ? 0u - value : value);
}

// A byte that cannot begin a token gives an empty name, so malformed numbers of many kinds end in
// the error below.
int32_t ReadNumericAlias(EngineState& state) {
    TokenBuffer name;
    ReadToken(state, name);
    auto it = state.aliases.numbers.find(std::string_view(name));
    if (it == state.aliases.numbers.end())
        ReportError(state, "構文エラー", "数字がくるべきところに数字がありません。");
    SkipBlanks(state);
    if (DebugTracing(state))
        DebugAppend(state, FormatMessage("エイリアス%sへアクセス：値%d", std::string_view(name), it->second));
    return it->second;
}

// The value a number starts with once its leading '%' signs are taken: a literal, an array element or an alias.
int32_t ReadNumberBase(EngineState& state) {
    uint8_t b = Peek(state);
    // The '?' is left in place for ReadArrayElement, unlike the '%' signs, which ReadNumber has
    // already consumed.
    if (b == '?') return ReadArrayElement(state);
    if (IsAsciiDigit(b) || b == '+' || b == '-') return ReadNumberLiteral(state);
    return ReadNumericAlias(state);
}

// A literal between two double quotes or two back-quotes. A back-quote can be the second byte of a
// two-byte character, so the literal is walked character by character; a double quote never can.
std::string_view ReadStringLiteral(EngineState& state) {
    const uint8_t quote = Peek(state);
    ++state.scriptPos;
    const int32_t start = state.scriptPos;
    while (Peek(state) != quote) {
        uint8_t b = Peek(state);
        // The end of the image cannot close a string either; it is reported like a line feed.
        if (b == '\n' || b == '\0') ReportError(state, "構文エラー", "文字列中に改行が有ります。");
        // A lead byte pairs only with a second byte of 0x40 or more. In 0x83 0x60 the 0x60 is
        // therefore no closing back-quote, while a double quote (0x22), line feed or NUL after a
        // stray lead byte is still seen by the loop.
        const int32_t step = IsSjisLeadByte(b) && state.script.At(state.scriptPos + 1) >= 0x40 ? 2 : 1;
        // Tested before moving on: 254 bytes pass, and a two-byte character that would straddle
        // the limit is refused whole.
        if (size_t(state.scriptPos + step - start) > kMaxStringLength) {
            std::string_view read(state.script.Data() + start, kMaxStringLength + 1);
            ReportError(state, "構文エラー", FormatMessage("文字列が長すぎます。:%s", read));
        }
        state.scriptPos += step;
    }
    std::string_view text(state.script.Data() + start, size_t(state.scriptPos - start));
    ++state.scriptPos;
    SkipBlanks(state);
    return text;
}

[[noreturn]] void ReportBadChoice(EngineState& state) {
    ReportError(state, "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
}

// Both strings are read whichever is wanted, because scriptPos must end after the pair. No comma
// stands between them, and either may itself be a choice.
std::string_view ChooseOfTwo(EngineState& state, bool first) {
    std::string_view a = ReadString(state);
    std::string_view b = ReadString(state);
    return first ? a : b;
}

}  // namespace

// Stops at a line feed, which keeps a command from taking its arguments from the next line.
uint8_t SkipBlanks(EngineState& state) {
    while (IsBlank(Peek(state))) ++state.scriptPos;
    return Peek(state);
}

void SkipBlanksAndLines(EngineState& state) {
    while (IsBlank(Peek(state)) || Peek(state) == '\n') ++state.scriptPos;
}

void ReadComma(EngineState& state) {
    if (SkipBlanks(state) != ',') ReportError(state, "構文エラー", "コンマが必要なところにコンマが有りません。");
    ++state.scriptPos;
    SkipBlanks(state);
}

uint8_t ReadToken(EngineState& state, TokenBuffer& out) {
    ReadTokenView(state, out);
    return Peek(state);
}

std::string_view ReadTokenView(EngineState& state, TokenBuffer& out) {
    SkipBlanks(state);
    size_t n = 0;
    while (true) {
        uint8_t b = AsciiLower(Peek(state));
        // A digit in first place ends the loop with an empty token and consumes nothing but
        // blanks. Shift-JIS lead bytes also end a token, as AsciiLower leaves them unchanged.
        if (!((b >= 'a' && b <= 'z') || b == '_' || (n > 0 && IsAsciiDigit(b)))) break;
        if (n >= kMaxTokenLength) {
            out[n++] = char(b);
            ReportError(state, "命令エラー", FormatMessage("長すぎるトークンです:%s", std::string_view(out, n)));
        }
        out[n++] = char(b);
        ++state.scriptPos;
    }
    out[n] = '\0';
    SkipBlanks(state);
    return std::string_view(out, n);
}

int32_t ReadNumber(EngineState& state) {
    // %%1 is the variable whose index is in %1: count the '%' signs, read the innermost value, then look up
    // one variable per sign. A loop rather than recursion, so that a long run of '%' cannot exhaust the stack.
    int indirections = 0;
    while (SkipBlanks(state) == '%') {
        ++indirections;
        ++state.scriptPos;
    }
    int32_t value = ReadNumberBase(state);
    // With variable 1 holding 7 and variable 7 holding 30, %%1 starts from 1 and becomes 7, then
    // 30.
    for (int i = 0; i < indirections; ++i) {
        const int32_t index = value;
        value = NumVar(state, index);
        SkipBlanks(state);
        if (DebugTracing(state)) DebugAppend(state, FormatMessage("数字変数%%%dへアクセス：値%d", index, value));
    }
    return value;
}

// Looks at the bytes consumed rather than at the value. This suffices because neither a literal
// nor an alias name can contain '%' or '?'. An empty range counts as constant.
bool ReadWasConstant(const EngineState& state, int32_t from) {
    const char* p = state.script.Data();
    for (int32_t i = from; i < state.scriptPos; ++i)
        if (p[i] == '%' || p[i] == '?') return false;
    return true;
}

std::string_view ReadString(EngineState& state) {
    switch (SkipBlanks(state)) {
    case '(': {
        ++state.scriptPos;
        std::string_view file = ReadString(state);
        // ReadString has already skipped the blanks after the inner string, so the parenthesis
        // must be the very next byte.
        if (Peek(state) != ')') ReportBadChoice(state);
        ++state.scriptPos;
        return ChooseOfTwo(state, state.fileLog.Contains(file));
    }
    case '[': {
        ++state.scriptPos;
        TokenBuffer label;
        ReadLabel(state, label);
        if (Peek(state) != ']') ReportBadChoice(state);
        ++state.scriptPos;
        return ChooseOfTwo(state, LabelPassed(state, label));
    }
    case '$': {
        ++state.scriptPos;
        const int32_t index = ReadNumber(state);
        const std::string& text = StrVar(state, index);
        SkipBlanks(state);
        if (DebugTracing(state))
            DebugAppend(state, FormatMessage("文字列変数$%dへアクセス：値\"%s\"", index, std::string_view(text)));
        // Returns a view of the variable's own text, not a copy.
        return text;
    }
    case '"':
    case '`':
        return ReadStringLiteral(state);
    // Anything else must be a string alias, looked up by its lower-cased name.
    default: {
        TokenBuffer name;
        ReadToken(state, name);
        auto it = state.aliases.strings.find(std::string_view(name));
        if (it == state.aliases.strings.end())
            ReportError(state, "構文エラー", "文字列が来るべきところに文字列がありません。");
        SkipBlanks(state);
        return it->second;
    }
    }
}

std::string_view ReadLabel(EngineState& state, TokenBuffer& out) {
    uint8_t b = SkipBlanks(state);
    // Only these two string forms can give a label; a string alias or a choice of two is refused
    // below. The text keeps its case, so "*Start" yields Start, whereas a bare *Start goes through
    // ReadTokenView and yields start.
    if (IsStringQuote(b) || b == '$') {
        std::string_view text = ReadString(state);
        if (text.empty() || text.front() != '*')
            ReportError(state, "実行時エラー",
                        "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
        // A string variable may hold more than a label can: the name is cut to what a token may hold.
        const size_t n = std::min(text.size() - 1, kTokenBufferSize - 1);
        // The test for empty text above also keeps size() - 1 from wrapping round. A lone "*"
        // gives an empty name.
        std::memcpy(out, text.data() + 1, n);
        out[n] = '\0';
        return std::string_view(out, n);
    }
    if (b != '*') ReportError(state, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
    ++state.scriptPos;
    return ReadTokenView(state, out);
}

uint32_t ReadColourLiteral(EngineState& state) {
    const int32_t digitsAt = state.scriptPos + 1;
    // Near the end of the image fewer than six bytes may remain, or none; the view is shortened to
    // stay inside it.
    const size_t available = size_t(std::max(0, state.script.length - digitsAt));
    const std::string_view digits(state.script.Data() + digitsAt, std::min<size_t>(6, available));
    const uint32_t colour = ParseColourDigits(state, digits);
    // Reached only when all six digits were valid, so the '#' and its digits lie inside the image
    // and the step cannot pass the terminator.
    state.scriptPos += 7;
    SkipBlanks(state);
    return colour;
}

uint32_t ParseColourDigits(EngineState& state, std::string_view digits) {
    uint32_t value = 0;
    for (size_t i = 0; i < 6; ++i) {
        // A missing digit becomes 0, which is no hexadecimal character, so short input fails like
        // a wrong one. Characters after the sixth are not looked at.
        uint8_t c = i < digits.size() ? uint8_t(digits[i]) : 0;
        int v = IsAsciiDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0)
            ReportError(state, "構文エラー",
                        "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
        value = value * 16u + uint32_t(v);
    }
    return value;
}

}  // namespace vantrelle
