// The image specification of scripts: colour filters, a transparency tag, a cell layout, then a file name
// or a text to draw as a picture. Parsing only; graphics/image_loader.h turns a parsed one into a Surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle {

// The tag after ':' (or None without a tag part). Unknown letters leave the loader's default mode.
enum class ImageTag : uint8_t {
    None,       // no ':' part
    Unknown,    // ':' followed by a letter we do not know
    Alpha,      // ":a"  picture and mask side by side in each cell
    Copy,       // ":c"  opaque
    LeftUp,     // ":l"  the top-left pixel's colour is transparent
    RightUp,    // ":r"  the top-right pixel's colour is transparent
    KeyColour,  // ":#rrggbb"
    KeyIndex,   // ":!n" a palette index
    Mask,       // ":m"  opaque, joined with a separate mask file after loading
    Text,       // ":s"  a text drawn as a picture
};

inline constexpr uint32_t kAnimModeStopDuration = 0xFFFFFF;  // cell duration of animation mode 3
inline constexpr int kMaxTextImageColours = 11;

// "/" cells "," timing "," mode.
struct CellLayout {
    bool present = false;
    int32_t cellCount = 1;               // at least 1
    int32_t cellDuration = 0;            // ms per cell; -1 when perCell holds one value per cell
    std::vector<int32_t> perCell;        // cellCount durations in ms, when timing was "<...>"
    int32_t animMode = 0;
};

// ":s" [ "/" width "," height "," pitch [ "," style ] ";" ] colours text.
struct TextImageSpec {
    bool hasSize = false;                // without it the text window's font is used
    int32_t width = 0;                   // character cell size in pixels
    int32_t height = 0;
    int32_t pitch = 0;                   // extra pixels between characters
    int32_t style = 0;                   // 0 plain, 1 and 2 with shading
    std::vector<uint32_t> colours;       // 0xRRGGBB, 1..11, one cell each
    std::string_view text;               // Shift-JIS; empty when stringVariable is set
    int32_t stringVariable = -1;         // "$n": the text is the value of $n
};

// A parsed specification. Every view points into the string given to ParseImageSpec.
struct ImageSpec {
    bool layer = false;                  // "*n": a layer plug-in placeholder, nothing is loaded
    int32_t layerNumber = 0;
    std::optional<int32_t> brightness;   // "<b n>": channel * n / 255
    bool hasRgb = false;                 // "<rgb r,g,b>": each channel * its factor / 255
    int32_t red = 255, green = 255, blue = 255;
    ImageTag tag = ImageTag::None;
    uint32_t keyColour = 0;              // 0xRRGGBB for KeyColour
    int32_t keyIndex = 0;                // for KeyIndex
    std::string_view maskName;           // for Mask
    CellLayout cells;
    bool stampsAnimStart = false;        // the tag part examined characters: the animation clock restarts
    TextImageSpec text;                  // for Text
    std::string_view fileName;           // after the first ';' of the tag part, or the whole rest
};

enum class ImageSpecError : uint8_t {
    None,
    Tag,         // malformed parameter block, cell layout or text-image size part
    TextColour,  // ":s" not followed by a colour
    Colour,      // a '#' not followed by six hexadecimal digits (the bad digits are in badColour)
};

struct ImageSpecResult {
    ImageSpecError error = ImageSpecError::None;
    std::string_view badColour;          // up to six bytes after the '#', for ImageSpecError::Colour
};

// Parses `specText` (Shift-JIS bytes, no NUL needed) into `out`. Never reads outside `specText`; on an error `out`
// holds what was read up to it.
ImageSpecResult ParseImageSpec(std::string_view specText, ImageSpec& out);

// The extension that picks the decoder: the text after the last '.', or after the first byte when there is
// no '.' at all. Not lower-cased.
std::string_view DecoderExtension(std::string_view fileName);

// Lower-cases the ASCII letters of Shift-JIS text, leaving the second byte of each two-byte character alone
// (extensions, `spi` entries).
std::string LowerSjisText(std::string_view text);

// The `jpegmode` retry: after the last '.', a 'b' becomes 'j', then a following 'm' 'p', then a following
// 'p' 'g' ("x.bmp" -> "x.jpg"). A specification without '.' comes back unchanged.
std::string JpegModeRetrySpec(std::string_view specText);

}  // namespace vantrelle
