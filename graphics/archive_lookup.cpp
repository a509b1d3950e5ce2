// Whole archived files for `readfile` and `fileexist`, through the engine's archives and the external ones.
#include "graphics/archive_lookup.h"

#include <string>

#include "core/engine_state.h"
#include "graphics/archives.h"
#include "platform/files.h"

namespace vantrelle {

bool ReadArchivedFile(EngineState& state, std::string_view name, std::vector<uint8_t>& out) {
    if (state.archives.archivesOn) {
        if (const std::optional<ArchiveEntry> entry = FindInArchives(state, name)) {
            out = ReadArchivedContent(state, *entry, name);
            return true;
        }
    }
    // The external archives hand their files over as copies in the temporary folder.
    std::string copy(name);
    if (!ExtractToTemp(state, copy)) return false;
    std::vector<uint8_t> bytes;
    const bool read = platform::ReadHostFile(copy, bytes);
    platform::RemoveFile(copy);
    if (read) out = std::move(bytes);
    return read;
}

bool ArchiveHasFile(EngineState& state, std::string_view name) {
    return state.archives.archivesOn && FindInArchives(state, name).has_value();
}

}  // namespace vantrelle
