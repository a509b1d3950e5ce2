// Skipping a 1000-page story with the skip key held, the whole engine from start-up to `end`: headless, and
// in a real window with the SDL backend (under a virtual display such as Xvfb; skipped without a display).
// Both figures include the start-up (headless it passes on the virtual clock and costs nothing; in the
// window its 505 ms pause is real time and is reported apart as startup_ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "core/process_entry.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/temp_folder.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

constexpr int kPages = 1000;

// A story of `pages` pages: each a counter update, a line of narration with a click wait, a spoken line
// with a click wait and a third line ending the page, in the default text window.
std::string Story(int pages) {
    std::string script = "*define\ngame\n*start\nmov %1,0\n";
    for (int page = 0; page < pages; ++page) {
        script += "add %1,1\n";
        script += "夕暮れの坂道を、僕はひとりで歩いていた。遠くで鐘が鳴っている。@\n";
        script += "「また明日ね」と彼女は言った。その声はまだ耳に残っている。@\n";
        script += "明日になれば、きっと何かが変わる。そう信じていた。\\\n";
    }
    return platform::Utf8ToSjis(script + "end\n");
}

// The game lies in a folder of its own inside the temporary folder: the temporary folder holds its own
// lock while in use, and the engine's single-instance lock on its game folder would find it taken.
struct StoryFolder {
    platform::TempFolder folder;
    std::string game;  // the game folder, with its trailing '/'
    bool ok = false;
    explicit StoryFolder(const std::string& events) {
        std::string error;
        if (!folder.Create(error)) return;
        game = folder.Path() + "story/";
        std::error_code made;
        if (!std::filesystem::create_directory(game, made)) return;
        std::ofstream(game + "0.txt", std::ios::binary) << Story(kPages);
        std::ofstream(game + "events.txt", std::ios::binary) << events;
        ok = true;
    }
};

void BM_SkipStoryHeadless(benchmark::State& bench) {
    StoryFolder story("+0 keydown Control\n");
    if (!story.ok) {
        bench.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : bench) {
        const int status = RunVantrelle({"--headless", "--events", story.game + "events.txt",
                                         "--max-time", "100000000", story.game},
                                        [](const CommandLine& options, std::string& error) {
                                            platform::HeadlessOptions headless;
                                            headless.eventsFile = options.eventsFile;
                                            headless.maxTimeMs = options.maxTimeMs;
                                            return platform::CreateHeadlessPlatform(headless, error);
                                        });
        if (status != 0) bench.SkipWithError("the story did not end normally");
    }
    bench.counters["pages_per_s"] = benchmark::Counter(double(bench.iterations()) * kPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipStoryHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

// The SDL backend with the skip key held in a focused window; it leaves its present count behind.
class HeldSkipKeyWindow final : public platform::SdlPlatform {
public:
    bool IsKeyDown(platform::Key key) const override {
        return key == platform::Key::Control || SdlPlatform::IsKeyDown(key);
    }
    bool HasFocus() const override { return true; }
    ~HeldSkipKeyWindow() override { lastPresents = PresentCount(); }
    static inline uint64_t lastPresents = 0;
};

void BM_SkipStoryWindow(benchmark::State& bench) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        bench.SkipWithError("DISPLAY is not set: the window needs a display (run under xvfb-run)");
        return;
    }
    StoryFolder story("");
    if (!story.ok) {
        bench.SkipWithError("no temporary folder");
        return;
    }
    uint64_t presents = 0;
    for (auto _ : bench) {
        const int status = RunVantrelle({story.game}, [](const CommandLine&, std::string& error) {
            auto window = std::make_unique<HeldSkipKeyWindow>();
            std::unique_ptr<platform::Platform> none;
            if (!window->Start(error)) return none;
            return std::unique_ptr<platform::Platform>(std::move(window));
        });
        if (status != 0) bench.SkipWithError("the story did not end normally");
        presents += HeldSkipKeyWindow::lastPresents;
    }
    bench.counters["startup_ms"] = 505;
    bench.counters["presents"] = double(presents) / double(bench.iterations());
    bench.counters["pages_per_s"] = benchmark::Counter(double(bench.iterations()) * kPages, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipStoryWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vantrelle
