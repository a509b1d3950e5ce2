// The lookback log: the pages of text already shown, kept so that the player and the script can read them
// back. Text output appends every character it shows; page clears close the page.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "text/glyph_renderer.h"

namespace vantrelle {

struct EngineState;

struct LookbackLog {
    static constexpr size_t kPageCapacity = 5000;  // bytes of the page being written; more is dropped
    std::deque<std::string> pages;  // closed pages, oldest first
    std::string current;            // the page being written
    bool pageClosed = false;
    bool recording = true;          // lookbackon / lookbackoff; on after every reset
    int maxPages = 128;             // maxkaisoupage
};

// The lookback display's settings, from the define block (every initialisation starts from these defaults).
struct LookbackSettings {
    TextColour colour{255, 255, 64};  // lookbackcolor
    std::string voice;                // lookbackvoice: played at every page change
    bool spriteButtons = false;       // lookbacksp: two sprites stand for the buttons
    int olderSprite = 0;
    int newerSprite = 0;
};

// Appends one byte of shown text (two per character, a line feed per line break, ruby as "(base/ruby)")
// to the current page while recording.
void AppendLookback(EngineState& state, uint8_t byte);
void AppendLookback(EngineState& state, std::string_view bytes);
// Closes the current page (keeping it when it holds text, dropping the oldest beyond the maximum) and
// starts a new one. Called when the text window is cleared: page waits, texec, selections, textclear, reset.
void StartLookbackPage(EngineState& state);
// Empties the log and the current page (setwindow, lookbackflush).
void ClearLookbackLog(EngineState& state);
// Page n: 0 the current page, 1 the newest closed page, …; nullptr when there is none.
const std::string* LookbackPage(const EngineState& state, int n);
// Reset: recording on.
void ResetLookback(EngineState& state);

// The lookback display: shows the closed pages one at a time in the text window, newest first, and lets
// the player page with the wheel, the cursor and page keys and its two buttons; a click elsewhere, a right
// click or Esc leaves it. Returns 1 when pages were shown, 0 when the log held none or a reset request
// from the menu bar ended it. Opened by the click wait on the wheel, by selections and by the right-click
// menu; runs its own wait on the main thread.
int OpenLookbackDisplay(EngineState& state);

}  // namespace vantrelle
