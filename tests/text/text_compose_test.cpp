// The fast tint and text composition rows give the same bytes as their reference loops.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/text_compose.h"

namespace vantrelle {
namespace {

// Every length from 0 to 100 covers the empty row and every remainder a block-wise loop of up to
// 100 pixels can leave; 800 adds one long row.
std::vector<int> Lengths() {
    std::vector<int> lengths;
    for (int n = 0; n <= 100; ++n) lengths.push_back(n);
    lengths.push_back(800);
    return lengths;
}

TEST(TintRow, IsByteForByteTheReference) {
    // The fixed seed makes a failing row come back with the same bytes on the next run.
    std::mt19937 random(7);
    const uint8_t colours[][3] = {{0x99, 0x99, 0x99}, {0, 0, 0}, {255, 255, 255}, {255, 0, 128}, {1, 254, 37}};
    for (const auto& c : colours) {
        for (const int n : Lengths()) {
            // The 9 spare bytes are three pixels past n, compared along with the row, so a write
            // there by only one of the two functions fails the test.
            std::vector<uint8_t> row(size_t(n) * 3 + 9);
            for (uint8_t& b : row) b = uint8_t(random());
            std::vector<uint8_t> fast = row, plain = row;
            TintRow(fast.data(), n, c[0], c[1], c[2]);
            TintRowPlain(plain.data(), n, c[0], c[1], c[2]);
            ASSERT_EQ(fast, plain) << n << " pixels, colour " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
        }
    }
}

// Coverage as text leaves it: long runs of zero, strokes of any value, full 255 inside.
TEST(ComposeTextRow, IsByteForByteTheReference) {
    std::mt19937 random(11);
    for (const bool shadow : {false, true}) {
        for (const int n : Lengths()) {
            // The target has n + 1 pixels either way; only the room passed differs. For n = 5 it
            // is 5 or 6 in an 18-byte buffer, and the sixth pixel is compared in both cases.
            for (const int extraRoom : {0, 1}) {
                std::vector<uint8_t> coverage(static_cast<size_t>(n));
                for (int x = 0; x < n; ++x) {
                    const unsigned r = random() % 10;
                    // Of the ten values of r, 0 to 5 give zero, 6 and 7 give 255, and 8 and 9 a
                    // random byte.
                    coverage[size_t(x)] = r < 6 ? 0 : r < 8 ? 255 : uint8_t(random());
                }
                std::vector<uint8_t> colour(size_t(n) * 3), target(size_t(n + 1) * 3);
                for (uint8_t& b : colour) b = uint8_t(random());
                for (uint8_t& b : target) b = uint8_t(random());
                std::vector<uint8_t> fast = target, plain = target;
                ComposeTextRow(coverage.data(), colour.data(), fast.data(), n, n + extraRoom, shadow);
                ComposeTextRowPlain(coverage.data(), colour.data(), plain.data(), n, n + extraRoom, shadow);
                ASSERT_EQ(fast, plain) << n << " pixels, shadow " << shadow << ", room " << n + extraRoom;
            }
        }
    }
}

}  // namespace
}  // namespace vantrelle
