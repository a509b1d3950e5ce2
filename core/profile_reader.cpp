// Looking up one value in the text of a profile file.
#include "core/profile_reader.h"

#include "core/sjis.h"

namespace vantrelle {

namespace {

// Finds one value in a single walk over the profile text, line by line. A section line turns a
// flag on or off and key lines count while it is on, so a section that appears twice is searched
// in both places. The first matching key ends the walk, and its value is trimmed, unquoted and
// cut, in that order. The helpers pass views into the caller's text; the returned string is a
// copy.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(uint8_t(s.front()))) s.remove_prefix(1);
    while (!s.empty() && IsBlank(uint8_t(s.back()))) s.remove_suffix(1);
    return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const uint8_t x = uint8_t(a[i]);
        // A pair is compared byte for byte: 0x83 0x41 and 0x83 0x61 are different characters,
        // though their second bytes are 'A' and 'a'. A lead byte at the very end has no partner
        // and is compared alone.
        if (IsSjisLeadByte(x) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (AsciiLower(x) != AsciiLower(uint8_t(b[i]))) {
            return false;
        }
    }
    return true;
}

// The first `c` that is a character of its own (the second byte of a two-byte character may equal ']').
size_t FindCharacter(std::string_view s, char c) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == c) return i;
        if (IsSjisLeadByte(uint8_t(s[i]))) ++i;
    }
    return std::string_view::npos;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// At most kProfileValueMax bytes, dropping a two-byte character that would be cut in half.
std::string_view Limit(std::string_view value) {
    size_t end = 0;
    while (end < value.size()) {
        // With 254 bytes taken, a two-byte character would reach 256 and is left out, so the
        // result has 254 bytes.
        const size_t step = IsSjisLeadByte(uint8_t(value[end])) && end + 1 < value.size() ? 2 : 1;
        if (end + step > kProfileValueMax) break;
        end += step;
    }
    return value.substr(0, end);
}

}  // namespace

std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = FindCharacter(line, ']');
            const std::string_view name = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            inSection = EqualsIgnoringCase(TrimBlanks(name), section);
            continue;
        }
        if (!inSection) continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        if (!EqualsIgnoringCase(TrimBlanks(line.substr(0, equals)), key)) continue;
        // Trimming comes before unquoting, so blanks inside the quotes survive.
        return std::string(Limit(Unquote(TrimBlanks(line.substr(equals + 1)))));
    }
    return {};
}

}  // namespace vantrelle
