// Reading the vertical substitutions out of a GSUB table: both substitution formats, both coverage formats,
// extension lookups, the 'vrt2' fallback, and truncated tables.
#include "platform/vertical_glyphs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace vantrelle::platform {
namespace {

using Map = std::unordered_map<uint16_t, uint16_t>;

struct Table {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(128, 0);
    void U16(size_t at, uint16_t v) {
        bytes[at] = uint8_t(v >> 8);
        bytes[at + 1] = uint8_t(v);
    }
    void Tag(size_t at, const char* tag) { std::memcpy(&bytes[at], tag, 4); }
};

// A GSUB table with two features: `firstTag` using lookups 0 (single substitution, format 2, coverage
// format 1: 10→110, 20→120) and 1 (an extension around format 1, coverage format 2: 30..32 → +5), and
// `secondTag` using lookup 2 (format 1: 40 → +100).
Table MakeTable(const char* firstTag, const char* secondTag) {
    Table t;
    t.U16(0, 1);                                   // version 1.0
    t.U16(4, 126);                                 // script list (not read), an empty one
    t.U16(6, 12);                                  // feature list
    t.U16(8, 40);                                  // lookup list
    t.U16(12, 2);                                  // two features
    t.Tag(14, firstTag), t.U16(18, 14);
    t.Tag(20, secondTag), t.U16(24, 22);
    t.U16(28, 2), t.U16(30, 0), t.U16(32, 1);      // feature at 26: lookups 0 and 1
    t.U16(36, 1), t.U16(38, 2);                    // feature at 34: lookup 2
    t.U16(40, 3), t.U16(42, 8), t.U16(44, 34), t.U16(46, 66);
    // lookup 0 at 48
    t.U16(48, 1), t.U16(52, 1), t.U16(54, 8);
    t.U16(56, 2), t.U16(58, 10), t.U16(60, 2), t.U16(62, 110), t.U16(64, 120);
    t.U16(66, 1), t.U16(68, 2), t.U16(70, 10), t.U16(72, 20);
    // lookup 1 at 74: extension at 82 around a format 1 subtable at 90
    t.U16(74, 7), t.U16(78, 1), t.U16(80, 8);
    t.U16(82, 1), t.U16(84, 1), t.U16(86, 0), t.U16(88, 8);
    t.U16(90, 1), t.U16(92, 6), t.U16(94, 5);
    t.U16(96, 2), t.U16(98, 1), t.U16(100, 30), t.U16(102, 32), t.U16(104, 0);
    // lookup 2 at 106
    t.U16(106, 1), t.U16(110, 1), t.U16(112, 8);
    t.U16(114, 1), t.U16(116, 6), t.U16(118, 100);
    t.U16(120, 1), t.U16(122, 1), t.U16(124, 40);
    return t;
}

const Map kFirst = {{10, 110}, {20, 120}, {30, 35}, {31, 36}, {32, 37}};

TEST(VerticalGlyphs, ReadsTheVertFeaturesOnly) {
    struct Case {
        const char* firstTag;
        const char* secondTag;
        Map expected;
    };
    const Case cases[] = {
        {"vert", "liga", kFirst},
        {"liga", "vert", {{40, 140}}},
        {"vrt2", "liga", kFirst},           // no 'vert': 'vrt2' is read
        {"vrt2", "vert", {{40, 140}}},      // 'vert' wins over 'vrt2'
        {"vert", "vert", {{10, 110}, {20, 120}, {30, 35}, {31, 36}, {32, 37}, {40, 140}}},
        {"liga", "kern", {}},
    };
    for (const Case& c : cases) {
        Table t = MakeTable(c.firstTag, c.secondTag);
        EXPECT_EQ(ReadVerticalSubstitutions(t.bytes), c.expected) << c.firstTag << " " << c.secondTag;
    }
}

TEST(VerticalGlyphs, TruncatedTablesReadOnlyWhatIsThere) {
    Table t = MakeTable("vert", "liga");
    for (size_t n = 0; n <= t.bytes.size(); ++n) {
        std::vector<uint8_t> cut(t.bytes.begin(), t.bytes.begin() + long(n));
        Map read = ReadVerticalSubstitutions(cut);
        for (const auto& [from, to] : read) {
            auto it = kFirst.find(from);
            ASSERT_NE(it, kFirst.end()) << "cut at " << n << ": glyph " << from;
            EXPECT_EQ(it->second, to) << "cut at " << n;
        }
    }
}

TEST(VerticalGlyphs, OffsetsPointingOutsideTheTableReadNothing) {
    Table t = MakeTable("vert", "liga");
    t.U16(42, 0xFFF0);  // lookup 0 far outside
    t.U16(88, 0xFFFF);  // the extension's 32-bit offset far outside
    EXPECT_TRUE(ReadVerticalSubstitutions(t.bytes).empty());
    Table other = MakeTable("vert", "liga");
    other.U16(0, 2);  // an unknown major version
    EXPECT_TRUE(ReadVerticalSubstitutions(other.bytes).empty());
}

}  // namespace
}  // namespace vantrelle::platform
