// The write-to-temporary-and-rename file writer.
#include "platform/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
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
    size_t done = 0;
    size_t limit = bytes.size();
    bool injectedShort = Take(faults, &FileFaults::shortNextWrite);
    if (injectedShort) limit /= 2;
    while (done < limit) {
        const ssize_t n = write(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool written = done == bytes.size() && !injectedShort;
    const int writeErrno = injectedShort ? ENOSPC : errno;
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

}  // namespace vantrelle::platform
