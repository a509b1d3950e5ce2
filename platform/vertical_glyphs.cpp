// Reading the vertical single substitutions out of a GSUB table, with every offset checked.
#include "platform/vertical_glyphs.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vantrelle::platform {
namespace {

// Walks a GSUB table from its header to the feature list, takes the lookup indices of the wanted
// features, and follows each lookup to its subtables, where covered glyphs are paired with
// substitutes in one shared map. Offsets in the table are relative to the structure that holds
// them, so the functions pass absolute positions down. A failed read ends only the piece being
// read and keeps the pairs already found.
constexpr uint32_t Tag(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}

constexpr uint16_t kSingleSubstitution = 1;
constexpr uint16_t kExtension = 7;
// A font has a few hundred vertical glyphs; bounds keep a hostile table from making the reader spin.
constexpr size_t kMaxLookupsRead = 4096;
constexpr size_t kMaxSubtablesRead = 4096;
// Table size alone does not bound this work: one six-byte range record can name 65536 glyphs.
constexpr size_t kMaxCoverageRead = size_t(1) << 20;  // glyphs listed by all coverage tables together

// Big-endian reads that fail instead of reading past the end.
class TableReader {
public:
    explicit TableReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::optional<uint16_t> U16(size_t offset) const {
        // The first test keeps the subtraction from wrapping. With 10 bytes, offset 8 reads the
        // last two and offset 9 fails.
        if (offset > bytes_.size() || bytes_.size() - offset < 2) return std::nullopt;
        return uint16_t(bytes_[offset] << 8 | bytes_[offset + 1]);
    }
    std::optional<uint32_t> U32(size_t offset) const {
        auto high = U16(offset), low = U16(offset + 2);
        if (!high || !low) return std::nullopt;
        return uint32_t(*high) << 16 | *low;
    }

private:
    std::span<const uint8_t> bytes_;
};

// The glyphs a Coverage table at `at` lists, in coverage order.
std::vector<uint16_t> ReadCoverage(const TableReader& t, size_t at, size_t& budget) {
    std::vector<uint16_t> glyphs;
    auto format = t.U16(at), count = t.U16(at + 2);
    if (!format || !count) return glyphs;
    if (*format == 1) {
        for (size_t i = 0; i < *count && budget > 0; ++i, --budget) {
            auto glyph = t.U16(at + 4 + 2 * i);
            if (!glyph) break;
            glyphs.push_back(*glyph);
        }
    } else if (*format == 2) {
        for (size_t i = 0; i < *count; ++i) {
            size_t record = at + 4 + 6 * i;
            auto start = t.U16(record), end = t.U16(record + 2);
            if (!start || !end) break;
            // The counter is wider than a glyph index because a range ending at 65535 would wrap a
            // 16-bit one to 0 and never pass the end. A start above the end adds nothing.
            for (uint32_t g = *start; g <= *end && budget > 0; ++g, --budget) glyphs.push_back(uint16_t(g));
        }
    }
    return glyphs;
}

// One single-substitution subtable at `at`.
void ReadSingleSubstitution(const TableReader& t, size_t at, size_t& budget,
                            std::unordered_map<uint16_t, uint16_t>& out) {
    auto format = t.U16(at), coverageOffset = t.U16(at + 2);
    if (!format || !coverageOffset) return;
    std::vector<uint16_t> covered = ReadCoverage(t, at + *coverageOffset, budget);
    if (*format == 1) {
        auto delta = t.U16(at + 4);
        if (!delta) return;
        for (uint16_t g : covered) out.emplace(g, uint16_t(g + *delta));  // modulo 65536, as the format says
    } else if (*format == 2) {
        auto count = t.U16(at + 4);
        if (!count) return;
        // Substitutes are matched by position in the coverage order: the third covered glyph takes
        // the third entry. The shorter of the two lists ends the pairing.
        for (size_t i = 0; i < covered.size() && i < *count; ++i) {
            auto substitute = t.U16(at + 6 + 2 * i);
            if (!substitute) break;
            // emplace leaves an existing entry alone, so the first substitution found for a glyph
            // wins over later subtables and lookups.
            out.emplace(covered[i], *substitute);
        }
    }
}

void ReadLookup(const TableReader& t, size_t at, size_t& budget, std::unordered_map<uint16_t, uint16_t>& out) {
    auto type = t.U16(at), subtableCount = t.U16(at + 4);
    if (!type || !subtableCount) return;
    for (size_t i = 0; i < *subtableCount && i < kMaxSubtablesRead; ++i) {
        auto offset = t.U16(at + 6 + 2 * i);
        if (!offset) return;
        size_t subtable = at + *offset;
        if (*type == kSingleSubstitution) {
            ReadSingleSubstitution(t, subtable, budget, out);
        } else if (*type == kExtension) {
            auto format = t.U16(subtable), wrapped = t.U16(subtable + 2);
            auto extensionOffset = t.U32(subtable + 4);
            // The wrapped subtable's 32-bit offset counts from the extension subtable, not from
            // the lookup, and can reach beyond the 65535 bytes of a 16-bit offset. Wrapped lookups
            // of another type are passed over.
            if (format && *format == 1 && wrapped && *wrapped == kSingleSubstitution && extensionOffset) {
                ReadSingleSubstitution(t, subtable + *extensionOffset, budget, out);
            }
        }
    }
}

// The lookup indices of every feature with `tag`.
std::vector<uint16_t> FeatureLookups(const TableReader& t, size_t featureList, uint32_t tag) {
    std::vector<uint16_t> lookups;
    auto count = t.U16(featureList);
    if (!count) return lookups;
    for (size_t i = 0; i < *count; ++i) {
        // A two-byte count comes first, then six-byte records of tag and offset, so record 1
        // starts 8 bytes into the list.
        size_t record = featureList + 2 + 6 * i;
        auto recordTag = t.U32(record);
        auto offset = t.U16(record + 4);
        if (!recordTag || !offset) break;
        // The search goes on after a match, since several records may carry the same tag. Their
        // lookup indices can repeat; the caller drops the duplicates.
        if (*recordTag != tag) continue;
        size_t feature = featureList + *offset;
        auto indexCount = t.U16(feature + 2);
        if (!indexCount) continue;
        for (size_t k = 0; k < *indexCount && lookups.size() < kMaxLookupsRead; ++k) {
            auto index = t.U16(feature + 4 + 2 * k);
            if (!index) break;
            lookups.push_back(*index);
        }
    }
    return lookups;
}

}  // namespace

std::unordered_map<uint16_t, uint16_t> ReadVerticalSubstitutions(std::span<const uint8_t> gsub) {
    std::unordered_map<uint16_t, uint16_t> out;
    TableReader t(gsub);
    auto major = t.U16(0), featureListOffset = t.U16(6), lookupListOffset = t.U16(8);
    // The script list offset at byte 4 is not read, because features are picked by tag alone.
    if (!major || *major != 1 || !featureListOffset || !lookupListOffset) return out;
    std::vector<uint16_t> lookups = FeatureLookups(t, *featureListOffset, Tag('v', 'e', 'r', 't'));
    if (lookups.empty()) lookups = FeatureLookups(t, *featureListOffset, Tag('v', 'r', 't', '2'));
    const size_t lookupList = *lookupListOffset;
    auto lookupCount = t.U16(lookupList);
    if (!lookupCount) return out;
    std::vector<bool> done(*lookupCount, false);  // features of several scripts share their lookups
    // One allowance serves all lookups together. Once it reaches 0, later coverage tables come
    // back empty and the map keeps what it has.
    size_t budget = kMaxCoverageRead;
    for (uint16_t index : lookups) {
        // The range test must come first, as it guards the index into `done`.
        if (index >= *lookupCount || done[index]) continue;
        done[index] = true;
        auto offset = t.U16(lookupList + 2 + 2 * size_t(index));
        if (!offset) continue;
        ReadLookup(t, lookupList + *offset, budget, out);
    }
    return out;
}

}  // namespace vantrelle::platform
