// Text output: DisplayLine, which shows a display line cell by cell with its inline codes, waits and
// automatic waits, and the speed and window-effect rules it shares with the text commands.
#include "text/text_output.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/control_flow.h"
#include "core/engine_state.h"
#include "persist/save_files.h"
#include "core/error_report.h"
#include "core/label_table.h"
#include "core/script_reader.h"
#include "core/sjis.h"
#include "core/variables.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "platform/text_encoding.h"
#include "shell/menu_bar.h"
#include "text/lookback.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

enum class RubyState { Outside, Base, RubyText, After };

// Whether the line goes on after an inline code, or a wait ended it (textgosub jump, reset, right-click
// subroutine, abort).
enum class Flow { Continue, Return };

constexpr size_t kMaxRubyBytes = 99;

bool IsListedCell(std::string_view chars, uint8_t first, uint8_t second) {
    for (size_t i = 0; i + 1 < chars.size();) {
        const uint8_t a = uint8_t(chars[i]);
        if (!IsSjisLeadByte(a)) {
            ++i;
            continue;
        }
        if (a == first && uint8_t(chars[i + 1]) == second) return true;
        i += 2;
    }
    return false;
}

// Whether the half-width character `c` is one of the single-byte entries of the clickstr characters.
bool IsListedHalfWidth(std::string_view chars, uint8_t c) {
    if (c == 0 || c == ' ') return false;
    for (size_t i = 0; i < chars.size();) {
        const uint8_t a = uint8_t(chars[i]);
        if (IsSjisLeadByte(a)) {
            i += 2;
            continue;
        }
        if (a == c) return true;
        ++i;
    }
    return false;
}

// Whether a display line is half-width text (what `language english` lays out as English).
bool StartsHalfWidthText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) return false;
    const uint8_t b = uint8_t(text[i]);
    return b > 0x20 && b != '`' && b != '@' && b != '\\' && !IsSjisLeadByte(b);
}

// The first full-width character in `rest` (single bytes skipped); false when there is none.
bool NextFullWidth(std::string_view rest, uint8_t& first, uint8_t& second) {
    for (size_t i = 0; i + 1 < rest.size(); ++i) {
        if (IsSjisLeadByte(uint8_t(rest[i]))) {
            first = uint8_t(rest[i]);
            second = uint8_t(rest[i + 1]);
            return true;
        }
    }
    return false;
}

// Whether an "@" or "\" comes before the next full-width character.
bool WaitFollows(std::string_view rest) {
    for (char c : rest) {
        const uint8_t b = uint8_t(c);
        if (IsSjisLeadByte(b)) return false;
        if (b == '@' || b == '\\') return true;
    }
    return false;
}

// The position of the first `wanted` byte at or after `from`, stepping over whole characters so that a
// trail byte is never taken for it; npos when the line has none.
size_t FindCode(std::string_view text, size_t from, char wanted) {
    for (size_t i = from; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        if (b == uint8_t(wanted)) return i;
        i += (IsSjisLeadByte(b) && i + 1 < text.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}

ClipRect ScreenCut(const EngineState& state, ClipRect r) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, state.screen.width - 1);
    r.bottom = std::min(r.bottom, state.screen.height - 1);
    return r;
}

// One display line being shown: the position in the line and the drawing state that lives for the line.
struct LineRun {
    EngineState& state;
    std::string_view text;
    size_t pos = 0;
    int x = 0;  // drawing position, pixels
    int y = 0;
    RubyState ruby = RubyState::Outside;
    size_t rubyOpen = 0;   // positions of "(" and "/" of the current group
    size_t rubySlash = 0;
    int rubyX = 0;         // drawing position at "("
    int rubyY = 0;
    int rubyExtra = 0;     // pixels the ruby is wider than its base
    int rubySpan = 0;
    int rubyCellWidth = 0;   // ruby size reserved in the layout (0 with ruby off)
    int rubyCellHeight = 0;
    bool underscore = false;
    bool lineSkipped = false;
    bool instantLine = false;
    bool pageCleared = false;
    bool somethingDrawn = false;
    bool inLink = false;
    bool buttonOpen = false;
    bool endWithoutNewLine = false;
    bool english = false;       // between back-quotes (or a half-width line under `language english`)
    bool atWrappedLineStart = false;  // nothing drawn since an automatic wrap: blanks there are dropped
    uint32_t charStart = 0;

    TextWindow& Window() { return state.textWindow; }
    TextOutputState& Output() { return state.textOutput; }
    TextCursor& Cursor() { return state.text.cursor; }

    void Run();
    bool Prepare();
    Flow Step();
    void EndOfLine();

    Flow DrawCell();
    Flow DrawFullWidthCell();
    Flow DrawHalfWidthCell();
    bool StartsCode(size_t i) const;
    bool WordFits(size_t i, int halfColumn) const;
    bool AtLineStart() const;
    void WrapLine();
    Flow EnglishClickstrWait(uint8_t last, std::string_view rest, bool noWait);
    void CheckCellPlace();
    ClipRect CellRect() const;
    void NoteCellDrawn();
    void CopyCellToWindow();
    void CopyWindowRectToWindow();
    void CharacterDelay();
    void AdvanceAfterCell(std::string_view rest, bool lookahead);
    Flow ClickstrWait(uint8_t first, uint8_t second, std::string_view rest, bool waitFollows, bool noWait);

    Flow ClickWaitCode(size_t rewind);
    Flow PageWaitCode(size_t rewind);
    bool WaitEndedLine();
    void HandToTextgosub(int kind, size_t rewind);

    void Bang();
    int32_t ReadInlineNumber();
    void Colour();
    void ColourFromTable();
    void OpenRuby();
    void SlashCode();
    void RubyTextByte();
    void CloseRuby();
    void OpenButton();
    void CloseButton();
    void Underscore();
};

void LineRun::Run() {
    if (!Prepare()) return;
    while (pos < text.size()) {
        if (Step() == Flow::Return) return;
    }
    EndOfLine();
}

bool LineRun::Prepare() {
    TextWindow& w = Window();
    if (Cursor().column == 0 && Cursor().line == 0) w.vertical = w.verticalRequested;
    rubyCellWidth = w.rubyOn ? (w.rubyWidth == -1 ? w.fontWidth / 2 : w.rubyWidth) : 0;
    rubyCellHeight = w.rubyOn ? (w.rubyHeight == -1 ? w.fontHeight / 2 : w.rubyHeight) : 0;
    Output().abortLine = false;
    Output().lineCharacters = int(text.size() / 2);
    CellPosition(state, Cursor().column, Cursor().line, x, y);
    if (!WindowRect(state)) return false;
    if (!w.windowShown) {
        // The window comes back with the first text after it was taken off.
        w.composeWindow = true;
        RefreshScene(state, std::nullopt);
        RunWindowEffect(state, ClipRect{w.windowLeft, w.windowTop, w.windowRight + 2, w.windowBottom + 2});
    }
    english = state.text.languageEnglish && StartsHalfWidthText(text);
    const int speed = EffectiveTextSpeed(state);
    instantLine = w.textSpeed == 0 || (w.textSpeed == -1 && speed == 0);
    return true;
}

Flow LineRun::Step() {
    const uint8_t b = uint8_t(text[pos]);
    if (ruby == RubyState::RubyText) {
        if (b == ')') CloseRuby();
        else RubyTextByte();
        return Flow::Continue;
    }
    // English text draws what would be a code doing nothing ("!" alone, "(" without its group, a "/"
    // inside the line): in English these are punctuation.
    if (english && b != '\0' && b != '`' && !StartsCode(pos)) {
        if ((b == ' ' || b == '\t') && AtLineStart()) {
            ++pos;
            return Flow::Continue;
        }
        return DrawCell();
    }
    switch (b) {
    case '\0': pos = text.size(); return Flow::Continue;
    case '\t': case ' ': ++pos; return Flow::Continue;
    case '`': english = !english; ++pos; return Flow::Continue;
    case '!': Bang(); return Flow::Continue;
    case '#': Colour(); return Flow::Continue;
    case '&': ColourFromTable(); return Flow::Continue;
    case '(':
        if (ruby == RubyState::Base) ++pos;
        else OpenRuby();
        return Flow::Continue;
    case '/': SlashCode(); return Flow::Continue;
    case ')': ++pos; return Flow::Continue;
    case '<': OpenButton(); return Flow::Continue;
    case '>': CloseButton(); return Flow::Continue;
    case '@': ++pos; return ClickWaitCode(0);
    case '\\': ++pos; return PageWaitCode(0);
    case '_': Underscore(); return Flow::Continue;
    default: return DrawCell();
    }
}

void LineRun::EndOfLine() {
    if (!endWithoutNewLine && !pageCleared && Cursor().column != 0) NewLine(state);
    if (instantLine && somethingDrawn) CopyWindowRectToWindow();
}

// ---- one cell

Flow LineRun::DrawCell() {
    if (Output().textMode == 0)
        ReportError(state, "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。");
    const uint8_t first = uint8_t(text[pos]);
    if (!IsSjisLeadByte(first)) return DrawHalfWidthCell();
    return DrawFullWidthCell();
}

Flow LineRun::DrawFullWidthCell() {
    CheckCellPlace();
    const uint8_t first = uint8_t(text[pos]);
    const uint8_t second = pos + 1 < text.size() ? uint8_t(text[pos + 1]) : 0;
    if (second == 0) {
        // A lead byte with nothing after it ends the text without a line step.
        endWithoutNewLine = true;
        pos = text.size();
        return Flow::Continue;
    }
    AppendLookback(state, first);
    AppendLookback(state, second);
    if (!instantLine && !state.input.skipMode) charStart = state.platform->Ticks();
    RenderGlyph(state, x, y, first, second, inLink ? Window().linkColour : Window().textColour);
    NoteCellDrawn();
    somethingDrawn = true;
    atWrappedLineStart = false;
    if (!instantLine) {
        CopyCellToWindow();
        CharacterDelay();
    }
    pos += 2;
    const std::string_view rest = text.substr(pos);
    const bool waitFollows = WaitFollows(rest);
    AdvanceAfterCell(rest, !english);
    const bool noWait = underscore;
    underscore = false;
    pageCleared = false;
    return ClickstrWait(first, second, rest, waitFollows, noWait);
}

// Half-width characters share a cell two by two. One followed by a two-byte character, by an inline code
// or by the end of the text takes a cell of its own (its right half stays empty), so that the next
// character starts on a cell of its own and nothing after an odd run is read out of step. In English
// text a word that no longer fits moves to the next line whole.
Flow LineRun::DrawHalfWidthCell() {
    const uint8_t first = uint8_t(text[pos]);
    if (english && first != ' ' && first != '\t' && !AtLineStart() && pos > 0 &&
        (text[pos - 1] == ' ' || text[pos - 1] == '\t') && !WordFits(pos, 2 * Cursor().column))
        WrapLine();
    CheckCellPlace();
    size_t n = 1;
    bool wrapAfter = false;
    if (pos + 1 < text.size()) {
        const uint8_t next = uint8_t(text[pos + 1]);
        if (next != 0 && next != '\n' && !IsSjisLeadByte(next) && !StartsCode(pos + 1)) {
            n = 2;
            // A word that starts in the right half and does not fit begins the next line instead.
            const bool wordStart = english && next != ' ' && next != '\t' && (first == ' ' || first == '\t');
            if (wordStart && !WordFits(pos + 1, 2 * Cursor().column + 1)) {
                n = 1;
                wrapAfter = true;
            }
        }
    }
    const uint8_t second = n == 2 ? uint8_t(text[pos + 1]) : 0;
    AppendLookback(state, first);
    if (n == 2) AppendLookback(state, second);
    if (!instantLine && !state.input.skipMode) charStart = state.platform->Ticks();
    RenderGlyph(state, x, y, first, second, inLink ? Window().linkColour : Window().textColour);
    NoteCellDrawn();
    somethingDrawn = true;
    atWrappedLineStart = false;
    if (!instantLine) {
        CopyCellToWindow();
        CharacterDelay();
    }
    pos += n;
    const std::string_view rest = text.substr(pos);
    const bool noWait = underscore;
    underscore = false;
    pageCleared = false;
    if (wrapAfter) {
        TextWindow& w = Window();
        if (w.vertical) y += w.pitchY;
        else x += w.pitchX;
        ++Cursor().column;
        WrapLine();
    } else {
        AdvanceAfterCell(rest, !english);
    }
    if (!english) return Flow::Continue;
    const uint8_t last = (second == 0 || second == ' ' || second == '\t') ? first : second;
    return EnglishClickstrWait(last, second == ' ' || second == '\t' ? text.substr(pos - 1) : rest, noWait);
}

// Whether the byte at `i` begins an inline code that acts (not a byte the code rules would drop).
bool LineRun::StartsCode(size_t i) const {
    const auto at = [&](size_t k) { return k < text.size() ? uint8_t(text[k]) : uint8_t(0); };
    const auto numberAt = [&](size_t k) { return IsAsciiDigit(at(k)) || at(k) == '%'; };
    const auto hexAt = [&](size_t k) {
        const uint8_t c = at(k);
        return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    switch (at(i)) {
    case '@': case '\\': case '_': case '`': return true;
    case '!': {
        const uint8_t code = at(i + 1);
        return ((code == 'd' || code == 'w') && numberAt(i + 2)) || (code == 's' && (at(i + 2) == 'd' || numberAt(i + 2)));
    }
    case '#':
        for (size_t k = 1; k <= 6; ++k)
            if (!hexAt(i + k)) return false;
        return true;
    case '&': case '<': return numberAt(i + 1);
    case '>': return buttonOpen;
    case '(': {
        // English text has no ruby: "(and/or)" is punctuation there.
        if (english || ruby == RubyState::Base) return false;
        const size_t slash = FindCode(text, i + 1, '/');
        return slash != std::string_view::npos && FindCode(text, slash + 1, ')') != std::string_view::npos;
    }
    case '/': return ruby == RubyState::Base || i + 1 >= text.size();
    default: return false;
    }
}

// Whether the word at `i` (half-width characters up to a blank, a two-byte character or a code) still fits
// on the line when it starts at half cell `halfColumn`. A word longer than a whole line never "fits": it
// is split where the line ends.
bool LineRun::WordFits(size_t i, int halfColumn) const {
    const TextWindow& w = state.textWindow;
    const int limit = 2 * (w.vertical ? w.lineCount : w.charsPerLine);
    int length = 0;
    for (size_t k = i; k < text.size(); ++k) {
        const uint8_t c = uint8_t(text[k]);
        if (c == 0 || c == ' ' || c == '\t' || IsSjisLeadByte(c) || StartsCode(k)) break;
        ++length;
    }
    return halfColumn + length <= limit || length > limit - 2 * w.indent;
}

bool LineRun::AtLineStart() const { return state.text.cursor.column == 0 || atWrappedLineStart; }

// The automatic wrap: the next line, the indent, and the drawing position at its first cell.
void LineRun::WrapLine() {
    TextCursor& cursor = Cursor();
    NewLine(state);
    ApplyIndent(state);
    CellPosition(state, cursor.column, cursor.line, x, y);
    atWrappedLineStart = true;
}

void LineRun::CheckCellPlace() {
    const TextWindow& w = Window();
    const int right = x + w.fontWidth;
    const int bottom = y + w.fontHeight;
    if (x < 0 || y < 0 || right >= state.screen.width || bottom >= state.screen.height || x < w.windowLeft ||
        y < w.windowTop || right >= w.windowRight || bottom >= w.windowBottom)
        ReportError(state, "エラー！", "文字がウィンドウからはみ出ました");
}

// The display pixels the cell at the drawing position changed: the glyph and its shadow.
ClipRect LineRun::CellRect() const {
    const TextWindow& w = state.textWindow;
    ClipRect cell{x, y, x + w.fontWidth - 1, y + w.fontHeight - 1};
    if (w.shadow && w.shadowOffsetSet) {
        if (w.shadowDx > 0) cell.right += w.shadowDx;
        else cell.left += w.shadowDx;
        if (w.shadowDy > 0) cell.bottom += w.shadowDy;
        else cell.top += w.shadowDy;
    } else if (w.shadow) {
        cell.right += 1;  // the default shadow lies one pixel right of the glyph
    }
    return ScreenCut(state, cell);
}

void LineRun::NoteCellDrawn() {
    TextWindowCopy& copy = Output().windowCopy;
    const ClipRect cell = CellRect();
    if (!copy.drawn) {
        copy.cells = cell;
        copy.drawn = true;
        return;
    }
    copy.cells.left = std::min(copy.cells.left, cell.left);
    copy.cells.top = std::min(copy.cells.top, cell.top);
    copy.cells.right = std::max(copy.cells.right, cell.right);
    copy.cells.bottom = std::max(copy.cells.bottom, cell.bottom);
}

void LineRun::CopyCellToWindow() {
    CopyToWindow(state, state.surfaces.display, CellRect());
    UpdateWindow(state);
}

// The window rectangle into the window picture. A page shown at once copies it at every line's end; when
// only this line's cells can differ from what the window picture holds (TextWindowCopy), they alone are
// compared and copied, which leaves the window picture and what is shown exactly as the whole copy would.
void LineRun::CopyWindowRectToWindow() {
    const std::optional<ClipRect> rect = WindowRect(state);
    if (!rect) return;
    TextWindowCopy& copy = Output().windowCopy;
    const ClipRect& was = copy.window;
    const bool known = copy.noted && copy.screenWork == state.surfaces.screenWork && was.left == rect->left &&
                       was.top == rect->top && was.right == rect->right && was.bottom == rect->bottom;
    if (!known) {
        CopyToWindow(state, state.surfaces.display, *rect);
    } else if (copy.drawn) {
        const ClipRect cut{std::max(copy.cells.left, rect->left), std::max(copy.cells.top, rect->top),
                           std::min(copy.cells.right, rect->right), std::min(copy.cells.bottom, rect->bottom)};
        if (cut.left <= cut.right && cut.top <= cut.bottom) CopyToWindow(state, state.surfaces.display, cut);
    }
    UpdateWindow(state);
    copy = TextWindowCopy{true, state.surfaces.screenWork, *rect, false, {}};
}

// Waits out the character's time, pumping the window; a click, Enter or the skip key shows the rest of the
// line up to its next wait at once.
void LineRun::CharacterDelay() {
    platform::Platform& platform = *state.platform;
    const uint32_t deadline = charStart + uint32_t(EffectiveTextSpeed(state));
    if (int32_t(deadline - platform.Ticks()) < 0) return;
    while (!lineSkipped && !state.input.skipMode) {
        // A skip key already held skips the line before any sleep: skipping runs at the machine's pace.
        if (SkipKeyHeld(state)) {
            lineSkipped = true;
            break;
        }
        const bool handled = PumpMessage(state);
        const WindowMessage message = state.window.lastMessage;
        const bool enter = message == WindowMessage::Char && state.input.lastEventValue == 13;
        if ((handled && (message == WindowMessage::LeftButtonUp || enter)) || SkipKeyHeld(state)) {
            lineSkipped = true;
            break;
        }
        AnimateCells(state);
        platform.Yield();
        if (int32_t(platform.Ticks() - deadline) > 0) break;
    }
}

void LineRun::AdvanceAfterCell(std::string_view rest, bool lookahead) {
    TextWindow& w = Window();
    if (w.vertical) y += w.pitchY;
    else x += w.pitchX;
    TextCursor& cursor = Cursor();
    ++cursor.column;
    const int limit = w.vertical ? w.lineCount : w.charsPerLine;
    const TextState& t = state.text;
    const int k = lookahead ? LineBreakLookahead(rest, t.kinsokuNoStart, t.kinsokuNoEnd) : 0;
    if (cursor.column + k < limit) return;
    WrapLine();
}

Flow LineRun::ClickstrWait(uint8_t first, uint8_t second, std::string_view rest, bool waitFollows, bool noWait) {
    const std::string_view chars = Output().clickstrChars;
    if (chars.empty() || waitFollows || noWait || !IsListedCell(chars, first, second)) return Flow::Continue;
    uint8_t nextFirst = 0, nextSecond = 0;
    // In a run of listed characters the wait comes after the last of them.
    if (NextFullWidth(rest, nextFirst, nextSecond) && IsListedCell(chars, nextFirst, nextSecond)) return Flow::Continue;
    const bool clickWait = Cursor().line < Window().lineCount - state.text.clickstrLineMargin;
    return clickWait ? ClickWaitCode(rest.size()) : PageWaitCode(rest.size());
}

// A half-width character listed in clickstr ends a sentence when what follows is neither another listed
// character nor a letter or digit ("3.5" and "..." wait once, after the last dot), and no "@" or "\" comes
// right after it.
Flow LineRun::EnglishClickstrWait(uint8_t last, std::string_view after, bool noWait) {
    const std::string_view chars = Output().clickstrChars;
    if (chars.empty() || noWait || !IsListedHalfWidth(chars, last)) return Flow::Continue;
    // `after` begins with the byte that follows `last`.
    const uint8_t next = after.empty() ? 0 : uint8_t(after[0]);
    if (IsListedHalfWidth(chars, next) || IsAsciiLetter(next) || IsAsciiDigit(next)) return Flow::Continue;
    size_t k = 0;
    while (k < after.size() && (after[k] == ' ' || after[k] == '\t')) ++k;
    if (k < after.size() && (after[k] == '@' || after[k] == '\\' || after[k] == '_')) return Flow::Continue;
    const bool clickWait = Cursor().line < Window().lineCount - state.text.clickstrLineMargin;
    return clickWait ? ClickWaitCode(pos < text.size() ? text.size() - pos : 0)
                     : PageWaitCode(pos < text.size() ? text.size() - pos : 0);
}

// ---- waits

// "@". `rewind` is the number of line bytes after an automatic wait, which a textgosub routine must see
// again when the script resumes.
Flow LineRun::ClickWaitCode(size_t rewind) {
    if (instantLine) CopyWindowRectToWindow();
    if (state.playerSettings.pageAtATime || Output().textMode == 0) return Flow::Continue;
    lineSkipped = false;
    if (state.hooks.textgosubOn) {
        HandToTextgosub(kWaitKindClick, rewind);
        return Flow::Return;
    }
    SetClickCursor(state, 1, x, y);
    state.waits.resumeKind = kWaitKindClick;
    ClickWait(state);
    return WaitEndedLine() ? Flow::Return : Flow::Continue;
}

// "\": the page wait, then the page clear.
Flow LineRun::PageWaitCode(size_t rewind) {
    TextWindow& w = Window();
    w.vertical = w.verticalRequested;
    if (Output().textMode == 0) return Flow::Continue;
    if (instantLine) CopyWindowRectToWindow();
    lineSkipped = false;
    if (state.hooks.textgosubOn) {
        HandToTextgosub(kWaitKindPage, rewind);
        return Flow::Return;
    }
    SetClickCursor(state, 2, x, y);
    state.waits.resumeKind = kWaitKindPage;
    ClickWait(state);
    if (WaitEndedLine()) return Flow::Return;
    StartLookbackPage(state);
    ClearTextPage(state);
    CellPosition(state, 0, 0, x, y);
    pageCleared = true;
    return Flow::Continue;
}

bool LineRun::WaitEndedLine() {
    TextOutputState& out = Output();
    if (!state.waits.rightClickSubroutineEntered && !ResetRequested(state) && !out.abortLine) return false;
    out.abortLine = false;
    return true;
}

// The textgosub routine stands in for the wait: it is called with a return to where the script resumes.
void LineRun::HandToTextgosub(int kind, size_t rewind) {
    ScriptHooks& hooks = state.hooks;
    // An automatic wait inside the line: the script resumes right after the cell's own bytes. Only a line the
    // main loop assembled has script bytes behind it (puttext and a redone wait have none to go back to).
    const AssembledLine& assembled = state.text.assembled;
    if (rewind > 0 && text.data() == assembled.data && text.size() == assembled.size && rewind < text.size())
        state.scriptPos = assembled.resumeAfter[text.size() - rewind - 1];
    Output().pendingHookWait = kind == kWaitKindPage ? 1 : 0;
    hooks.textgosubWaitPending = true;
    hooks.textgosubWaitKind = kind;
    hooks.textgosubLineBreakPending = kind == kWaitKindClick && state.script.At(state.scriptPos) == '\n';
    FlushSaveSnapshot(state);
    PushSubroutineFrame(state, state.scriptPos, "textgosub処理のせいでスタックが溢れました。");
    state.saveSnapshotsOn = false;
    JumpToLabel(state, hooks.textgosubLabel);
}

// ---- inline codes

// Digits after an inline code, or "%" and a variable number (the main loop keeps "!w%1" as written).
int32_t LineRun::ReadInlineNumber() {
    bool variable = false;
    if (pos < text.size() && text[pos] == '%') {
        variable = true;
        ++pos;
    }
    int64_t value = 0;
    while (pos < text.size() && IsAsciiDigit(uint8_t(text[pos]))) {
        if (value < 100000000000LL) value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (variable) return NumVar(state, value);
    return int32_t(std::min<int64_t>(value, INT32_MAX));
}

void LineRun::Bang() {
    const auto at = [&](size_t i) { return i < text.size() ? uint8_t(text[i]) : uint8_t(0); };
    const uint8_t code = at(pos + 1);
    const auto numberAt = [&](size_t i) { return IsAsciiDigit(at(i)) || at(i) == '%'; };
    if ((code == 'd' || code == 'w') && numberAt(pos + 2)) {
        pos += 2;
        const int32_t ms = ReadInlineNumber();
        TimedWait(state, uint32_t(std::max(ms, 0)), code == 'd');
    } else if (code == 's' && at(pos + 2) == 'd') {
        pos += 3;
        RestoreDefaultTextSpeed(state);
    } else if (code == 's' && numberAt(pos + 2)) {
        pos += 2;
        Window().textSpeed = ReadInlineNumber();
    } else {
        ++pos;
    }
}

void LineRun::Colour() {
    const uint32_t rgb = ParseColourDigits(state, text.substr(pos + 1, 6));
    Window().textColour = TextColour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
    pos = std::min(pos + 7, text.size());
}

void LineRun::ColourFromTable() {
    ++pos;
    const int32_t index = ReadInlineNumber();
    if (index < 0 || index > 255) return;  // no such colour: the colour stays
    const uint32_t rgb = uint32_t(Output().colourTable[size_t(index)]);
    Window().textColour = TextColour{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
}

void LineRun::OpenRuby() {
    const size_t slash = FindCode(text, pos + 1, '/');
    const size_t close = slash == std::string_view::npos ? slash : FindCode(text, slash + 1, ')');
    if (close == std::string_view::npos) {
        ++pos;  // not a ruby group: the "(" alone is dropped
        return;
    }
    const TextWindow& w = Window();
    AppendLookback(state, uint8_t('('));
    rubyOpen = pos;
    rubySlash = slash;
    rubyX = x;
    rubyY = y;
    // The base counts its cells at the font size; the ruby is reserved one ruby size per byte, so that
    // two ruby characters of half size ask for as much room as two base characters.
    const int baseCells = int(slash - pos - 1) / 2;
    const int rubyBytes = int(close - slash - 1);
    const int baseWidth = baseCells * (w.vertical ? w.fontHeight : w.fontWidth);
    const int rubyWidth = rubyBytes * (w.vertical ? rubyCellHeight : rubyCellWidth);
    rubyExtra = std::max(rubyWidth - baseWidth, 0);
    // The base is centred under its ruby.
    if (w.vertical) y += rubyExtra / 2;
    else x += rubyExtra / 2;
    ruby = RubyState::Base;
    ++pos;
}

void LineRun::SlashCode() {
    if (ruby == RubyState::Base) {
        AppendLookback(state, uint8_t('/'));
        rubySpan = rubyExtra + int(pos - rubyOpen) * Window().pitchX / 2;
        ruby = RubyState::RubyText;
        ++pos;
        return;
    }
    if (pos + 1 < text.size())
        ReportError(state, "エラー", "表示文中の、/の次は改行文字でなければなりません。");
    endWithoutNewLine = true;  // the next display line goes on in the same text line
    pos = text.size();
}

void LineRun::RubyTextByte() {
    const uint8_t b = uint8_t(text[pos]);
    const size_t n = (IsSjisLeadByte(b) && pos + 1 < text.size()) ? 2 : 1;
    AppendLookback(state, text.substr(pos, n));
    pos += n;
}

void LineRun::CloseRuby() {
    AppendLookback(state, uint8_t(')'));
    const TextWindow& w = Window();
    const std::string_view rubyText = text.substr(rubySlash + 1, std::min(pos - rubySlash - 1, kMaxRubyBytes));
    if (w.pitchX != 0) Cursor().column += rubyExtra / w.pitchX;
    DrawRuby(state, rubyX, rubyY, rubyText, rubySpan, w.textColour);
    const int otherHalf = rubyExtra - rubyExtra / 2;
    if (w.vertical) y += otherHalf;
    else x += otherHalf;
    ruby = RubyState::After;
    ++pos;
}

void LineRun::OpenButton() {
    ++pos;
    const int32_t number = ReadInlineNumber();
    TextOutputState& out = Output();
    inLink = true;
    if (out.textButtonCount >= int(out.textButtons.size())) return;  // a full table records no more
    TextButtonEntry& entry = out.textButtons[size_t(out.textButtonCount)];
    entry.number = number;
    entry.xStart = x;
    entry.y = y;
    buttonOpen = true;
}

void LineRun::CloseButton() {
    ++pos;
    inLink = false;
    if (!buttonOpen) return;
    TextOutputState& out = Output();
    out.textButtons[size_t(out.textButtonCount)].xEnd = x;
    ++out.textButtonCount;
    buttonOpen = false;
}

void LineRun::Underscore() {
    underscore = true;
    ++pos;
    if (pos < text.size() && (text[pos] == '@' || text[pos] == '\\')) ++pos;
}

}  // namespace

void ResetTextOutput(EngineState& state) {
    TextOutputState& t = state.textOutput;
    t.textMode = 1;
    t.textHidden = false;
    t.eraseSetting = 1;
    t.textButtonCount = 0;
}

int EffectiveTextSpeed(const EngineState& state) {
    const int speed = state.textWindow.textSpeed;
    if (speed != -1) return speed;
    const int choice = std::clamp(state.playerSettings.speedChoice, 0, 2);
    return state.textOutput.defaultSpeeds[size_t(choice)];
}

bool TextSpeedItemInMenu(const EngineState& state) {
    // Once a script inserted the text-speed item, the default speed is the dialog's from then on, even
    // after a later killmenu took the item away again.
    return state.menu.textSpeedItem;
}

void RestoreDefaultTextSpeed(EngineState& state) {
    state.textWindow.textSpeed = TextSpeedItemInMenu(state) ? state.textOutput.defaultSpeeds[0] : -1;
}

void RunWindowEffect(EngineState& state, ClipRect rect) {
    const WindowEffectSetting& effect = state.textOutput.windowEffect;
    RunEffect(state, effect.number, effect.duration, effect.image, ScreenCut(state, rect));
}

void DisplayLine(EngineState& state, std::string_view line) {
    // The page's first text: the snapshot noted at this statement's start must be taken before it changes.
    FlushSaveSnapshot(state);
    // With --trace the line is written to stderr so a game's text can be followed, as
    // "FILE:LINE "TEXT"" (UTF-8).
    if (state.options.trace) {
        const ScriptLocation where = LocateScriptPosition(state.script, state.statementStart);
        const std::string text = platform::SjisToUtf8(line);
        std::fprintf(stderr, "%s:%d \"%s\"\n", where.fileName.c_str(), where.line, text.c_str());
    }
    LineRun run{state, line};
    run.Run();
}

}  // namespace vantrelle
