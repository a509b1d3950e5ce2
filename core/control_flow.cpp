// The control-flow commands: jumps, subroutines, counted loops, line skips, the parameters of user
// commands, and the hooks through which the engine calls script routines on its own.
#include "core/control_flow.h"

#include <cstring>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/expression.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "text/lookback.h"
#include "text/text_output.h"
#include "text/text_window.h"

namespace vantrelle {

namespace {

// A loop frame: the variable's index, the end value, the step, the negated position of the loop body.
constexpr int kLoopFrameSize = 4;

void RequireStackRoom(EngineState& state, int entries, std::string_view utf8OverflowMessage) {
    if (state.callStack.depth > kCallStackSize - entries) ReportError(state, "スタックエラー", utf8OverflowMessage);
}

// The top entry tells the frames apart: a return position is above 0, a negated loop start 0 or below.
bool SubroutineFrameOnTop(const CallStack& stack) {
    return stack.depth > 0 && stack.entries[size_t(stack.depth - 1)] > 0;
}
// A loop frame needs all four entries below the top; fewer can only be left by a misused noreturn.
bool LoopFrameOnTop(const CallStack& stack) {
    return stack.depth >= kLoopFrameSize && stack.entries[size_t(stack.depth - 1)] <= 0;
}

bool LoopFinished(int32_t value, int32_t end, int32_t step) {
    return (step > 0 && value > end) || (step < 0 && value < end);
}

// Moves to just after the next `next` statement. Nested loops are not counted: the first `next` that
// starts a statement ends the search. At the end of the script the position stays on its NUL, where the
// main loop reports the end of the file.
void SkipPastNext(EngineState& state) {
    const ScriptImage& image = state.script;
    TokenBuffer token;
    while (true) {
        ReadToken(state, token);
        if (std::strcmp(token, "next") == 0) return;
        uint8_t b = image.At(state.scriptPos);
        while (b != ':' && b != '\n' && b != '\0') b = image.At(++state.scriptPos);
        if (b == '\0') return;
        ++state.scriptPos;
    }
}

// Reads a label argument into a hook's label field (both hold a token and its NUL).
void ReadHookLabel(EngineState& state, char (&out)[kTokenBufferSize]) {
    TokenBuffer label;
    ReadLabel(state, label);
    std::memcpy(out, label, sizeof label);
}

// Reads a label argument into `buffer`; `keep` tells whether it may be kept: a label written as *name
// stands for the same label for the life of the image (one read from a string variable may not).
std::string_view ReadLabelToKeep(EngineState& state, TokenBuffer& buffer, bool& keep) {
    keep = SkipBlanks(state) == '*' && state.keeping;
    return ReadLabel(state, buffer);
}

void CommandGoto(EngineState& state);

// A kept `goto *label` (values: the label's number).
void RunKeptGoto(EngineState& state, const KeptArguments& kept) {
    if (kept.values[0] >= state.labels.Count()) {
        state.scriptPos = kept.argumentsAt;
        CommandGoto(state);
        return;
    }
    JumpToLabelNumber(state, kept.values[0]);
}

void CommandGoto(EngineState& state) {
    TokenBuffer buffer;
    bool keep;
    const std::string_view label = ReadLabelToKeep(state, buffer, keep);
    const int number = JumpToLabel(state, label);
    if (keep) state.keeping->Keep(RunKeptGoto, {number});
}

constexpr std::string_view kGosubOverflow = "gosub文のせいでスタックが溢れました。";

void CommandGosub(EngineState& state);

// A kept `gosub *label` (values: the label's number, where the statement ends).
void RunKeptGosub(EngineState& state, const KeptArguments& kept) {
    if (state.callStack.depth > kCallStackSize - 1 || kept.values[0] >= state.labels.Count()) {
        state.scriptPos = kept.argumentsAt;
        CommandGosub(state);
        return;
    }
    CallStack& stack = state.callStack;
    stack.entries[size_t(stack.depth++)] = kept.values[1];
    JumpToLabelNumber(state, kept.values[0]);
}

void CommandGosub(EngineState& state) {
    // A full stack is reported before the label is read, so it wins over a malformed label.
    RequireStackRoom(state, 1, kGosubOverflow);
    TokenBuffer buffer;
    bool keep;
    const std::string_view label = ReadLabelToKeep(state, buffer, keep);
    const int32_t returnTo = state.scriptPos;
    PushSubroutineFrame(state, returnTo, kGosubOverflow);
    const int number = JumpToLabel(state, label);
    if (keep) state.keeping->Keep(RunKeptGosub, {number, returnTo});
}

void CommandReturn(EngineState& state) {
    CallStack& stack = state.callStack;
    if (!SubroutineFrameOnTop(stack))
        ReportError(state, "スタックエラー", "returnとgosub文が正しく対応していません。");
    state.scriptPos = stack.entries[size_t(--stack.depth)];
    // A right-click subroutine interrupted a wait: perform that wait again where the script resumes.
    ScriptHooks& hooks = state.hooks;
    if (!hooks.resumeWaitPending) return;
    hooks.resumeWaitPending = false;
    if (hooks.resumeWaitKind == kWaitKindClick) DisplayLine(state, "@");
    else if (hooks.resumeWaitKind == kWaitKindPage) DisplayLine(state, "\\");
}

void CommandNoreturn(EngineState& state) {
    CallStack& stack = state.callStack;
    if (stack.depth == 0) ReportError(state, "スタックエラー", "noreturnとgosub文が正しく対応していません。");
    --stack.depth;
}

[[noreturn]] void ReportBadFor(EngineState& state) {
    ReportError(state, "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。");
}

constexpr std::string_view kForOverflow = "for文のせいでスタックが溢れました。";

// Pushes the loop frame of a `for` whose arguments are read (scriptPos at the loop body) and skips the
// body when the loop is already finished.
void StartLoop(EngineState& state, int32_t index, int32_t end, int32_t step);

void CommandFor(EngineState& state);

// A kept `for %n=a to b [step s]` (values: n, where a, b and s start (s: -1 when there is no step), where
// the body starts): the index was a literal or an alias and the keywords are fixed text.
void RunKeptFor(EngineState& state, const KeptArguments& kept) {
    if (state.callStack.depth > kCallStackSize - kLoopFrameSize) {
        state.scriptPos = kept.argumentsAt;
        CommandFor(state);
        return;
    }
    const int32_t* v = kept.values;
    state.scriptPos = v[1];
    state.vars.num[size_t(v[0])] = ReadExpression(state);
    ApplyIntLimits(state);
    state.scriptPos = v[2];
    const int32_t end = ReadExpression(state);
    int32_t step = 1;
    if (v[3] >= 0) {
        state.scriptPos = v[3];
        step = ReadExpression(state);
    }
    state.scriptPos = v[4];
    StartLoop(state, v[0], end, step);
}

void CommandFor(EngineState& state) {
    RequireStackRoom(state, kLoopFrameSize, kForOverflow);
    if (SkipBlanks(state) != '%') ReportBadFor(state);
    const int32_t indexAt = ++state.scriptPos;
    const int32_t index = ReadNumber(state);
    const bool constant = ReadWasConstant(state, indexAt);
    if (SkipBlanks(state) != '=') ReportBadFor(state);
    const int32_t startAt = ++state.scriptPos;
    const int32_t start = ReadExpression(state);
    NumVar(state, index) = start;
    ApplyIntLimits(state);

    TokenBuffer word;
    ReadToken(state, word);
    if (std::strcmp(word, "to") != 0) ReportBadFor(state);
    const int32_t endAt = state.scriptPos;
    const int32_t end = ReadExpression(state);
    int32_t step = 1;
    int32_t stepAt = -1;
    // Only a lower-case 's' introduces the step: "STEP" is left for the next statement.
    if (SkipBlanks(state) == 's') {
        ReadToken(state, word);
        if (std::strcmp(word, "step") != 0) ReportBadFor(state);
        stepAt = state.scriptPos;
        step = ReadExpression(state);
    }
    if (state.keeping && constant) state.keeping->Keep(RunKeptFor, {index, startAt, endAt, stepAt, state.scriptPos});
    StartLoop(state, index, end, step);
}

void StartLoop(EngineState& state, int32_t index, int32_t end, int32_t step) {
    CallStack& stack = state.callStack;
    int32_t* frame = &stack.entries[size_t(stack.depth)];
    frame[0] = index;
    frame[1] = end;
    frame[2] = step;
    frame[3] = -state.scriptPos;
    stack.depth += kLoopFrameSize;
    if (!LoopFinished(NumVar(state, index), end, step)) return;
    stack.depth -= kLoopFrameSize;
    SkipPastNext(state);
}

void CommandNext(EngineState& state) {
    CallStack& stack = state.callStack;
    if (!LoopFrameOnTop(stack)) ReportError(state, "スタックエラー", "next文とfor文が正しく対応していません。");
    const int32_t* frame = &stack.entries[size_t(stack.depth - kLoopFrameSize)];
    int32_t& value = NumVar(state, frame[0]);
    value = int32_t(uint32_t(value) + uint32_t(frame[2]));  // wraps like the expressions do
    ApplyIntLimits(state);
    if (LoopFinished(value, frame[1], frame[2])) {
        stack.depth -= kLoopFrameSize;
        return;
    }
    state.scriptPos = -frame[3];
}

void CommandBreak(EngineState& state) {
    CallStack& stack = state.callStack;
    if (!LoopFrameOnTop(stack)) ReportError(state, "スタックエラー", "break文とfor文が正しく対応していません。");
    if (SkipBlanks(state) == '*') {
        TokenBuffer label;
        ReadLabel(state, label);
        stack.depth -= kLoopFrameSize;
        JumpToLabel(state, label);
        return;
    }
    SkipPastNext(state);
    stack.depth -= kLoopFrameSize;
}

// The jumpf/jumpb scans look at single bytes: the '~' separator is their target.
void CommandJumpf(EngineState& state) {
    const ScriptImage& image = state.script;
    int32_t pos = state.scriptPos;
    for (uint8_t b; (b = image.At(pos)) != '~'; ++pos)
        if (b == '\0') ReportError(state, "エラー", "jumpf命令が~を見つけられませんでした。");
    state.scriptPos = pos + 1;
}

void CommandJumpb(EngineState& state) {
    const ScriptImage& image = state.script;
    int32_t pos = state.scriptPos;
    while (pos >= 0 && image.At(pos) != '~') --pos;
    if (pos < 0) ReportError(state, "エラー", "jumpb命令が~を見つけられませんでした。");
    state.scriptPos = pos + 1;
}

[[noreturn]] void ReportSkipOutOfScript(EngineState& state) {
    ReportError(state, "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。");
}

void CommandSkip(EngineState& state) {
    const int32_t lines = ReadExpression(state);
    const ScriptImage& image = state.script;
    int32_t pos = state.scriptPos;
    if (lines > 0) {
        for (int32_t i = 0; i < lines; ++i) {
            for (uint8_t b; (b = image.At(pos)) != '\n'; ++pos)
                if (b == '\0') ReportSkipOutOfScript(state);
            ++pos;
        }
    } else if (lines < 0) {
        // Back to the line feed before the current line, then one line feed further per line; the
        // position ends on the line feed before the target line, which the main loop steps over.
        if (image.At(pos) == '\n') --pos;
        const int64_t searches = 1 - int64_t(lines);
        for (int64_t i = 0; i < searches; ++i) {
            while (pos >= 0 && image.At(pos) != '\n') --pos;
            if (pos < 0) ReportSkipOutOfScript(state);
            --pos;
        }
        ++pos;
    }
    state.scriptPos = pos;
}

void CommandTablegoto(EngineState& state) {
    const int32_t choice = ReadExpression(state);
    TokenBuffer label;
    for (int32_t i = 0; i < choice; ++i) {
        ReadComma(state);
        ReadLabel(state, label);
    }
    ReadComma(state);
    ReadLabel(state, label);
    JumpToLabel(state, label);
}

// One target of getparam's list: where the caller's next argument goes.
struct ParamTarget {
    enum class Kind : uint8_t { String, Number, NumberVarIndex, StringVarIndex } kind;
    int32_t index;
};

// `indexAt` is where the target's index begins.
ParamTarget ReadParamTarget(EngineState& state, int32_t& indexAt) {
    using Kind = ParamTarget::Kind;
    const uint8_t b = SkipBlanks(state);
    Kind kind = Kind::Number;
    if (b == '$') {
        kind = Kind::String;
    } else if (b == 'i' || b == 's') {
        kind = b == 'i' ? Kind::NumberVarIndex : Kind::StringVarIndex;
        ++state.scriptPos;
        if (state.script.At(state.scriptPos) != '%') ReportError(state, "エラー", "getparam指定が間違っています。");
    } else if (b != '%') {
        ReportError(state, "エラー", "getparam指定が間違っています。");
    }
    indexAt = ++state.scriptPos;
    return ParamTarget{kind, ReadNumber(state)};
}

// Reads the caller's argument at scriptPos into the target. Assigns into existing strings, so a string
// variable that already has the room takes the text without allocating.
void TakeArgument(EngineState& state, const ParamTarget& target) {
    using Kind = ParamTarget::Kind;
    switch (target.kind) {
    case Kind::String:
        if (SkipBlanks(state) == '*') {
            TokenBuffer label;
            ReadLabel(state, label);
            std::string& text = StrVar(state, target.index);
            text.assign(1, '*');
            text.append(label);
        } else {
            const std::string_view text = ReadString(state);
            StrVar(state, target.index).assign(text.data(), text.size());
        }
        return;
    case Kind::Number: {
        const int32_t value = ReadExpression(state);
        NumVar(state, target.index) = value;
        return;
    }
    case Kind::NumberVarIndex:
        if (SkipBlanks(state) != '%') ReportError(state, "エラー", "数字変数があるべきところで数字変数がありません");
        ++state.scriptPos;
        NumVar(state, target.index) = ReadNumber(state);
        return;
    case Kind::StringVarIndex:
        if (SkipBlanks(state) != '$') ReportError(state, "エラー", "文字変数があるべきところで数字変数がありません");
        ++state.scriptPos;
        NumVar(state, target.index) = ReadNumber(state);
        return;
    }
}

// The caller's arguments are read at the return position on top of the stack, which is moved past what was
// taken so that `return` continues after it.
struct CallerArguments {
    EngineState& state;
    int32_t position;
    template <typename Read>
    void Take(Read&& read) {
        const int32_t own = state.scriptPos;
        state.scriptPos = position;
        read();
        position = state.scriptPos;
        state.scriptPos = own;
    }
};

void CommandGetparam(EngineState& state);

// A kept getparam list (values: the count of targets, each target as kind * 65536 + index, then where the
// list ends): its own list is fixed text, so only the caller's arguments are read.
void RunKeptGetparam(EngineState& state, const KeptArguments& kept) {
    CallStack& stack = state.callStack;
    if (!SubroutineFrameOnTop(stack)) {
        state.scriptPos = kept.argumentsAt;
        CommandGetparam(state);
        return;
    }
    const int count = kept.values[0];
    CallerArguments caller{state, stack.entries[size_t(stack.depth - 1)]};
    for (int i = 0; i < count; ++i) {
        const int32_t packed = kept.values[1 + i];
        const ParamTarget target{ParamTarget::Kind(packed >> 16), packed & 0xFFFF};
        caller.Take([&] { TakeArgument(state, target); });
        if (i + 1 < count) caller.Take([&] { ReadComma(state); });
    }
    state.scriptPos = kept.values[1 + count];
    stack.entries[size_t(stack.depth - 1)] = caller.position;
}

// getparam reads two places in turn: its own list at scriptPos, and the caller's arguments.
void CommandGetparam(EngineState& state) {
    CallStack& stack = state.callStack;
    // Without a return position there are no caller's arguments to read.
    if (!SubroutineFrameOnTop(stack)) ReportError(state, "スタックエラー", "getparamとgosub文が正しく対応していません。");
    CallerArguments caller{state, stack.entries[size_t(stack.depth - 1)]};
    // The targets are kept when every index is a literal or an alias and the list fits.
    int count = 0;
    bool keep = state.keeping != nullptr;
    while (true) {
        int32_t indexAt;
        const ParamTarget target = ReadParamTarget(state, indexAt);
        if (keep && count + 2 < KeptArguments::kMaxValues && target.index >= 0 && target.index < 0x10000 &&
            ReadWasConstant(state, indexAt))
            state.keeping->values[1 + count++] = int32_t(target.kind) * 65536 + target.index;
        else
            keep = false;
        caller.Take([&] { TakeArgument(state, target); });
        if (SkipBlanks(state) != ',') break;
        ++state.scriptPos;
        caller.Take([&] { ReadComma(state); });
    }
    stack.entries[size_t(stack.depth - 1)] = caller.position;
    if (keep) {
        state.keeping->values[0] = count;
        state.keeping->values[1 + count] = state.scriptPos;
        state.keeping->run = RunKeptGetparam;
    }
}

void CommandDefsub(EngineState& state) {
    TokenBuffer name;
    ReadToken(state, name);
    if (name[0] == '_') ReportError(state, "エラー", "defsubサブルーチンの一文字目に_は使えません。");
    state.userCommands.Add(name);
}

void CommandTextgosub(EngineState& state) {
    ReadHookLabel(state, state.hooks.textgosubLabel);
    state.hooks.textgosubOn = true;
}

void CommandPretextgosub(EngineState& state) {
    ReadHookLabel(state, state.hooks.pretextgosubLabel);
    state.hooks.pretextgosubOn = true;
}

void CommandRgosub(EngineState& state) {
    ReadHookLabel(state, state.hooks.rgosubLabel);
    state.hooks.rightClickMode = RightClickMode::Subroutine;
}

void CommandLoadgosub(EngineState& state) {
    ReadHookLabel(state, state.hooks.loadgosubLabel);
    state.hooks.loadgosubOn = true;
}

// Inside a textgosub routine: does to the text window what the wait it stands in for would have done.
void CommandTexec(EngineState& state) {
    ScriptHooks& hooks = state.hooks;
    if (!hooks.textgosubWaitPending) return;
    hooks.textgosubWaitPending = false;
    if (hooks.textgosubWaitKind == kWaitKindClick) {
        if (hooks.textgosubLineBreakPending && state.text.cursor.column != 0) NewLine(state);
    } else if (hooks.textgosubWaitKind == kWaitKindPage) {
        state.text.cursor = TextCursor{};
        StartLookbackPage(state);
        ClearTextPage(state);
    }
}

// Shows the drive chosen for CD audio. There is no CD audio, so no drive is ever chosen and the box is
// empty; the window timer it would pause keeps nothing running yet.
void CommandTestfunc(EngineState& state) {
    state.platform->ShowMessageBox(std::string_view(), "testfunc:", platform::MessageBoxButtons::Ok,
                                   platform::MessageBoxIcon::None);
}

}  // namespace

void PushSubroutineFrame(EngineState& state, int32_t returnPosition, std::string_view utf8OverflowMessage) {
    RequireStackRoom(state, 1, utf8OverflowMessage);
    CallStack& stack = state.callStack;
    stack.entries[size_t(stack.depth++)] = returnPosition;
}

void CallSubroutine(EngineState& state, int32_t returnPosition, std::string_view label,
                    std::string_view utf8OverflowMessage) {
    PushSubroutineFrame(state, returnPosition, utf8OverflowMessage);
    JumpToLabel(state, label);
}

void RegisterControlFlowCommands(CommandTable& table) {
    constexpr CommandBlock both = CommandBlock::Both, define = CommandBlock::Define;
    table.Register("goto", both, CommandGoto);
    table.Register("gosub", both, CommandGosub);
    table.Register("return", both, CommandReturn);
    table.Register("noreturn", both, CommandNoreturn);
    table.Register("for", both, CommandFor);
    table.Register("next", both, CommandNext);
    table.Register("break", both, CommandBreak);
    table.Register("jumpf", both, CommandJumpf);
    table.Register("jumpb", both, CommandJumpb);
    table.Register("skip", both, CommandSkip);
    table.Register("tablegoto", both, CommandTablegoto);
    table.Register("getparam", both, CommandGetparam);
    table.Register("defsub", define, CommandDefsub);
    table.Register("textgosub", define, CommandTextgosub);
    table.Register("pretextgosub", define, CommandPretextgosub);
    table.Register("rgosub", define, CommandRgosub);
    table.Register("loadgosub", define, CommandLoadgosub);
    table.Register("texec", both, CommandTexec);
    table.Register("testfunc", both, CommandTestfunc);
}

}  // namespace vantrelle
