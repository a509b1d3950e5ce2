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
};

// Starts the sequence from `seed` (the initialisation does, with the clock).
void SeedRandom(EngineState& state, uint32_t seed);
// The next value, 0..32767.
int32_t NextRandom(EngineState& state);

}  // namespace vantrelle
