// The Japanese line-breaking rules: opening brackets never end a line, closing marks never start one;
// addkinsoku adds characters to either set.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/sjis.h"
#include "text/text_window.h"

namespace vantrelle {
namespace {

// Shift-JIS: "（［｛「『" may not end a line.
constexpr std::string_view kNoLineEndChars = "\x81\x69\x81\x6D\x81\x6F\x81\x75\x81\x77";
// Shift-JIS: "、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』" may not start a line.
constexpr std::string_view kNoLineStartChars =
    "\x81\x41\x81\x42\x81\x43\x81\x44\x81\x45\x81\x48\x81\x49\x81\x4A\x81\x4B\x81\x52\x81\x53\x81\x54"
    "\x81\x55\x81\x58\x81\x5B\x81\x6A\x81\x6E\x81\x70\x81\x76\x81\x78";

// Whether the two-byte character `c` (first byte high) is one of the characters of `set`. Single bytes in
// the set (an author's half-width character in addkinsoku) are stepped over, never paired with the next.
bool InSet(std::string_view set, uint16_t c) {
    for (size_t i = 0; i + 1 < set.size();) {
        if (!IsSjisLeadByte(uint8_t(set[i]))) {
            ++i;
            continue;
        }
        if ((uint16_t(uint8_t(set[i])) << 8 | uint8_t(set[i + 1])) == c) return true;
        i += 2;
    }
    return false;
}

}  // namespace

int LineBreakLookahead(std::string_view rest, std::string_view extraNoStart, std::string_view extraNoEnd) {
    // The full-width characters ahead, at most one per scan step.
    std::array<uint16_t, kLineBreakScanSteps> ahead;
    int count = 0;
    size_t pos = 0;
    for (int step = 0; step < kLineBreakScanSteps && pos < rest.size() && rest[pos] != '\0'; ++step) {
        const uint8_t b = uint8_t(rest[pos]);
        if (!IsSjisLeadByte(b)) {
            ++pos;
            continue;
        }
        if (pos + 1 >= rest.size() || rest[pos + 1] == '\0') break;
        ahead[size_t(count++)] = uint16_t(b << 8 | uint8_t(rest[pos + 1]));
        pos += 2;
    }
    int k = 0;
    while (k + 1 < count) {
        const uint16_t here = ahead[size_t(k)], next = ahead[size_t(k + 1)];
        if (InSet(kNoLineEndChars, here) || InSet(extraNoEnd, here) || InSet(kNoLineStartChars, next) ||
            InSet(extraNoStart, next)) {
            ++k;
        } else {
            break;
        }
    }
    return k;
}

}  // namespace vantrelle
