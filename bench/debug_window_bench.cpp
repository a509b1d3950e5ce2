// Benchmarks of the debug window's trace: the same counted loop with the window closed (one test of a flag
// per command) and open (each command's text made and handed to the platform, each read appended).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_engine.h"
#include "core/engine_state.h"
#include "core/main_loop.h"
#include "shell/debug_window.h"

namespace vantrelle {
namespace {

// 1 000 000 rounds of `add` (which reads %0 once) and `next`: 2 000 000 statements, reported per statement.
constexpr int kRounds = 1000000;
constexpr const char* kScript = "*define\nfor %0=1 to 1000000\nadd %1,%0*3 mod 7\nnext\ndefinereset\n";

void RunLoop(benchmark::State& bench, bool windowOpen) {
    BenchEngine engine;
    std::string error;
    platform::HeadlessOptions options;
    options.maxTimeMs = UINT32_MAX;
    options.quietMessageBoxes = true;  // the headless window's texts are not written to stderr
    engine.platform = platform::CreateHeadlessPlatform(options, error);
    engine.state = StateWithScript(kScript);
    engine.state->platform = engine.platform.get();
    if (windowOpen) OpenDebugWindow(*engine);
    for (auto _ : bench) {
        engine->life.restartRequested = false;
        RunMainLoop(*engine, true);
    }
    const double statements = double(bench.iterations()) * 2 * kRounds;
    bench.SetItemsProcessed(int64_t(statements));
    bench.counters["time_per_item"] =
        benchmark::Counter(statements, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoopWithTheDebugWindowClosed(benchmark::State& bench) { RunLoop(bench, false); }
BENCHMARK(BM_LoopWithTheDebugWindowClosed)->Unit(benchmark::kMillisecond);

void BM_LoopWithTheDebugWindowOpen(benchmark::State& bench) { RunLoop(bench, true); }
BENCHMARK(BM_LoopWithTheDebugWindowOpen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
