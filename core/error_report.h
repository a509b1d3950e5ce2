// The error box: names the script file and line, quotes the lines before the error position, ends the engine.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vantrelle {

struct EngineState;

// Text already in Shift-JIS, as the box shows it.
struct SjisMessage {
    std::string bytes;
};

// One argument of FormatMessage: Shift-JIS text for %s, a number for %d.
using MessageArg = std::variant<std::string_view, int64_t>;

// Formats an engine message. `utf8Template` is the message as written in our sources (UTF-8, converted to
// Shift-JIS here); it understands %s, %d and %%. Text arguments are Shift-JIS bytes and are inserted as
// they are.
SjisMessage FormatMessage(std::string_view utf8Template, std::initializer_list<MessageArg> args);
template <typename... Args>
SjisMessage FormatMessage(std::string_view utf8Template, Args... args) {
    return FormatMessage(utf8Template, {MessageArg(args)...});
}
inline MessageArg TextArg(std::string_view sjis) { return MessageArg(sjis); }

// The composed text of the box for an error at state.scriptPos: the message, "N.txt line:L", the excerpt.
std::string ComposeErrorText(const EngineState& state, std::string_view sjisMessage);

// Shows the error box (the caption is UTF-8 as written in our sources) and ends the engine with status 1.
// Never returns. Also writes "[CAPTION] TEXT" to stderr (through the platform's message box).
[[noreturn]] void ReportError(EngineState& state, std::string_view utf8Caption, const SjisMessage& message);
[[noreturn]] void ReportError(EngineState& state, std::string_view utf8Caption, std::string_view utf8Message);

}  // namespace vantrelle
