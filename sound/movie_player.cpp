// The movie player: opening, the frames due by the sound's clock, the blocking wait, stopping with the
// last frame kept, and the timer duty of asynchronous and looping movies.
#include "sound/movie_player.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/engine_state.h"
#include "core/message_pump.h"
#include "graphics/scene.h"
#include "graphics/screen_surfaces.h"
#include "sound/sound_lookup.h"

namespace vantrelle {
namespace {

constexpr int kMaxMovieSide = 16384;

// A file with a picture, a sound or both plays; one with neither is unplayable.
bool OpenMovieFile(EngineState& state, const std::string& path) {
    MovieState& movie = state.movie;
    std::string pictureError, soundError;
    movie.video = platform::OpenMovieVideo(path, pictureError);
    auto sound = platform::OpenMovieSound(path, soundError);
    if (!movie.video && !sound) {
        TraceSound(state, "movie: " + pictureError);
        return false;
    }
    Mixer& mixer = *state.sound.mixer;
    movie.hasSound = sound != nullptr;
    movie.startFrame = mixer.FramesMixed();
    movie.startTicks = state.platform->Ticks();
    if (sound) mixer.PlayStream(kMovieVoice, std::move(sound), false, mixer.Music().attenuation);
    mixer.SetDuckingPaused(true);
    movie.active = true;
    return true;
}

// Milliseconds of the movie played so far: the sound's frames when it has sound, else the clock.
int64_t MovieClockMs(const EngineState& state) {
    const MovieState& movie = state.movie;
    if (movie.hasSound) return int64_t((state.sound.mixer->FramesMixed() - movie.startFrame) * 1000 / kOutputRate);
    return int64_t(uint32_t(state.platform->Ticks() - movie.startTicks));
}

// The part of the movie rectangle inside `surface`, or false when none is.
bool VisiblePart(const MovieRect& r, const Surface& surface, ClipRect& out) {
    out.left = std::max(r.x, 0);
    out.top = std::max(r.y, 0);
    out.right = int(std::min<int64_t>(int64_t(r.x) + r.width, surface.width) - 1);
    out.bottom = int(std::min<int64_t>(int64_t(r.y) + r.height, surface.height) - 1);
    return out.left <= out.right && out.top <= out.bottom;
}

// Copies the scaled frame into the 24-bit `surface` at the movie rectangle, cut to the surface.
bool PutFrame(const MovieState& movie, Surface& surface, ClipRect& drawn) {
    const MovieRect& r = movie.rect;
    if (surface.pixels.empty() || surface.bitCount != 24 || movie.frame.empty() || !VisiblePart(r, surface, drawn)) return false;
    const size_t rowBytes = size_t(r.width) * 3;
    const size_t bytes = size_t(drawn.right - drawn.left + 1) * 3;
    for (int y = drawn.top; y <= drawn.bottom; ++y) {
        const uint8_t* src = movie.frame.data() + size_t(y - r.y) * rowBytes + size_t(drawn.left - r.x) * 3;
        std::memcpy(surface.Row(y) + size_t(drawn.left) * 3, src, bytes);
    }
    return true;
}

// The frame lies over the window picture until the movie is stopped, so nothing the script shows in the
// meantime comes between the movie and the player (UpdateWindow puts it back).
void ShowFrame(EngineState& state) {
    MovieState& movie = state.movie;
    const MovieRect& r = movie.rect;
    if (r.width < 1 || r.height < 1 || r.width > kMaxMovieSide || r.height > kMaxMovieSide) return;
    state.surfaces.overlay = WindowOverlay{};
    movie.frame.resize(size_t(r.width) * size_t(r.height) * 3);
    if (!movie.video->Convert(r.width, r.height, movie.frame, size_t(r.width) * 3)) return;
    movie.frameShown = true;
    state.surfaces.overlay = WindowOverlay{movie.frame, r.x, r.y, r.width, r.height};
    ClipRect drawn;
    if (!VisiblePart(r, state.surfaces.window, drawn)) return;
    MarkWindowChanged(state, drawn);
    UpdateWindow(state);
}

// Ends the picture and the sound; the last frame stays over the window picture.
void EndPlayback(EngineState& state) {
    MovieState& movie = state.movie;
    const bool wasOpen = movie.video != nullptr || movie.hasSound;
    movie.video.reset();
    if (movie.hasSound) state.sound.mixer->Stop(kMovieVoice);
    movie.hasSound = false;
    if (wasOpen) state.sound.mixer->SetDuckingPaused(false);
}

}  // namespace

MovieStart StartMovie(EngineState& state, std::string_view name, MovieRect rect) {
    MovieState& movie = state.movie;
    StopMovie(state, false);
    DeleteCopy(movie.copy);
    FoundSound found;
    if (!FindSound(state, name, MissingSound::Report, found)) return MovieStart::Missing;
    if (found.extracted) movie.copy.path = found.path;
    movie.path = found.path;
    movie.rect = rect;
    movie.frameShown = false;
    if (!OpenMovieFile(state, movie.path)) {
        DeleteCopy(movie.copy);
        return MovieStart::Unplayable;
    }
    AdvanceMovie(state);
    return MovieStart::Started;
}

bool RestartMovie(EngineState& state) {
    EndPlayback(state);
    if (!OpenMovieFile(state, state.movie.path)) return false;
    AdvanceMovie(state);
    return true;
}

bool AdvanceMovie(EngineState& state) {
    MovieState& movie = state.movie;
    if (movie.video) {
        const int64_t clock = MovieClockMs(state);
        bool due = false;
        int64_t at = 0;
        bool more;
        // Every frame whose time has come is decoded; only the latest is scaled and shown.
        while ((more = movie.video->Peek(at)) && at <= clock) {
            movie.video->Take();
            due = true;
        }
        if (due) ShowFrame(state);
        if (!more) movie.video.reset();
    }
    return movie.video != nullptr || (movie.hasSound && state.sound.mixer->Active(kMovieVoice));
}

bool WaitForMovie(EngineState& state, bool clickStops) {
    DropQueuedClicks(state);
    state.input.click = false;
    while (true) {
        // A click is a left button release, Space or Enter, as the window's message handling sets it.
        if (PumpMessage(state) && clickStops && std::exchange(state.input.click, false)) return true;
        if (!AdvanceMovie(state)) return false;
        EngineSleep(state, 5);
    }
}

void StopMovie(EngineState& state, bool keepFrame) {
    MovieState& movie = state.movie;
    EndPlayback(state);
    const bool onScreen = !state.surfaces.overlay.pixels.empty();
    state.surfaces.overlay = WindowOverlay{};
    ClipRect drawn;
    // A frame not kept goes with the movie: the picture it covered shows again.
    if (!keepFrame && onScreen && VisiblePart(movie.rect, state.surfaces.window, drawn)) {
        CopyToWindow(state, state.surfaces.display, drawn);
        UpdateWindow(state);
    }
    if (keepFrame && movie.frameShown && PutFrame(movie, state.surfaces.display, drawn)) {
        CopyToWindow(state, state.surfaces.display, drawn);
        UpdateWindow(state);
        const MovieRect& r = movie.rect;
        AddDirty(state, r.x, r.y, r.x + r.width + 1, r.y + r.height + 1);
    }
}

void MovieRelease(EngineState& state) {
    MovieState& movie = state.movie;
    StopMovie(state, false);
    movie.active = movie.graphPlaying = movie.asynchronous = movie.loop = false;
    movie.frameShown = false;
    DeleteCopy(movie.copy);
}

void MovieLoopTick(EngineState& state) {
    MovieState& movie = state.movie;
    if (!movie.graphPlaying || !movie.asynchronous || (!movie.video && !movie.hasSound)) return;
    if (AdvanceMovie(state)) return;
    // Without `loop` the last frame stays on top until `movie stop`.
    if (!movie.loop || !RestartMovie(state)) EndPlayback(state);
}

}  // namespace vantrelle
