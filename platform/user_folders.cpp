// Per-user data folders and the writability test for game folders.
#include "platform/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace vantrelle::platform {

// Tests whether a folder accepts new files, derives a per-game path under the user's data
// directory, and creates a path with its parents. The derived path is only a string until
// MakeFolders is called on it.
bool IsWritableFolder(const std::string& path) {
    return IsDirectory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string UserDataFolderFor(const std::string& gameFolder) {
    std::string base;
    // A relative XDG_DATA_HOME is ignored, and HOME decides instead.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    const std::string absolute = CanonicalPath(gameFolder).value_or(gameFolder);
    uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a: stable across runs and builds
    for (const char c : absolute) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    std::string name = absolute;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    if (const size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    // The root folder "/" leaves nothing after its slash.
    if (name.empty()) name = "game";
    char suffix[16];
    // Both hash halves are folded together, so /a/demo and /b/demo share a name but normally
    // differ in suffix.
    std::snprintf(suffix, sizeof suffix, "-%08x", unsigned(hash ^ (hash >> 32)));
    return base + "/vantrelle/" + name + suffix;
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also covers a plain file of that name, so the result is tested here.
    return IsDirectory(path);
}

}  // namespace vantrelle::platform
