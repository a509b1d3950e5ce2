// The debug window's trace and step execution.
#include "shell/debug_window.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/engine_state.h"
#include "core/sjis.h"
#include "platform/text_encoding.h"

namespace vantrelle {

namespace {

// The longest part of a script line the window shows: a display line can run to thousands of bytes.
constexpr size_t kLineShown = 1000;

// The length of the longest prefix of `sjis` of at most `limit` bytes that ends between two characters.
size_t CharacterPrefix(std::string_view sjis, size_t limit) {
    size_t n = 0;
    while (n < sjis.size()) {
        const size_t width = IsSjisLeadByte(uint8_t(sjis[n])) && n + 1 < sjis.size() ? 2 : 1;
        if (n + width > limit) break;
        n += width;
    }
    return n;
}

// The script line that holds `pos`, without its line feed or carriage return.
std::string_view LineAround(const ScriptImage& image, int32_t pos) {
    pos = std::clamp(pos, int32_t(0), image.length);
    const auto after = std::lower_bound(image.lineFeeds.begin(), image.lineFeeds.end(), pos);
    const int32_t start = after == image.lineFeeds.begin() ? 0 : *(after - 1) + 1;
    int32_t end = start;
    while (end < image.length && image.At(end) != '\n' && image.At(end) != '\0') ++end;
    if (end > start && image.At(end - 1) == '\r') --end;
    const std::string_view line(image.Data() + start, size_t(end - start));
    return line.substr(0, CharacterPrefix(line, kLineShown));
}

}  // namespace

void OpenDebugWindow(EngineState& state) {
    DebugWindowState& window = state.debugWindow;
    if (window.open) return;
    // Where the original placed it: at the main window's left edge, the screen's height and 40 below its top.
    if (!state.platform->OpenDebugWindow(state.screen.height + 40)) return;
    window.open = true;
    window.text.clear();
    // Room for a command's text and the appended reads, so that tracing does not allocate per command.
    window.text.reserve(kDebugTextKept + kLineShown + 256);
    state.debugTracing = true;
}

void DebugWindowClosed(EngineState& state) {
    state.debugWindow.open = false;
    state.debugTracing = state.options.trace;
}

void DebugTraceCommand(EngineState& state, std::string_view name) {
    const ScriptLocation where = LocateScriptPosition(state.script, state.statementStart);
    if (state.options.trace)
        std::fprintf(stderr, "%s:%d %.*s\n", where.fileName.c_str(), where.line, int(name.size()), name.data());
    DebugWindowState& window = state.debugWindow;
    if (!window.open) return;
    // "FILE line:L 命令:NAME\r\n> LINE", put together in place: this runs before every command.
    static const std::string kCommandLabel = platform::Utf8ToSjis(" 命令:");
    char number[16];
    const auto [end, error] = std::to_chars(number, number + sizeof number, where.line);
    std::string& text = window.text;
    text.assign(where.fileName);
    text += " line:";
    text.append(number, error == std::errc() ? end : number);
    text += kCommandLabel;
    text += name;
    text += "\r\n> ";
    text += LineAround(state.script, state.statementStart);
    state.platform->SetDebugWindowText(window.text);
}

void DebugAppend(EngineState& state, const SjisMessage& line) {
    if (state.options.trace) std::fprintf(stderr, "%s\n", platform::SjisToUtf8(line.bytes).c_str());
    DebugWindowState& window = state.debugWindow;
    if (!window.open) return;
    window.text.resize(CharacterPrefix(window.text, kDebugTextKept));
    // The limit may fall inside the line break before the last read: no half of it is left behind.
    if (!window.text.empty() && window.text.back() == '\r') window.text.pop_back();
    window.text += "\r\n";
    window.text += line.bytes;
    state.platform->SetDebugWindowText(window.text);
}

void DebugStepPause(EngineState& state) {
    if (!state.debugWindow.open || !state.platform->DebugStepChecked()) return;
    state.platform->ShowMessageBox(platform::Utf8ToSjis("ステップ実行中"), platform::Utf8ToSjis("ステップ実行"),
                                   platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::None);
}

}  // namespace vantrelle
