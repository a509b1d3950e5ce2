// LoadImage: an image specification turned into a Surface — the cache by name, the file lookup (game
// folder, archives, extraction), the decoders by extension, the ":m" mask join and the colour filters — and
// the image settings the define block sets (`transmode`, `jpegmode`, `spi`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/surface.h"

namespace vantrelle {

struct EngineState;

inline constexpr int kMaxImagePlugins = 50;

// One `spi` entry: "name.dll|ext", lower-cased when stored (Shift-JIS bytes).
struct ImagePluginEntry {
    std::string dllName;    // as the script gave it; looked for as "name.so" in the game folder
    std::string extension;  // compared exactly with the file's lower-cased extension
};


// Held by EngineState as `images`.
struct ImageState {
    TransMode defaultMode = ModeLeftUp;  // the mode of specifications without a tag (`transmode`)
    bool jpegMode = false;               // `jpegmode`: a missing ".bmp" is tried again as ".jpg"
    // Set by the engine around pictures a game need not ship (click cursors, lookback buttons): a missing
    // file becomes a 2×2 blank without a word. Use LoadOptionalImage rather than setting it by hand.
    bool optionalLoad = false;
    // The file log is kept (`filelog`): every image file a load looks up is added to state.fileLog.
    bool fileLogOn = false;
    std::vector<ImagePluginEntry> plugins;            // in `spi` order, at most kMaxImagePlugins
};

// Every define-block image setting back to its start value (initialisation, `definereset`). Opened plug-in
// libraries stay open.
void ResetImageSettings(EngineState& state);

// Loads the image specification `specText` (Shift-JIS) into `surface`. When `jpegmode` is on and nothing was
// loaded, its last extension is tried again as "jpg" (JpegModeRetrySpec); if that fails too the error names
// the rewritten image specification. Script errors and missing files are reported through
// ReportError, which does not return; under `noloaderror` or `jpegmode` a missing file leaves the surface
// empty. Callers draw nothing for an empty surface.
void LoadImage(EngineState& state, Surface& surface, std::string_view specText);

// One attempt, without the `jpegmode` retry. A surface whose `name` already equals `specText` only goes back
// to cell 0. Otherwise the surface is reset, takes the image specification's attributes and the picture, and keeps
// `specText` as its name (except after a ":m" join, whose result keeps no name and so reloads next time).
void LoadImageOnce(EngineState& state, Surface& surface, std::string_view specText);

// LoadImage with the optional-load switch on for its duration: a missing file gives a 2×2 blank silently.
void LoadOptionalImage(EngineState& state, Surface& surface, std::string_view specText);

// The width and height a PNG or JPEG file image names in its header (the first frame header of a JPEG),
// read without decoding anything (each at most 2^31 - 1, so that their product fits); std::nullopt for
// bytes that are neither or are cut before the size.
// The loader refuses a picture over platform::kMaxDecodedPixels by it, naming the size.
std::optional<std::pair<int64_t, int64_t>> PictureHeaderSize(std::span<const uint8_t> bytes);

}  // namespace vantrelle
