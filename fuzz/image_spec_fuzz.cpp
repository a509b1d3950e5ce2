// Fuzzes the image specification parser: it must never read outside its input, and what it hands back must
// be consistent (views inside the input, one duration per cell).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "graphics/image_spec.h"

using namespace vantrelle;

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ImageSpec parsed;
    const ImageSpecResult result = ParseImageSpec(text, parsed);
    if (!Inside(parsed.fileName, text) || !Inside(parsed.maskName, text) || !Inside(parsed.text.text, text) ||
        !Inside(result.badColour, text))
        __builtin_trap();
    if (result.error == ImageSpecError::None) {
        if (parsed.cells.cellCount < 1) __builtin_trap();
        if (parsed.cells.present && !parsed.cells.perCell.empty() &&
            parsed.cells.perCell.size() != size_t(parsed.cells.cellCount))
            __builtin_trap();
        if (parsed.text.colours.size() > size_t(kMaxTextImageColours)) __builtin_trap();
    }
    if (!Inside(DecoderExtension(parsed.fileName), text)) __builtin_trap();
    if (JpegModeRetrySpec(text).size() != text.size()) __builtin_trap();
    (void)LowerSjisText(text);
    return 0;
}
