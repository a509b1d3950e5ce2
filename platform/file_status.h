// Regular files as the archive reader uses them: their size and modification time (to tell whether an index
// read earlier still describes the file) and reads at an offset from a file kept open.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrelle::platform {

// What identifies one version of a file: a change of either means it must be read again.
struct FileStatus {
    int64_t size = 0;        // bytes
    int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// The status of an existing regular file at a host path; std::nullopt for anything else.
std::optional<FileStatus> StatFile(const std::string& hostPath);

// A regular file opened for reading; closed by the destructor. Reads never move a shared position, so one
// reader may serve reads in any order. Nothing here throws.
class FileReader {
public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    ~FileReader();

    // Opens the host path; false for a missing or unreadable file or one that is not a regular file.
    bool Open(const std::string& hostPath);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The status taken when the file was opened.
    const FileStatus& Status() const { return status_; }
    int64_t Size() const { return status_.size; }
    // Reads up to out.size() bytes from `offset`; returns how many were read (fewer at the end of the file,
    // 0 past it), or -1 on a read error or a negative offset.
    int64_t ReadAt(int64_t offset, std::span<uint8_t> out) const;
    // Reads exactly out.size() bytes from `offset`; false when the file ends first or cannot be read.
    bool ReadExactly(int64_t offset, std::span<uint8_t> out) const;

private:
    int fd_ = -1;
    FileStatus status_;
};

}  // namespace vantrelle::platform
