// Peak memory of the engine showing the first page of a story, in a real window with the SDL backend
// (under a virtual display such as Xvfb; skipped without one) and headless: the vantrelle program runs as a
// child process, and its peak resident set is what the kernel reports for it when it ends.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/temp_folder.h"
#include "platform/text_encoding.h"

extern char** environ;

namespace vantrelle {
namespace {

// Runs the engine on `game` and returns the child's peak resident set in KiB (-1 when it cannot run).
long RunAndMeasure(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

void PeakRss(benchmark::State& bench, bool window) {
    if (window) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            bench.SkipWithError("DISPLAY is not set: the window needs a display (run under xvfb-run)");
            return;
        }
    }
    platform::TempFolder folder;
    std::string error;
    if (!folder.Create(error)) {
        bench.SkipWithError("no temporary folder");
        return;
    }
    // The game lies in a folder of its own: the temporary folder holds its own lock while in use, which the
    // engine's single-instance lock on its game folder would find taken.
    const std::string game = folder.Path() + "story/";
    std::error_code made;
    if (!std::filesystem::create_directory(game, made)) {
        bench.SkipWithError("no game folder");
        return;
    }
    // The first page of a story, shown at the default speed, then a moment on screen.
    std::string script = "*define\ngame\n*start\n";
    for (int line = 0; line < 3; ++line) script += "夕暮れの坂道を、僕はひとりで歩いていた。遠くで鐘が鳴っている。\n";
    script += "wait 500\nend\n";
    std::ofstream(game + "0.txt", std::ios::binary) << platform::Utf8ToSjis(script);
    std::vector<std::string> args{VANTRELLE_EXECUTABLE};
    if (!window) args.push_back("--headless");
    args.push_back(game);
    long peak = 0;
    for (auto _ : bench) {
        const long kib = RunAndMeasure(args);
        if (kib < 0) {
            bench.SkipWithError("the engine did not run to its end");
            return;
        }
        peak = std::max(peak, kib);
    }
    bench.counters["peak_rss_MiB"] = double(peak) / 1024.0;
}

void BM_PeakRssFirstPageWindow(benchmark::State& bench) { PeakRss(bench, true); }
BENCHMARK(BM_PeakRssFirstPageWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PeakRssFirstPageHeadless(benchmark::State& bench) { PeakRss(bench, false); }
BENCHMARK(BM_PeakRssFirstPageHeadless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace vantrelle
