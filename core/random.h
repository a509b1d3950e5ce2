// The pseudo-random generator behind `rnd` and `rnd2`: values 0..32767, seeded from the clock at start-up
// and at every initialisation.
#pragma once

#include <cstdint>

namespace vantrelle {

struct EngineState;

inline constexpr int32_t kRandomMax = 32767;

// The generator's state, held by EngineState as `random`. A linear congruential generator whose values are
// bits 16..30 of the state, the classic generator of C runtimes.
struct RandomGenerator {
    uint32_t state = 1;
    uint32_t seed = 0;    // the seed the state was started from
    bool seeded = false;
};

// Starts the sequence from `seed` and records it as state.randomSeed.
void SeedRandom(EngineState& state, uint32_t seed);

// The next value, 0..32767. When state.randomSeed was changed since the generator was last seeded (the
// initialisation sets it from the clock), the generator is seeded from it first.
int32_t NextRandom(EngineState& state);

}  // namespace vantrelle
