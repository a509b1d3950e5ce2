// Numeric and string variables: storage, the local/global split, and checked access by index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/label_table.h"

namespace vantrelle {

struct EngineState;

inline constexpr int kVariableCount = 4096;

struct Variables {
    std::array<int32_t, kVariableCount> num{};
    std::array<std::string, kVariableCount> str;
};

// Names that stand for values (`numalias`, `stralias`): lower-case tokens, looked up without allocating.
struct AliasTables {
    std::unordered_map<std::string, int32_t, NameHash, NameEqual> numbers;
    std::unordered_map<std::string, std::string, NameHash, NameEqual> strings;
};

// The variable at `index`; an index outside 0..4095 is a script error naming the index.
int32_t& NumVar(EngineState& state, int64_t index);
std::string& StrVar(EngineState& state, int64_t index);

// Reads an array element ?n[i]... at scriptPos and returns its value.
int32_t ReadArrayElement(EngineState& state);

// Sets every local variable (indices below the global border) to 0 and the empty string.
void ResetLocalVariables(EngineState& state);

}  // namespace vantrelle
