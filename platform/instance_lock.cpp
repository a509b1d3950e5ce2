// The single-instance lock: flock on a per-game-folder lock file in the user's runtime folder.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/files.h"

namespace vantrelle::platform {
namespace {

uint64_t Fnv1a64(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// $XDG_RUNTIME_DIR is private to the user and lives in memory; without a usable one, /tmp does.
std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsDirectory(runtime) && access(runtime, W_OK | X_OK) == 0) {
        return runtime;
    }
    return "/tmp";
}

std::string LockFilePath(const std::string& gameFolder) {
    // The canonical path makes "game", "./game/" and a symlink to it one lock.
    std::string canonical = CanonicalPath(gameFolder).value_or(gameFolder);
    char name[48];
    std::snprintf(name, sizeof name, "vantrelle-%016llx.lock", static_cast<unsigned long long>(Fnv1a64(canonical)));
    std::string folder = LockFolder();
    if (folder.back() != '/') folder.push_back('/');
    return folder + name;
}

}  // namespace

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Result InstanceLock::Acquire(const std::string& gameFolder) {
    Release();
    std::string path = LockFilePath(gameFolder);
    // O_NOFOLLOW: in a shared /tmp a planted symbolic link must not make us create or lock another file.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Failed;
    // The lock belongs to this open file description, so the kernel drops it when the process dies.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? Result::HeldByOther : Result::Failed;
    }
    fd_ = fd;
    path_ = std::move(path);
    return Result::Acquired;
}

void InstanceLock::Release() {
    if (fd_ < 0) return;
    // The file stays: removing it could race with an engine that has just opened it, and the next engine
    // would then lock a new file of the same name while that one holds the old.
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace vantrelle::platform
