// One iteration of `for %0=1 to N` / `add %1,%0*3 mod 7` / `next` through the whole main loop, in the define
// block and in the game block (which adds the per-statement checks of the game: the save snapshot at a
// page start, the read-text record, the traps), against the same loop in Lua 5.4 in the same run. The Lua
// loop keeps the two variables where the script keeps them, in a table of numbered variables, and sets
// the counter variable each round as `for` does.
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <memory>
#include <string>

#include "bench/bench_engine.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"

namespace vantrelle {
namespace {

constexpr int kRounds = 2000000;

void Report(benchmark::State& bench) {
    bench.SetItemsProcessed(int64_t(bench.iterations()) * kRounds);
    bench.counters["ns_per_iteration"] = benchmark::Counter(double(bench.iterations()) * kRounds * 1e-9,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const std::string kLoop = "for %0=1 to " + std::to_string(kRounds) + "\nadd %1,%0*3 mod 7\nnext\n";

void BM_ForIterationDefineBlock(benchmark::State& bench) {
    auto state = RunnableStateWithScript("*define\n" + kLoop + "definereset\n");
    for (auto _ : bench) {
        state->life.restartRequested = false;
        RunMainLoop(*state, true);
    }
    Report(bench);
}
BENCHMARK(BM_ForIterationDefineBlock)->Unit(benchmark::kMillisecond);

void BM_ForIterationGameBlock(benchmark::State& bench) {
    auto state = RunnableStateWithScript("*define\ngame\n*start\n" + kLoop + "definereset\n");
    RunMainLoop(*state, true);  // the define block: returns at `game`
    for (auto _ : bench) {
        state->life.restartRequested = false;
        JumpToLabel(*state, "start");
        RunMainLoop(*state, false);
    }
    Report(bench);
}
BENCHMARK(BM_ForIterationGameBlock)->Unit(benchmark::kMillisecond);

void BM_ForIterationLua(benchmark::State& bench) {
    std::unique_ptr<lua_State, void (*)(lua_State*)> lua(luaL_newstate(), lua_close);
    luaL_openlibs(lua.get());
    const std::string chunk = "V = {[0] = 0, 0}\n"
                              "for i = 1, " + std::to_string(kRounds) + " do V[0] = i; V[1] = V[1] + V[0] * 3 % 7 end\n";
    for (auto _ : bench) {
        if (luaL_dostring(lua.get(), chunk.c_str()) != LUA_OK) {
            bench.SkipWithError(lua_tostring(lua.get(), -1));
            return;
        }
    }
    Report(bench);
}
BENCHMARK(BM_ForIterationLua)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
