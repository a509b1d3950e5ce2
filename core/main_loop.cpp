// The main loop and the classification of statements.
#include "core/main_loop.h"

#include <cstdio>
#include <cstring>

#include "core/busy_loop.h"
#include "core/control_flow.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/message_pump.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "core/startup.h"
#include "persist/save_files.h"
#include "shell/debug_window.h"
#include "shell/main_window.h"
#include "text/text_output.h"

namespace vantrelle {

namespace {

// Appends to the display line under assembly; a line that does not fit is the script's mistake.
struct LineBuilder {
    EngineState& state;
    char* out;
    size_t size = 0;

    void Put(std::string_view bytes) {
        if (size + bytes.size() > kDisplayLineCapacity)
            ReportError(state, "スクリプトエラー",
                        "表示文が長すぎます（変数を展開した後で499バイトまでです）。");
        std::memcpy(out + size, bytes.data(), bytes.size());
        size += bytes.size();
    }
    void Put(char c) { Put(std::string_view(&c, 1)); }
};

// A number in full-width characters: "－" first when negative, then the digits "０".."９".
void PutFullWidthNumber(LineBuilder& line, int32_t value) {
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    if (value < 0) line.Put("\x81\x7C");
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char(magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) {
        const char fullWidth[2] = {'\x82', char(0x4F + digits[--n])};
        line.Put(std::string_view(fullWidth, 2));
    }
}

void PutHalfWidthNumber(LineBuilder& line, int32_t value) {
    char digits[12];
    const int n = std::snprintf(digits, sizeof digits, "%d", value);
    line.Put(std::string_view(digits, size_t(n)));
}

// In English text: whether the "%" or "?" at scriptPos starts a variable, an array element or an alias
// rather than standing for itself.
bool NumberFollows(const EngineState& state) {
    const ScriptImage& image = state.script;
    int32_t pos = state.scriptPos;
    if (image.At(pos) == '?') return IsAsciiDigit(image.At(pos + 1));
    while (image.At(pos) == '%') ++pos;
    const uint8_t b = image.At(pos);
    if (IsAsciiDigit(b) || b == '?') return true;
    char name[kTokenBufferSize];
    size_t n = 0;
    while (n + 1 < sizeof name && (IsAsciiLetter(image.At(pos)) || image.At(pos) == '_' ||
                                   (n > 0 && IsAsciiDigit(image.At(pos)))))
        name[n++] = char(AsciiLower(image.At(pos++)));
    return n > 0 && state.aliases.numbers.find(std::string_view(name, n)) != state.aliases.numbers.end();
}

// The readers take the blanks after a variable with it; in English text those are the spaces between
// words, so they are given back to the line.
void KeepBlanksAfterVariable(EngineState& state) {
    while (state.scriptPos > 0 && IsBlank(state.script.At(state.scriptPos - 1))) --state.scriptPos;
}

// Calls the pretextgosub routine with a return to `returnTo`.
void CallPretextHook(EngineState& state, int32_t returnTo) {
    FlushSaveSnapshot(state);
    CallSubroutine(state, returnTo, state.hooks.pretextgosubLabel, "pretextgosubのせいでスタックが溢れました。");
    state.saveSnapshotsOn = false;
}

// With zenkakko, a full-width bracket pair becomes "[[" ... "]]" in the image. Returns false (and changes
// nothing) when no closing bracket follows: the text is then shown as it stands.
bool RewriteFullWidthBrackets(EngineState& state) {
    char* data = state.script.buffer.data();
    int32_t pos = state.scriptPos + 2;
    while (data[pos] != '\0') {
        const uint8_t b = uint8_t(data[pos]);
        if (b == 0x81 && uint8_t(data[pos + 1]) == 0x7A) {
            data[state.scriptPos] = data[state.scriptPos + 1] = '[';
            data[pos] = data[pos + 1] = ']';
            // What was read of the changed bytes no longer stands.
            state.script.ForgetReadings();
            return true;
        }
        // Step by whole characters, so that a trailing byte 0x81 is never taken for a bracket.
        pos += (IsSjisLeadByte(b) && data[pos + 1] != '\0') ? 2 : 1;
    }
    return false;
}

// Fires the click trap or the timer trap when its moment has come.
void RunTraps(EngineState& state) {
    Traps& t = state.traps;
    auto fire = [&](std::string& label, int& trapState) {
        if (trapState == Traps::kStopped) trapState = Traps::kPending;
        if (trapState != Traps::kArmed) return false;
        std::string target = std::move(label);
        label.clear();
        JumpToLabel(state, target);
        return true;
    };
    if (t.timerMode) {
        if (!t.timerLabel.empty() && int32_t(state.platform->Ticks() - t.timerDeadline) >= 0) fire(t.timerLabel, t.timerState);
        return;
    }
    if (t.clickLabel.empty()) return;
    // A left-button release anywhere in the queue fires the trap (and is taken out of it); otherwise one
    // event is handled, so the window stays responsive while the script runs without waiting.
    bool clicked = TakeQueuedEvent(state, kQueuedLeftButtonUp);
    platform::Event event;
    if (!clicked && state.platform->PollEvent(event)) DispatchWindowEvent(state, event);
    clicked = clicked || (t.clickOnSkip && state.input.skipMode) || state.input.click ||
              (t.clickOnRight && state.input.rightClick);
    if (!clicked) return;
    if (t.clickState == Traps::kArmed || t.clickState == Traps::kStopped) state.input.click = state.input.rightClick = false;
    fire(t.clickLabel, t.clickState);
}

void MarkReadText(EngineState& state) {
    if (!state.readSkipMode || state.readTextRecord.empty()) return;
    const size_t byte = size_t(state.scriptPos) / 8;
    const uint8_t bit = uint8_t(1u << (state.scriptPos % 8));
    if (byte >= state.readTextRecord.size()) {
        state.input.skipMode = false;
        return;
    }
    if (!(state.readTextRecord[byte] & bit)) state.input.skipMode = false;
    state.readTextRecord[byte] |= bit;
}

// A label line: the label is recorded as passed and execution continues after its name. A line of a label
// in the label table is kept by its position, so passing it again needs neither its name nor a lookup.
void PassLabelLine(EngineState& state, TokenBuffer& buffer) {
    StatementCache& cache = state.script.statements;
    const int32_t start = state.scriptPos;
    if (const KeptStatement* kept = cache.Find(start); kept && kept->target == KeptStatement::Target::LabelLine &&
                                                       kept->label < state.labels.Count() && !state.freshReads) {
        state.scriptPos = kept->end;
        LogLabelNumber(state, kept->label);
        return;
    }
    const std::string_view name = ReadLabel(state, buffer);
    state.labelLog.Add(name);
    if (state.freshReads) return;
    const int number = state.labels.Find(name);
    if (number < 0) return;  // a label after a ':' is not in the table
    if (KeptStatement* kept = cache.Insert(start, state.scriptPos, name)) {
        kept->target = KeptStatement::Target::LabelLine;
        kept->label = number;
    }
}

bool AtSourceLineStart(const EngineState& state) {
    if (state.scriptPos == 0) return true;
    const uint8_t before = state.script.At(state.scriptPos - 1);
    return before == '\n' || before == '\r';
}

}  // namespace

std::string_view AssembleDisplayLine(EngineState& state, char (&out)[kDisplayLineCapacity + 1]) {
    static_assert(AssembledLine::kCapacity == kDisplayLineCapacity);
    LineBuilder line{state, out};
    const ScriptImage& image = state.script;
    AssembledLine& assembled = state.text.assembled;
    size_t mapped = 0;
    // English text (after a back-quote, or a half-width line under `language english`) takes its numbers in
    // half-width digits, and a "%" that names no variable there is a per cent sign.
    bool english = state.text.languageEnglish && !IsSjisLeadByte(image.At(state.scriptPos)) &&
                   image.At(state.scriptPos) != '`';
    // Bytes put since the last pass came from the statement piece just read: they resume after it.
    const auto mapPiece = [&] {
        for (; mapped < line.size; ++mapped) assembled.resumeAfter[mapped] = state.scriptPos;
    };
    while (true) {
        mapPiece();
        const uint8_t b = image.At(state.scriptPos);
        if (b == '\0' || b == '\n') {
            const TextState& text = state.text;
            if (text.linepage) line.Put('\\');
            if (text.linepage2)
                line.Put(text.cursor.line >= state.textWindow.lineCount - text.clickstrLineMargin ? '\\' : '@');
            break;
        }
        if (IsSjisLeadByte(b) && image.At(state.scriptPos + 1) != '\0') {
            line.Put(std::string_view(image.Data() + state.scriptPos, 2));
            state.scriptPos += 2;
            continue;
        }
        if (state.hooks.textgosubOn && (b == '@' || b == '\\')) {
            line.Put(char(b));
            ++state.scriptPos;
            break;
        }
        if (b == '$') {
            line.Put(ReadString(state));
            if (english) KeepBlanksAfterVariable(state);
            continue;
        }
        if (b == '`') english = !english;
        if ((b == '%' || b == '?') && !(state.scriptPos >= 2 && image.At(state.scriptPos - 2) == '!') &&
            (!english || NumberFollows(state))) {
            if (english) {
                PutHalfWidthNumber(line, ReadNumber(state));
                KeepBlanksAfterVariable(state);
            } else {
                PutFullWidthNumber(line, ReadNumber(state));
            }
            continue;
        }
        line.Put(char(b));
        ++state.scriptPos;
    }
    mapPiece();
    out[line.size] = '\0';
    assembled.data = out;
    assembled.size = line.size;
    return std::string_view(out, line.size);
}

void RunMainLoop(EngineState& state, bool defineMode) {
    state.life.inDefineBlock = defineMode;
    if (defineMode) {
        JumpToLabel(state, "define");
        state.traps.clickLabel.clear();
        state.life.gameStarted = false;
    }
    SkipBlanks(state);
    bool pretextDone = false;
    TokenBuffer name;
    char lineBuffer[kDisplayLineCapacity + 1];
    const ScriptImage& image = state.script;

    while (!state.life.restartRequested) {
        if (state.life.menuResetRequested) {
            ResetGame(state);
            state.life.menuResetRequested = false;
        }
        if (state.traps.timerMode || !state.traps.clickLabel.empty()) RunTraps(state);
        if (!defineMode && state.text.cursor.column == 0 && state.text.cursor.line == 0 && state.saveSnapshotsOn)
            TakeSaveSnapshot(state.saveSnapshot, state.scriptPos);
        MarkReadText(state);

        const uint8_t b = image.At(state.scriptPos);
        switch (b) {
        case '\0':
            // The end of the image lies after the empty numbers up to 99: the box shows where the script
            // really ends instead.
            state.scriptPos = LastScriptLineEnd(image);
            ReportError(state, "スクリプトエラー", "ファイルの終端に達しました。");
        case '\t': case '\n': case ' ': case ':': case '~':
            ++state.scriptPos;
            continue;
        case '*':
            PassLabelLine(state, name);
            continue;
        case ';':
            while (image.At(state.scriptPos) != '\n' && image.At(state.scriptPos) != '\0') ++state.scriptPos;
            continue;
        default:
            break;
        }
        if (state.hooks.pretextgosubOn) {
            if (b == 0x81 && image.At(state.scriptPos + 1) == 0x79 && state.text.zenkakko && RewriteFullWidthBrackets(state))
                ++state.scriptPos;
            if (image.At(state.scriptPos) == '[') {
                if (image.At(state.scriptPos + 1) == '[') ++state.scriptPos;
                CallPretextHook(state, state.scriptPos);
                pretextDone = true;
                continue;
            }
        }
        if (++state.busyWork >= kBusyStatements) RunBusyStep(state);
        if (IsAsciiLetter(b) || b == '_') {
            state.statementStart = state.scriptPos;
            RunCommandStatement(state, defineMode);
            if (DebugTracing(state)) DebugStepPause(state);
            if ((defineMode && state.life.gameStarted) || state.life.terminating) return;
            continue;
        }
        // A display line.
        if (!pretextDone && state.hooks.pretextgosubOn && AtSourceLineStart(state)) {
            CallPretextHook(state, state.scriptPos);
            pretextDone = true;
            continue;
        }
        if (defineMode) ReportError(state, "定義ブロックエラー", "*defineブロックには、表示文はおけません。");
        state.statementStart = state.scriptPos;
        DisplayLine(state, AssembleDisplayLine(state, lineBuffer));
        if (state.life.systemResetRequested) ResetGame(state);
        pretextDone = false;
    }
}

}  // namespace vantrelle
