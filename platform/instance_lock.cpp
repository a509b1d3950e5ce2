// The single-instance lock: flock on the game folder itself.
#include "platform/instance_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace vantrelle::platform {

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Result InstanceLock::Acquire(const std::string& gameFolder) {
    Release();
    // O_CLOEXEC: a program started by winexec must not inherit the lock and keep the next engine out.
    const int fd = open(gameFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Result::HeldByOther;
    // The lock belongs to this open file description, so the kernel drops it when the process dies.
    int locked;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(fd);
        return Result::HeldByOther;
    }
    fd_ = fd;
    return Result::Acquired;
}

void InstanceLock::Release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

namespace {

bool IsOldLockName(std::string_view name) {
    constexpr std::string_view kPrefix = "vantrelle-", kSuffix = ".lock";
    if (name.size() != kPrefix.size() + 16 + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    for (char c : name.substr(kPrefix.size(), 16)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

int RemoveOldLockFiles(const std::vector<std::string>& folders) {
    int removed = 0;
    for (const std::string& folder : folders) {
        std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
        if (!dir) continue;
        while (const dirent* entry = readdir(dir.get())) {
            if (!IsOldLockName(entry->d_name)) continue;
            const std::string path = folder + "/" + entry->d_name;
            const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st;
            // Held means an engine of the old kind still runs on that game: its file stays.
            if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                unlink(path.c_str()) == 0)
                ++removed;
            close(fd);
        }
    }
    return removed;
}

std::vector<std::string> OldLockFolders() {
    std::vector<std::string> folders;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') folders.push_back(runtime);
    folders.push_back("/tmp");
    return folders;
}

}  // namespace vantrelle::platform
