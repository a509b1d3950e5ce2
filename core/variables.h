// Numeric and string variables: storage, the local/global split, and checked access by index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/label_table.h"

namespace vantrelle {

struct EngineState;

inline constexpr int kVariableCount = 4096;

inline constexpr int kMaxArrays = 4096;
inline constexpr int kMaxArrayDimensions = 20;
inline constexpr int kMaxAliases = 10000;

// The `intlimit` bounds: a variable is bounded while its upper bound is not -1. `bounded` lists exactly the
// bounded indices, so applying the bounds visits those alone.
struct IntLimits {
    std::array<int32_t, kVariableCount> lower;
    std::array<int32_t, kVariableCount> upper;
    std::vector<int16_t> bounded;
    IntLimits() { Clear(); }
    void Clear() {
        lower.fill(-1);
        upper.fill(-1);
        bounded.clear();
    }
};

// One declared array `?n[m1][m2]...`: elements in row-major order, all 0 after declaration.
struct ArrayVar {
    int32_t number = 0;
    int dimensions = 0;
    std::array<int32_t, kMaxArrayDimensions> maxIndex{};
    std::vector<int32_t> elements;
};

struct ArrayTable {
    std::vector<ArrayVar> arrays;  // in declaration order
    // Array number -> index in `arrays`: numbers 0..4095 (what scripts use) directly, others by the map.
    std::array<int16_t, kMaxArrays> small;
    std::unordered_map<int32_t, int> large;
    ArrayTable() { Clear(); }
    void Clear() {
        arrays.clear();
        small.fill(-1);
        large.clear();
    }
    // The array declared as `number`, or nullptr.
    ArrayVar* Find(int32_t number) {
        if (number >= 0 && number < kMaxArrays) return small[size_t(number)] < 0 ? nullptr : &arrays[size_t(small[size_t(number)])];
        auto it = large.find(number);
        return it == large.end() ? nullptr : &arrays[size_t(it->second)];
    }
    void Add(ArrayVar array) {
        const int index = int(arrays.size());
        if (array.number >= 0 && array.number < kMaxArrays) small[size_t(array.number)] = int16_t(index);
        else large.emplace(array.number, index);
        arrays.push_back(std::move(array));
    }
};

struct Variables {
    std::array<int32_t, kVariableCount> num{};
    std::array<std::string, kVariableCount> str;
    IntLimits limits;
    ArrayTable arrays;
    bool globalOn = false;  // `globalon`: the global variables are written back at exit
};

// Names that stand for values (`numalias`, `stralias`): lower-case tokens, looked up without allocating.
struct AliasTables {
    std::unordered_map<std::string, int32_t, NameHash, NameEqual> numbers;
    std::unordered_map<std::string, std::string, NameHash, NameEqual> strings;
};

// The longest text a string variable may hold: 16 MiB. Real games keep names and lines of text; without a
// limit `add $0,$0` twenty times over makes a variable (and a dump, and a save) of gigabytes.
inline constexpr size_t kMaxStringBytes = size_t(16) << 20;
// Reports "文字列が長すぎます" (caption "実行時エラー") when a string variable would hold `length` bytes,
// more than kMaxStringBytes. Called before the text is stored.
void CheckStringLength(EngineState& state, size_t length);

// The variable at `index`; an index outside 0..4095 is a script error naming the index.
int32_t& NumVar(EngineState& state, int64_t index);
std::string& StrVar(EngineState& state, int64_t index);

// How a command's target variable gives its index: as a number value (%n, %%n, %alias), or as a whole
// expression (getversion, date, time, getreg, getini).
enum class TargetIndex { Number, Expression };

// The variable named by a command's first argument: '%' (or '$') and its index. Any other first byte
// reports the command's own `message` with `caption`. Shared by every command that writes a variable.
int32_t& ReadNumVarTarget(EngineState& state, std::string_view caption, std::string_view message,
                          TargetIndex index = TargetIndex::Number);
std::string& ReadStrVarTarget(EngineState& state, std::string_view caption, std::string_view message,
                              TargetIndex index = TargetIndex::Number);

// Reads an array element ?n[i]... at scriptPos and returns its value.
int32_t ReadArrayElement(EngineState& state);
// Reads an array element reference ?n[i]... at scriptPos (with every check) for a store.
int32_t& ReadArrayElementRef(EngineState& state);

// Reads ?n[...] with one index fewer than the array's dimensions (movl) and returns the row's first element;
// the row's `rowLength` elements follow it contiguously.
int32_t& ReadArrayRowRef(EngineState& state, int32_t& rowLength);
// Reads `?n[m1]...` and declares array n (`dim`).
void DeclareArray(EngineState& state);
// Sets the bounds of numeric variable `index` (`intlimit`); an upper bound of -1 removes them.
void SetIntLimit(EngineState& state, int32_t index, int32_t lower, int32_t upper);

// Applies the `intlimit` bounds to every bounded numeric variable. Commands that assign numeric variables
// call it after the store. Visits only the bounded variables.
void ApplyIntLimits(EngineState& state);

// Forgets the define block's declarations: aliases, arrays, bounds, `globalon` (every initialisation).
void ClearVariableDefinitions(EngineState& state);

// Sets every local variable (indices below the global border) to 0 and the empty string.
void ResetLocalVariables(EngineState& state);

}  // namespace vantrelle
