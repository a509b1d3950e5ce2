// Movie files through the system's media libraries: the picture frame by frame as 24-bit BGR at any size,
// and the sound as a stream of 44,100 Hz stereo 16-bit blocks for the mixer.
//
// A movie is opened twice, once for its picture (main thread) and once for its sound (read by the audio
// thread under the mixer's lock), so the two never share a demuxer. A file that cannot be opened gives
// nullptr; a file damaged further on ends at the damage. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/sound_files.h"

namespace vantrelle::platform {

inline constexpr int kMovieSoundRate = 44100;

class MovieVideo {
public:
    virtual ~MovieVideo() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Decodes the next frame ahead (once) and gives its presentation time in ms from the movie's start;
    // false when the picture has ended (or is damaged from here on).
    virtual bool Peek(int64_t& timeMs) = 0;
    // The frame ahead becomes the current frame (a frame taken but never converted is simply dropped).
    virtual void Take() = 0;
    // Scales the current frame into `bgr`: `height` rows of `width` pixels (blue, green, red), the row
    // from the top y at bgr[y × stride]. False when no frame has been taken yet or the size is not 1..16384.
    virtual bool Convert(int width, int height, std::span<uint8_t> bgr, size_t stride) = 0;
};

// Opens the picture of the movie at `path` (a host path). nullptr with `error` set when the file is missing,
// not a movie the libraries know, or has no picture.
std::unique_ptr<MovieVideo> OpenMovieVideo(const std::string& path, std::string& error);
// Opens the sound of the movie at `path` as 44,100 Hz stereo. nullptr with `error` set when the file has no
// sound the libraries can decode.
std::unique_ptr<SoundStream> OpenMovieSound(const std::string& path, std::string& error);

// What WriteMovie encodes.
struct MovieRecipe {
    int width = 0;   // even, 16..4096
    int height = 0;
    int framesPerSecond = 25;  // 24, 25 or 30
    int frameCount = 0;
    // Fills frame `index` (24-bit BGR, rows from the top, width × 3 bytes each).
    std::function<void(int index, std::span<uint8_t> bgr)> drawFrame;
    const PcmSound* sound = nullptr;  // 1 or 2 channels at 44,100 Hz; null: no sound
};

// Writes an AVI file with MPEG-1 pictures and MPEG audio layer II sound. The same recipe always makes the
// same bytes. Written to a temporary name and renamed. False with `error` set on failure.
bool WriteMovie(const std::string& path, const MovieRecipe& recipe, std::string& error);

}  // namespace vantrelle::platform
