// Host paths of saves and records, with the per-user fallback for read-only games.
#include "persist/record_folder.h"

#include <cstdio>

#include "core/engine_state.h"
#include "platform/files.h"
#include "platform/user_folders.h"

namespace vantrelle {
namespace {

// Chooses the host path for each save or record, trying the game folder first for writing and the
// per-user folder first for reading. A write tests the folder that will hold the file and turns to
// the fallback only when that folder can't be written. Reading changes nothing on disk, while
// writing may create folders and sets the flag in `state.saves` that limits the stderr notice to
// one.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The game-relative folder part of `name` (before its last '\' or '/'), empty when it has none.
std::string_view RelativeFolderOf(std::string_view name) {
    const size_t sep = name.find_last_of("\\/");
    return sep == std::string_view::npos ? std::string_view{} : name.substr(0, sep);
}

// Empty when there is no per-user root or its folders can't be made. A name such as
// "data\save1.dat" needs root/data to exist first, so its '\' becomes '/' before MakeFolders.
std::string FallbackPath(EngineState& state, std::string_view name) {
    const std::string root = platform::UserDataFolderFor(state.gameFolder);
    if (root.empty()) return {};
    std::string folder = root;
    if (const std::string_view relative = RelativeFolderOf(name); !relative.empty()) {
        std::string converted(relative);
        for (char& c : converted) if (c == '\\') c = '/';
        folder += "/" + converted;
    }
    if (!platform::MakeFolders(folder)) return {};
    if (!state.saves.fallbackAnnounced) {
        state.saves.fallbackAnnounced = true;
        std::fprintf(stderr, "vantrelle: the game folder cannot be written; saves and records go to %s\n", root.c_str());
    }
    return platform::GamePathForWriting(root, name);
}

}  // namespace

std::string InSaveFolder(const EngineState& state, std::string_view fileName) {
    if (state.saves.saveFolder.empty()) return std::string(fileName);
    return state.saves.saveFolder + "\\" + std::string(fileName);
}

std::string RecordPathForWriting(EngineState& state, std::string_view name) {
    std::string target = platform::GamePathForWriting(state.gameFolder, name);
    std::string folder = FolderOf(target);
    // A missing folder would fail the writability test below and send the file to the fallback, so
    // it is created first and the path worked out again.
    if (!platform::IsDirectory(folder) && platform::IsWritableFolder(state.gameFolder)) {
        platform::MakeFolders(folder);
        target = platform::GamePathForWriting(state.gameFolder, name);
        folder = FolderOf(target);
    }
    if (platform::IsWritableFolder(folder)) return target;
    return FallbackPath(state, name);
}

std::optional<std::string> RecordPathForReading(const EngineState& state, std::string_view name) {
    // A directory bearing the record's name does not count as a record in either place.
    if (const std::string root = platform::UserDataFolderFor(state.gameFolder); !root.empty() && platform::IsDirectory(root)) {
        if (auto path = platform::ResolveGamePath(root, name); path && platform::IsRegularFile(*path)) return path;
    }
    if (auto path = platform::ResolveGamePath(state.gameFolder, name); path && platform::IsRegularFile(*path)) return path;
    return std::nullopt;
}

}  // namespace vantrelle
