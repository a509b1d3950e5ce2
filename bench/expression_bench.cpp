// Benchmarks of expressions: evaluation alone, and `mov %0,<expression>` through the whole main loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_engine.h"
#include "core/engine_state.h"
#include "core/expression.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/variables.h"

namespace vantrelle {
namespace {

void EvaluateRepeatedly(benchmark::State& bench, const std::string& expression, EngineState& state) {
    const int32_t start = int32_t(state.script.length - int32_t(expression.size()) - 1);
    for (auto _ : bench) {
        state.scriptPos = start;
        benchmark::DoNotOptimize(ReadExpression(state));
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()));
}

void BM_ExpressionArithmetic(benchmark::State& bench) {
    const std::string expression = "1+2*3-(4/2) mod 3";
    auto state = StateWithScript(expression + "\n");
    EvaluateRepeatedly(bench, expression, *state);
}
BENCHMARK(BM_ExpressionArithmetic);

void BM_ExpressionVariablesArraysAliases(benchmark::State& bench) {
    const std::string expression = "%%1*?0[1][2]+%foo";
    auto state = StateWithScript("?0[2][3]\n" + expression + "\n");
    state->scriptPos = 0;
    DeclareArray(*state);
    state->vars.num[1] = 5;
    state->vars.num[5] = 3;
    state->aliases.numbers.emplace("foo", 7);
    EvaluateRepeatedly(bench, expression, *state);
}
BENCHMARK(BM_ExpressionVariablesArraysAliases);

// Array elements whose indices read variables, and a variable read through another: evaluated again and
// again, as a loop body does.
void BM_ExpressionArrayElementsAndIndirection(benchmark::State& bench) {
    const std::string expression = "?0[%1][2]*%%1+?0[1][%2 mod 3]";
    auto state = StateWithScript("?0[2][3]\n" + expression + "\n");
    state->scriptPos = 0;
    DeclareArray(*state);
    state->vars.num[1] = 1;
    state->vars.num[2] = 5;
    EvaluateRepeatedly(bench, expression, *state);
}
BENCHMARK(BM_ExpressionArrayElementsAndIndirection);

// 1 000 000 `mov %0,%1*3+(%2-1) mod 7` statements through the main loop (define block, ended by definereset).
void BM_MovStatementsThroughTheMainLoop(benchmark::State& bench) {
    std::string script = "*define\n";
    for (int i = 0; i < 1000000; ++i) script += "mov %0,%1*3+(%2-1) mod 7\n";
    script += "definereset\n";
    auto state = RunnableStateWithScript(script);
    BuildLabelTable(*state);
    for (auto _ : bench) {
        state->life.restartRequested = false;
        RunMainLoop(*state, true);
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()) * 1000000);
}
BENCHMARK(BM_MovStatementsThroughTheMainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
