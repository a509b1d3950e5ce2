// The button table, the hit test and the hover pictures, and the button waits.
#include "text/buttons.h"

#include <algorithm>
#include <string>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/message_pump.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "persist/persistent_records.h"
#include "sound/sound_channels.h"
#include "text/button_sprites.h"
#include "text/lookback.h"
#include "text/pointer_moves.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

using platform::Key;
namespace result = button_result;

// A reported key is waited for until it is released, at most this long, so a held key is reported once.
constexpr uint32_t kKeyReleaseMs = 125;
// The arrow keys move the pointer between buttons at most this often.
constexpr uint32_t kKeyRepeatMs = 125;
// A wait longer than this is a good moment to write the persistent records.
constexpr uint32_t kRecordsAfterMs = 1000;

bool IsSpriteKind(ButtonKind kind) { return kind == ButtonKind::Sprite || kind == ButtonKind::Extended; }

ClipRect EntryRect(const ButtonEntry& e) { return ClipRect{e.x, e.y, e.right, e.bottom}; }

// A caption at pixel (x, y); DrawString reads 0 as the first cell, so the edge pixel stands in for it.
void DrawCaption(EngineState& state, const ButtonEntry& e, uint32_t colour) {
    const SelectionState& s = state.selections;
    // An entry whose text index lies outside the list draws nothing.
    if (e.caption < 0 || e.caption >= int(s.customTexts.size())) return;
    // Negative values tell DrawString to take pixels instead of cells: x = 120 is passed as −120,
    // and x = 0 as −1.
    int column = -std::max(1, e.x);
    int line = -std::max(1, e.y);
    DrawString(state, s.customTexts[size_t(e.caption)], column, line, colour);
}

// The key reports in the order they are tested, with the switch that asks for each.
struct KeyReport {
    Key key;
    int code;
    // A pointer to member, so one loop can read the right switch of whichever KeyReports it is
    // given.
    bool KeyReports::*wanted;
};
// The order matters when several keys are held: the first wanted one ends the wait.
constexpr KeyReport kReports[] = {
    {Key::PageUp, result::kPageUp, &KeyReports::pageUp},  // getpage also reports PageUp (below)
    {Key::PageDown, result::kPageDown, &KeyReports::page},
    {Key::Insert, result::kInsert, &KeyReports::insert},
    {Key::Z, result::kZ, &KeyReports::zxc},
    {Key::X, result::kX, &KeyReports::zxc},
    {Key::C, result::kC, &KeyReports::zxc},
};

// One object serves one wait. Run prepares the screen and the input, draws the captions, then
// loops: first the tests that need no input, then one message, the hover, the keys, the clicks.
// Its exits go through Finish, except the early skip and the time-out, which treat the measured
// time differently.
class ButtonWaitRun {
public:
    ButtonWaitRun(EngineState& state, ButtonWaitKind kind) : state_(state), kind_(kind) {}
    int Run(int* clickedIndex);

private:
    bool TextVariant() const { return kind_ == ButtonWaitKind::Text; }
    bool Skipping() const;
    void Prepare();
    int HitTest(int x, int y) const;
    void SetHovered(int index);
    void Unhighlight(const ButtonEntry& e, bool noneNow);
    void Highlight(const ButtonEntry& e);
    void MoveToNeighbour(int step);
    bool TimeOutTaken();
    bool KeyReported(int& code);
    bool ReportedKeyHeld(Key key);
    void WaitForRelease(Key key, bool capped);
    void ClearCaptions();
    int Finish(int code);

    EngineState& state_;
    ButtonWaitKind kind_;
    // Index into the button table, −1 for none. It is what a click answers with, so a click counts
    // for the button last highlighted.
    int hovered_ = -1;
    bool captionsDrawn_ = false;
    bool enterReleased_ = false;
    // Tells whether lastKeyMove_ holds a real time yet; without it the first arrow key could be
    // held back by the initial 0.
    bool keyMoved_ = false;
    uint32_t lastKeyMove_ = 0;
    uint32_t start_ = 0;
};

// Automatic clicking overrules the skip mode but not a skip key held down.
bool ButtonWaitRun::Skipping() const {
    return (state_.input.skipMode && !state_.waits.autoClick) || SkipKeyHeld(state_);
}

void ButtonWaitRun::Prepare() {
    ButtonState& b = state_.buttons;
    InputState& input = state_.input;
    if (kind_ == ButtonWaitKind::Plain && !b.keepWindow) HideTextWindow(state_);
    // A text wait keeps the skip mode, because skipping is one of the things that end it.
    if (kind_ != ButtonWaitKind::Text) input.skipMode = false;
    // A skip asked for from the menu just before a selection must not run past it.
    if (kind_ == ButtonWaitKind::Selection) TakeQueuedEvent(state_, kQueuedMenuCommands);
    // A click made before the wait turns off auto and skip mode in a text wait. This must come
    // before the next line, which throws those same events away.
    if (TextVariant() && TakeQueuedEvent(state_, kQueuedLeftButtonUp | kQueuedRightButtonUp))
        input.autoMode = input.skipMode = false;
    DropQueuedEvents(state_, kQueuedLeftButtonUp | kQueuedRightButtonUp | kQueuedCharacters);
    PumpMessageNoSleep(state_);
    // Cleared after the message pump, which may itself have noted a click; a click from before the
    // wait must not choose a button.
    input.click = input.rightClick = false;
    ShowSpriteButtonsAtRest(state_);
}

int ButtonWaitRun::HitTest(int x, int y) const { return ButtonAt(state_, x, y); }

void ButtonWaitRun::Unhighlight(const ButtonEntry& e, bool noneNow) {
    ScreenSurfaces& surfaces = state_.surfaces;
    switch (e.kind) {
    case ButtonKind::Image:
        // The scene holds the picture without the highlight, so copying the button's rectangle
        // back from it undoes the hover.
        surfaces.display.BitBlt(e.x, e.y, e.w, e.h, surfaces.scene, e.x, e.y);
        // Nothing is copied when no part of the rectangle lies on the screen.
        if (const auto rect = ClampToScreen(state_, EntryRect(e))) CopyToWindow(state_, surfaces.display, *rect);
        UpdateWindow(state_);
        break;
    case ButtonKind::Caption: DrawCaption(state_, e, state_.selections.normalColour); break;
    case ButtonKind::Sprite:
    case ButtonKind::Extended: ShowSpriteButtonNormal(state_, e, noneNow); break;
    }
}

void ButtonWaitRun::Highlight(const ButtonEntry& e) {
    ScreenSurfaces& surfaces = state_.surfaces;
    switch (e.kind) {
    case ButtonKind::Image:
        surfaces.display.BitBlt(e.x, e.y, e.w, e.h, state_.buttons.image, e.sourceX, e.sourceY);
        if (const auto rect = ClampToScreen(state_, EntryRect(e))) CopyToWindow(state_, surfaces.display, *rect);
        UpdateWindow(state_);
        break;
    case ButtonKind::Caption: DrawCaption(state_, e, state_.selections.highlightedColour); break;
    case ButtonKind::Sprite:
    case ButtonKind::Extended: ShowSpriteButtonHovered(state_, e); break;
    }
}

void ButtonWaitRun::SetHovered(int index) {
    // Pointer moves within one button stop here, so its picture is not redrawn and its command
    // string does not run again.
    if (index == hovered_) return;
    const ButtonState& b = state_.buttons;
    // The old button is restored before the new one is drawn; the other way round, the restore
    // would wipe part of the new highlight where the two overlap.
    if (hovered_ >= 0 && hovered_ < b.count) Unhighlight(b.entries[size_t(hovered_)], index < 0);
    hovered_ = index;
    if (index >= 0) Highlight(b.entries[size_t(index)]);
}

// Up and Down without the cursor report: the pointer goes to the previous or next button on the screen
// (x and y both above 0), wrapping at both ends.
void ButtonWaitRun::MoveToNeighbour(int step) {
    const uint32_t now = state_.platform->Ticks();
    // The unsigned difference stays right when the tick counter wraps around to 0.
    if (keyMoved_ && now - lastKeyMove_ < kKeyRepeatMs) return;
    keyMoved_ = true;
    lastKeyMove_ = now;
    const ButtonState& b = state_.buttons;
    const auto reachable = [&](int i) {
        // Buttons hidden by the mask are passed over, and so are those outside the screen's width,
        // such as a delbtn entry on a screen no wider than 999.
        const ButtonEntry& e = b.entries[size_t(i)];
        return e.x > 0 && e.y > 0 && e.x < state_.screen.width && e.number > b.mask;
    };
    int target = hovered_;
    for (int tries = 0; tries < b.count; ++tries) {
        // With nothing hovered, Down starts at the first button and Up at the last. Otherwise the
        // index wraps: of 4 buttons, Up from 0 gives (0 - 1 + 4) % 4 = 3.
        if (target < 0) target = step > 0 ? 0 : b.count - 1;
        else target = (target + step + b.count) % b.count;
        if (reachable(target)) break;
        // Every button was tried and none can be reached, so the pointer stays where it is.
        if (tries == b.count - 1) return;
    }
    // With an empty table the loop does not run and the target is still −1.
    if (target < 0 || !reachable(target)) return;
    const ButtonEntry& e = b.entries[size_t(target)];
    int x = e.x, y = e.y;
    // The corner of a sprite may be transparent, and there transbtn would find no button under the
    // pointer.
    if (b.transparentHit && IsSpriteKind(e.kind)) FirstOpaquePixel(state_, e.sprite, x, y);
    // hovered_ is not touched here; it changes when a pointer message reaches SetHovered.
    MovePointerTo(state_, x, y);
}

bool ButtonWaitRun::TimeOutTaken() {
    const ButtonState& b = state_.buttons;
    // The limit itself still counts as waiting: with 1000 the wait ends once more than 1000 ms
    // have passed.
    if (b.timeOut < 0 || state_.platform->Ticks() - start_ <= uint32_t(b.timeOut)) return false;
    // btntime2 lets a voice finish first.
    if (b.timeOutWaitsForVoice && VoiceChannelPlaying(state_)) return false;
    PersistAll(state_);
    return true;
}

// With `capped` the loop gives up after kKeyReleaseMs, so a key held longer can be reported again
// by the next wait; without it the loop lasts until the key is up. Messages are pumped meanwhile.
void ButtonWaitRun::WaitForRelease(Key key, bool capped) {
    const uint32_t start = state_.platform->Ticks();
    while (KeyHeldInFront(state_, key) && (!capped || state_.platform->Ticks() - start < kKeyReleaseMs))
        PumpMessage(state_);
    // The key's typed characters are dropped so that they do not act as input later.
    DropQueuedEvents(state_, kQueuedCharacters);
}

bool ButtonWaitRun::ReportedKeyHeld(Key key) {
    if (!KeyHeldInFront(state_, key)) return false;
    WaitForRelease(key, true);
    return true;
}

// The keys the script asked for, in their order; true with `code` when one ends the wait.
bool ButtonWaitRun::KeyReported(int& code) {
    const ButtonState& b = state_.buttons;
    const KeyReports& keys = b.keys;
    // With getcursor the arrow keys are reports, tested further down, and must not move the
    // pointer as well.
    if (!keys.cursor) {
        if (KeyHeldInFront(state_, Key::Up)) MoveToNeighbour(-1);
        else if (KeyHeldInFront(state_, Key::Down)) MoveToNeighbour(+1);
    }
    for (const KeyReport& r : kReports) {
        const bool wanted = keys.*r.wanted || (r.key == Key::PageUp && keys.page);
        if (wanted && ReportedKeyHeld(r.key)) return code = r.code, true;
    }
    // Looked at on every pass, even when Enter is not asked for.
    const bool enterHeld = KeyHeldInFront(state_, Key::Return);
    if (!enterHeld) enterReleased_ = true;
    // Enter still held from before the wait is not a report.
    if (keys.enter && enterReleased_ && ReportedKeyHeld(Key::Return)) return code = result::kEnter, true;
    if (keys.tab && ReportedKeyHeld(Key::Tab)) return code = result::kTab, true;
    if (keys.function) {
        // The codes count downwards from F1: F1 gives kF1 and F3 gives kF1 - 2.
        for (int f = 0; f < 12; ++f)
            if (ReportedKeyHeld(Key(int(Key::F1) + f))) return code = result::kF1 - f, true;
    }
    if (keys.cursor) {
        if (ReportedKeyHeld(Key::Up)) return code = result::kUp, true;
        if (ReportedKeyHeld(Key::Right)) return code = result::kRight, true;
        if (ReportedKeyHeld(Key::Down)) return code = result::kDown, true;
        if (ReportedKeyHeld(Key::Left)) return code = result::kLeft, true;
    }
    if (b.escSpaceReported && !b.spaceIsClick && KeyHeldInFront(state_, Key::Space)) {
        // Waits for the release without a limit, unlike the keys above.
        WaitForRelease(Key::Space, false);
        // Space typed as a character also counted as a click; the report stands instead.
        state_.input.click = false;
        return code = result::kSpace, true;
    }
    if (b.escSpaceReported && KeyHeldInFront(state_, Key::Escape)) {
        WaitForRelease(Key::Escape, false);
        // With escoutcursor and a button hovered, Escape only leads the pointer away and the wait
        // goes on; with nothing hovered it ends the wait as usual.
        if (!b.escapeMovesPointer || hovered_ < 0) return code = result::kEscape, true;
        MovePointerTo(state_, b.escapeX, b.escapeY);
    }
    return false;
}

// Captions drawn for a plain or text wait go with the page they were drawn on.
void ButtonWaitRun::ClearCaptions() {
    // A selection's captions are left for the caller of that wait to deal with.
    if (!captionsDrawn_ || kind_ == ButtonWaitKind::Selection) return;
    captionsDrawn_ = false;
    ClearTextPage(state_);
    StartLookbackPage(state_);
}

int ButtonWaitRun::Finish(int code) {
    ClearCaptions();
    state_.buttons.lastWaitMs = state_.platform->Ticks() - start_;
    return code;
}

int ButtonWaitRun::Run(int* clickedIndex) {
    ButtonState& b = state_.buttons;
    // Set before anything can return, so the caller finds −1 for every end that is not a click on
    // a button.
    if (clickedIndex != nullptr) *clickedIndex = -1;
    InputState& input = state_.input;
    Prepare();
    // Leaves without Finish: no caption is drawn yet and start_ is not set, so lastWaitMs keeps
    // the value of the wait before.
    if (TextVariant() && Skipping()) return 0;
    for (int i = 0; i < b.count; ++i) {
        const ButtonEntry& e = b.entries[size_t(i)];
        if (e.kind != ButtonKind::Caption) continue;
        DrawCaption(state_, e, state_.selections.normalColour);
        captionsDrawn_ = true;
    }
    UpdateWindow(state_);
    // Sends the loop a pointer message, so a button already under a resting pointer lights up
    // without a movement.
    PostPointerMove(state_);
    // Taken after the preparations and the captions, so their time counts neither for the time-out
    // nor for getbtntimer.
    start_ = state_.platform->Ticks();
    bool recordsSaved = false;
    while (true) {
        if (TextVariant() && Skipping()) return Finish(0);
        if (ResetRequested(state_)) return Finish(0);
        const uint32_t now = state_.platform->Ticks();
        if (!recordsSaved && now - start_ > kRecordsAfterMs) {
            PersistAll(state_);
            recordsSaved = true;
        }
        if (TimeOutTaken()) {
            // Stores the limit, not the measured time: with btntime2 5000 and a voice that lasted
            // 8 seconds, getbtntimer still answers 5000.
            b.lastWaitMs = uint32_t(b.timeOut);
            ClearCaptions();
            // With usewheel the plain time-out code already stands for one wheel direction, so a
            // real time-out needs a code of its own.
            return b.wheelReported ? result::kTimeOutWithWheel : result::kTimeOut;
        }
        if (TextVariant()) {
            if (input.autoMode && AutoModeEnds(state_, start_)) return Finish(0);
            if (state_.waits.autoClick && int64_t(now - start_) >= int64_t(state_.waits.autoClickTime)) return Finish(0);
        }
        const bool handled = PumpMessage(state_);
        // Copied at once, because KeyReported can pump further messages, and the wheel test below
        // needs this one.
        const WindowMessage message = state_.window.lastMessage;
        int x = 0, y = 0;
        if (handled && PointerOfLastMessage(state_, x, y)) {
            // Comes before the hover, so a pointer that has left the area does not light up a
            // button there.
            if ((b.area > 0 && y < b.area) || (b.area < 0 && y > -b.area)) {
                if (!b.keepWindow) {
                    // Every hover picture goes: the screen as the scene holds it.
                    state_.surfaces.display.BitBlt(0, 0, state_.screen.width, state_.screen.height,
                                                   state_.surfaces.scene, 0, 0);
                    CopyWholeToWindow(state_, state_.surfaces.display);
                    UpdateWindow(state_);
                }
                return Finish(result::kLeftArea);
            }
            SetHovered(HitTest(x, y));
        }
        int code = 0;
        // Tested before the clicks: if a key and a click arrive in the same pass, the key is the
        // answer.
        if (KeyReported(code)) return Finish(code);
        // The state of the mouse button is read directly, so the focus is needed to leave out
        // presses meant for another window.
        const bool pressed = b.pressEnds && state_.platform->HasFocus() &&
                             state_.platform->IsMouseButtonDown(platform::MouseButton::Left);
        // Leaves the loop with hovered_ as the choice. A press and a click share the code after
        // the loop.
        if (pressed || input.click) break;
        if (handled && b.wheelReported && message == WindowMessage::Wheel)
            return Finish(input.lastEventValue > 0 ? result::kTimeOut : result::kWheelTowards);
        if (input.rightClick) {
            input.rightClick = false;
            return Finish(result::kRightClick);
        }
        AnimateCells(state_);
    }
    // Used up here, so the same click does not also answer the next wait.
    input.click = false;
    // A click beside every button gives 0, with the clicked index left at −1.
    if (hovered_ < 0 || hovered_ >= b.count) return Finish(0);
    if (clickedIndex != nullptr) *clickedIndex = hovered_;
    return Finish(b.entries[size_t(hovered_)].number);
}

}  // namespace

int ButtonAt(const EngineState& state, int x, int y) {
    const ButtonState& b = state.buttons;
    // From the last button to the first, so where two overlap the one defined later is hit.
    for (int i = b.count - 1; i >= 0; --i) {
        const ButtonEntry& e = b.entries[size_t(i)];
        // Both edges belong to the button: x = 100 and right = 149 cover 50 columns. A width of 0
        // puts right below x, and such a button cannot be hit.
        if (e.number <= b.mask || x < e.x || x > e.right || y < e.y || y > e.bottom) continue;
        // A transparent pixel lets the search go on, so a button underneath can still be hit.
        if (b.transparentHit && IsSpriteKind(e.kind) && SpriteTransparentAt(state, e.sprite, x - e.x, y - e.y)) continue;
        return i;
    }
    return -1;
}

// Drops the picture and the time-out but leaves the table and the other switches as they are.
void ResetButtonsForReset(EngineState& state) {
    ButtonState& b = state.buttons;
    b.image.Reset();
    b.imageName.clear();
    b.timeOut = -1;
}

void AddButton(EngineState& state, const ButtonEntry& entry) {
    ButtonState& b = state.buttons;
    if (b.count >= kMaxButtons)
        ReportError(state, "エラー", "ボタン定義がオーバーフローしました。btndef命令は適切に使われていますか？");
    // The entry is copied whole into the table, so the caller's own may go away afterwards.
    ButtonEntry& e = b.entries[size_t(b.count++)];
    e = entry;
    // The last column inside the button: x = 100 with a width of 50 gives 149. The sum is made in
    // 64 bits and clamped, as the script may pass any numbers.
    e.right = int(std::clamp<int64_t>(int64_t(e.x) + e.w - 1, INT32_MIN, INT32_MAX));
    e.bottom = int(std::clamp<int64_t>(int64_t(e.y) + e.h - 1, INT32_MIN, INT32_MAX));
}

int ButtonWait(EngineState& state, ButtonWaitKind kind, int* clickedIndex) {
    ButtonWaitRun run(state, kind);
    return run.Run(clickedIndex);
}

// A loop of its own for the links in the text, with neither time-out nor key reports. It returns
// the number of the clicked link, 0 for a click beside them or a reset, and −1 for a right click.
int TextButtonWait(EngineState& state) {
    InputState& input = state.input;
    ScreenSurfaces& surfaces = state.surfaces;
    const TextOutputState& out = state.textOutput;
    const int pitchY = state.textWindow.pitchY;
    input.skipMode = false;
    DropQueuedClicks(state);
    input.click = input.rightClick = false;
    // The screen without underlines, to put back what an underline covered. Kept apart from the btndef
    // picture, which stays as the script loaded it.
    Surface backup;
    backup.CreateBlank(state.screen.width, state.screen.height, 24);
    backup.BitBlt(0, 0, state.screen.width, state.screen.height, surfaces.display, 0, 0);
    // The line's full height from the link's top: y = 100 with a pitch of 30 covers rows 100 to
    // 129. An underline lies within it, so restoring the strip removes it.
    const auto strip = [&](const TextButtonEntry& e) { return ClipRect{e.xStart, e.y, e.xEnd, e.y + pitchY - 1}; };
    const auto show = [&](ClipRect r) {
        if (const auto cut = ClampToScreen(state, r)) CopyToWindow(state, surfaces.display, *cut);
        UpdateWindow(state);
    };
    PostPointerMove(state);
    int hovered = -1;
    while (true) {
        int x = 0, y = 0;
        if (PumpMessage(state) && PointerOfLastMessage(state, x, y)) {
            int now = -1;
            // The count is held to the size of the list, and the search runs backwards so that the
            // later link wins.
            for (int i = std::min(out.textButtonCount, int(out.textButtons.size())) - 1; i >= 0; --i) {
                const TextButtonEntry& e = out.textButtons[size_t(i)];
                if (x >= e.xStart && x <= e.xEnd - 1 && y >= e.y && y <= e.y + pitchY - 1) {
                    now = i;
                    break;
                }
            }
            if (now != hovered) {
                if (hovered >= 0) {
                    const ClipRect r = strip(out.textButtons[size_t(hovered)]);
                    // The old underline goes before a new one is drawn, so no more than one link
                    // is underlined at a time.
                    surfaces.display.BitBlt(r.left, r.top, r.right - r.left + 1, pitchY, backup, r.left, r.top);
                    show(r);
                }
                if (now >= 0) {
                    const TextButtonEntry& e = out.textButtons[size_t(now)];
                    const TextColour c = state.textWindow.linkColour;
                    // The underline takes the last two rows of the strip: with y = 100 and a pitch
                    // of 30, rows 128 and 129.
                    const int row = e.y + pitchY - 2;
                    // The colour is packed with red in the lowest byte: red 255, green 128, blue 0
                    // becomes 0x0080FF.
                    surfaces.display.FillRect(e.xStart, row, e.xEnd - 1, row + 1,
                                              uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16));
                    show(strip(e));
                }
                hovered = now;
            }
        }
        if (ResetRequested(state)) return 0;
        if (input.rightClick) {
            input.rightClick = false;
            return -1;
        }
        if (input.click) break;
        AnimateCells(state);
    }
    input.click = false;
    // A click with no link hovered gives 0.
    return hovered >= 0 ? out.textButtons[size_t(hovered)].number : 0;
}

bool IsTransparentAt(const Surface& picture, int x, int y, int cellOrCurrent) {
    // Whatever cannot be tested counts as not transparent, so the button then reacts over its
    // whole rectangle.
    if (picture.Empty() || (picture.paletteEntries != 0 && picture.paletteEntries != 256)) return false;
    const int cellWidth = picture.CellWidth();
    // Measured against one cell, not the whole picture, so the test cannot slip into the
    // neighbouring cell.
    if (x < 0 || y < 0 || x >= cellWidth || y >= picture.height) return false;
    const bool paletted = picture.paletteEntries == 256;
    if (!picture.HoldsRows(paletted ? 8 : 24)) return false;
    const int wanted = cellOrCurrent >= 0 ? cellOrCurrent : picture.cell;
    // A cell number past the end falls back to the last cell: a picture of one cell asked for cell
    // 1 is tested on cell 0.
    const int cell = std::clamp(wanted, 0, std::max(0, picture.cellCount - 1));
    const int bytes = paletted ? 1 : 3;
    const auto at = [&](int px, int py) { return picture.Row(py) + size_t(px) * size_t(bytes); };
    if (picture.transMode == ModeCopy) return false;
    if (picture.transMode == ModeAlpha) {
        // Each cell is stored as picture and mask side by side, so cells lie two widths apart and
        // the mask starts one width in: cell 1 of width 40 at x = 5 reads column 80 + 40 + 5 =
        // 125.
        const uint8_t* m = at(cell * 2 * cellWidth + cellWidth + x, y);
        // The mask's blue value decides. A palette index beyond the palette reads as 0, which
        // counts as visible.
        const uint8_t blue = paletted ? (size_t(*m) < picture.palette.size() ? picture.palette[*m].blue : 0) : m[0];
        // A bright mask is transparent: 255 is, 240 is not yet.
        return blue > 240;
    }
    // Without a mask the cells lie directly side by side: cell 2 of width 40 at x = 5 is column
    // 85.
    const uint8_t* p = at(cell * cellWidth + x, y);
    if (picture.transMode == ModeKeyColour) {
        // With a palette the index is compared, not the colour, so another index of the same
        // colour is still visible.
        if (paletted) return *p == uint8_t(picture.keyIndex);
        // The pixel's bytes are compared in the order blue, green, red.
        return p[0] == uint8_t(picture.keyBlue) && p[1] == uint8_t(picture.keyGreen) && p[2] == uint8_t(picture.keyRed);
    }
    // In the remaining modes a corner pixel of the whole picture gives the transparent colour: top
    // right for ModeRightUp, otherwise top left. It is the same pixel for every cell.
    const uint8_t* key = picture.transMode == ModeRightUp ? at(picture.width - 1, 0) : at(0, 0);
    return std::equal(p, p + bytes, key);
}

}  // namespace vantrelle
