// The image loader's file sources: the game folder, the engine's archives and extraction to the temporary
// folder.
#include "graphics/image_sources.h"

#include "core/engine_state.h"
#include "graphics/archives.h"
#include "graphics/spb.h"
#include "graphics/surface.h"
#include "platform/files.h"

namespace vantrelle {

// `hostPath` is set only once the whole file has been read, so after a false return the loader can
// go on to the archives with it untouched.
bool ReadFolderImage(EngineState& state, std::string_view name, std::vector<uint8_t>& bytes, std::string& hostPath) {
    std::optional<std::string> path = platform::ResolveGamePath(state.gameFolder, name);
    // A folder that bears the picture's name counts as not found.
    if (!path || !platform::IsRegularFile(*path)) return false;
    if (!platform::ReadHostFile(*path, bytes)) return false;
    hostPath = std::move(*path);
    return true;
}

bool ImageArchivesOn(const EngineState& state) { return state.archives.archivesOn; }

bool ReadArchivedPicture(EngineState& state, std::string_view name, bool jpeg, std::vector<uint8_t>& bytes) {
    // A miss here ends the loader's lookup for "jpg" and "bmp" names; extraction is not tried
    // after it.
    const std::optional<ArchiveEntry> entry = FindInArchives(state, name);
    if (!entry) return false;
    bytes = jpeg ? ReadArchivedStoredBytes(state, *entry, name) : ReadArchivedBmp(state, *entry, name);
    return true;
}

bool ExtractImage(EngineState& state, std::string_view name, std::vector<uint8_t>& bytes, std::string& hostPath) {
    // `ExtractToTemp` takes the name in this string and leaves the copy's host path in it.
    std::string copy(name);
    if (!ExtractToTemp(state, copy)) return false;
    hostPath = std::move(copy);
    if (!platform::ReadHostFile(hostPath, bytes)) bytes.clear();  // decodes as a broken picture
    // True even when the read failed: the copy exists, and the loader marks it for removal only on
    // true.
    return true;
}

bool DecodeSpbImage(std::span<const uint8_t> bytes, Surface& surface) {
    std::vector<uint8_t> bmp;
    if (DecodeSpb(bytes, bmp) != SpbResult::Ok) {
        // `DecodeByExtension` ignores the result and `LoadFresh` tests for an empty surface, so a
        // failure must leave no bitmap.
        surface.ReleaseBitmap();
        return false;
    }
    return surface.LoadBmpMemory(bmp);
}

}  // namespace vantrelle
