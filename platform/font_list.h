// The font families installed on the machine that the font menu offers.
#pragma once

#include <string>
#include <vector>

namespace vantrelle::platform {

// The families fontconfig knows that cover Japanese, are outline fonts (TrueType or OpenType) and are
// fixed pitch (one width, or half and full width), without vertical-writing faces (names beginning with
// "@"); each under its Japanese name when it has one, in name order, without repeats (UTF-8). At most
// `limit` families.
std::vector<std::string> FixedPitchJapaneseFamilies(size_t limit);

}  // namespace vantrelle::platform
