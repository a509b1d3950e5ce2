// Movie test support: solid-colour AVI movies with a tone.
#include "tests/support/movie_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/movie_decoder.h"

namespace vantrelle::testing {

// Makes small test movies by filling in a MovieRecipe and passing it to platform::WriteMovie,
// which gets its pixels through the drawFrame callback. The callbacks capture local variables and
// parameters by reference, so a recipe is usable only inside the function that builds it. A failed
// write marks the test as failed but returns only from the helper, not from the calling test.
void WriteColourMovie(const GameFolder& game, const std::string& name, int width, int height,
                      const std::vector<uint32_t>& colours, double toneHz) {
    platform::PcmSound tone;
    tone.sampleRate = platform::kMovieSoundRate;
    tone.channels = 1;
    // Sound length follows picture count: at 44100 samples a second each picture adds 1764.
    const size_t frames = colours.size() * size_t(platform::kMovieSoundRate) / 25;
    for (size_t i = 0; i < frames; ++i)
        tone.samples.push_back(int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * toneHz * double(i) / 44100.0))));
    platform::MovieRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frameCount = int(colours.size());
    recipe.drawFrame = [&](int index, std::span<uint8_t> bgr) {
        const uint32_t c = colours[size_t(index)];
        // Pixels are stored blue first, so 0xFF8000 becomes the bytes 00, 80, FF.
        for (size_t p = 0; p + 2 < bgr.size(); p += 3) {
            bgr[p] = uint8_t(c);
            bgr[p + 1] = uint8_t(c >> 8);
            bgr[p + 2] = uint8_t(c >> 16);
        }
    };
    if (toneHz > 0) recipe.sound = &tone;
    std::string error;
    ASSERT_TRUE(platform::WriteMovie(game.FullPath(name), recipe, error)) << error;
}

void WriteHalvesMovie(const GameFolder& game, const std::string& name, int width, int height, uint32_t left,
                      uint32_t right, int frames) {
    platform::MovieRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frameCount = frames;
    recipe.drawFrame = [&](int, std::span<uint8_t> bgr) {
        for (size_t p = 0; p + 2 < bgr.size(); p += 3) {
            // The pixel number modulo the width is the column, which relies on rows without
            // padding. For an odd width the right part gets the extra column: of 5 columns, 0 and
            // 1 are left.
            const uint32_t c = (p / 3) % size_t(width) < size_t(width / 2) ? left : right;
            bgr[p] = uint8_t(c);
            bgr[p + 1] = uint8_t(c >> 8);
            bgr[p + 2] = uint8_t(c >> 16);
        }
    };
    std::string error;
    ASSERT_TRUE(platform::WriteMovie(game.FullPath(name), recipe, error)) << error;
}

std::vector<uint32_t> TwoColours(uint32_t first, uint32_t second, int count) {
    std::vector<uint32_t> colours(size_t(count), first);
    colours.insert(colours.end(), size_t(count), second);
    return colours;
}

// Channels are compared separately, since one step of red is 65536 in the packed value. A
// difference equal to the tolerance still passes.
bool NearColour(uint32_t got, uint32_t want, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff)) > tolerance) return false;
    return true;
}

}  // namespace vantrelle::testing
