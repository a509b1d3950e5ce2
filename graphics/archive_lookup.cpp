// Archive lookup for files that are not in the game folder.
#include "graphics/archive_lookup.h"

namespace vantrelle {

// Archives are not part of the engine yet: no archive holds anything.
bool ReadArchivedFile(EngineState&, std::string_view, std::vector<uint8_t>&) { return false; }
bool ArchiveHasFile(EngineState&, std::string_view) { return false; }

}  // namespace vantrelle
