// Benchmarks of the script image: loading a large game, building its labels, jumping, and the main loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine_exit.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/script_image.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

// A game of 100 files, about 10 MB in all, with 10 000 labels spread over them.
class LargeGame {
public:
    LargeGame() {
        folder_ = std::filesystem::temp_directory_path() / ("vantrelle-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string filler = "mov %0,1:; a statement and a comment of some length to fill the file\n";
        int label = 0;
        for (int f = 0; f < 100; ++f) {
            std::string text;
            if (f == 0) text += "*define\ngame\n*start\n";
            while (text.size() < 100 * 1024) {
                if (label < kMaxLabels - 2 && text.size() % 1000 < 80) text += "*label" + std::to_string(label++) + "\n";
                text += filler;
            }
            std::ofstream(folder_ / (std::to_string(f) + ".txt"), std::ios::binary) << text;
        }
    }
    ~LargeGame() { std::filesystem::remove_all(folder_); }
    std::string Path() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
};

LargeGame& Game() {
    static LargeGame game;
    return game;
}

void BM_LoadScriptAndBuildLabels(benchmark::State& bench) {
    auto state = std::make_unique<EngineState>();
    for (auto _ : bench) {
        state->script = ReadScriptImage(Game().Path());
        BuildLabelTable(*state);
        benchmark::DoNotOptimize(state->labels.Count());
    }
    bench.counters["bytes"] = double(state->script.length);
    bench.counters["labels"] = double(state->labels.Count());
}
BENCHMARK(BM_LoadScriptAndBuildLabels)->Unit(benchmark::kMillisecond);

// Japanese text of about 2 MB in 20 files, written as Shift-JIS or as UTF-8 (which the loader converts).
class JapaneseGame {
public:
    explicit JapaneseGame(bool utf8) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("vantrelle-bench-jp" + std::string(utf8 ? "u" : "s") + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string line = "これは物語の一行です。桜の咲く坂道を、二人は並んで歩いた。@\n";
        const std::string text = utf8 ? line : platform::Utf8ToSjis(line);
        // The same lines either way: 100 KB a file as Shift-JIS.
        const size_t lines = 100 * 1024 / platform::Utf8ToSjis(line).size();
        for (int f = 0; f < 20; ++f) {
            std::string file = f == 0 ? "*define\ngame\n*start\n" : "";
            for (size_t i = 0; i < lines; ++i) file += text;
            std::ofstream(folder_ / (std::to_string(f) + ".txt"), std::ios::binary) << file;
        }
    }
    ~JapaneseGame() { std::filesystem::remove_all(folder_); }
    std::string Path() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
};

// The cost of accepting UTF-8: the same story read as Shift-JIS (0) and as UTF-8 converted on loading (1).
void BM_LoadJapaneseScript(benchmark::State& bench) {
    static JapaneseGame sjis(false), utf8(true);
    const JapaneseGame& game = bench.range(0) == 1 ? utf8 : sjis;
    ScriptImage image;
    for (auto _ : bench) {
        image = ReadScriptImage(game.Path());
        benchmark::DoNotOptimize(image.length);
    }
    bench.counters["image_bytes"] = double(image.length);
}
BENCHMARK(BM_LoadJapaneseScript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JumpToLastLabel(benchmark::State& bench) {
    auto state = std::make_unique<EngineState>();
    std::string script;
    for (int i = 0; i < kMaxLabels; ++i) script += "*label" + std::to_string(i) + "\n";
    state->script.buffer.assign(script.begin(), script.end());
    state->script.buffer.push_back('\0');
    state->script.length = int32_t(script.size());
    BuildLabelTable(*state);
    const std::string last = "label" + std::to_string(kMaxLabels - 1);
    for (auto _ : bench) {
        JumpToLabel(*state, last);
        benchmark::DoNotOptimize(state->scriptPos);
    }
}
BENCHMARK(BM_JumpToLastLabel);

// The main loop over 1 000 000 statements: 500 000 ':' separators and 500 000 comment lines (each with its
// line feed), ended by `definereset`. Reported per statement.
void BM_MainLoopSeparatorsAndComments(benchmark::State& bench) {
    auto state = std::make_unique<EngineState>();
    std::string script = "*define\n";
    for (int i = 0; i < 500000; ++i) script += ":; c\n";
    script += "definereset\n";
    state->script.buffer.assign(script.begin(), script.end());
    state->script.buffer.push_back('\0');
    state->script.length = int32_t(script.size());
    RegisterAllCommands(*state);
    BuildLabelTable(*state);
    for (auto _ : bench) {
        state->life.restartRequested = false;
        RunMainLoop(*state, true);
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()) * 1000000);
}
BENCHMARK(BM_MainLoopSeparatorsAndComments)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle

BENCHMARK_MAIN();
