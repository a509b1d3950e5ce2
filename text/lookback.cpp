// The lookback log's pages.
#include "text/lookback.h"

#include "core/engine_state.h"

namespace vantrelle {

// Shown text gathers byte by byte in the current page; closing moves it to the back of the deque,
// and LookbackPage counts back from there. An append clears pageClosed, so closing again with no
// text in between does nothing.
void AppendLookback(EngineState& state, uint8_t byte) {
    LookbackLog& log = state.lookback;
    if (!log.recording) return;
    // A page longer than its buffer keeps its beginning; the rest of the page is not recorded.
    if (log.current.size() < LookbackLog::kPageCapacity - 1) log.current.push_back(char(byte));
    log.pageClosed = false;
}

void AppendLookback(EngineState& state, std::string_view bytes) {
    for (char c : bytes) AppendLookback(state, uint8_t(c));
}

void StartLookbackPage(EngineState& state) {
    LookbackLog& log = state.lookback;
    if (!log.recording || log.pageClosed) return;
    log.pageClosed = true;
    if (!log.current.empty()) {
        log.pages.push_back(std::move(log.current));
        while (log.pages.size() > size_t(log.maxPages > 0 ? log.maxPages : 0)) log.pages.pop_front();
    }
    // A moved-from string has unspecified contents, so it is emptied before the next page.
    log.current.clear();
}

void ClearLookbackLog(EngineState& state) {
    LookbackLog& log = state.lookback;
    log.pages.clear();
    log.current.clear();
    log.pageClosed = false;
    StartLookbackPage(state);
}

const std::string* LookbackPage(const EngineState& state, int n) {
    const LookbackLog& log = state.lookback;
    if (n == 0) return &log.current;
    if (n < 0 || size_t(n) > log.pages.size()) return nullptr;
    // With 5 closed pages, n = 1 gives index 4 and n = 5 gives index 0, the oldest.
    return &log.pages[log.pages.size() - size_t(n)];
}

void ResetLookback(EngineState& state) { state.lookback.recording = true; }

}  // namespace vantrelle
