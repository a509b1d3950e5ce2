// The engine's private temporary folder: made with mkdtemp under $TMPDIR (else /tmp), removed with its
// contents when the owner goes away.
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

    // Makes a new folder "vantrelle-XXXXXX" (mode 0700), removing one made before. False (and error set)
    // when it cannot be made.
    bool Create(std::string& error);
    // Removes the folder now (idempotent).
    void Remove();
    // The folder's path with a trailing '/', or empty before Create.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vantrelle::platform
