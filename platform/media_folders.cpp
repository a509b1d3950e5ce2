// The folders of mounted media.
#include "platform/media_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace vantrelle::platform {

namespace {

// A disc image mounted by hand (fuseiso, a loop device in the home folder) lies outside the desktop's
// roots; the variable names the roots to use instead.
std::vector<std::string> MountRoots() {
    std::vector<std::string> roots;
    if (const char* listed = std::getenv("VANTRELLE_MEDIA_ROOTS"); listed != nullptr) {
        const std::string_view all(listed);
        for (size_t start = 0; start <= all.size();) {
            const size_t end = std::min(all.find(':', start), all.size());
            if (end > start) roots.emplace_back(all.substr(start, end - start));
            start = end + 1;
        }
        return roots;
    }
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
        roots.push_back(std::string("/media/") + user);
        roots.push_back(std::string("/run/media/") + user);
    }
    roots.push_back("/mnt");
    return roots;
}

}  // namespace

std::vector<std::string> MountedMediaFolders() {
    const std::vector<std::string> roots = MountRoots();
    std::vector<std::string> folders;
    for (const std::string& root : roots) {
        std::error_code ec;
        std::vector<std::string> inside;
        for (auto it = std::filesystem::directory_iterator(root, ec); !ec && it != std::filesystem::directory_iterator();
             it.increment(ec)) {
            std::error_code typeError;
            if (it->is_directory(typeError)) inside.push_back(it->path().string());
        }
        std::sort(inside.begin(), inside.end());
        folders.insert(folders.end(), inside.begin(), inside.end());
    }
    return folders;
}

}  // namespace vantrelle::platform
