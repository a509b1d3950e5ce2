// Writing a file so that nothing is ever lost: the bytes go to a temporary file in the same folder, are
// flushed to the disk, and then renamed over the old file. On any failure the old file stays as it was and
// the temporary file is removed; a crash at any moment leaves either the old or the new file whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrelle::platform {

// Failures a test can ask for, each once (the flag clears itself when used). Users never set these.
struct FileFaults {
    bool failNextOpen = false;    // the temporary file cannot be created
    bool shortNextWrite = false;  // the disk fills up half-way through the write
    bool failNextRename = false;  // the rename over the old file fails
    bool refuseWrites = false;    // every write fails, and stays failing (the whole-engine fuzz target)
};

// Writes `bytes` as the host file `path`. False with `error` set (naming the file and the reason) when the
// file could not be written; the previous file is then unchanged. `faults` may be null.
// - A symbolic link is followed (through a chain of them): its target is replaced atomically, the link stays.
// - What exists and is neither a regular file nor a folder (a device such as /dev/null or /dev/stdout, a
//   FIFO) is written to directly, without a temporary file; a FIFO that nothing reads is an error, never
//   a wait.
// - A folder is an error.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error,
                         FileFaults* faults = nullptr);
inline bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error,
                                FileFaults* faults = nullptr) {
    return WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error, faults);
}

// Removes from `folder` (not its subfolders) the temporary files this writer leaves when its process is
// killed mid-write: "NAME.tmp-XXXXXX" (six characters of mkstemp's), regular files of this user that nobody
// has touched for a minute (a live writer's file lives for milliseconds). Returns how many it removed.
int RemoveStaleTemporaryFiles(const std::string& folder);

}  // namespace vantrelle::platform
