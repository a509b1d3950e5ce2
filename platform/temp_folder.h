// The engine's private temporary folder: made with mkdtemp under $TMPDIR (else /tmp), removed with its
// contents when the owner goes away, and removed by the next engine when its owner was killed.
#pragma once

#include <string>

namespace vantrelle::platform {

class TempFolder {
public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&& other) noexcept;
    ~TempFolder();  // removes the folder and everything in it

    // Makes a new folder "vantrelle-PID-XXXXXX" (mode 0700), removing one made before, and holds an flock
    // on it for as long as it exists. First removes the folders of that name left under the same root by
    // engines that are gone (see RemoveStaleTempFolders). False (and error set) when it cannot be made.
    bool Create(std::string& error);
    // Removes the folder now (idempotent).
    void Remove();
    // The folder's path with a trailing '/', or empty before Create.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int lockFd_ = -1;  // the folder itself, flocked while it is ours
};

// Removes, under $TMPDIR (else /tmp), every folder "vantrelle-PID-XXXXXX" of this user whose process PID no
// longer runs and whose flock nobody holds: what an engine stopped by SIGKILL left behind. Both tests must
// pass, so a folder in use is never taken, whatever process now has that PID (another PID namespace).
// Returns how many were removed.
int RemoveStaleTempFolders();

}  // namespace vantrelle::platform
