// The menu screens of the right-click functions: the yes/no question and the save and load slot lists,
// drawn with DrawString in the menu mode over the tinted scene.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/message_pump.h"
#include "graphics/effects.h"
#include "graphics/scene.h"
#include "persist/record_folder.h"
#include "persist/save_files.h"
#include "platform/clock_time.h"
#include "platform/file_status.h"
#include "platform/text_encoding.h"
#include "text/right_click.h"
#include "text/text_window.h"
#include "text/waits.h"

namespace vantrelle {
namespace {

using platform::Key;
constexpr uint32_t kKeyRepeatMs = 125;

// Packs the text colour as 0xRRGGBB, the form DrawString takes: r 255, g 128, b 0 gives 0xFF8000.
uint32_t CurrentTextRgb(const EngineState& state) {
    const TextColour& c = state.textWindow.textColour;
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// Draws at pixel (x, y) (both at least 1, as DrawString reads non-positive values as cells).
void DrawAt(EngineState& state, std::string_view text, int x, int y, uint32_t rgb) {
    // The minus sign marks a pixel position, so 0 has to become −1 first. The two locals take
    // whatever DrawString writes back, and that end position is dropped here.
    int column = -std::max(x, 1), line = -std::max(y, 1);
    DrawString(state, text, column, line, rgb);
}

// The screens outside the menu mode first bring the text window on, as the menu tint does inside it.
void PrepareScreen(EngineState& state) {
    TextWindow& w = state.textWindow;
    if (!state.waits.menuMode) {
        RefreshScene(state, std::nullopt);
        // The effect covers the window with a margin of two pixels on each side, cut to the screen
        // where the window touches its edge.
        const ClipRect window{w.windowLeft - 2, w.windowTop - 2, w.windowRight + 2, w.windowBottom + 2};
        RunEffect(state, 1, 0, {}, ClampToScreen(state, window));
    }
    w.composeWindow = true;
    w.windowShown = true;
}

// The arrow keys move the pointer at most once every 125 ms while held.
struct KeyRepeat {
    uint32_t last = 0;
    bool running = false;
    // The first call with a key held fires at once, later ones only when the interval has passed.
    // The unsigned difference stays right when the tick counter wraps: last 0xFFFFFFF0 and now
    // 0x10 give 32 ms.
    bool Due(const EngineState& state, bool held) {
        if (!held) return false;
        const uint32_t now = state.platform->Ticks();
        if (running && now - last < kKeyRepeatMs) return false;
        running = true;
        last = now;
        return true;
    }
    // Call this before Due on each pass. Without it a second press within 125 ms of the first
    // would be swallowed as a repeat.
    void Release(bool anyHeld) {
        if (!anyHeld) running = false;
    }
};

bool EnterTyped(const EngineState& state) {
    return state.window.lastMessage == WindowMessage::Char && state.input.lastEventValue == 13;
}

bool LeftReleased(const EngineState& state) { return state.window.lastMessage == WindowMessage::LeftButtonUp; }

bool Cancelled(const EngineState& state) {
    return state.window.lastMessage == WindowMessage::RightButtonUp || state.input.rightClick ||
           KeyHeldInFront(state, Key::Escape);
}

// Pumps messages until Esc is up, so that one press does not also cancel the screen that follows.
// The flag is cleared last, to drop a right click that came in meanwhile.
void FinishCancel(EngineState& state) {
    while (KeyHeldInFront(state, Key::Escape)) PumpMessage(state);
    state.input.rightClick = false;
}

std::string FullWidthDigits(std::string_view ascii) {
    std::string utf8;
    for (const char c : ascii) {
        // Each full-width digit takes three bytes in UTF-8, so '7' is cut out at offset 21. Other
        // bytes pass through unchanged, which keeps the month, day and time characters of a date
        // whole.
        if (c >= '0' && c <= '9') utf8 += std::string("０１２３４５６７８９").substr(size_t(c - '0') * 3, 3);
        else if (c == ' ') utf8 += "　";
        else utf8 += c;
    }
    return utf8;
}

}  // namespace

// Builds the text of one slot row in UTF-8, then converts it to Shift-JIS behind the slot label.
// `index` counts from 0, while the number shown and the slot's file count from 1. With more than
// nine slots, the numbers 1 to 9 get a leading full-width blank so that the columns line up.
SaveSlotRow DescribeSaveSlot(EngineState& state, int index, int count) {
    SaveSlotRow row;
    std::string utf8 = count > 9 && index < 9 ? "　" : "";
    utf8 += FullWidthDigits(std::to_string(index + 1)) + "　";
    const std::optional<std::string> path = RecordPathForReading(state, SlotFileName(state, index + 1));
    const std::optional<platform::FileStatus> status = path ? platform::StatFile(*path) : std::nullopt;
    if (status) {
        const platform::DateTime t = platform::LocalDateTimeOf(status->modifiedNs / 1000000000);
        char date[64];
        // Blank-padded numbers keep the date at twelve characters whatever its values, since
        // FullWidthDigits widens the blanks too. SaveLoadMenu measures only the first row and
        // relies on equal lengths.
        std::snprintf(date, sizeof date, "%2d月%2d日%2d時%02d分", t.month, t.day, t.hour, t.minute);
        utf8 += FullWidthDigits(date);
        row.exists = true;
    } else {
        utf8 += "－－－－－－－－－－－－";
    }
    row.label = state.saves.slotLabel + platform::Utf8ToSjis(utf8);
    // The name is the label plus the number, cut by Shift-JIS bytes at two per full-width
    // character: four bytes for a two-character number column, otherwise two.
    row.name = row.label.substr(0, state.saves.slotLabel.size() + (count > 9 ? 4 : 2));
    return row;
}

// Answers 1 for yes, 0 for no, and −1 when the player cancels or a reset is requested.
int YesNoPrompt(EngineState& state, std::string_view text) {
    state.input.skipMode = false;
    PrepareScreen(state);
    const RightClickMenuSettings& menu = state.rightClickMenu;
    const int W = state.screen.width, H = state.screen.height;
    const int px = state.textWindow.menuWindow.pitchX, py = state.textWindow.menuWindow.pitchY;
    PlayMenuVoice(state, kVoiceOpen);
    // Two bytes make one full-width cell of px pixels, so a quarter of bytes times px is half the
    // text's width: 20 bytes at pitch 24 are 240 pixels wide and start 120 left of the centre.
    DrawAt(state, text, W / 2 - int(text.size()) * px / 4, H / 2 - py, CurrentTextRgb(state));
    const std::string labels[2] = {platform::Utf8ToSjis("いいえ"), platform::Utf8ToSjis("はい　")};
    const int choiceX[2] = {W / 2 + 2 * px, W / 2 - 4 * px};  // index = the answer: 0 no, 1 yes
    const int y = H / 2 + py;
    auto draw = [&](int choice, uint32_t rgb) { DrawAt(state, labels[choice], choiceX[choice], y, rgb); };
    draw(1, menu.normalColour);
    draw(0, menu.normalColour);

    int hovered = -1;
    auto hoverAt = [&](int x, int yy) {
        int now = -1;
        for (int c = 0; c < 2; ++c)
            if (yy >= y && yy < y + state.textWindow.pitchY && x >= choiceX[c] && x < choiceX[c] + 3 * px) now = c;
        // Leaving here while the choice is unchanged keeps pointer movement within a label from
        // replaying the sound and redrawing.
        if (now == hovered) return;
        PlayMenuVoice(state, kVoiceHover);
        if (hovered >= 0) draw(hovered, menu.normalColour);
        if (now >= 0) draw(now, menu.hoverColour);
        hovered = now;
    };
    auto warpTo = [&](int choice) {
        const int x = choiceX[choice] + px, yy = y + state.textWindow.pitchY / 2;
        state.platform->WarpPointer(x, yy);
        // Lights the choice directly instead of waiting for a pointer message. If one follows,
        // hoverAt finds the same choice and does nothing.
        hoverAt(x, yy);
    };
    KeyRepeat keys;
    while (true) {
        EngineSleep(state, 2);
        // The checks below look at the message just pumped, so a pass without one must skip them,
        // or an old click would count again.
        if (!PumpMessageNoSleep(state)) continue;
        if (ResetRequested(state)) return -1;
        const bool toYes = KeyHeldInFront(state, Key::Left) || KeyHeldInFront(state, Key::Up);
        const bool toNo = KeyHeldInFront(state, Key::Right) || KeyHeldInFront(state, Key::Down);
        keys.Release(toYes || toNo);
        // With nothing lit, Left or Up goes to yes and Right or Down to no. After that, any arrow
        // switches to the other answer.
        if (keys.Due(state, toYes || toNo)) warpTo(hovered < 0 ? (toYes ? 1 : 0) : 1 - hovered);
        if (state.window.lastMessage == WindowMessage::MouseMove) {
            int x = 0, yy = 0;
            state.platform->PointerPosition(x, yy);
            hoverAt(x, yy);
        }
        if ((LeftReleased(state) || EnterTyped(state)) && hovered >= 0) {
            state.input.click = false;
            PlayMenuVoice(state, hovered == 1 ? kVoiceYes : kVoiceNo);
            draw(hovered, menu.normalColour);
            return hovered;
        }
        if (Cancelled(state)) break;
    }
    FinishCancel(state);
    if (!menu.voices[kVoiceCancel].empty()) {
        if (hovered >= 0) draw(hovered, menu.normalColour);
        PlayMenuVoice(state, kVoiceCancel);
    }
    return -1;
}

// Returns the 0-based slot chosen, or −1 on cancel, on a reset request or when there are no slots.
// `slotName` is written only when a slot is chosen.
int SaveLoadMenu(EngineState& state, bool save, std::string& slotName) {
    PrepareScreen(state);
    const RightClickMenuSettings& menu = state.rightClickMenu;
    const int W = state.screen.width, H = state.screen.height;
    const int px = state.textWindow.menuWindow.pitchX, py = state.textWindow.menuWindow.pitchY;
    const int count = std::clamp(state.saves.slotCount, 0, kMaxSaveMenuSlots);
    const std::string& title = save ? state.saves.saveTitle : state.saves.loadTitle;
    PlayMenuVoice(state, kVoiceOpen);
    DrawAt(state, title, W / 2 - int(title.size()) * px / 4, std::max(1, H / 2 - (count / 2 + 1) * py),
           CurrentTextRgb(state));
    std::vector<SaveSlotRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back(DescribeSaveSlot(state, i, count));
    if (rows.empty()) return -1;
    const int length = int(rows[0].label.size());
    const int left = std::max(1, W / 2 - length * px / 4);
    const int right = W / 2 + px * length / 4;
    // The first row lies two pitches below the title unless clamping moves them: with 10 slots,
    // pitch 30 and height 480, the title is at 60 and the rows start at 120.
    const int top = std::max(1, H / 2 - (count / 2 - 1) * py);
    // The colour of a row while it is not lit; empty slots have their own, when saving as well as
    // loading.
    auto own = [&](int i) { return rows[size_t(i)].exists ? menu.normalColour : menu.emptySlotColour; };
    auto draw = [&](int i, uint32_t rgb) { DrawAt(state, rows[size_t(i)].label, left, top + i * py, rgb); };
    for (int i = 0; i < count; ++i) draw(i, own(i));

    int hovered = -1;
    auto hoverAt = [&](int x, int y) {
        int now = -1;
        // The range test must come before the division, which rounds toward zero: a point just
        // above the list would otherwise count as row 0. With top 120 and pitch 30, y 185 is row
        // 2.
        if (x >= left && x <= right && y >= top && y < top + count * py) now = (y - top) / py;
        if (now == hovered) return;
        if (hovered >= 0) draw(hovered, own(hovered));
        if (now >= 0) {
            PlayMenuVoice(state, kVoiceHover);
            draw(now, menu.hoverColour);
        }
        hovered = now;
    };
    KeyRepeat keys;
    while (true) {
        EngineSleep(state, 2);
        if (!PumpMessageNoSleep(state)) continue;
        if (ResetRequested(state)) return -1;
        const bool up = KeyHeldInFront(state, Key::Up), down = KeyHeldInFront(state, Key::Down);
        keys.Release(up || down);
        if (keys.Due(state, up || down)) {
            // Up adds count − 1 rather than subtracting 1, so the remainder never goes negative:
            // from row 0 of 10 it gives 9. With nothing lit, Up starts at the last row and Down at
            // the first.
            const int next = hovered < 0 ? (up ? count - 1 : 0) : (hovered + (up ? count - 1 : 1)) % count;
            const int x = left + px, y = top + next * py + py / 2;
            state.platform->WarpPointer(x, y);
            hoverAt(x, y);
        }
        if (state.window.lastMessage == WindowMessage::MouseMove) {
            int x = 0, y = 0;
            state.platform->PointerPosition(x, y);
            hoverAt(x, y);
        }
        if ((LeftReleased(state) || EnterTyped(state)) && hovered >= 0) {
            state.input.click = false;
            // Saving accepts any slot, loading only one whose file exists. Choosing an empty slot
            // to load plays its own sound and the menu stays open.
            if (save || rows[size_t(hovered)].exists) {
                PlayMenuVoice(state, kVoiceChosen);
                draw(hovered, own(hovered));
                slotName = rows[size_t(hovered)].name;
                return hovered;
            }
            PlayMenuVoice(state, kVoiceEmptySlot);
        }
        if (Cancelled(state)) break;
    }
    FinishCancel(state);
    if (!menu.voices[kVoiceCancel].empty()) {
        if (hovered >= 0) draw(hovered, own(hovered));
        PlayMenuVoice(state, kVoiceCancel);
    }
    return -1;
}

}  // namespace vantrelle
