// Reading screenshots back and writing small BMP fixtures.
#include "tests/support/screenshot.h"

#include <fstream>
#include <iterator>

#include "platform/png_decoder.h"

namespace vantrelle::testing {

// Turns PNG screenshots into top-down RGB pixels and builds 24-bit BMP files in memory. Reading
// takes the decoder's bottom-up blue-green-red rows, flips them and swaps the bytes; encoding goes
// the other way from 0xRRGGBB values. A failed read gives a Screenshot of width 0, so callers
// check Loaded() before At or Rgb, which do no bounds check. WriteSolidBmp goes through the
// WriteBmp template, which fills the pixel vector and hands it to EncodeBmp24.
Screenshot ReadScreenshot(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::DecodedPicture picture;
    Screenshot shot;
    if (bytes.empty() || !platform::DecodePng(bytes, picture)) return shot;
    shot.width = picture.width;
    shot.height = picture.height;
    shot.rgb.resize(size_t(picture.width) * size_t(picture.height) * 3);
    for (int y = 0; y < picture.height; ++y) {
        // The decoder keeps rows bottom-up, as pictures are held in memory.
        const uint8_t* row = picture.bgr.data() + size_t(picture.height - 1 - y) * size_t(picture.stride);
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* out = &shot.rgb[(size_t(y) * size_t(picture.width) + size_t(x)) * 3];
            out[0] = row[x * 3 + 2];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3];
        }
    }
    return shot;
}

std::string EncodeBmp24(int w, int h, const std::vector<uint32_t>& rgb) {
    // BMP rows are padded to a multiple of four bytes: w = 50 gives 150 bytes of pixels and a
    // stride of 152.
    const int stride = (w * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = uint32_t(stride) * uint32_t(h);
    std::string out;
    const auto put16 = [&](uint32_t v) { out.push_back(char(v & 0xFF)); out.push_back(char((v >> 8) & 0xFF)); };
    const auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    out += "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, so it is also where the pixels
    // start.
    put32(54 + imageBytes); put32(0); put32(54);
    put32(40); put32(uint32_t(w)); put32(uint32_t(h)); put16(1); put16(24); put32(0); put32(imageBytes);
    put32(2835); put32(2835); put32(0); put32(0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = rgb[size_t(y) * size_t(w) + size_t(x)];
            out.push_back(char(c & 0xFF));
            out.push_back(char((c >> 8) & 0xFF));
            out.push_back(char((c >> 16) & 0xFF));
        }
        out.append(size_t(stride - w * 3), '\0');
    }
    return out;
}

void WriteSolidBmp(const GameFolder& game, const std::string& name, int w, int h, uint32_t rgb) {
    WriteBmp(game, name, w, h, [rgb](int, int) { return rgb; });
}

}  // namespace vantrelle::testing
