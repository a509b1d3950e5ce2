// The pseudo-random generator behind rnd and rnd2.
#include "core/random.h"

#include "core/engine_state.h"

namespace vantrelle {

void SeedRandom(EngineState& state, uint32_t seed) {
    state.randomSeed = seed;
    state.random = RandomGenerator{seed, seed, true};
}

int32_t NextRandom(EngineState& state) {
    RandomGenerator& g = state.random;
    if (!g.seeded || g.seed != state.randomSeed) SeedRandom(state, state.randomSeed);
    g.state = g.state * 214013u + 2531011u;
    return int32_t((g.state >> 16) & uint32_t(kRandomMax));
}

}  // namespace vantrelle
