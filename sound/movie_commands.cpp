// The movie commands: `mpegplay`, `mpegplay2`, `movie` (with its rectangle, click, loop and async options,
// and `movie stop`), `avi` and `swf`, all on the one movie player.
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/script_reader.h"
#include "core/variables.h"
#include "graphics/screen_surfaces.h"
#include "platform/text_encoding.h"
#include "sound/movie_player.h"
#include "sound/sound_lookup.h"

namespace vantrelle {
namespace {

constexpr CommandBlock G = CommandBlock::Game;

MovieRect WholeScreen(const EngineState& state) { return MovieRect{0, 0, state.screen.width, state.screen.height}; }

// Plays `name` in `rect` to its end (or a click when `clickStops`); the window then shows its own picture
// again. `graph`: a media-graph command (`movie stop` ends only those).
MovieStart PlayBlocking(EngineState& state, const std::string& name, MovieRect rect, bool clickStops, bool graph) {
    const MovieStart start = StartMovie(state, name, rect);
    if (start != MovieStart::Started) return start;
    state.movie.graphPlaying = graph;
    WaitForMovie(state, clickStops);
    StopMovie(state, false);
    MovieRelease(state);
    CopyWholeToWindow(state, state.surfaces.display);
    UpdateWindow(state);
    return start;
}

void CommandMpegplay(EngineState& state) {
    const std::string name(ReadString(state));
    ReadComma(state);
    const bool clickStops = ReadNumber(state) != 0;
    PlayBlocking(state, name, WholeScreen(state), clickStops, true);
}

void CommandMpegplay2(EngineState& state) {
    int32_t& result = ReadNumVarTarget(state, "構文エラー", "mpegplay2の第一引数は数字変数です。");
    ReadComma(state);
    const std::string name(ReadString(state));
    ReadComma(state);
    const bool clickStops = ReadNumber(state) != 0;
    result = PlayBlocking(state, name, WholeScreen(state), clickStops, true) == MovieStart::Started ? 1 : 0;
    ApplyIntLimits(state);
}

void CommandAvi(EngineState& state) {
    const std::string name(ReadString(state));
    ReadComma(state);
    const bool clickStops = ReadNumber(state) != 0;
    // The picture covers the screen in every screen mode (a fixed 800 × 600 on the smaller screens would
    // show only the movie's top left part); a file that cannot be opened gets the movie device's error box.
    if (PlayBlocking(state, name, WholeScreen(state), clickStops, false) == MovieStart::Unplayable)
        ReportError(state, "AVI Error 1", "the file " + platform::SjisToUtf8(name) + " cannot be played as a movie");
}

void StopAsyncMovie(EngineState& state) {
    MovieState& movie = state.movie;
    if (!movie.graphPlaying) return;
    StopMovie(state, true);
    MovieRelease(state);
}

void CommandMovie(EngineState& state) {
    MovieState& movie = state.movie;
    const uint8_t first = SkipBlanks(state);
    if (first == 's' || first == 'S') {
        TokenBuffer word;
        ReadToken(state, word);
        if (std::string_view(word) != "stop") ReportError(state, "エラー", "movie命令への指定が間違っています。");
        StopAsyncMovie(state);
        return;
    }
    const std::string name(ReadString(state));
    MovieRect rect = WholeScreen(state);
    bool click = false, loop = false, async = false;
    while (SkipBlanks(state) == ',') {
        ReadComma(state);
        TokenBuffer word;
        ReadToken(state, word);
        const std::string_view option(word);
        if (option == "pos" || option == "position") {
            ReadComma(state);
            rect.x = ReadNumber(state);
            ReadComma(state);
            rect.y = ReadNumber(state);
            ReadComma(state);
            rect.width = ReadNumber(state);
            ReadComma(state);
            rect.height = ReadNumber(state);
        } else if (option == "click") {
            click = true;
        } else if (option == "loop") {
            loop = true;
        } else if (option == "async") {
            async = true;
        } else {
            ReportError(state, "エラー", "movie命令に与えるパラメータが間違っています。");
        }
    }
    if (StartMovie(state, name, rect) != MovieStart::Started) return;
    movie.graphPlaying = true;
    movie.loop = loop;
    movie.asynchronous = async;
    if (async) return;
    // Without `click` a looping movie repeats for as long as the game runs.
    while (!WaitForMovie(state, click) && loop) {
        if (!RestartMovie(state)) break;
    }
    StopMovie(state, true);
    MovieRelease(state);
}

void CommandSwf(EngineState&) {}

}  // namespace

void RegisterMovieCommands(CommandTable& table) {
    table.Register("avi", G, CommandAvi);
    table.Register("mpegplay", G, CommandMpegplay);
    table.Register("mpegplay2", G, CommandMpegplay2);
    table.Register("movie", G, CommandMovie);
    table.Register("swf", G, CommandSwf);
}

}  // namespace vantrelle
