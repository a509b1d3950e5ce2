// Creating and emptying the text layer.
#include "text/text_layer.h"

#include <algorithm>

namespace vantrelle {

bool TextLayer::Create(int width, int height) {
    coverage = TextCoverageMap{};
    if (!colour.CreateBlank(width, height, 24)) return false;
    coverage.width = width;
    coverage.height = height;
    coverage.values.assign(size_t(width) * size_t(height), 0);
    return true;
}

void TextLayer::Clear() {
    std::fill(coverage.values.begin(), coverage.values.end(), uint8_t(0));
    // Not Fill(): the colour layer has no name to empty, and zero bytes are black whatever the stride.
    std::fill(colour.pixels.begin(), colour.pixels.end(), uint8_t(0));
}

}  // namespace vantrelle
