// The lookback log: the pages of text already shown, kept so that the player and the script can read them
// back. Text output appends every character it shows; page clears close the page.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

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

}  // namespace vantrelle
