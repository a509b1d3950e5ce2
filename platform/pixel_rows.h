// Pixel rows from the engine's 24-bit pictures (blue, green, red bytes) into the 32-bit words displays take.
//
// Both forms write four bytes a pixel with the fourth (alpha or padding) 255:
// - Bgrx: blue, green, red, 255 (a little-endian 0xFFRRGGBB word: SDL's RGB888 and ARGB8888);
// - Rgbx: red, green, blue, 255 (a little-endian 0xFFBBGGRR word: SDL's BGR888 and ABGR8888).
// ConvertRow uses the processor's byte shuffles when it has them and is byte for byte the same as
// ConvertRowPlain, the reference loop. Neither reads or writes beyond `count` pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrelle::platform {

enum class Pixel32Order { Bgrx, Rgbx };

void ConvertRow(const uint8_t* bgr, uint8_t* out, size_t count, Pixel32Order order);
void ConvertRowPlain(const uint8_t* bgr, uint8_t* out, size_t count, Pixel32Order order);

// Whether ConvertRow has the vectorised loop on this processor (benchmarks and tests report it).
bool ConvertRowIsVectorised();

}  // namespace vantrelle::platform
