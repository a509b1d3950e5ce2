// Creating empty files and removing files for scripts.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace vantrelle::platform {

bool CreateEmptyFile(const std::string& path) {
    if (path.empty()) return false;
    std::string temporary = path + ".vantrelle-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // A file that is replaced keeps its permissions; a new one gets the usual rw-r--r--.
    struct stat existing;
    const mode_t mode = stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    fchmod(fd, mode);
    const bool closed = close(fd) == 0;
    if (!closed || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(path.c_str()) == 0;
}

}  // namespace vantrelle::platform
