// Where the image loader gets a picture's bytes: the game folder, the engine's archives (with their own
// picture kinds), extraction of any archived file, and image plug-ins. Called by graphics/image_loader.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle {

struct EngineState;
struct Surface;
struct ImagePluginEntry;

// Reads the game-folder file `name` (Shift-JIS, '\' or '/' separators, matched case-insensitively by the
// platform's name folding). True with the whole file in `bytes` and its host path in `hostPath`.
bool ReadFolderImage(EngineState& state, std::string_view name, std::vector<uint8_t>& bytes, std::string& hostPath);

// Whether the engine's own archives are searched (`vta`, `vt2`, `vt3`).
bool ImageArchivesOn(const EngineState& state);

// A name ending in "jpg" or "bmp" looked up in the engine's archives (archives on). False when no archive
// lists it. Otherwise `bytes` is, for a JPEG, the entry's bytes as stored, and for a BMP a BMP file image
// decoded by the entry's kind (the archive picture format or LZSS); an entry stored uncompressed and broken
// data are reported there.
bool ReadArchivedPicture(EngineState& state, std::string_view name, bool jpeg, std::vector<uint8_t>& bytes);

// A copy of the archived file `name` (the engine's archives, then the external ones) made in the temporary
// folder: true with the copy's host path in `hostPath` and its bytes in `bytes`. The caller removes the copy
// when the load is done. False when nothing holds the file.
bool ExtractImage(EngineState& state, std::string_view name, std::vector<uint8_t>& bytes, std::string& hostPath);

// Decodes the archive picture format ("spb", the content of an ".spb" file) into `surface` as a 24-bit
// picture. False, the surface empty, for a stream that does not decode.
bool DecodeSpbImage(std::span<const uint8_t> bytes, Surface& surface);

// Decodes the host file `hostPath` with the image plug-in of `entry` (plugin/image_plugins.cpp). False, the
// surface empty, when the plug-in cannot be loaded, lacks GetPicture, refuses the file or returns blocks that
// do not hold a picture.
bool DecodeWithImagePlugin(EngineState& state, const ImagePluginEntry& entry, const std::string& hostPath,
                           Surface& surface);

}  // namespace vantrelle
