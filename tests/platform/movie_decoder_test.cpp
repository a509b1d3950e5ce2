// The movie decoder and writer: pictures and their times, the sound as 44,100 Hz stereo, and files that
// are not movies or are cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/movie_decoder.h"
#include "tests/support/movie_fixtures.h"

namespace vantrelle::testing {
namespace {

// The colour at (x, y) of a frame converted to w × h.
uint32_t ColourAt(platform::MovieVideo& video, int w, int h, int x, int y) {
    // A failed Convert is recorded but does not stop the test: EXPECT is used since ASSERT cannot
    // return from a function with a result. A frame must have been taken first.
    std::vector<uint8_t> bgr(size_t(w) * size_t(h) * 3);
    EXPECT_TRUE(video.Convert(w, h, bgr, size_t(w) * 3));
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
    // Bytes lie blue, green, red, so they are put back together as 0xRRGGBB to match the colours
    // given to TwoColours.
    return (uint32_t(bgr[i + 2]) << 16) | (uint32_t(bgr[i + 1]) << 8) | bgr[i];
}

TEST(MovieDecoder, FramesComeInOrderWithTheirTimesAndScaleToAnySize) {
    GameFolder game;
    WriteColourMovie(game, "m.avi", 64, 48, TwoColours(0xff0000, 0x0000ff, 5), 0);
    std::string error;
    auto video = platform::OpenMovieVideo(game.FullPath("m.avi"), error);
    ASSERT_TRUE(video) << error;
    EXPECT_EQ(video->Width(), 64);
    EXPECT_EQ(video->Height(), 48);
    // 30 bytes are exactly 2 × 5 pixels of 3 bytes, so size cannot be the reason for the refusal.
    std::vector<uint8_t> none(30);
    EXPECT_FALSE(video->Convert(2, 5, none, 6)) << "no frame taken yet";
    int64_t at = -1;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(video->Peek(at)) << i;
        // Ten frames 40 ms apart: frame 3 is due at 120.
        EXPECT_EQ(at, i * 40);
        ASSERT_TRUE(video->Peek(at));
        EXPECT_EQ(at, i * 40) << "looking again changes nothing";
        // Take makes the peeked frame the one Convert works on, and it can then be converted
        // repeatedly at different sizes.
        video->Take();
        const uint32_t want = i < 5 ? 0xff0000 : 0x0000ff;
        EXPECT_TRUE(NearColour(ColourAt(*video, 64, 48, 32, 24), want)) << i;
        // (199, 29) is the last pixel of the 200 × 30 picture, so scaling has to fill the buffer
        // to its far corner.
        EXPECT_TRUE(NearColour(ColourAt(*video, 200, 30, 199, 29), want)) << i;
    }
    EXPECT_FALSE(video->Peek(at));
    // The last frame is still held, but 64 × 48 needs 9216 bytes and only 10 are there.
    std::vector<uint8_t> small(10);
    EXPECT_FALSE(video->Convert(64, 48, small, 192)) << "a buffer too small for the size";
}

TEST(MovieDecoder, SoundComesAsStereoAtTheOutputRate) {
    GameFolder game;
    WriteColourMovie(game, "m.avi", 32, 32, TwoColours(0x00ff00, 0x00ff00, 5), 441);
    std::string error;
    auto sound = platform::OpenMovieSound(game.FullPath("m.avi"), error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->SampleRate(), 44100);
    EXPECT_EQ(sound->Channels(), 2);
    // Read counts stereo frames, not samples: this block of 2000 samples holds 1000 frames, hence
    // the n * 2 when appending.
    std::vector<int16_t> all, block(2 * 1000);
    while (size_t n = sound->Read(block)) all.insert(all.end(), block.begin(), block.begin() + ptrdiff_t(n * 2));
    // 0.4 s of tone, with at most one coded frame of padding and the coder's delay.
    EXPECT_GE(all.size() / 2, size_t(17640));
    // 0.4 s × 44100 is 17640 frames; the upper bound allows 3456 more.
    EXPECT_LE(all.size() / 2, size_t(17640 + 3 * 1152));
    double sum = 0;
    // Measures 10000 frames from the middle, clear of the coder's delay at the start and the
    // padding at the end.
    for (size_t f = 4000; f < 14000; ++f) {
        ASSERT_NEAR(all[2 * f], all[2 * f + 1], 8) << "mono is heard on both sides";
        sum += double(all[2 * f]) * all[2 * f];
    }
    // The RMS of a sine is its amplitude over √2: 8000 gives about 5657. The tolerance of 600
    // leaves room for lossy coding.
    EXPECT_NEAR(std::sqrt(sum / 10000), 8000 / std::sqrt(2.0), 600);
    ASSERT_TRUE(sound->Rewind());
    // The stream had been read to its end, so a full block shows that Rewind really went back.
    EXPECT_EQ(sound->Read(block), 1000u);

    // The file does not exist yet here; after the next line it does, but holds pictures only.
    EXPECT_FALSE(platform::OpenMovieSound(game.FullPath("silent.avi"), error));
    WriteColourMovie(game, "silent.avi", 32, 32, TwoColours(0, 0, 2), 0);
    EXPECT_FALSE(platform::OpenMovieSound(game.FullPath("silent.avi"), error)) << "a movie without sound";
}

TEST(MovieDecoder, TheSameRecipeMakesTheSameBytes) {
    GameFolder game;
    WriteColourMovie(game, "a.avi", 32, 32, TwoColours(0x123456, 0x654321, 3), 300);
    WriteColourMovie(game, "b.avi", 32, 32, TwoColours(0x123456, 0x654321, 3), 300);
    // Two empty results would also compare equal, so the comparison below needs this check first.
    EXPECT_FALSE(game.ReadBytes("a.avi").empty());
    EXPECT_EQ(game.ReadBytes("a.avi"), game.ReadBytes("b.avi"));
}

TEST(MovieDecoder, FilesThatAreNoMoviesOpenNothingAndACutMovieEndsAtTheCut) {
    GameFolder game;
    WriteColourMovie(game, "m.avi", 64, 48, TwoColours(0xff0000, 0x00ff00, 10), 440);
    const std::string whole = game.ReadBytes("m.avi");
    game.WriteBytes("empty.avi", "");
    game.WriteBytes("text.avi", "this is not a movie at all, only words in a file\n");
    game.WriteBytes("head.avi", whole.substr(0, 200));
    std::string noise(whole.size(), '\0');
    // Noise from plain arithmetic on the index, so each run tests the same bytes.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    game.WriteBytes("noise.avi", noise);
    for (const char* name : {"missing.avi", "empty.avi", "text.avi", "head.avi", "noise.avi"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(platform::OpenMovieVideo(game.FullPath(name), error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(platform::OpenMovieSound(game.FullPath(name), error));
    }
    // Cut in the middle, and the same with the second half overwritten by noise: frames up to the damage.
    std::string damaged = whole;
    // The first half stays intact, so the headers and the early frames can still be read.
    for (size_t i = whole.size() / 2; i < whole.size(); ++i) damaged[i] = char((i * 40503u) >> 7);
    game.WriteBytes("cut.avi", whole.substr(0, whole.size() / 2));
    game.WriteBytes("damaged.avi", damaged);
    for (const char* name : {"cut.avi", "damaged.avi"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto video = platform::OpenMovieVideo(game.FullPath(name), error);
        ASSERT_TRUE(video) << error;
        int frames = 0;
        int64_t at;
        std::vector<uint8_t> bgr(64 * 48 * 3);
        // The cap of 1000 turns a decoder that never reports the end into a failed check below
        // instead of a hang.
        while (frames < 1000 && video->Peek(at)) {
            video->Take();
            // The result is ignored: a damaged picture may fail to convert without failing the
            // test.
            video->Convert(64, 48, bgr, 64 * 3);
            ++frames;
        }
        EXPECT_GE(frames, 1);
        // The whole movie has 2 × 10 frames, and damage must not add to them.
        EXPECT_LE(frames, 20);
        auto sound = platform::OpenMovieSound(game.FullPath(name), error);
        std::vector<int16_t> block(2048);
        size_t total = 0;
        // The sound may fail to open, which leaves total at 0 and passes. Ten seconds is far above
        // the movie's 0.8 s, so reaching it means the reading does not end.
        while (sound && total < 10 * 44100) {
            const size_t n = sound->Read(block);
            if (n == 0) break;
            total += n;
        }
        EXPECT_LT(total, size_t(10 * 44100));
    }
}

}  // namespace
}  // namespace vantrelle::testing
