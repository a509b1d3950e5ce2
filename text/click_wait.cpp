// The click wait: the player's go-ahead at "@", "\" and the click commands, with the animated click cursor,
// skip mode, automatic mode, auto-click and the right click during text waits.
#include <cstdint>
#include <cstdlib>

#include "core/engine_state.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "persist/persistent_records.h"
#include "sound/sound_channels.h"
#include "text/right_click.h"
#include "text/waits.h"

namespace vantrelle {

namespace {

using platform::Key;

// The cursor of the current wait: its picture and the screen area it covers with the save-under.
struct ShownCursor {
    Surface* image = nullptr;  // nullptr: no cursor in this wait
    int x = 0;
    int y = 0;
    int cellWidth = 0;
    int height = 0;
};

ShownCursor PrepareCursor(EngineState& state) {
    WaitState& waits = state.waits;
    ShownCursor cursor;
    if (waits.cursorKind < 1 || waits.cursorKind > 2) return cursor;
    cursor.image = &state.cursors.click[size_t(waits.cursorKind - 1)].surface;
    cursor.x = waits.cursorX;
    cursor.y = waits.cursorY;
    cursor.cellWidth = cursor.image->CellWidth();
    cursor.height = cursor.image->height;
    // The screen under the cursor, one pixel wider and taller than a cell, as the cursor's rectangle is
    // copied to the window with its inclusive right and bottom edges.
    waits.saveUnder.Reset();
    if (waits.saveUnder.CreateBlank(cursor.cellWidth + 1, cursor.height + 1, 24))
        waits.saveUnder.BitBlt(0, 0, cursor.cellWidth + 1, cursor.height + 1, state.surfaces.display, cursor.x, cursor.y);
    return cursor;
}

ClipRect CursorArea(const ShownCursor& cursor) {
    return ClipRect{cursor.x, cursor.y, cursor.x + cursor.cellWidth, cursor.y + cursor.height};
}

// Puts the screen under the cursor back into the display surface (and the window when `show`).
void RestoreUnderCursor(EngineState& state, const ShownCursor& cursor, bool show) {
    const Surface& under = state.waits.saveUnder;
    state.surfaces.display.BitBlt(cursor.x, cursor.y, under.width, under.height, under, 0, 0);
    if (!show) return;
    CopyToWindow(state, state.surfaces.display, CursorArea(cursor));
    UpdateWindow(state);
}

// Moves the cursor to its next cell when the cell's time is over and draws it; a cursor of one cell is
// never shown. Only the cursor's own small rectangle is restored and drawn, never the scene.
// A cursor given one duration per cell (cellDuration −1) keeps each cell for its own time; compared as the
// single duration is, the −1 would never let such a cursor move.
uint32_t CurrentCellDuration(const Surface& image) {
    if (image.cellDuration != -1) return uint32_t(image.cellDuration);
    if (image.cell >= 0 && size_t(image.cell) < image.cellDurations.size()) return uint32_t(image.cellDurations[size_t(image.cell)]);
    return uint32_t(-1);
}

void AnimateCursor(EngineState& state, const ShownCursor& cursor) {
    Surface& image = *cursor.image;
    const uint32_t now = state.platform->Ticks();
    if (image.cellCount <= 1 || !(CurrentCellDuration(image) < now - image.animStartTime)) return;
    image.cell += image.cellStep;
    if (image.cell < 0 || image.cell >= image.cellCount) {
        switch (image.animMode) {
        case 0: image.cell = 0; break;
        case 1:
            // Played once: the last cell stays as it was drawn.
            image.cell = image.cellCount - 1;
            image.animStartTime = now;
            return;
        case 2:
            image.cellStep = -image.cellStep;
            image.cell += 2 * image.cellStep;
            break;
        default: image.cell = image.cellCount - 1; break;
        }
    }
    RestoreUnderCursor(state, cursor, false);
    const ClipRect cell{cursor.x, cursor.y, cursor.x + cursor.cellWidth - 1, cursor.y + cursor.height - 1};
    image.Blit(state.surfaces.display, cell, cursor.x, cursor.y, state.screen.width, state.screen.height);
    CopyToWindow(state, state.surfaces.display, CursorArea(cursor));
    UpdateWindow(state);
    image.animStartTime = now;
}

// The time the automatic mode gives a wait: autoModeTime ms, or |autoModeTime| ms per character of the
// last display line when negative.
bool AutoModeTimeOver(const EngineState& state, uint32_t start) {
    const int64_t elapsed = int64_t(state.platform->Ticks() - start);
    const int t = state.waits.autoModeTime;
    const int64_t needed = t >= 0 ? int64_t(t) : int64_t(state.textOutput.lineCharacters) * std::llabs(int64_t(t));
    return elapsed >= needed;
}


enum class RightClickOutcome { WaitGoesOn, LeaveWait };

// A right click or Esc during a text wait hands over to the right-click functions. The wait is left at
// once (without its end-of-wait actions) after a right-click subroutine, a reset or an abandoned line.
RightClickOutcome HandleRightClick(EngineState& state, const ShownCursor& cursor) {
    // The key state only changes as events are taken, so the release is waited for by pumping.
    while (KeyHeldInFront(state, Key::Escape)) PumpMessage(state);
    state.input.rightClick = false;
    const bool subroutine = state.hooks.rightClickMode == RightClickMode::Subroutine;
    if (subroutine) RestoreUnderCursor(state, cursor, true);
    OpenRightClickMenu(state, kRightClickCall);
    if ((subroutine && state.waits.rightClickSubroutineEntered) || ResetRequested(state) || state.textOutput.abortLine)
        return RightClickOutcome::LeaveWait;
    return RightClickOutcome::WaitGoesOn;
}

void EndOfWait(EngineState& state, const ShownCursor& cursor) {
    WaitState& waits = state.waits;
    if (!state.input.skipMode) PlaySystemSound(state, waits.clickVoices[waits.cursorKind == 2 ? 1 : 0]);
    if (cursor.image == nullptr) return;
    RestoreUnderCursor(state, cursor, true);
    waits.cursorKind = 0;
}

}  // namespace

bool AutoModeEnds(EngineState& state, uint32_t start) {
    // A voice of the music stream (`mv`) is stopped once it has ended.
    if (MusicVoiceOpen(state)) {
        if (!Mp3Completed(state)) return false;
        StopMp3Channel(state);
        return AutoModeTimeOver(state, start);
    }
    return !WaveChannelPlaying(state) && AutoModeTimeOver(state, start) && !VoiceChannelPlaying(state);
}

void ClickWait(EngineState& state) {
    WaitState& waits = state.waits;
    InputState& input = state.input;
    waits.rightClickSubroutineEntered = false;
    PumpMessageNoSleep(state);
    DropQueuedClicks(state);
    input.click = input.rightClick = false;
    if (!waits.autoClick && (SkipKeyHeld(state) || input.skipMode)) return;

    const ShownCursor cursor = PrepareCursor(state);
    const uint32_t start = state.platform->Ticks();
    if (ResetRequested(state)) return;
    bool recordsSaved = false;
    while (true) {
        const uint32_t now = state.platform->Ticks();
        if (!recordsSaved && now - start > 1000) {
            // A long wait is a good moment to keep the records safe against a crash or power loss.
            PersistAll(state);
            recordsSaved = true;
        }
        if (input.autoMode && AutoModeEnds(state, start)) break;
        if (waits.autoClick && int64_t(now - start) >= int64_t(waits.autoClickTime)) break;
        EngineSleep(state, 2);
        PumpMessageNoSleep(state);
        if (!waits.autoClick) {
            if (input.click || SkipKeyHeld(state)) {
                input.click = false;
                break;
            }
            if (input.skipMode) break;
        }
        if (cursor.image != nullptr && !waits.autoClick && (input.rightClick || KeyHeldInFront(state, Key::Escape))) {
            if (HandleRightClick(state, cursor) == RightClickOutcome::LeaveWait) return;
        }
        if (cursor.image != nullptr && state.window.lastMessage == WindowMessage::Wheel && input.lastEventValue > 0) {
            OpenLookbackDisplay(state);
            // A wheel turn over an empty log is answered too: the next pass must not open it again.
            state.window.lastMessage = WindowMessage::None;
            if (ResetRequested(state)) return;
        }
        AnimateCells(state);
        if (cursor.image != nullptr) AnimateCursor(state, cursor);
        if (ResetRequested(state)) return;
    }
    EndOfWait(state, cursor);
}

}  // namespace vantrelle
