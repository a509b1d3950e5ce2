// File status with stat and offset reads with pread.
#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vantrelle::platform {

namespace {

FileStatus StatusOf(const struct stat& st) {
    return FileStatus{int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStatus> StatFile(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return StatusOf(st);
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        status_ = other.status_;
    }
    return *this;
}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(const std::string& hostPath) {
    Close();
    if (hostPath.empty()) return false;
    // O_NONBLOCK, so that a FIFO in place of an archive cannot hang the open; it is refused just below.
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // A folder opens for reading too; only regular files are files here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    status_ = StatusOf(st);
    return true;
}

void FileReader::Close() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
    status_ = FileStatus{};
}

int64_t FileReader::ReadAt(int64_t offset, std::span<uint8_t> out) const {
    if (fd_ < 0 || offset < 0) return -1;
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = pread(fd_, out.data() + done, out.size() - done, off_t(offset + int64_t(done)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += size_t(got);
    }
    return int64_t(done);
}

bool FileReader::ReadExactly(int64_t offset, std::span<uint8_t> out) const {
    return ReadAt(offset, out) == int64_t(out.size());
}

}  // namespace vantrelle::platform
