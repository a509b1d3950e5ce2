// The write-to-temporary-and-rename file writer.
#include "platform/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

namespace vantrelle::platform {

namespace {

bool Take(FileFaults* faults, bool FileFaults::*flag) {
    if (!faults || !(faults->*flag)) return false;
    faults->*flag = false;
    return true;
}

std::string Reason(int error) { return std::strerror(error); }

// The folder part of `path`, so that the temporary file lies on the same file system as the target.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}


// What the path names once symbolic links are followed.
enum class TargetKind { Missing, RegularFile, Folder, Other };

// Follows the chain of symbolic links at `path` (a relative link is read against the link's own folder), so
// that the file replaced is the link's target and the link itself stays. False, with `error`, for a loop.
bool ResolveTarget(const std::string& path, std::string& target, TargetKind& kind, std::string& error) {
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        // A name that cannot be examined is treated as new: creating the temporary file reports the reason.
        if (lstat(target.c_str(), &st) != 0) {
            kind = TargetKind::Missing;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            kind = S_ISREG(st.st_mode) ? TargetKind::RegularFile : S_ISDIR(st.st_mode) ? TargetKind::Folder : TargetKind::Other;
            return true;
        }
        if (hops == 40) {
            error = "cannot write " + path + ": " + Reason(ELOOP);
            return false;
        }
        std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(target.c_str(), link.data(), link.size());
        if (n < 0 || size_t(n) >= link.size()) {
            error = "cannot write " + path + ": cannot read the symbolic link " + target;
            return false;
        }
        const std::string to(link.data(), size_t(n));
        target = (!to.empty() && to.front() == '/') ? to : FolderOf(target) + "/" + to;
    }
}

bool WriteAll(int fd, std::span<const uint8_t> bytes, size_t limit, int& writeErrno) {
    size_t done = 0;
    while (done < limit) {
        const ssize_t n = write(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeErrno = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return done == bytes.size();
}

// A device or a FIFO is written to as it stands: renaming a file over it would replace the node itself.
bool WriteInPlace(const std::string& path, const std::string& target, std::span<const uint8_t> bytes,
                  std::string& error) {
    // O_NONBLOCK: a FIFO that nobody reads must give an error, not an engine that waits for ever.
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot write " + path + ": " + (errno == ENXIO ? std::string("nothing reads it") : Reason(errno));
        return false;
    }
    // Once open, writes wait for a slow reader instead of failing half-way.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int writeErrno = 0;
    const bool written = WriteAll(fd, bytes, bytes.size(), writeErrno);
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + Reason(!written ? writeErrno : errno);
        return false;
    }
    return true;
}

bool ReplaceAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                       FileFaults* faults) {
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = Take(faults, &FileFaults::failNextOpen) ? (errno = EACCES, -1) : mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create " + temp + ": " + Reason(errno);
        return false;
    }
    // mkstemp makes the file 0600; a written file gets the usual permissions, as a plain creation would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    const bool injectedShort = Take(faults, &FileFaults::shortNextWrite);
    int writeErrno = ENOSPC;
    const bool written = WriteAll(fd, bytes, injectedShort ? bytes.size() / 2 : bytes.size(), writeErrno) && !injectedShort;
    const bool synced = written && fsync(fd) == 0;
    const int syncErrno = errno;
    const bool closed = close(fd) == 0;
    if (!written || !synced || !closed) {
        error = "cannot write " + path + ": " + Reason(!written ? writeErrno : !synced ? syncErrno : errno);
        unlink(temp.c_str());
        return false;
    }
    const bool renameFails = Take(faults, &FileFaults::failNextRename);
    if (renameFails || rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + Reason(renameFails ? EIO : errno);
        unlink(temp.c_str());
        return false;
    }
    // The rename itself is made durable by syncing the folder.
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool IsMkstempCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "NAME.tmp-XXXXXX" with a non-empty NAME, as ReplaceAtomically names its temporary files.
bool IsWriterTemporaryName(std::string_view name) {
    constexpr std::string_view kTag = ".tmp-";
    if (name.size() < 1 + kTag.size() + 6) return false;
    const std::string_view tail = name.substr(name.size() - 6);
    if (name.substr(name.size() - 6 - kTag.size(), kTag.size()) != kTag) return false;
    for (char c : tail) {
        if (!IsMkstempCharacter(c)) return false;
    }
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& folder) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return 0;
    const time_t now = time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(dir.get())) {
        if (!IsWriterTemporaryName(entry->d_name)) continue;
        const std::string path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (now - st.st_mtime < 60) continue;
        if (unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                         FileFaults* faults) {
    if (faults && faults->refuseWrites) {
        error = "cannot write " + path + ": writing is switched off";
        return false;
    }
    std::string target;
    TargetKind kind;
    if (!ResolveTarget(path, target, kind, error)) return false;
    switch (kind) {
    case TargetKind::Folder:
        error = "cannot write " + path + ": it is a folder";
        return false;
    case TargetKind::Other:
        return WriteInPlace(path, target, bytes, error);
    case TargetKind::Missing:
    case TargetKind::RegularFile:
        break;
    }
    return ReplaceAtomically(target, bytes, error, faults);
}

}  // namespace vantrelle::platform
