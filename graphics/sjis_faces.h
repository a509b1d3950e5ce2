// Face names the engine itself asks for, in Shift-JIS as the font service takes them.
#pragma once

#include <string_view>

namespace vantrelle {

// "ＭＳ ゴシック": the fixed-pitch face of the number displays and the authoring commands.
inline constexpr std::string_view kFixedPitchGothic = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

}  // namespace vantrelle
