// Integer expressions and the conditions of if / notif.
//
// An expression is read token by token from the image and converted to postfix order with one pending
// additive and one pending multiplicative operator per parenthesis level. Each postfix item is applied to a
// value stack the moment it is emitted, which gives the same results as building the postfix list first.
// Errors keep the order the three stages would give them: reading errors at once, then an unbalanced
// parenthesis count, then a stray ')', then errors of the evaluation.
#include "core/expression.h"

#include <algorithm>
#include <cstring>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "shell/debug_window.h"

namespace vantrelle {

namespace {

// Nesting beyond these limits is no real script; refusing it keeps a hostile line from exhausting memory.
constexpr int kMaxParenDepth = 100;
constexpr int kMaxValueDepth = 100;
constexpr int kMaxExpressionNesting = 100;
constexpr uint32_t kMaxCompiledOps = ExpressionCache::kMaxOps;
// A kept array element names its array by number and place in the array table in one value.
constexpr int32_t kMaxKeptArrayNumber = 1 << 19;
static_assert(kMaxArrays <= 1 << 12);

enum class Op : uint8_t { None, Add, Sub, Mul, Div, Mod };

enum class EvalError : uint8_t { None, Malformed, DivideByZero, RemainderByZero };

// One parenthesis level. Deliberately without member initialisers: each level is set when it is opened,
// so an evaluation does not clear the whole array first.
struct Level {
    Op pendingAdd;
    Op pendingMul;
    bool negate;  // the group was written -( ... )
};

class Evaluator {
public:
    explicit Evaluator(EngineState& state) : state_(state), data_(state.script.Data()) {}

    int32_t Run();

private:
    [[noreturn]] void Malformed() { ReportError(state_, "エラー", "式が間違っています"); }
    bool AtRemainderOperator(int32_t pos) const;

    void Emit(int32_t value);
    void EmitOp(Op op);
    void Record(CompiledOp::Kind kind, int32_t value = 0) {
        if (!recordable_) return;
        if (opCount_ >= kMaxCompiledOps) {
            recordable_ = false;
            return;
        }
        ops_[opCount_++] = CompiledOp{kind, value};
    }
    void Operand(int32_t value) {
        Emit(value);
        Level& level = levels_[depth_];
        if (level.pendingMul != Op::None) {
            EmitOp(level.pendingMul);
            level.pendingMul = Op::None;
        }
    }
    void CloseLevel();
    int32_t ReadOperand(int32_t& pos, bool negate);
    bool RecordArrayElement(int32_t from, bool negate);

    EngineState& state_;
    const char* data_;
    Level levels_[kMaxParenDepth + 1];
    int depth_ = 0;
    int32_t values_[kMaxValueDepth];
    int count_ = 0;
    EvalError error_ = EvalError::None;
    bool strayClose_ = false;

public:
    // The program of what was emitted, kept when every operand was one the cache may hold.
    bool recordable_ = true;
    CompiledOp ops_[kMaxCompiledOps];
    uint32_t opCount_ = 0;
};

bool Evaluator::AtRemainderOperator(int32_t pos) const {
    const char* p = data_ + pos;
    return AsciiLower(uint8_t(p[0])) == 'm' && AsciiLower(uint8_t(p[1])) == 'o' && AsciiLower(uint8_t(p[2])) == 'd' &&
           (p[3] == ' ' || p[3] == '\t' || p[3] == '\n');
}

void Evaluator::Emit(int32_t value) {
    if (error_ != EvalError::None || strayClose_) return;
    if (count_ >= kMaxValueDepth) ReportError(state_, "エラー", "式が複雑すぎます。");
    values_[count_++] = value;
}

void Evaluator::EmitOp(Op op) {
    if (error_ != EvalError::None || strayClose_) return;
    if (count_ < 2) {
        error_ = EvalError::Malformed;
        return;
    }
    const uint32_t right = uint32_t(values_[--count_]);
    const uint32_t left = uint32_t(values_[count_ - 1]);
    int32_t result = 0;
    switch (op) {
    case Op::Add: result = int32_t(left + right); break;
    case Op::Sub: result = int32_t(left - right); break;
    case Op::Mul: result = int32_t(left * right); break;
    case Op::Div:
    case Op::Mod:
        if (right == 0) {
            error_ = op == Op::Div ? EvalError::DivideByZero : EvalError::RemainderByZero;
            return;
        }
        // INT_MIN / -1 overflows in hardware; scripts get the wrapped value instead.
        if (int32_t(right) == -1) result = op == Op::Div ? int32_t(0u - left) : 0;
        else result = op == Op::Div ? int32_t(left) / int32_t(right) : int32_t(left) % int32_t(right);
        break;
    case Op::None: break;
    }
    values_[count_ - 1] = result;
    Record(CompiledOp::Kind(uint8_t(CompiledOp::Add) + (uint8_t(op) - uint8_t(Op::Add))));
}

void Evaluator::CloseLevel() {
    Level& level = levels_[depth_];
    if (level.pendingAdd != Op::None) EmitOp(level.pendingAdd);
    const bool negate = level.negate;
    --depth_;
    if (negate && error_ == EvalError::None && !strayClose_ && count_ > 0) {
        values_[count_ - 1] = int32_t(0u - uint32_t(values_[count_ - 1]));
        Record(CompiledOp::Neg);
    }
    // The group now stands for one number of the enclosing level.
    Level& outer = levels_[depth_];
    if (outer.pendingMul != Op::None) {
        EmitOp(outer.pendingMul);
        outer.pendingMul = Op::None;
    }
}

// A decimal literal of at most 18 digits read in place; anything else (variables, arrays, aliases, a
// literal too long) goes through the number reader, which also reports what is wrong.
int32_t Evaluator::ReadOperand(int32_t& pos, bool negate) {
    const char* p = data_ + pos;
    if (IsAsciiDigit(uint8_t(*p))) {
        uint32_t value = 0;
        int digits = 0;
        while (IsAsciiDigit(uint8_t(*p)) && digits <= 18) {
            value = value * 10u + uint32_t(*p++ - '0');
            ++digits;
        }
        if (digits <= 18) {
            while (*p == ' ' || *p == '\t') ++p;
            pos = int32_t(p - data_);
            const int32_t result = negate ? int32_t(0u - value) : int32_t(value);
            Record(CompiledOp::Const, result);
            return result;
        }
    }
    // %12, and %%12 (the variable whose index %12 holds): a variable named by a plain index, read in place
    // unless its reads are being traced. An indirect index outside the table is left to the number reader,
    // which reports it.
    const bool indirect = *p == '%' && p[1] == '%';
    if (*p == '%' && IsAsciiDigit(uint8_t(p[indirect ? 2 : 1])) && !DebugTracing(state_)) {
        const char* q = p + (indirect ? 2 : 1);
        int32_t index = 0;
        while (IsAsciiDigit(uint8_t(*q)) && index < kVariableCount) index = index * 10 + (*q++ - '0');
        const int32_t outer = indirect && index < kVariableCount ? state_.vars.num[size_t(index)] : 0;
        if (!IsAsciiDigit(uint8_t(*q)) && index < kVariableCount && outer >= 0 && outer < kVariableCount) {
            while (*q == ' ' || *q == '\t') ++q;
            pos = int32_t(q - data_);
            Record(CompiledOp::Var, index);
            if (indirect) Record(CompiledOp::Indirect);
            if (negate) Record(CompiledOp::Neg);
            const uint32_t value = uint32_t(state_.vars.num[size_t(indirect ? outer : index)]);
            return int32_t(negate ? 0u - value : value);
        }
    }
    // A numeric alias stands for the same value for the life of the script image.
    const bool alias = !(*p == '%' || *p == '?' || *p == '+' || *p == '-' || IsAsciiDigit(uint8_t(*p)));
    const int32_t from = pos;
    state_.scriptPos = pos;
    const uint32_t value = uint32_t(ReadNumber(state_));
    pos = state_.scriptPos;
    const int32_t result = negate ? int32_t(0u - value) : int32_t(value);
    if (alias) Record(CompiledOp::Const, result);
    else if (*p == '?' && recordable_ && !DebugTracing(state_)) recordable_ = RecordArrayElement(from, negate);
    else recordable_ = false;
    return result;
}

// After an array element ?n[i]... starting at `from` was read: its program, when the array's number is a
// literal and each index is a literal or a kept expression (just read, so kept unless it cannot be): the
// indices' programs, then the element. False when it cannot be kept.
bool Evaluator::RecordArrayElement(int32_t from, bool negate) {
    const char* p = data_ + from + 1;
    if (!IsAsciiDigit(uint8_t(*p))) return false;
    int32_t number = 0;
    while (IsAsciiDigit(uint8_t(*p)) && number < kMaxKeptArrayNumber) number = number * 10 + (*p++ - '0');
    if (IsAsciiDigit(uint8_t(*p)) || number >= kMaxKeptArrayNumber) return false;
    const ArrayVar* array = state_.vars.arrays.Find(number);
    if (!array) return false;
    int groups = 0;
    while (true) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p != '[') break;
        const int32_t start = int32_t(p + 1 - data_);
        // The index reader takes up to nine digits right before the ']' in place.
        const char* q = p + 1;
        int32_t literal = 0;
        while (IsAsciiDigit(uint8_t(*q)) && q - (p + 1) < 9) literal = literal * 10 + (*q++ - '0');
        if (q != p + 1 && *q == ']') {
            Record(CompiledOp::Const, literal);
            p = q;
        } else {
            const ExpressionCache::Entry* index = state_.script.expressions.Find(start);
            if (!index) return false;
            for (uint32_t k = 0; k < index->opCount; ++k) Record(index->ops[k].kind, index->ops[k].value);
            p = data_ + index->end;
            while (*p == ' ' || *p == '\t') ++p;
        }
        if (*p != ']') return false;
        ++p;
        ++groups;
    }
    if (groups != array->dimensions) return false;
    Record(CompiledOp::ArrayElement, number << 12 | int32_t(array - state_.vars.arrays.arrays.data()));
    if (negate) Record(CompiledOp::Neg);
    return recordable_;
}

int32_t Evaluator::Run() {
    levels_[0] = Level{Op::None, Op::None, false};
    int parens = 0;       // opened minus closed, over the whole expression
    int strayDepth = 0;   // parentheses opened after a stray ')' (they close nothing of ours)
    bool expectOperand = true;
    bool negateNext = false;
    // The position is kept in a register here and written back before anything else reads it.
    int32_t pos = state_.scriptPos;
    const auto fail = [&](const char* message) {
        state_.scriptPos = pos;
        ReportError(state_, "エラー", message);
    };
    while (true) {
        uint8_t b = uint8_t(data_[pos]);
        while (b == ' ' || b == '\t') b = uint8_t(data_[++pos]);
        if (b == '(') {
            ++pos;
            ++parens;
            if (strayClose_) { ++strayDepth; expectOperand = true; continue; }
            if (depth_ >= kMaxParenDepth) fail("式が複雑すぎます。");
            levels_[++depth_] = Level{Op::None, Op::None, expectOperand && negateNext};
            negateNext = false;
            expectOperand = true;
            continue;
        }
        if (b == ')') {
            ++pos;
            --parens;
            if (strayClose_ && strayDepth > 0) --strayDepth;
            else if (depth_ == 0) strayClose_ = true;
            else CloseLevel();
            expectOperand = false;
            continue;
        }
        const bool remainder = (b == 'm' || b == 'M') && AtRemainderOperator(pos);
        if (expectOperand) {
            if (b == '*' || b == '+' || b == '/' || remainder) fail("式が間違っています");
            if (b == '-') {
                ++pos;
                negateNext = !negateNext;
                continue;
            }
            const int32_t value = ReadOperand(pos, negateNext);
            negateNext = false;
            Operand(value);
            expectOperand = false;
            continue;
        }
        Op op;
        switch (b) {
        case '+': op = Op::Add; break;
        case '-': op = Op::Sub; break;
        case '*': op = Op::Mul; break;
        case '/': op = Op::Div; break;
        default: op = remainder ? Op::Mod : Op::None; break;
        }
        if (op == Op::None) break;
        pos += op == Op::Mod ? 4 : 1;
        expectOperand = true;
        if (strayClose_) continue;
        Level& level = levels_[depth_];
        if (op == Op::Add || op == Op::Sub) {
            if (level.pendingAdd != Op::None) EmitOp(level.pendingAdd);
            level.pendingAdd = op;
            level.pendingMul = Op::None;
        } else {
            level.pendingMul = op;
        }
    }
    state_.scriptPos = pos;
    if (parens != 0) ReportError(state_, "エラー", "式のカッコの対応が間違っています");
    if (strayClose_) Malformed();
    if (levels_[0].pendingAdd != Op::None) EmitOp(levels_[0].pendingAdd);
    if (error_ == EvalError::DivideByZero) ReportError(state_, "０除算エラー", "０で除算しました。");
    if (error_ == EvalError::RemainderByZero) ReportError(state_, "０除算エラー", "０で剰余演算しました。");
    if (error_ != EvalError::None || count_ != 1) Malformed();
    return values_[0];
}

// Counts the expressions being read inside one another (array indices hold expressions).
struct NestingGuard {
    EngineState& state;
    explicit NestingGuard(EngineState& s) : state(s) {
        if (state.expressionNesting >= kMaxExpressionNesting) ReportError(state, "エラー", "式が複雑すぎます。");
        ++state.expressionNesting;
    }
    ~NestingGuard() { --state.expressionNesting; }
};

enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

Comparison ReadComparison(EngineState& state) {
    SkipBlanks(state);
    const char* p = state.script.Data() + state.scriptPos;
    auto take = [&](int n, Comparison c) {
        state.scriptPos += n;
        return c;
    };
    if (p[0] == '=' && p[1] == '=') return take(2, Comparison::Equal);
    if (p[0] == '=') return take(1, Comparison::Equal);
    if (p[0] == '!' && p[1] == '=') return take(2, Comparison::NotEqual);
    if (p[0] == '<' && p[1] == '>') return take(2, Comparison::NotEqual);
    if (p[0] == '<' && p[1] == '=') return take(2, Comparison::LessEqual);
    if (p[0] == '<') return take(1, Comparison::Less);
    if (p[0] == '>' && p[1] == '=') return take(2, Comparison::GreaterEqual);
    if (p[0] == '>') return take(1, Comparison::Greater);
    ReportError(state, "エラー", "if条件式が間違っています。");
}

bool Holds(Comparison c, int order) {
    switch (c) {
    case Comparison::Equal: return order == 0;
    case Comparison::NotEqual: return order != 0;
    case Comparison::Less: return order < 0;
    case Comparison::LessEqual: return order <= 0;
    case Comparison::Greater: return order > 0;
    case Comparison::GreaterEqual: return order >= 0;
    }
    return false;
}

// Byte-wise unsigned, a prefix before the longer string.
int CompareBytes(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

namespace {

// Runs a kept program. False when it meets a division or remainder by zero, an indirect index outside the
// table or an array index outside its array: the text is then read again, which reports it exactly as the
// first reading would.
// Replaces the index (Indirect) or indices (ArrayElement) on top of the stack by the variable or element
// they name; false when the program cannot read it (an index outside its table or array, or an array table
// that changed). Kept out of line: the common programs hold neither.
[[gnu::noinline]] bool RunIndexOp(const EngineState& state, const CompiledOp& op, int32_t* stack, int& depth) {
    if (op.kind == CompiledOp::Indirect) {
        int32_t& index = stack[depth - 1];
        if (index < 0 || index >= kVariableCount) return false;
        index = state.vars.num[size_t(index)];
        return true;
    }
    const int32_t value = op.value;
    const auto& arrays = state.vars.arrays.arrays;
    const size_t place = size_t(value & 0xFFF);
    if (place >= arrays.size() || arrays[place].number != value >> 12) return false;
    const ArrayVar& array = arrays[place];
    depth -= array.dimensions;
    size_t offset = 0;
    for (int d = 0; d < array.dimensions; ++d) {
        const int32_t i = stack[depth + d];
        const int32_t max = array.maxIndex[size_t(d)];
        if (i < 0 || i > max) return false;
        offset = offset * size_t(max + 1) + size_t(i);
    }
    stack[depth++] = array.elements[offset];
    return true;
}

bool RunCompiled(const EngineState& state, const CompiledOp* ops, uint32_t count, int32_t& result) {
    int32_t stack[kMaxValueDepth];
    int depth = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const CompiledOp& op = ops[k];
        switch (op.kind) {
        case CompiledOp::Const: stack[depth++] = op.value; continue;
        case CompiledOp::Var: stack[depth++] = state.vars.num[size_t(op.value)]; continue;
        case CompiledOp::Neg: stack[depth - 1] = int32_t(0u - uint32_t(stack[depth - 1])); continue;
        default: break;
        }
        if (op.kind >= CompiledOp::Indirect) {
            if (!RunIndexOp(state, op, stack, depth)) return false;
            continue;
        }
        const uint32_t right = uint32_t(stack[--depth]);
        const uint32_t left = uint32_t(stack[depth - 1]);
        int32_t value = 0;
        switch (op.kind) {
        case CompiledOp::Add: value = int32_t(left + right); break;
        case CompiledOp::Sub: value = int32_t(left - right); break;
        case CompiledOp::Mul: value = int32_t(left * right); break;
        case CompiledOp::Div:
        case CompiledOp::Mod:
            if (right == 0) return false;
            if (int32_t(right) == -1) value = op.kind == CompiledOp::Div ? int32_t(0u - left) : 0;
            else value = op.kind == CompiledOp::Div ? int32_t(left) / int32_t(right) : int32_t(left) % int32_t(right);
            break;
        default: break;
        }
        stack[depth - 1] = value;
    }
    result = stack[0];
    return true;
}

}  // namespace

int32_t ReadExpression(EngineState& state) {
    const int32_t start = state.scriptPos;
    ExpressionCache& cache = state.script.expressions;
    const bool keeps = !DebugTracing(state) && !state.freshReads;
    if (const ExpressionCache::Entry* kept = keeps ? cache.Find(start) : nullptr) {
        int32_t value;
        if (RunCompiled(state, kept->ops, kept->opCount, value)) {
            state.scriptPos = kept->end;
            return value;
        }
    }
    NestingGuard guard(state);
    Evaluator evaluator(state);
    const int32_t value = evaluator.Run();
    if (evaluator.recordable_ && keeps) cache.Insert(start, state.scriptPos, evaluator.ops_, evaluator.opCount_);
    return value;
}

bool ReadCondition(EngineState& state, bool defineMode, KeptCondition* keep) {
    const uint8_t b = SkipBlanks(state);
    if (b == 'f' || b == 'l') {
        TokenBuffer keyword;
        ReadToken(state, keyword);
        const bool file = b == 'f';
        if (std::strcmp(keyword, file ? "fchk" : "lchk") != 0) ReportError(state, "エラー", "if条件式が間違っています。");
        if (defineMode)
            ReportError(state, "エラー", file ? "fchk条件式は、定義ブロックでは使えません。" : "lchk条件式は、定義ブロックでは使えません。");
        if (file) return state.fileLog.Contains(ReadString(state));
        TokenBuffer label;
        ReadLabel(state, label);
        return LabelPassed(state, label);
    }
    const int32_t leftAt = state.scriptPos;
    const bool strings = IsStringQuote(b) || b == '$';
    const auto kept = [&](Comparison c) {
        if (keep) *keep = KeptCondition{leftAt, state.scriptPos, uint8_t(c), strings};
        return c;
    };
    if (strings) {
        // Reading the right side assigns nothing, so the view of the left text stays valid.
        const std::string_view left = ReadString(state);
        const Comparison c = kept(ReadComparison(state));
        return Holds(c, CompareBytes(left, ReadString(state)));
    }
    const int32_t left = ReadExpression(state);
    const Comparison c = kept(ReadComparison(state));
    const int32_t right = ReadExpression(state);
    return Holds(c, left < right ? -1 : left > right ? 1 : 0);
}

bool RunKeptCondition(EngineState& state, const KeptCondition& kept) {
    const Comparison c = Comparison(kept.comparison);
    state.scriptPos = kept.leftAt;
    if (kept.strings) {
        const std::string_view left = ReadString(state);
        state.scriptPos = kept.rightAt;
        return Holds(c, CompareBytes(left, ReadString(state)));
    }
    const int32_t left = ReadExpression(state);
    state.scriptPos = kept.rightAt;
    const int32_t right = ReadExpression(state);
    return Holds(c, left < right ? -1 : left > right ? 1 : 0);
}

}  // namespace vantrelle
