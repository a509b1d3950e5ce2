// The single-instance lock: one engine per game folder.
//
// The lock is an flock() on a lock file named after the canonical game folder, kept in $XDG_RUNTIME_DIR
// (else /tmp) so that read-only game folders work. The kernel drops the lock when the process dies, so a
// crashed engine never blocks the next start.
#pragma once

#include <string>

namespace vantrelle::platform {

class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();  // releases

    enum class Result { Acquired, HeldByOther, Failed };
    // Takes the lock for `gameFolder`. Failed means the lock file could not be made (the engine then runs
    // without a lock rather than refusing the player).
    Result Acquire(const std::string& gameFolder);
    // Releases the lock (idempotent). Error boxes and closing release it before the process ends.
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace vantrelle::platform
