// Files asked for by name that may lie in the game's archives instead of the game folder.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrelle {

struct EngineState;

// Reads the whole uncompressed content of the archived file `name` (Shift-JIS, '\' or '/' separators) into
// `out`: from the engine's archives when they are on, else from the external archives (through a copy in the
// temporary folder, removed again). False, with `out` untouched, when none holds it. An entry that is there
// but cannot be read is a script error, reported as ExtractToTemp reports it (graphics/archives.h).
bool ReadArchivedFile(EngineState& state, std::string_view name, std::vector<uint8_t>& out);

// True when the engine's archives are on and one of them lists `name` (the external archives are not asked).
bool ArchiveHasFile(EngineState& state, std::string_view name);

}  // namespace vantrelle
