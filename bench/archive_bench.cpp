// Benchmarks of the archives: LZSS and spb decoding speed, and looking a name up among 5 000 entries, both
// when the table is read for the lookup and once it is kept.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "graphics/archives.h"
#include "graphics/lzss.h"
#include "graphics/spb.h"
#include "platform/file_writer.h"
#include "platform/temp_folder.h"

namespace vantrelle {
namespace {

// Each decoding benchmark prepares its input before the timed loop: it generates data, packs it
// with the project's own encoder, then unpacks the same bytes again and again into one buffer kept
// across iterations. The two lookup benchmarks share a LargeArchive, which writes a real archive
// to a temporary folder and points an engine state at it. They differ only in whether the kept
// indexes are cleared before each search, so comparing them shows what reading the table costs.
constexpr int kWidth = 640, kHeight = 480;

// A 640×480 picture like the pictures of a game: smooth gradients, a flat area and some noise.
std::vector<uint8_t> ScenePicture() {
    // The fixed seed gives every benchmark and run the same picture, so speeds and ratios stay
    // comparable.
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::vector<uint8_t> bgr(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &bgr[(size_t(y) * kWidth + size_t(x)) * 3];
            // Rows 361 to 479 are flat. The conditional evaluates only the chosen side, so these
            // rows get no noise and draw nothing from the generator.
            const bool flat = y > 360;
            // The cast wraps modulo 256: at x = 0 a noise of -3 gives 253, and at x = 639 the
            // gradient 254 plus 3 gives 1.
            p[0] = uint8_t(flat ? 40 : x * 255 / kWidth + noise(generator));
            p[1] = uint8_t(flat ? 40 : y * 255 / kHeight + noise(generator));
            p[2] = uint8_t(flat ? 60 : (x + y) / 5 + noise(generator));
        }
    return bgr;
}

void BM_DecodeLzssPicture(benchmark::State& state) {
    const std::vector<uint8_t> picture = ScenePicture();
    const std::vector<uint8_t> stored = EncodeLzss(picture);
    std::vector<uint8_t> out(picture.size());
    for (auto _ : state) {
        if (DecodeLzss(stored, out) != LzssResult::Ok) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Counts unpacked bytes, so the rate does not depend on how well the input was packed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.counters["ratio"] = double(stored.size()) / double(picture.size());
}
BENCHMARK(BM_DecodeLzssPicture);

void BM_DecodeLzssScript(benchmark::State& state) {
    // Grows to at least 1 MiB. The label number comes from the length so far, so successive rounds
    // are not exact copies of each other.
    std::string text;
    while (text.size() < 1 << 20) text += "*scene" + std::to_string(text.size() % 977) + "\nbg \"room.bmp\",2\n「そうね」@\n";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const std::vector<uint8_t> stored = EncodeLzss(bytes);
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state) {
        if (DecodeLzss(stored, out) != LzssResult::Ok) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.counters["ratio"] = double(stored.size()) / double(bytes.size());
}
BENCHMARK(BM_DecodeLzssScript);

// Bytes processed are the picture's pixel bytes.
void BM_DecodeSpb(benchmark::State& state) {
    const std::vector<uint8_t> stream = EncodeSpbPixels(kWidth, kHeight, ScenePicture());
    std::vector<uint8_t> bmp;
    for (auto _ : state) {
        if (DecodeSpb(stream, bmp) != SpbResult::Ok) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(bmp.data());
    }
    // The cast comes first, so the whole product is computed in 64 bits; one picture is 921 600
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 3);
    state.counters["ratio"] = double(stream.size()) / double(kWidth * kHeight * 3);
}
BENCHMARK(BM_DecodeSpb);

// A game folder with one arc.vta of 5 000 entries and an engine state that searches it.
class LargeArchive {
public:
    static constexpr int kEntries = 5000;
    LargeArchive() {
        std::string error;
        folder_.Create(error);
        std::vector<ArchiveTableEntry> entries;
        for (int i = 0; i < kEntries; ++i) {
            // The running index keeps names distinct even where the suffix repeats: i = 3 gives
            // 23757 % 1000, so cg\scene3_757.bmp.
            names_.push_back("cg\\scene" + std::to_string(i) + "_" + std::to_string(i * 7919 % 1000) + ".bmp");
            entries.push_back({names_.back(), kArchiveLzss, uint32_t(i * 100), 100, 1000});
        }
        const uint64_t base = ArchiveTableBytes(entries, ArchiveLayout::Vta);
        std::vector<uint8_t> archive = *SerializeArchiveTable(entries, uint32_t(base), 0, ArchiveLayout::Vta);
        // Appends 500 000 zero bytes, enough for the last entry's 100 bytes at offset 499 900. The
        // contents don't matter, as the benchmarks look names up and unpack nothing.
        archive.resize(archive.size() + size_t(kEntries) * 100);
        platform::WriteFileAtomically(folder_.Path() + "arc.vta", archive, error);
        state_.gameFolder = folder_.Path();
        state_.archives.archivesOn = true;
    }
    EngineState& State() { return state_; }
    // The index wraps, so callers may pass a counter that keeps growing.
    const std::string& Name(size_t i) const { return names_[i % names_.size()]; }

private:
    // Declared before the state so that it is destroyed after it.
    platform::TempFolder folder_;
    EngineState state_;
    std::vector<std::string> names_;
};

void BM_ArchiveLookupKept(benchmark::State& state) {
    LargeArchive archive;
    FindInArchives(archive.State(), archive.Name(0));  // reads the table
    size_t i = 0;
    for (auto _ : state) {
        // 613 shares no factor with 5000, so all names are visited before one repeats, in
        // scattered order: 0, 613, 1226, and at the tenth lookup 5517, which wraps to 517.
        auto entry = FindInArchives(archive.State(), archive.Name(i++ * 613));
        if (!entry) state.SkipWithError("not found");
        benchmark::DoNotOptimize(entry);
    }
    state.counters["table_readings"] = double(archive.State().archives.indexes.Readings());
}
BENCHMARK(BM_ArchiveLookupKept);

// The first lookup: the table of 5 000 entries read and indexed.
void BM_ArchiveLookupFirst(benchmark::State& state) {
    LargeArchive archive;
    size_t i = 0;
    for (auto _ : state) {
        // Clearing sits inside the timed loop, so its cost is part of the result.
        archive.State().archives.indexes.Clear();
        auto entry = FindInArchives(archive.State(), archive.Name(i++ * 613));
        if (!entry) state.SkipWithError("not found");
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_ArchiveLookupFirst);

}  // namespace
}  // namespace vantrelle
