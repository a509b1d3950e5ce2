// Voice shortcuts.
#include "sound/voice_shortcuts.h"

#include "core/error_report.h"

namespace vantrelle {

void PlayVoiceShortcut(EngineState& state, std::string_view name) {
    // Voices are not played yet: a script that relies on one is told so instead of running on silently.
    ReportError(state, "命令エラー", FormatMessage("命令\"%s\"はまだ実装されていません。", name));
}

}  // namespace vantrelle
