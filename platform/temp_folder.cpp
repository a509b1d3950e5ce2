// The engine's private temporary folder: mkdtemp under $TMPDIR, flocked while in use, removed with its
// whole tree; and the removal of the folders of engines that were killed.
#include "platform/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace vantrelle::platform {
namespace {

constexpr std::string_view kPrefix = "vantrelle-";

std::string TempRoot() {
    const char* dir = std::getenv("TMPDIR");
    std::string root = (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string InRoot(const std::string& root, std::string_view name) {
    return (root == "/" ? root : root + "/") + std::string(name);
}

// The PID in a name "vantrelle-PID-XXXXXX" (six characters of mkdtemp's), or 0 for any other name.
pid_t OwnerInName(std::string_view name) {
    if (!name.starts_with(kPrefix)) return 0;
    name.remove_prefix(kPrefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 6 || dash > 9) return 0;
    pid_t pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Opens the folder and takes its flock without waiting; -1 when it cannot (someone holds it).
int LockFolder(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

int RemoveStaleTempFolders() {
    const std::string root = TempRoot();
    std::unique_ptr<DIR, DirCloser> dir(opendir(root.c_str()));
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const pid_t pid = OwnerInName(entry->d_name);
        if (pid <= 0 || pid == getpid() || !ProcessGone(pid)) continue;
        const std::string path = InRoot(root, entry->d_name);
        struct stat st;
        // Only real folders of this user: never a link, never another user's.
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
        const int fd = LockFolder(path);
        if (fd < 0) continue;
        std::error_code ignored;
        if (std::filesystem::remove_all(path, ignored) > 0) ++removed;
        close(fd);
    }
    return removed;
}

TempFolder::TempFolder(TempFolder&& other) noexcept
    : path_(std::exchange(other.path_, std::string())), lockFd_(std::exchange(other.lockFd_, -1)) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        path_ = std::exchange(other.path_, std::string());
        lockFd_ = std::exchange(other.lockFd_, -1);
    }
    return *this;
}

TempFolder::~TempFolder() { Remove(); }

bool TempFolder::Create(std::string& error) {
    Remove();
    RemoveStaleTempFolders();
    const std::string root = TempRoot();
    std::string name = InRoot(root, std::string(kPrefix) + std::to_string(getpid()) + "-XXXXXX");
    // mkdtemp makes the folder with mode 0700 under a name nobody else can have taken.
    if (mkdtemp(name.data()) == nullptr) {
        error = "cannot create a temporary folder in " + root + ": " + std::strerror(errno);
        return false;
    }
    // Until the flock is taken a cleaner sees a running PID in the name and leaves the folder alone.
    lockFd_ = LockFolder(name);
    path_ = name + "/";
    return true;
}

void TempFolder::Remove() {
    if (path_.empty()) return;
    // remove_all does not follow symbolic links, so a link placed inside never takes its target with it.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
    if (lockFd_ >= 0) close(std::exchange(lockFd_, -1));
}

}  // namespace vantrelle::platform
