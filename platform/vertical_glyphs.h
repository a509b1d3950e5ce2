// The vertical glyph table of an OpenType font: which glyph stands in for which when the text runs down
// the page (the font's 'vert' substitutions, or 'vrt2' when it has no 'vert'), read from its GSUB table.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

namespace vantrelle::platform {

// Maps a horizontal glyph index to its vertical glyph. Reads every single-substitution lookup (also when
// wrapped in an extension lookup) of every 'vert' feature of the table, whatever its script; 'vrt2'
// features are read only when the table has no 'vert'. `gsub` is the whole GSUB table as the font holds it
// (big-endian). Every offset and count is checked against the table first: a truncated or bogus table
// gives the substitutions read up to the fault (possibly none), never a read outside `gsub`.
std::unordered_map<uint16_t, uint16_t> ReadVerticalSubstitutions(std::span<const uint8_t> gsub);

}  // namespace vantrelle::platform
