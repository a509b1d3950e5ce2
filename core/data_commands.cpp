// The data commands: integer arithmetic, random numbers, fixed-point trigonometry, conversions between
// numbers and text, substrings and splitting, the date and the time.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/random.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "platform/clock_time.h"

namespace vantrelle {

namespace {

constexpr std::string_view kSyntaxError = "構文エラー";

// The variable a command writes; `message` is the command's own complaint about a wrong first argument.
int32_t& ReadNumericTarget(EngineState& state, std::string_view message) {
    return ReadNumVarTarget(state, kSyntaxError, message);
}
int32_t& ReadNumericTargetByExpression(EngineState& state, std::string_view message) {
    return ReadNumVarTarget(state, kSyntaxError, message, TargetIndex::Expression);
}
std::string& ReadStringTarget(EngineState& state, std::string_view message) {
    return ReadStrVarTarget(state, kSyntaxError, message);
}

// Arithmetic wraps around in 32 bits, as the script's integers always have.
int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// The C library's decimal conversion (atoi): leading white space, an optional sign, the digits up to the
// first other byte; 0 without digits. Digits beyond the 32-bit range wrap instead of being undefined.
int32_t DecimalValue(std::string_view text) {
    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && IsAsciiDigit(uint8_t(text[i])); ++i) value = value * 10u + uint32_t(text[i] - '0');
    return int32_t(negative ? 0u - value : value);
}

std::string DecimalText(int32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

// ---- arithmetic

// Reads `%n, expression`, stores combine(%n, value), applies the bounds.
using Combine = int32_t (*)(EngineState& state, int32_t current, int32_t value);

int32_t CombineAdd(EngineState&, int32_t a, int32_t b) { return WrapAdd(a, b); }
int32_t CombineSub(EngineState&, int32_t a, int32_t b) { return WrapSub(a, b); }
int32_t CombineMul(EngineState&, int32_t a, int32_t b) { return WrapMul(a, b); }
int32_t CombineDiv(EngineState& s, int32_t a, int32_t b) {
    if (b == 0) ReportError(s, "０除算エラー", "０で除算しました。");
    // -2147483648 / -1 does not fit and traps in hardware; it wraps to itself instead.
    return b == -1 ? WrapSub(0, a) : a / b;
}
int32_t CombineMod(EngineState& s, int32_t a, int32_t b) {
    if (b == 0) ReportError(s, "０除算エラー", "０で剰余演算しました。");
    return b == -1 ? 0 : a % b;
}

// A kept `%n, expression` (values: n, where the expression starts): the target was a literal or an alias,
// and the comma between is fixed text, so only the expression is read again.
template <Combine combine>
void RunKeptUpdate(EngineState& state, const KeptArguments& kept) {
    int32_t& target = state.vars.num[size_t(kept.values[0])];
    state.scriptPos = kept.values[1];
    const int32_t value = ReadExpression(state);
    target = combine(state, target, value);
    ApplyIntLimits(state);
}

template <Combine combine>
void UpdateNumeric(EngineState& state, std::string_view message) {
    const int32_t indexAt = state.scriptPos + (SkipBlanks(state) == '%' ? 1 : 0);
    int32_t& target = ReadNumericTarget(state, message);
    const bool constant = ReadWasConstant(state, indexAt);
    ReadComma(state);
    if (state.keeping && constant)
        state.keeping->Keep(RunKeptUpdate<combine>, {int32_t(&target - state.vars.num.data()), state.scriptPos});
    const int32_t value = ReadExpression(state);
    target = combine(state, target, value);
    ApplyIntLimits(state);
}

void AppendText(std::string& target, std::string_view text) {
    // `add $0,$0` appends the variable to itself: the view must not dangle when the string grows.
    const bool ownText = !text.empty() && text.data() >= target.data() && text.data() <= target.data() + target.size();
    if (ownText) target.append(std::string(text));
    else target.append(text);
}

void AppendToStringVariable(EngineState& state, std::string& target) {
    const std::string_view text = ReadString(state);
    CheckStringLength(state, target.size() + text.size());
    AppendText(target, text);
    // The bounds apply after every add, whichever kind of variable it wrote.
    ApplyIntLimits(state);
}

// A kept `add $n, string` (values: n, where the string starts).
void RunKeptAppend(EngineState& state, const KeptArguments& kept) {
    std::string& target = state.vars.str[size_t(kept.values[0])];
    state.scriptPos = kept.values[1];
    AppendToStringVariable(state, target);
}

void CommandAdd(EngineState& state) {
    if (SkipBlanks(state) == '$') {
        const int32_t indexAt = ++state.scriptPos;
        std::string& target = StrVar(state, ReadNumber(state));
        const bool constant = ReadWasConstant(state, indexAt);
        ReadComma(state);
        if (state.keeping && constant)
            state.keeping->Keep(RunKeptAppend, {int32_t(&target - state.vars.str.data()), state.scriptPos});
        AppendToStringVariable(state, target);
        return;
    }
    UpdateNumeric<CombineAdd>(state, "addの第一引数は数字／文字変数です。");
}

void CommandSub(EngineState& state) { UpdateNumeric<CombineSub>(state, "subの第一引数は数字変数です。"); }
void CommandMul(EngineState& state) { UpdateNumeric<CombineMul>(state, "mulの第一引数は数字変数です。"); }
void CommandDiv(EngineState& state) { UpdateNumeric<CombineDiv>(state, "divの第一引数は数字変数です。"); }
void CommandMod(EngineState& state) { UpdateNumeric<CombineMod>(state, "modの第一引数は数字変数です。"); }

// A kept `inc %n` or `dec %n` (values: n, where the statement ends).
template <int32_t delta>
void RunKeptStep(EngineState& state, const KeptArguments& kept) {
    int32_t& target = state.vars.num[size_t(kept.values[0])];
    target = WrapAdd(target, delta);
    state.scriptPos = kept.values[1];
    ApplyIntLimits(state);
}

template <int32_t delta>
void StepNumeric(EngineState& state, std::string_view message) {
    const int32_t indexAt = state.scriptPos + (SkipBlanks(state) == '%' ? 1 : 0);
    int32_t& target = ReadNumericTarget(state, message);
    if (state.keeping && ReadWasConstant(state, indexAt))
        state.keeping->Keep(RunKeptStep<delta>, {int32_t(&target - state.vars.num.data()), state.scriptPos});
    target = WrapAdd(target, delta);
    ApplyIntLimits(state);
}

void CommandInc(EngineState& state) { StepNumeric<1>(state, "incの引数は数字変数です。"); }
void CommandDec(EngineState& state) { StepNumeric<-1>(state, "decの引数は数字変数です。"); }

// ---- numbers

int32_t CombineRnd(EngineState& s, int32_t, int32_t range) {
    const int32_t r = NextRandom(s);
    // A range of 0 has no values; it gives 0 rather than dividing by zero.
    return range == 0 ? 0 : r % range;
}

void CommandRnd(EngineState& state) { UpdateNumeric<CombineRnd>(state, "rndの第一引数は数字変数です。"); }

void CommandRnd2(EngineState& state) {
    int32_t& target = ReadNumericTarget(state, "rnd2の第一引数は数字変数です。");
    ReadComma(state);
    const int32_t low = ReadExpression(state);
    ReadComma(state);
    const int32_t high = ReadExpression(state);
    const int32_t count = WrapAdd(WrapSub(high, low), 1);
    const int32_t r = NextRandom(state);
    // An empty range (high = low - 1) would divide by zero; it gives 0.
    target = count == 0 ? 0 : WrapAdd(low, r % count);
    ApplyIntLimits(state);
}

// The degrees-to-radians factor scripts were written against: it takes pi as 3.1415927.
constexpr double kRadiansPerDegree = 0.01745329277777778;

// value x 1000, rounded half away from zero. A result beyond the 32-bit range (tan near 90 degrees) gives
// -2147483648, the value the processor's conversion produces, instead of an undefined conversion.
int32_t Thousandths(double value) {
    const double scaled = value * 1000.0;
    const double rounded = scaled >= 0 ? scaled + 0.5 : scaled - 0.5;
    if (!(rounded > -2147483649.0 && rounded < 2147483648.0)) return INT32_MIN;
    return int32_t(rounded);
}

int32_t CombineSin(EngineState&, int32_t, int32_t degrees) { return Thousandths(std::sin(degrees * kRadiansPerDegree)); }
int32_t CombineCos(EngineState&, int32_t, int32_t degrees) { return Thousandths(std::cos(degrees * kRadiansPerDegree)); }
int32_t CombineTan(EngineState&, int32_t, int32_t degrees) { return Thousandths(std::tan(degrees * kRadiansPerDegree)); }

void CommandSin(EngineState& state) { UpdateNumeric<CombineSin>(state, "sinの第一引数は数字変数です。"); }
void CommandCos(EngineState& state) { UpdateNumeric<CombineCos>(state, "cosの第一引数は数字変数です。"); }
void CommandTan(EngineState& state) { UpdateNumeric<CombineTan>(state, "tanの第一引数は数字変数です。"); }

void CommandGetversion(EngineState& state) {
    ReadNumericTargetByExpression(state, "getversionの第一引数は数字変数です。") = 249;
    ApplyIntLimits(state);
}

// ---- text

void CommandItoa(EngineState& state) {
    std::string& target = ReadStringTarget(state, "itoaの第一引数は文字変数です。");
    ReadComma(state);
    target = DecimalText(ReadExpression(state));
}

// The number in full-width characters: "－" and "０".."９".
void CommandItoa2(EngineState& state) {
    std::string& target = ReadStringTarget(state, "itoaの第一引数は文字変数です。");
    ReadComma(state);
    const std::string digits = DecimalText(ReadExpression(state));
    target.clear();
    for (char c : digits) {
        if (c == '-') target += "\x81\x7C";
        else target += {'\x82', char(0x4F + (c - '0'))};
    }
}

void CommandAtoi(EngineState& state) {
    int32_t& target = ReadNumericTarget(state, "atoiの第一引数は数字変数です。");
    ReadComma(state);
    target = DecimalValue(ReadString(state));
}

void CommandLen(EngineState& state) {
    int32_t& target = ReadNumericTarget(state, "lenの第一引数は数字変数です。");
    ReadComma(state);
    target = int32_t(ReadString(state).size());
}

void CommandMid(EngineState& state) {
    std::string& target = ReadStringTarget(state, "midの第一引数は文字変数です。");
    ReadComma(state);
    const std::string_view text = ReadString(state);
    ReadComma(state);
    int32_t start = ReadExpression(state);
    ReadComma(state);
    const int32_t count = ReadExpression(state);
    // A negative start would read before the text; it counts from the text's first byte instead.
    if (start < 0) start = 0;
    if (size_t(start) >= text.size() || count <= 0) {
        target.clear();
        return;
    }
    // assign() copes with a text that is the target's own.
    target.assign(text.substr(size_t(start), size_t(count)));
}

// The piece of `text` from `pos` up to the next `separator` byte that is a character of its own (the
// second byte of a two-byte character never separates); `pos` moves past the separator.
std::string_view NextPiece(std::string_view text, char separator, size_t& pos) {
    if (pos >= text.size()) return {};
    size_t end = pos;
    while (end < text.size() && text[end] != separator)
        end += IsSjisLeadByte(uint8_t(text[end])) && end + 1 < text.size() ? 2 : 1;
    const std::string_view piece = text.substr(pos, end - pos);
    pos = end < text.size() ? end + 1 : text.size();
    return piece;
}

void CommandSplit(EngineState& state) {
    // A copy: the targets may include the variable that holds the text.
    const std::string text(ReadString(state));
    ReadComma(state);
    const std::string_view separator = ReadString(state);
    if (separator.size() != 1) ReportError(state, "エラー", "splitの分割文字は一文字です");
    const char sep = separator[0];
    size_t pos = 0;
    while (true) {
        ReadComma(state);
        const uint8_t kind = SkipBlanks(state);
        if (kind != '$' && kind != '%')
            ReportError(state, "エラー", "splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）");
        ++state.scriptPos;
        const int32_t index = ReadNumber(state);
        const std::string_view piece = NextPiece(text, sep, pos);
        if (kind == '$') StrVar(state, index).assign(piece);
        else NumVar(state, index) = DecimalValue(piece);
        if (SkipBlanks(state) != ',') return;
    }
}

void CommandDate(EngineState& state) {
    int32_t& year = ReadNumericTargetByExpression(state, "dateの第一引数は数字変数です。");
    ReadComma(state);
    int32_t& month = ReadNumericTargetByExpression(state, "dateの第ニ引数は数字変数です。");
    ReadComma(state);
    int32_t& day = ReadNumericTargetByExpression(state, "dateの第ニ引数は数字変数です。");
    const platform::DateTime now = platform::LocalDateTime();
    year = now.year % 100;
    month = now.month;
    day = now.day;
}

void CommandTime(EngineState& state) {
    int32_t& hour = ReadNumericTargetByExpression(state, "timeの第一引数は数字変数です。");
    ReadComma(state);
    int32_t& minute = ReadNumericTargetByExpression(state, "timeの第ニ引数は数字変数です。");
    ReadComma(state);
    int32_t& second = ReadNumericTargetByExpression(state, "timeの第ニ引数は数字変数です。");
    const platform::DateTime now = platform::LocalDateTime();
    hour = now.hour;
    minute = now.minute;
    second = now.second;
}

}  // namespace

void RegisterDataCommands(CommandTable& table) {
    struct Entry {
        std::string_view name;
        CommandHandler handler;
    };
    static constexpr Entry kCommands[] = {
        {"add", CommandAdd},   {"sub", CommandSub},   {"mul", CommandMul},
        {"div", CommandDiv},   {"mod", CommandMod},   {"inc", CommandInc},
        {"dec", CommandDec},   {"rnd", CommandRnd},   {"rnd2", CommandRnd2},
        {"sin", CommandSin},   {"cos", CommandCos},   {"tan", CommandTan},
        {"getversion", CommandGetversion},            {"itoa", CommandItoa},
        {"itoa2", CommandItoa2},                      {"atoi", CommandAtoi},
        {"len", CommandLen},   {"mid", CommandMid},   {"split", CommandSplit},
        {"date", CommandDate}, {"time", CommandTime},
    };
    for (const Entry& e : kCommands) table.Register(e.name, CommandBlock::Both, e.handler);
}

}  // namespace vantrelle
