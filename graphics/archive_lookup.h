// Files asked for by name that may lie in the game's archives instead of the game folder.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrelle {

struct EngineState;

// Reads the whole uncompressed content of the archived file `name` (Shift-JIS, '\' or '/' separators) into
// `out`. False, with `out` untouched, when no archive in use holds it.
bool ReadArchivedFile(EngineState& state, std::string_view name, std::vector<uint8_t>& out);

// True when archives are in use and one of them lists `name`.
bool ArchiveHasFile(EngineState& state, std::string_view name);

}  // namespace vantrelle
