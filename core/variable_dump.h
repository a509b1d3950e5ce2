// The variable dump of --dump-vars and the headless `vars` event: "%N=V" and "$N=TEXT" lines.
#pragma once

#include <string>

namespace vantrelle {

struct EngineState;

// The dump text: every numeric variable that is not 0 as "%N=V", then every string variable that is not
// empty as "$N=TEXT", each in index order, one a line; in TEXT a line feed is written "\n" and a backslash
// "\\"; TEXT is the variable's own (Shift-JIS) bytes.
std::string FormatVariableDump(const EngineState& state);
// Writes the dump to `path` (whole or not at all); a file that cannot be written is reported on stderr and
// the run goes on.
void WriteVariableDump(EngineState& state, const std::string& path);

}  // namespace vantrelle
