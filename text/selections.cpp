// The selection routine: options drawn in the normal colour, the one under the pointer in the highlighted
// colour, the arrow keys moving the pointer from option to option, a click or Return choosing.
#include "text/selections.h"

#include <algorithm>
#include <string>

#include "core/engine_state.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/sprites.h"
#include "sound/sound_channels.h"
#include "core/message_pump.h"
#include "text/lookback.h"
#include "text/pointer_moves.h"
#include "text/right_click.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

using platform::Key;

// The arrow keys move the highlight at most this often while they are held.
constexpr uint32_t kKeyRepeatMs = 125;

// Where the options lie: option k covers the pixel rows top[k] .. top[k + 1] − 1 and the columns
// left .. right; script options start at cell (column, firstLine[k]).
struct OptionLayout {
    int count = 0;
    bool menu = false;
    int column = 0;
    std::array<int, kMaxSelectionOptions + 1> firstLine{};
    std::array<int, kMaxSelectionOptions + 1> top{};
    int left = 0;
    int right = -1;
};

int LongestBytes(std::span<const std::string_view> texts) {
    size_t longest = 0;
    for (std::string_view t : texts) longest = std::max(longest, t.size());
    return int(std::min<size_t>(longest, 1 << 16));
}

// Draws option k in `colour` at its place.
void DrawOption(EngineState& state, const OptionLayout& layout, std::string_view text, int k, uint32_t colour) {
    int column = 0, line = 0;
    if (layout.menu) {
        // Pixel positions are written negative; a position of 0 would read as a cell index.
        column = -std::max(1, layout.left);
        line = -std::max(1, layout.top[size_t(k)]);
    } else {
        column = layout.column;
        line = layout.firstLine[size_t(k)];
    }
    DrawString(state, text, column, line, colour);
}

// Script layout: each option on the line after the previous one ended, all from the caller's column. The
// hit area spans the longest option's cells from that column, up to the end of the window's lines.
OptionLayout LayOutInWindow(EngineState& state, std::span<const std::string_view> texts, TextCursor at,
                            uint32_t colour) {
    const TextWindow& w = state.textWindow;
    OptionLayout layout;
    layout.count = int(texts.size());
    layout.column = at.column;
    int line = at.line;
    for (size_t k = 0; k < texts.size(); ++k) {
        layout.firstLine[k] = line;
        int column = at.column;
        DrawString(state, texts[k], column, line, colour);
        // An option of blanks alone draws nothing and would leave the next one on the same line.
        if (line == layout.firstLine[k]) ++line;
    }
    layout.firstLine[texts.size()] = line;
    for (size_t k = 0; k <= texts.size(); ++k) layout.top[k] = w.textY + layout.firstLine[k] * w.pitchY;
    const int cells = std::min((LongestBytes(texts) + 1) / 2, std::max(0, w.charsPerLine - at.column));
    layout.left = w.textX + at.column * w.pitchX;
    layout.right = layout.left + cells * w.pitchX - 1;
    return layout;
}

// Menu layout: centred on the screen, one menu line pitch per option.
OptionLayout LayOutCentred(EngineState& state, std::span<const std::string_view> texts, uint32_t colour) {
    const MenuWindow& m = state.textWindow.menuWindow;
    const int width = state.screen.width, height = state.screen.height;
    const int n = int(texts.size());
    OptionLayout layout;
    layout.count = n;
    layout.menu = true;
    for (int k = 0; k <= n; ++k) layout.top[size_t(k)] = height / 2 - (n / 2 - k) * m.pitchY;
    const int halfWidth = m.fontWidth * LongestBytes(texts) / 4;
    layout.left = width / 2 - halfWidth;
    layout.right = width / 2 + halfWidth - 1;
    for (int k = 0; k < n; ++k) DrawOption(state, layout, texts[size_t(k)], k, colour);
    return layout;
}

int OptionAt(const OptionLayout& layout, int x, int y) {
    if (x < layout.left || x > layout.right) return -1;
    for (int k = 0; k < layout.count; ++k) {
        if (y >= layout.top[size_t(k)] && y < layout.top[size_t(k) + 1]) return k;
    }
    return -1;
}

// The point the arrow keys move the pointer to so that option k lights up.
void OptionPoint(const OptionLayout& layout, int k, int& x, int& y) {
    x = layout.menu ? layout.left : layout.left + 1;
    y = layout.top[size_t(k)];
}

// The text window comes on (at once when it was on already, else with the window effect) with the page
// as it is; the menu layout's background is painted by its first string.
void ShowWindowForSelection(EngineState& state, bool menu) {
    if (menu) return;
    TextWindow& w = state.textWindow;
    const bool shown = w.windowShown;
    w.composeWindow = true;
    RefreshScene(state, std::nullopt);
    if (shown) RunEffect(state, 1, 0, std::string(), std::nullopt);
    else RunWindowEffect(state, ClipRect{w.windowLeft, w.windowTop, w.windowRight + 2, w.windowBottom + 2});
}

class SelectionRun {
public:
    SelectionRun(EngineState& state, std::span<const std::string_view> texts, const SelectionLook& look)
        : state_(state), texts_(texts), look_(look) {}

    int Run(TextCursor at);

private:
    void Highlight(int k);
    void MoveByKey(int step);
    bool RightClickOrEscape(int& result);
    void OpenLookback();

    EngineState& state_;
    std::span<const std::string_view> texts_;
    const SelectionLook& look_;
    OptionLayout layout_;
    int hovered_ = -1;
    bool keyMoved_ = false;
    uint32_t lastKeyMove_ = 0;
};

// Moves the highlight to option k (−1: none), redrawing only the two options concerned.
void SelectionRun::Highlight(int k) {
    if (k == hovered_) return;
    if (k >= 0) PlaySystemSound(state_, look_.moveSound);
    if (hovered_ >= 0) DrawOption(state_, layout_, texts_[size_t(hovered_)], hovered_, look_.normalColour);
    if (k >= 0) DrawOption(state_, layout_, texts_[size_t(k)], k, look_.highlightedColour);
    hovered_ = k;
}

void SelectionRun::MoveByKey(int step) {
    const uint32_t now = state_.platform->Ticks();
    if (keyMoved_ && now - lastKeyMove_ < kKeyRepeatMs) return;
    keyMoved_ = true;
    lastKeyMove_ = now;
    const int n = layout_.count;
    const int target = hovered_ < 0 ? (step > 0 ? 0 : n - 1) : (hovered_ + step + n) % n;
    int x = 0, y = 0;
    OptionPoint(layout_, target, x, y);
    MovePointerTo(state_, x, y);
}

// A right click or Esc: the menu layout gives up; the window layout hands over to the right-click
// functions and goes on unless they started a subroutine or asked for a reset. True when the run ends.
bool SelectionRun::RightClickOrEscape(int& result) {
    while (KeyHeldInFront(state_, Key::Escape)) PumpMessage(state_);
    state_.input.rightClick = false;
    const int was = hovered_;
    if (was >= 0) DrawOption(state_, layout_, texts_[size_t(was)], was, look_.normalColour);
    hovered_ = -1;
    if (look_.menu) {
        PlaySystemSound(state_, look_.cancelSound);
        result = kSelectionAbandoned;
        return true;
    }
    state_.waits.rightClickSubroutineEntered = false;
    OpenRightClickMenu(state_, kRightClickCall);
    if (state_.waits.rightClickSubroutineEntered || ResetRequested(state_)) {
        result = kSelectionAbandoned;
        return true;
    }
    // The option under the pointer lights up again.
    PostPointerMove(state_);
    return false;
}

// The wheel turned away from the player: the earlier pages are read back, then the options are lit again
// by the pointer.
void SelectionRun::OpenLookback() {
    Highlight(-1);
    OpenLookbackDisplay(state_);
    state_.window.lastMessage = WindowMessage::None;
    PostPointerMove(state_);
}

int SelectionRun::Run(TextCursor at) {
    InputState& input = state_.input;
    PlaySystemSound(state_, look_.openSound);
    state_.hooks.resumeWaitPending = false;
    input.skipMode = false;
    ShowWindowForSelection(state_, look_.menu);
    layout_ = look_.menu ? LayOutCentred(state_, texts_, look_.normalColour)
                         : LayOutInWindow(state_, texts_, at, look_.normalColour);
    UpdateWindow(state_);

    DropQueuedClicks(state_);
    input.click = input.rightClick = false;
    PostPointerMove(state_);
    while (!state_.life.menuResetRequested) {
        if (PumpMessage(state_)) {
            int x = 0, y = 0;
            if (PointerOfLastMessage(state_, x, y)) Highlight(OptionAt(layout_, x, y));
            if (!look_.menu && state_.window.lastMessage == WindowMessage::Wheel && input.lastEventValue > 0)
                OpenLookback();
        }
        if (KeyHeldInFront(state_, Key::Up)) MoveByKey(-1);
        else if (KeyHeldInFront(state_, Key::Down)) MoveByKey(+1);
        if (input.click) {
            input.click = false;
            if (hovered_ >= 0) {
                const int chosen = hovered_;
                PlaySystemSound(state_, look_.chooseSound);
                DrawOption(state_, layout_, texts_[size_t(chosen)], chosen, look_.normalColour);
                UpdateWindow(state_);
                return chosen;
            }
        }
        if (input.rightClick || KeyHeldInFront(state_, Key::Escape)) {
            int result = 0;
            if (RightClickOrEscape(result)) return result;
        }
        if (!look_.menu) AnimateCells(state_);
    }
    return 0;
}

}  // namespace

SelectionLook ScriptSelectionLook(const EngineState& state) {
    const SelectionState& s = state.selections;
    SelectionLook look;
    look.highlightedColour = s.highlightedColour;
    look.normalColour = s.normalColour;
    look.openSound = s.openSound;
    look.moveSound = s.moveSound;
    look.chooseSound = s.chooseSound;
    return look;
}

int RunSelection(EngineState& state, std::span<const std::string_view> texts, TextCursor at,
                 const SelectionLook& look) {
    if (texts.empty()) return kSelectionAbandoned;
    SelectionRun run(state, texts.first(std::min(texts.size(), kMaxSelectionOptions)), look);
    return run.Run(at);
}

}  // namespace vantrelle
