// Benchmarks of saving: a script loop on an empty page with snapshots on and off, a save and a load of a
// game with every sprite named and a full lookback, and writing the records of a 2 MB script.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_engine.h"
#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "graphics/screen_surfaces.h"
#include "graphics/sprites.h"
#include "persist/persistent_records.h"
#include "persist/save_files.h"
#include "platform/picture_encoders.h"
#include "platform/platform.h"
#include "platform/temp_folder.h"

namespace vantrelle {
namespace {

constexpr int kStatements = 100000;

// A headless engine in the game block of `script`, its files in a private temporary folder.
struct GameEngine {
    explicit GameEngine(const std::string& script) {
        std::string error;
        platform = platform::CreateHeadlessPlatform({}, error);
        folder.Create(error);
        state = StateWithScript(script);
        state->platform = platform.get();
        state->gameFolder = folder.Path();
        CreateScreenSurfaces(*state);
        state->textLayer.Create(state->screen.width, state->screen.height);
        RunMainLoop(*state, true);  // the define block: returns at `game`
    }
    std::unique_ptr<platform::Platform> platform;
    platform::TempFolder folder;
    std::unique_ptr<EngineState> state;
};

// 100 000 statements (a loop of `add` and `next`) on an empty page: each one starts on an empty page, so
// each is a snapshot point while snapshots are on.
void RunLoop(benchmark::State& bench, bool snapshots) {
    const std::string loop = "for %0=1 to " + std::to_string(kStatements / 2) + "\nadd %1,%0*3 mod 7\nnext\n";
    GameEngine engine(std::string("*define\ngame\n*start\n") + (snapshots ? "" : "saveoff\n") + loop + "definereset\n");
    for (auto _ : bench) {
        engine.state->life.restartRequested = false;
        JumpToLabel(*engine.state, "start");
        RunMainLoop(*engine.state, false);
    }
    bench.SetItemsProcessed(int64_t(bench.iterations()) * kStatements);
}
void BM_EmptyPageLoopSnapshotsOn(benchmark::State& bench) { RunLoop(bench, true); }
void BM_EmptyPageLoopSnapshotsOff(benchmark::State& bench) { RunLoop(bench, false); }
BENCHMARK(BM_EmptyPageLoopSnapshotsOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyPageLoopSnapshotsOff)->Unit(benchmark::kMillisecond);

// A game with all 1000 sprites named (one small picture, which the image cache keeps) and 100
// lookback pages of 400 bytes.
std::unique_ptr<GameEngine> BusyGame() {
    auto engine = std::make_unique<GameEngine>("*define\ngame\n*start\ndefinereset\n");
    EngineState& s = *engine->state;
    const std::vector<uint8_t> png = platform::EncodePng(32, 32, 3, std::vector<uint8_t>(32 * 32 * 3, 0x80));
    std::string error;
    platform::WriteFileAtomically(engine->folder.Path() + "s.png", png, error);
    for (int i = 0; i < kSpriteCount; ++i) LoadSprite(s, i, ":c;s.png", i % 3 == 0);
    for (int p = 0; p < 100; ++p) s.lookback.pages.push_back(std::string(400, char('a' + p % 26)));
    s.lookback.maxPages = 128;
    TakeSaveSnapshot(s);
    return engine;
}

void BM_SavegameThousandSpritesHundredPages(benchmark::State& bench) {
    auto engine = BusyGame();
    EngineState& s = *engine->state;
    for (auto _ : bench) {
        TakeSaveSnapshot(s);  // every save serializes afresh, as the first one after a page start does
        benchmark::DoNotOptimize(SaveSlot(s, 1));
    }
}
BENCHMARK(BM_SavegameThousandSpritesHundredPages)->Unit(benchmark::kMillisecond);

void BM_LoadgameThousandSpritesHundredPages(benchmark::State& bench) {
    auto engine = BusyGame();
    EngineState& s = *engine->state;
    SaveSlot(s, 1);
    for (auto _ : bench) benchmark::DoNotOptimize(LoadSlot(s, 1));
}
BENCHMARK(BM_LoadgameThousandSpritesHundredPages)->Unit(benchmark::kMillisecond);

// The records of a 2 MB script: its 256 KB read-text record and the environment record.
void BM_PersistAllTwoMegabyteScript(benchmark::State& bench) {
    auto engine = std::make_unique<GameEngine>("*define\ngame\n*start\ndefinereset\n");
    EngineState& s = *engine->state;
    s.readTextRecord.assign(size_t(2) * 1024 * 1024 / 8, 0x5A);
    for (auto _ : bench) PersistAll(s);
}
BENCHMARK(BM_PersistAllTwoMegabyteScript)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrelle
