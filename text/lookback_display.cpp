// The lookback display: earlier pages shown again in the text window, paged by the player.
#include <optional>
#include <string_view>

#include "core/engine_state.h"
#include "core/message_pump.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "sound/sound_channels.h"
#include "text/lookback.h"
#include "text/right_click.h"
#include "text/text_output.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {
namespace {

using platform::Key;

constexpr uint32_t kKeyRepeatMs = 125;
enum Button { kNone = 0, kOlder = 1, kNewer = 2 };

struct Display {
    EngineState& state;
    int page = 1;            // 1: the newest closed page
    bool windowOnScreen = false;
    Button highlighted = kNone;
    ClipRect olderRect{0, 0, -1, -1};  // empty until drawn
    ClipRect newerRect{0, 0, -1, -1};
    uint32_t lastKeyPage = 0;
    bool keyRepeatRunning = false;

    int PageCount() const { return int(state.lookback.pages.size()); }
    bool OlderExists() const { return page < PageCount(); }
    bool NewerExists() const { return page > 1; }
};

bool Inside(const ClipRect& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// The page's text in the text layer: a line feed starts the next line, "(base/ruby)" is a ruby group, every
// other pair of bytes one character in the lookback colour. What falls outside the text area is not drawn.
void DrawPageText(EngineState& state, std::string_view text) {
    const TextWindow& w = state.textWindow;
    const TextColour colour = state.lookbackSettings.colour;
    int column = 0, line = 0;
    size_t i = 0;
    auto drawCell = [&](uint8_t first, uint8_t second) {
        if (column < w.charsPerLine && line < w.lineCount) {
            int x = 0, y = 0;
            CellPosition(state, column, line, x, y);
            RenderGlyph(state, x, y, first, second, colour);
        }
        ++column;
    };
    while (i < text.size()) {
        const uint8_t b = uint8_t(text[i]);
        if (b == '\n') {
            ++line;
            column = 0;
            ++i;
        } else if (b == '(') {
            const size_t slash = text.find('/', i + 1);
            const size_t close = slash == std::string_view::npos ? slash : text.find(')', slash + 1);
            if (close == std::string_view::npos) {  // not a ruby group after all: shown as it stands
                drawCell(b, i + 1 < text.size() ? uint8_t(text[i + 1]) : ' ');
                i += 2;
                continue;
            }
            int x = 0, y = 0;
            CellPosition(state, column, line, x, y);
            const int startColumn = column;
            for (size_t k = i + 1; k + 1 <= slash; k += 2) drawCell(uint8_t(text[k]), k + 1 < slash ? uint8_t(text[k + 1]) : ' ');
            const int cells = column - startColumn;
            if (line < w.lineCount && startColumn < w.charsPerLine && cells > 0)
                DrawRuby(state, x, y, text.substr(slash + 1, close - slash - 1),
                         cells * (w.vertical ? w.pitchY : w.pitchX), colour);
            i = close + 1;
        } else {
            drawCell(b, i + 1 < text.size() ? uint8_t(text[i + 1]) : ' ');
            i += 2;
        }
    }
}

// The two buttons at the right edge of the window: the older-page one at the top right while an older
// page exists, the newer-page one at the bottom right while the page is not the newest.
// With lookbacksp two sprites stand for the buttons: shown while their direction has a page, cell 1 while
// highlighted.
void ShowSpriteButtons(Display& d) {
    EngineState& state = d.state;
    const LookbackSettings& settings = state.lookbackSettings;
    auto show = [&](int number, bool shown, bool lit, ClipRect& rect) {
        SpriteSlot& sprite = SpriteAt(state, number);
        if (!sprite.Loaded()) return;
        if (sprite.visible) MarkSpriteDirty(state, sprite);
        sprite.visible = shown;
        sprite.surface.cell = lit && sprite.surface.cellCount > 1 ? 1 : 0;
        if (!shown) return;
        MarkSpriteDirty(state, sprite);
        rect = ClipRect{sprite.x, sprite.y, sprite.x + sprite.VisibleWidth() - 1, sprite.y + sprite.Height() - 1};
    };
    show(settings.olderSprite, d.OlderExists(), d.highlighted == kOlder, d.olderRect);
    show(settings.newerSprite, d.NewerExists(), d.highlighted == kNewer, d.newerRect);
    if (state.scene.dirty.Empty()) return;
    const ClipRect changed = DirtyClip(state);
    RefreshScene(state, changed);
    RunEffect(state, 1, 0, {}, changed);
}

void HideSpriteButtons(EngineState& state) {
    for (const int number : {state.lookbackSettings.olderSprite, state.lookbackSettings.newerSprite}) {
        SpriteSlot& sprite = SpriteAt(state, number);
        if (sprite.Loaded() && sprite.visible) MarkSpriteDirty(state, sprite);
        sprite.visible = false;
    }
}

void DrawButtons(Display& d) {
    EngineState& state = d.state;
    const TextWindow& w = state.textWindow;
    d.olderRect = d.newerRect = ClipRect{0, 0, -1, -1};
    if (state.lookbackSettings.spriteButtons) return ShowSpriteButtons(d);
    auto draw = [&](Surface& image, bool top, ClipRect& rect) {
        if (image.Empty()) return;
        const int width = image.CellWidth(), height = image.height;
        const int x = w.windowRight - width + 1;
        const int y = top ? w.windowTop : w.windowBottom - height + 1;
        rect = ClipRect{x, y, x + width - 1, y + height - 1};
        image.Blit(state.surfaces.display, std::nullopt, x, y, state.screen.width, state.screen.height);
        CopyToWindow(state, state.surfaces.display, rect);
    };
    std::array<Surface, 4>& images = state.cursors.lookbackButtons;
    if (d.OlderExists()) draw(images[d.highlighted == kOlder ? 0 : 1], true, d.olderRect);
    if (d.NewerExists()) draw(images[d.highlighted == kNewer ? 2 : 3], false, d.newerRect);
    UpdateWindow(state);
}

void ShowPage(Display& d) {
    EngineState& state = d.state;
    state.textLayer.Clear();
    const std::string* text = LookbackPage(state, d.page);
    if (text) DrawPageText(state, *text);
    state.textWindow.composeWindow = true;
    RefreshScene(state, WindowRect(state));
    if (!d.windowOnScreen) {
        RunWindowEffect(state, WindowRect(state).value_or(ClipRect{0, 0, -1, -1}));
        d.windowOnScreen = true;
    } else {
        RunEffect(state, 1, 0, {}, WindowRect(state));
    }
    DrawButtons(d);
}

void ChangePage(Display& d, int page) {
    d.page = page;
    PlaySystemSound(d.state, d.state.lookbackSettings.voice);
    ShowPage(d);
}

// Pointer over a button: it lights up; the buttons are drawn again only when that changes.
void UpdateHighlight(Display& d) {
    int x = 0, y = 0;
    d.state.platform->PointerPosition(x, y);
    const Button now = Inside(d.olderRect, x, y) ? kOlder : Inside(d.newerRect, x, y) ? kNewer : kNone;
    if (now == d.highlighted) return;
    d.highlighted = now;
    if (!d.state.lookbackSettings.spriteButtons) {
        RefreshScene(d.state, WindowRect(d.state));
        RunEffect(d.state, 1, 0, {}, WindowRect(d.state));
    }
    DrawButtons(d);
}

enum class Step { Stay, Leave };

Step PageNewer(Display& d) {
    if (!d.NewerExists()) return Step::Leave;
    ChangePage(d, d.page - 1);
    return Step::Stay;
}

void PageOlder(Display& d) { ChangePage(d, d.OlderExists() ? d.page + 1 : d.page); }

// The held page keys page at most once every 125 ms; letting go of all four starts the repeat afresh.
Step HandleKeys(Display& d) {
    EngineState& state = d.state;
    const bool newer = KeyHeldInFront(state, Key::PageDown) || KeyHeldInFront(state, Key::Down);
    const bool older = KeyHeldInFront(state, Key::PageUp) || KeyHeldInFront(state, Key::Up);
    if (!newer && !older) {
        d.keyRepeatRunning = false;
        return Step::Stay;
    }
    const uint32_t now = state.platform->Ticks();
    if (d.keyRepeatRunning && now - d.lastKeyPage < kKeyRepeatMs) return Step::Stay;
    d.keyRepeatRunning = true;
    d.lastKeyPage = now;
    if (newer) return PageNewer(d);
    if (d.OlderExists()) ChangePage(d, d.page + 1);
    return Step::Stay;
}

Step HandleMessage(Display& d) {
    EngineState& state = d.state;
    InputState& input = state.input;
    switch (state.window.lastMessage) {
    case WindowMessage::MouseMove: UpdateHighlight(d); break;
    case WindowMessage::Wheel:
        if (input.lastEventValue > 0) PageOlder(d);
        else if (input.lastEventValue < 0 && PageNewer(d) == Step::Leave) return Step::Leave;
        break;
    default: break;
    }
    if (input.click) {
        input.click = false;
        if (d.highlighted == kOlder && d.OlderExists()) PageOlder(d);
        else if (d.highlighted == kNewer && d.NewerExists()) PageNewer(d);
        else return Step::Leave;
    }
    if (input.rightClick || KeyHeldInFront(state, Key::Escape)) {
        while (KeyHeldInFront(state, Key::Escape)) PumpMessage(state);
        input.rightClick = false;
        return Step::Leave;
    }
    return Step::Stay;
}

}  // namespace

int OpenLookbackDisplay(EngineState& state) {
    if (state.lookback.pages.empty()) {
        PlayMenuVoice(state, kVoiceEmptySlot);
        return 0;
    }
    // The page being written is kept aside and comes back when the display is left.
    const TextLayer pageText = state.textLayer;
    const bool composed = state.textWindow.composeWindow;
    Display d{state};
    DropQueuedEvents(state, kQueuedLeftButtonUp | kQueuedLeftButtonDown);
    state.input.click = state.input.rightClick = false;
    ShowPage(d);
    PostPointerMove(state);
    int result = 1;
    while (true) {
        if (ResetRequested(state)) {
            result = 0;
            break;
        }
        const bool handled = PumpMessage(state);
        if (handled && HandleMessage(d) == Step::Leave) break;
        if (HandleKeys(d) == Step::Leave) break;
        AnimateCells(state);
    }
    state.textLayer = pageText;
    state.textWindow.composeWindow = composed;
    if (state.lookbackSettings.spriteButtons) HideSpriteButtons(state);
    state.input.click = state.input.rightClick = false;
    // The message that ended the display has been answered; the wait that opened it must not see it again.
    state.window.lastMessage = WindowMessage::None;
    RefreshScene(state, std::nullopt);
    if (result == 1) RunWindowEffect(state, WindowRect(state).value_or(ClipRect{0, 0, -1, -1}));
    else RunEffect(state, 1, 0, {}, std::nullopt);
    return result;
}

}  // namespace vantrelle
