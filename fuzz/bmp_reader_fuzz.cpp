// Fuzz target: any bytes read as a BMP file image, then whatever loaded drawn onto a small surface in every
// transparency mode, by both blitters.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <span>

#include "graphics/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrelle;
    // A compressed picture needs no pixel data, so a short input may make the reader allocate up to its
    // limit; such inputs are skipped to keep the fuzzer fast (the limit itself is tested elsewhere).
    BmpFileHeader fileHeader;
    BmpInfoHeader infoHeader;
    if (ReadBmpHeaders(std::span(data, size), fileHeader, infoHeader) && infoHeader.compression != 0 &&
        std::abs(int64_t(infoHeader.width) * infoHeader.height) > (int64_t(1) << 20))
        return 0;
    Surface picture;
    if (!picture.LoadBmpMemory(std::span(data, size))) return 0;
    Surface dest;
    dest.CreateBlank(16, 12, 24);
    // The last bytes choose the drawing attributes, so that the fuzzer can reach every rule.
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    picture.transMode = TransMode(pick % 6);
    picture.alpha = (pick & 0x40) ? int(pick) : -1;
    picture.premultiplied = (pick & 0x80) != 0;
    picture.cellCount = 1 + (pick >> 4) % 3;
    picture.cell = pick % 4;
    picture.keyIndex = pick;
    picture.Blit(dest, std::nullopt, -1, -2, 16, 12);
    picture.Blit(dest, ClipRect{2, 2, 40, 40}, 3, 1, 640, 480);
    picture.alpha = pick;
    picture.BlitTransformed(dest, 8, 6, 50 + pick, 100, pick - 128);
    return 0;
}
