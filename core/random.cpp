// The pseudo-random generator behind rnd and rnd2.
#include "core/random.h"

#include "core/engine_state.h"

namespace vantrelle {

void SeedRandom(EngineState& state, uint32_t seed) { state.random.state = seed; }

int32_t NextRandom(EngineState& state) {
    RandomGenerator& g = state.random;
    g.state = g.state * 214013u + 2531011u;
    return int32_t((g.state >> 16) & uint32_t(kRandomMax));
}

}  // namespace vantrelle
