// The engine's private temporary folder: mkdtemp under $TMPDIR, removed with its whole tree.
#include "platform/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vantrelle::platform {
namespace {

std::string TempRoot() {
    const char* dir = std::getenv("TMPDIR");
    std::string root = (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

}  // namespace

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, std::string());
    }
    return *this;
}

TempFolder::~TempFolder() { Remove(); }

bool TempFolder::Create(std::string& error) {
    Remove();
    std::string root = TempRoot();
    std::string name = (root == "/" ? root : root + "/") + "vantrelle-XXXXXX";
    // mkdtemp makes the folder with mode 0700 under a name nobody else can have taken.
    if (mkdtemp(name.data()) == nullptr) {
        error = "cannot create a temporary folder in " + root + ": " + std::strerror(errno);
        return false;
    }
    path_ = name + "/";
    return true;
}

void TempFolder::Remove() {
    if (path_.empty()) return;
    // remove_all does not follow symbolic links, so a link placed inside never takes its target with it.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

}  // namespace vantrelle::platform
