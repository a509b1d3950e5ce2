// The one movie player the movie commands share: the picture decoded frame by frame and scaled into the
// movie rectangle of the window picture, the sound as the mixer's movie voice, both on the sound's clock
// (the frames the mixer has made since the movie began), with late frames dropped, never the sound.
// Held by EngineState as `movie`; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/movie_decoder.h"
#include "sound/sound_state.h"

namespace vantrelle {

struct EngineState;

struct MovieRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct MovieState {
    bool active = false;        // a movie is on screen (any command)
    bool graphPlaying = false;  // an `mpegplay`/`mpegplay2`/`movie` movie runs
    bool asynchronous = false;  // the running `movie` was started with `async`
    bool loop = false;          // the running `movie` was started with `loop`
    MovieRect rect;             // where the picture goes in the window
    std::string path;           // the host file playing, kept for restarts
    ExtractedCopy copy;         // the archive copy, deleted when the movie ends

    std::unique_ptr<platform::MovieVideo> video;  // null once the picture has ended
    bool hasSound = false;        // the movie voice was started
    uint64_t startFrame = 0;      // the mixer's frame count when the movie began
    uint64_t startTicks = 0;      // the clock when the movie began (a movie without sound runs on it)
    bool frameShown = false;      // a frame has been drawn into the rectangle
    std::vector<uint8_t> frame;   // the last frame scaled to the rectangle (BGR rows from the top)
};

// How a movie is found and started.
enum class MovieStart { Started, Missing, Unplayable };

// Finds `name` (the game folder, then the archives: the copy is kept in `movie.copy`; a missing file
// shows the load error unless `noloaderror`) and starts it in `rect`. A file with only a sound plays its
// sound (the screen stays as it is). Unplayable when the libraries find neither a picture nor a sound in it
// (nothing plays); Missing when the file is not found under `noloaderror`.
MovieStart StartMovie(EngineState& state, std::string_view name, MovieRect rect);
// Restarts the kept file in the kept rectangle (a loop's next round). False when it cannot be opened again.
bool RestartMovie(EngineState& state);
// Draws the frames that are due by the sound's clock (only the latest of them). True while the movie
// still runs: its picture or its sound has not ended.
bool AdvanceMovie(EngineState& state);
// Plays the movie to its end, pumping messages; a click (left button release, Space, Enter) ends it when
// `clickStops`. True when it was clicked away.
bool WaitForMovie(EngineState& state, bool clickStops);
// Stops the picture and the sound and takes the frame off the top of the window picture (a frame shown
// lies over everything else until then). With `keepFrame` the last frame shown is drawn into the display
// surface at the rectangle, copied to the window and added to the dirty rectangle; without, the window
// shows the display surface again where the frame was.
void StopMovie(EngineState& state, bool keepFrame);
// Stops whatever plays and clears every flag, deleting the archive copy (window closing, reset).
void MovieRelease(EngineState& state);
// The 10 ms timer duty: an asynchronous movie advances; one with `loop` starts again at its end, one
// without ends its sound and keeps its last frame on top until `movie stop`.
void MovieLoopTick(EngineState& state);

}  // namespace vantrelle
