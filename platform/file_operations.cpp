// Removing files and making folders for scripts.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace vantrelle::platform {

bool RemoveFile(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(path.c_str()) == 0;
}

bool CreateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) return true;
    return IsDirectory(path);
}

}  // namespace vantrelle::platform
