// The single-instance lock: one engine per game folder.
//
// The lock is an flock() on the game folder's own descriptor: it needs no lock file and no write permission,
// and it is the same lock whatever the user, the environment or the spelling of the folder's path, since
// every engine opens the one folder. The kernel drops it when the process dies, so a crashed engine never
// blocks the next start.
#pragma once

#include <string>
#include <vector>

namespace vantrelle::platform {

class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();  // releases

    enum class Result { Acquired, HeldByOther };
    // Takes the lock for `gameFolder`. Anything that keeps the lock from being taken (another holder, a
    // folder that cannot be opened, a file system without locks) is HeldByOther: an engine that cannot prove
    // it is alone does not run beside another and corrupt its saves.
    Result Acquire(const std::string& gameFolder);
    // Releases the lock (idempotent). Error boxes and closing release it before the process ends.
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes from `folders` the lock files "vantrelle-<16 hex digits>.lock" that engines of the time before
// the folder lock left behind, one per game folder ever run: regular files of this user that no running
// engine holds. Returns how many it removed.
int RemoveOldLockFiles(const std::vector<std::string>& folders);
// Where those engines kept them: $XDG_RUNTIME_DIR (when set) and /tmp.
std::vector<std::string> OldLockFolders();

}  // namespace vantrelle::platform
