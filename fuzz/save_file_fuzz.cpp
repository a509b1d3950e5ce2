// Fuzz target: any bytes read as a save slot's fields: the check pass that decides whether a slot can be
// loaded, then, for bytes it accepts, the read pass into the engine state and the write pass back out.
// The read pass must then find every field the check pass saw.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_engine.h"
#include "persist/record_bytes.h"
#include "persist/save_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrelle;
    EngineState& state = fuzzing::FreshState();
    const std::span<const uint8_t> bytes(data, size);
    RecordReader check(bytes);
    if (VisitSnapshotFields(state, SavePass::Check, nullptr, &check) < 0 || check.Short()) return 0;
    RecordReader in(bytes);
    SavedPictures pictures;
    VisitSnapshotFields(state, SavePass::Read, nullptr, &in, &pictures);
    if (in.Short()) __builtin_trap();
    RecordWriter out;
    VisitSnapshotFields(state, SavePass::Write, &out, nullptr);
    return 0;
}
