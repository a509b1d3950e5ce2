// Game-relative file names on a case-sensitive file system: '\' or '/' separators, case-insensitive match per
// component, Shift-JIS names tried as their stored bytes and as UTF-8.
//
// Games made on Windows name "BGM\Title.MID" for a file stored as "bgm/title.mid", and their names are
// Shift-JIS bytes while the folder may hold them as UTF-8. Every game file the engine opens goes through here.
// `root` is the game folder (absolute or relative to the process's working directory); a `name` that is
// absolute (begins with '/') is used as it stands, relative to nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrelle::platform {

// The host path of an existing file or folder named `name` under `root`, or std::nullopt.
// An exact match of the whole path is tried first (one stat), then each component case-insensitively
// (ASCII letters only, as Windows compares them), each tried as the stored bytes and as their UTF-8 form.
// The second byte of a Shift-JIS character is never a separator or a letter, even when it is 0x5C or 'A'.
// "." is skipped and ".." steps back (past the root too, as Windows allows). Among several entries that differ
// only in case, the exact spelling wins, else the first in byte order. A name holding a NUL is never found.
std::optional<std::string> ResolveGamePath(const std::string& root, std::string_view name);

// True for an existing regular file (a folder is not a file).
bool GameFileExists(const std::string& root, std::string_view name);
// The size in bytes of an existing regular file, or std::nullopt.
std::optional<int64_t> GameFileSize(const std::string& root, std::string_view name);
// Reads the whole file into `out` (replacing its contents). False when missing or unreadable.
// Only regular files are read: a FIFO or a device counts as missing, and opening one never waits.
bool ReadGameFile(const std::string& root, std::string_view name, std::vector<uint8_t>& out);
// Appends the whole file to `out` (the script loader reads every file straight into its image). False,
// `out` unchanged, when missing, unreadable or not a regular file.
bool AppendGameFile(const std::string& root, std::string_view name, std::vector<char>& out);

// The host path at which to create or replace `name` under `root`: existing folders and an existing file are
// matched as ResolveGamePath matches them; a new last component is used as given, converted to UTF-8 when it
// is valid Shift-JIS that is not plain ASCII.
std::string GamePathForWriting(const std::string& root, std::string_view name);

// Deletes the host file `path` (the `fileremove` command); never a folder. False when the OS refuses.
bool RemoveFile(const std::string& path);
// Makes the host folder `path` (its parent must exist); true when it exists as a folder afterwards.
bool CreateFolder(const std::string& path);

// Plain host-path helpers.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& out);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// The absolute, symlink-free form of an existing path, or std::nullopt.
std::optional<std::string> CanonicalPath(const std::string& path);
// The folder that holds the running executable (no trailing '/').
std::string ExecutableFolder();

}  // namespace vantrelle::platform
