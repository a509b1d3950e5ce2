// The 256×256 multiplication table behind every blend: MulTable[i × 256 + j] = (i × j) / 255.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vantrelle {

// Built at compile time; read-only for the whole run. T[255][j] = j and T[i][0] = 0.
extern const std::array<uint8_t, 65536> kMulTable;

// (i × j) / 255 for i, j in 0..255, by table lookup.
inline uint8_t Mul(int i, int j) { return kMulTable[size_t(i) * 256 + size_t(j)]; }

// The same value without the table: exact for every product v = i × j of two bytes, and free of division,
// so the blend loops can compute it on many bytes at once.
constexpr uint32_t MulDiv255(uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

}  // namespace vantrelle
