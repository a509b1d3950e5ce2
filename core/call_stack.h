// The call stack shared by subroutine frames (one entry: the return position, always > 0) and loop frames
// (four entries, the top one the negated loop start, <= 0).
#pragma once

#include <array>
#include <cstdint>

namespace vantrelle {

inline constexpr int kCallStackSize = 1000;

struct CallStack {
    std::array<int32_t, kCallStackSize> entries{};
    int depth = 0;
};

// The engine's own calls into script subroutines (before display lines, at text waits, ...).
struct ScriptHooks {
    bool pretextgosubOn = false;
    char pretextgosubLabel[256] = {};
    bool textgosubOn = false;
    char textgosubLabel[256] = {};
};

}  // namespace vantrelle
