// Benchmarks of control flow through the whole main loop: a counted loop, gosub/return pairs, and a user
// command that takes three arguments with getparam; each of the last two both as lines run once (every
// statement read for the first time) and as the body of a loop (statements run again from what was kept).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_engine.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"

namespace vantrelle {
namespace {

void RunToDefinereset(benchmark::State& bench, EngineState& state, int64_t itemsPerRun) {
    for (auto _ : bench) {
        state.life.restartRequested = false;
        RunMainLoop(state, true);
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()) * itemsPerRun);
    // Seconds per item, shown with its SI prefix ("137n" is 137 ns).
    bench.counters["time_per_item"] = benchmark::Counter(double(bench.iterations()) * double(itemsPerRun),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10 000 000 rounds of `add` and `next`: 20 000 000 statements, reported per statement.
void BM_ForLoopStatements(benchmark::State& bench) {
    auto state = RunnableStateWithScript("*define\nfor %0=1 to 10000000\nadd %1,%0*3 mod 7\nnext\ndefinereset\n");
    RunToDefinereset(bench, *state, 2 * 10000000);
}
BENCHMARK(BM_ForLoopStatements)->Unit(benchmark::kMillisecond);

// 1 000 000 `gosub *s` lines, each returning at once: reported per gosub/return pair.
void BM_GosubReturnPairs(benchmark::State& bench) {
    std::string script = "*define\n";
    for (int i = 0; i < 1000000; ++i) script += "gosub *s\n";
    script += "definereset\n*s\nreturn\n";
    auto state = RunnableStateWithScript(script);
    RunToDefinereset(bench, *state, 1000000);
}
BENCHMARK(BM_GosubReturnPairs)->Unit(benchmark::kMillisecond);

// 1 000 000 calls of a user command whose routine takes a number, a variable's index and a string with
// getparam and returns: reported per call (the call, getparam and return).
void BM_UserCommandWithGetparam(benchmark::State& bench) {
    std::string script = "*define\ndefsub f\n";
    for (int i = 0; i < 1000000; ++i) script += "f 1+%0,%1,\"abc\"\n";
    script += "definereset\n*f\ngetparam %2,i%3,$0\nreturn\n";
    auto state = RunnableStateWithScript(script);
    RunToDefinereset(bench, *state, 1000000);
}
BENCHMARK(BM_UserCommandWithGetparam)->Unit(benchmark::kMillisecond);

// 1 000 000 rounds of `gosub *s` in a loop body, the routine returning at once: reported per round (the
// gosub/return pair and `next`).
void BM_GosubReturnInLoop(benchmark::State& bench) {
    auto state = RunnableStateWithScript("*define\nfor %0=1 to 1000000\ngosub *s\nnext\ndefinereset\n*s\nreturn\n");
    RunToDefinereset(bench, *state, 1000000);
}
BENCHMARK(BM_GosubReturnInLoop)->Unit(benchmark::kMillisecond);

// 1 000 000 rounds of the user command above in a loop body: reported per round (the call, getparam,
// return and `next`).
void BM_UserCommandInLoop(benchmark::State& bench) {
    auto state = RunnableStateWithScript("*define\ndefsub f\nfor %0=1 to 1000000\nf 1+%0,%1,\"abc\"\nnext\n"
                                         "definereset\n*f\ngetparam %2,i%3,$0\nreturn\n");
    RunToDefinereset(bench, *state, 1000000);
}
BENCHMARK(BM_UserCommandInLoop)->Unit(benchmark::kMillisecond);

// 1 000 000 rounds of a condition that jumps every other round: reported per round (`if`, a `goto` taken
// half the time, `inc`, `next`).
void BM_IfGotoInLoop(benchmark::State& bench) {
    auto state = RunnableStateWithScript("*define\nfor %0=1 to 1000000\nif %0 mod 2==0 && %1>=0 goto *even\n"
                                         "inc %1\n*even\nnext\ndefinereset\n");
    RunToDefinereset(bench, *state, 1000000);
}
BENCHMARK(BM_IfGotoInLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
