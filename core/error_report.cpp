// Composing and showing the error box; the end of the engine after a script error.
#include "core/error_report.h"

#include <algorithm>
#include <cstdio>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "persist/save_files.h"
#include "plugin/layer_plugins.h"
#include "platform/text_encoding.h"
#include "sound/sound_channels.h"

namespace vantrelle {

// Every script error ends in the SjisMessage form of ReportError, which builds the excerpt from
// state.scriptPos, keeps the texts in state.lastError, shows the box and throws EngineExit.
// Callers must therefore store the failing position in scriptPos first, as the expression reader
// does. FailStartup needs no engine state and throws with its own status.
SjisMessage FormatMessage(std::string_view utf8Template, std::initializer_list<MessageArg> args) {
    const std::string pattern = platform::Utf8ToSjis(utf8Template);
    SjisMessage out;
    auto next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A '%' at the very end is copied literally. Scanning by bytes works because 0x25 is never
        // the second byte of a Shift-JIS character.
        if (c != '%' || i + 1 >= pattern.size()) { out.bytes += c; continue; }
        char conversion = pattern[++i];
        if (conversion == '%') { out.bytes += '%'; continue; }
        // Once the arguments run out, a conversion yields nothing: "%s/%d" with only "a" gives
        // "a/".
        if (next == args.end()) continue;
        const MessageArg& arg = *next++;
        // The argument's type decides the output; the letter after '%' is not checked against it.
        if (const auto* text = std::get_if<std::string_view>(&arg)) out.bytes.append(*text);
        else out.bytes += std::to_string(std::get<int64_t>(arg));
    }
    return out;
}

std::string ComposeErrorText(const EngineState& state, std::string_view message) {
    const ScriptImage& image = state.script;
    const int32_t pos = std::clamp(state.scriptPos, int32_t(0), image.length);
    std::string text(message);
    text += "\n\n";
    const ScriptLocation where = LocateScriptPosition(image, pos);
    text += where.fileName + " line:" + std::to_string(where.line) + "\n";

    // The last three line feeds before the error position (0 when there are fewer).
    auto upper = std::lower_bound(image.lineFeeds.begin(), image.lineFeeds.end(), pos);
    // Counts the line feeds strictly before pos. With feeds at 4, 9, 15 and 20 and pos 17, it is
    // 3, so l1 is 15 and l3 is 4.
    const size_t before = size_t(upper - image.lineFeeds.begin());
    const auto lineFeedBack = [&](size_t k) { return before >= k ? image.lineFeeds[before - k] : 0; };
    const int32_t l1 = lineFeedBack(1), l3 = lineFeedBack(3);
    for (int32_t k = l3; k < pos; ++k) {
        char c = image.buffer[size_t(k)];
        text += c;
        // The mark follows the feed, so '>' opens the line holding the error and '|' the earlier
        // ones.
        if (c == '\n') text += k == l1 ? '>' : '|';
    }
    return text;
}

[[noreturn]] void ReportError(EngineState& state, std::string_view utf8Caption, const SjisMessage& message) {
    state.instanceLock.Release();
    if (state.errorSave) SaveErrorSlot(state);
    state.lastError.caption = platform::Utf8ToSjis(utf8Caption);
    state.lastError.message = message.bytes;
    state.lastError.text = ComposeErrorText(state, message.bytes);
    FinalizeLayerPlugins(state);
    state.platform->ShowMessageBox(state.lastError.text, state.lastError.caption, platform::MessageBoxButtons::Ok,
                                   platform::MessageBoxIcon::Error);
    StopAllSoundForExit(state);
    throw EngineExit{kExitScriptError};
}

[[noreturn]] void ReportError(EngineState& state, std::string_view utf8Caption, std::string_view utf8Message) {
    ReportError(state, utf8Caption, SjisMessage{platform::Utf8ToSjis(utf8Message)});
}

[[noreturn]] void FailStartup(std::string_view message) {
    // The precision is needed because a string_view need not end in a null byte.
    std::fprintf(stderr, "vantrelle: %.*s\n", int(message.size()), message.data());
    throw EngineExit{kExitBadStart};
}

}  // namespace vantrelle
