// The multiplication table, computed by the compiler.
#include "graphics/mul_table.h"

namespace vantrelle {
namespace {

constexpr std::array<uint8_t, 65536> BuildMulTable() {
    std::array<uint8_t, 65536> table{};
    for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t j = 0; j < 256; ++j) table[i * 256 + j] = uint8_t(i * j / 255);
    return table;
}

}  // namespace

constinit const std::array<uint8_t, 65536> kMulTable = BuildMulTable();

}  // namespace vantrelle
