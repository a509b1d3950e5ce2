// Benchmarks of a large script of today: --check over it, and the start-up to the first statement of its
// game block (loading, labels, the define block).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/command_table.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/script_check.h"
#include "core/script_image.h"
#include "platform/platform.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

// A script as large games write it: a define block of 4,000 lines with 2,000 counters made by numalias and
// inc, 1,200 string aliases, 100 user commands (some replacing built-ins) and arrays, then a game block of
// Japanese and English text, commands and labels: about 57,000 lines and 2 MB.
std::string LargeScript() {
    std::string s = ";mode800\n*define\ncaption \"bench\"\nmov %0,1000\ndim ?0[20][4]\n";
    for (int i = 0; i < 2000; ++i) s += "numalias flag" + std::to_string(i) + ",%0 : inc %0\n";
    for (int i = 0; i < 1200; ++i) s += "stralias voice" + std::to_string(i) + ",\"voice\\v" + std::to_string(i) + ".wav\"\n";
    const char* replaced[] = {"csp", "ld", "bgmvol", "bg"};
    for (int i = 0; i < 100; ++i)
        s += i < 4 ? std::string("defsub ") + replaced[i] + "\n" : "defsub user" + std::to_string(i) + "\n";
    while (std::count(s.begin(), s.end(), '\n') < 3999) s += "; settings\n";
    s += "game\n*start\n";
    const std::string japanese = platform::Utf8ToSjis("「今日もいい天気だね」と彼女は言った。@");
    int line = 0;
    while (s.size() < 2 * 1024 * 1024 - 200) {
        switch (line % 8) {
        case 0: s += "*scene" + std::to_string(line) + "\n"; break;
        case 1: s += japanese + "\n"; break;
        case 2: s += "` Ideally, both of them would be proud of what $1 did today.`\\\n"; break;
        case 3: s += "mov %flag" + std::to_string(line % 2000) + ",1\n"; break;
        case 4: s += "if %flag" + std::to_string(line % 2000) + " == 1 goto *scene" + std::to_string(line - 4) + "\n"; break;
        case 5: s += "_bg \"bg\\room.bmp\",1:user" + std::to_string(4 + line % 96) + " 1\n"; break;
        case 6: s += "dwave 0,voice" + std::to_string(line % 1200) + "\n"; break;
        default: s += "; " + japanese + japanese + "\n"; break;
        }
        ++line;
    }
    s += "end\n";
    for (int i = 0; i < 100; ++i) s += "*" + std::string(i < 4 ? replaced[i] : "user" + std::to_string(i)) + "\nreturn\n";
    return s;
}

class LargeScriptFolder {
public:
    LargeScriptFolder() {
        folder_ = std::filesystem::temp_directory_path() / ("vantrelle-check-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::ofstream(folder_ / "0.txt", std::ios::binary) << LargeScript();
    }
    ~LargeScriptFolder() { std::filesystem::remove_all(folder_); }
    std::string Path() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
};

LargeScriptFolder& Folder() {
    static LargeScriptFolder folder;
    return folder;
}

void BM_CheckLargeScript(benchmark::State& bench) {
    auto state = std::make_unique<EngineState>();
    RegisterAllCommands(*state);
    size_t problems = 0;
    int32_t bytes = 0;
    for (auto _ : bench) {
        // What --check does: read the files, then check.
        const ScriptImage image = ReadScriptImage(Folder().Path());
        problems = CheckScript(image, state->commands, Folder().Path()).size();
        bytes = image.length;
    }
    bench.counters["bytes"] = double(bytes);
    bench.counters["problems"] = double(problems);  // the sound and picture files the folder lacks
}
BENCHMARK(BM_CheckLargeScript)->Unit(benchmark::kMillisecond)->UseRealTime();

// The wall-clock part of start-up: the script read, its labels built and its define block run, to the
// first statement of the game block (the virtual pauses of start-up are not part of it).
void BM_StartupToGameBlock(benchmark::State& bench) {
    std::string error;
    std::unique_ptr<platform::Platform> platform = platform::CreateHeadlessPlatform(platform::HeadlessOptions{}, error);
    for (auto _ : bench) {
        auto state = std::make_unique<EngineState>();
        state->platform = platform.get();
        state->gameFolder = Folder().Path();
        RegisterAllCommands(*state);
        LoadScript(*state);
        BuildLabelTable(*state);
        RunMainLoop(*state, true);
        JumpToLabel(*state, "start");
        benchmark::DoNotOptimize(state->scriptPos);
        bench.PauseTiming();
        if (!state->life.gameStarted || state->userCommands.Contains("user99") == false) {
            bench.SkipWithError("the define block did not run to its game command");
            break;
        }
        bench.counters["lines"] = double(state->script.lineFeeds.size());
        state.reset();
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToGameBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vantrelle
