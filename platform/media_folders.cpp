// The folders of mounted media.
#include "platform/media_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vantrelle::platform {

std::vector<std::string> MountedMediaFolders() {
    std::vector<std::string> roots;
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
        roots.push_back(std::string("/media/") + user);
        roots.push_back(std::string("/run/media/") + user);
    }
    roots.push_back("/mnt");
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
