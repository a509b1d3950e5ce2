// Game file names resolved on a case-sensitive file system, and the plain host-file helpers.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/text_encoding.h"

namespace vantrelle::platform {
namespace {

bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
unsigned char AsciiLower(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + 32 : b; }

bool HasNonAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

// The components of a game name, split at '\' and '/'. The second byte of a Shift-JIS character may be 0x5C
// ("表", "ソ"), which is not a separator there, so two-byte characters are stepped over whole. "." is
// dropped and ".." removes the component before it; ".." with nothing before it is kept (it leaves the root).
std::vector<std::string_view> SplitGameName(std::string_view name) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    auto finish = [&](size_t end) {
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == ".") return;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            return;
        }
        parts.push_back(part);
    };
    size_t i = 0;
    while (i < name.size()) {
        auto b = static_cast<unsigned char>(name[i]);
        if (b == '\\' || b == '/') {
            finish(i);
            start = ++i;
        } else {
            i += (IsSjisLead(b) && i + 1 < name.size()) ? 2 : 1;
        }
    }
    finish(name.size());
    return parts;
}

// Equal ignoring the case of ASCII letters. Only single-byte letters fold: the second byte of a Shift-JIS
// character may look like a letter but is not one. (For UTF-8 this is plain ASCII folding, since no byte of a
// multi-byte UTF-8 sequence is below 0x80.)
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (IsSjisLead(ca) && i + 1 < a.size()) {
            if (ca != cb || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (AsciiLower(ca) != AsciiLower(cb)) {
            return false;
        }
    }
    return true;
}

std::string Join(const std::string& base, std::string_view part) {
    if (base.empty()) return std::string(part);
    std::string joined = base;
    if (joined.back() != '/') joined.push_back('/');
    joined.append(part);
    return joined;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The forms a stored entry may have for one component: its own bytes, and the UTF-8 form of a Shift-JIS name.
std::vector<std::string> ComponentForms(std::string_view part) {
    std::vector<std::string> forms{std::string(part)};
    if (HasNonAscii(part) && IsValidSjis(part)) forms.push_back(SjisToUtf8(part));
    return forms;
}

// The host path of the entry of folder `folder` that `part` names, or nullopt. An exact name wins; among
// several case-insensitive matches the lowest in byte order wins, so the answer does not depend on the order
// in which the folder lists its entries.
std::optional<std::string> ResolveComponent(const std::string& folder, std::string_view part) {
    if (part == "..") return Join(folder, part);
    std::vector<std::string> forms = ComponentForms(part);
    for (const std::string& form : forms) {
        std::string candidate = Join(folder, form);
        if (PathExists(candidate)) return candidate;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir.get())) {
        std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..") continue;
        for (const std::string& form : forms) {
            if (EqualsIgnoringCase(entryName, form) && (!best || entryName < *best)) best = std::string(entryName);
        }
    }
    if (!best) return std::nullopt;
    return Join(folder, *best);
}

// Where resolution starts: the root for relative names, "/" for absolute ones.
std::string StartFolder(const std::string& root, std::string_view name) {
    return (!name.empty() && name.front() == '/') ? std::string("/") : root;
}

std::string JoinAll(std::string base, const std::vector<std::string_view>& parts) {
    for (std::string_view part : parts) base = Join(base, part);
    return base;
}

// The new-name form of a component: UTF-8 when it is Shift-JIS beyond ASCII, else as given.
std::string NewComponentName(std::string_view part) {
    if (HasNonAscii(part) && IsValidSjis(part)) return SjisToUtf8(part);
    return std::string(part);
}

// Appends the whole file to `out`; on failure `out` is as it was.
template <typename Bytes>
bool AppendWholeFile(const std::string& path, Bytes& out) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever; what is not a regular file is
    // refused below, and for a regular file the flag changes nothing.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    // The size is only a hint: the file may change while it is read, so read until the end.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(st.st_size) + 1);
    size_t used = start;
    for (;;) {
        if (used == out.size()) out.resize(start + (out.size() - start) * 2);
        ssize_t got = read(fd, out.data() + used, out.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            close(fd);
            out.resize(start);
            return false;
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    close(fd);
    out.resize(used);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    return AppendWholeFile(path, out);
}

}  // namespace

std::optional<std::string> ResolveGamePath(const std::string& root, std::string_view name) {
    // A NUL would cut the host path short and name some other file.
    if (name.find('\0') != std::string_view::npos || root.find('\0') != std::string::npos) return std::nullopt;
    std::vector<std::string_view> parts = SplitGameName(name);
    std::string start = StartFolder(root, name);
    std::string exact = JoinAll(start, parts);
    if (PathExists(exact)) return exact.empty() ? std::string(".") : exact;
    std::string current = start;
    for (std::string_view part : parts) {
        std::optional<std::string> next = ResolveComponent(current, part);
        if (!next) return std::nullopt;
        current = std::move(*next);
    }
    return current.empty() ? std::string(".") : current;
}

bool GameFileExists(const std::string& root, std::string_view name) {
    std::optional<std::string> path = ResolveGamePath(root, name);
    return path && IsRegularFile(*path);
}

std::optional<int64_t> GameFileSize(const std::string& root, std::string_view name) {
    std::optional<std::string> path = ResolveGamePath(root, name);
    if (!path) return std::nullopt;
    struct stat st;
    if (stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

bool ReadGameFile(const std::string& root, std::string_view name, std::vector<uint8_t>& out) {
    std::optional<std::string> path = ResolveGamePath(root, name);
    if (!path) {
        out.clear();
        return false;
    }
    return ReadWholeFile(*path, out);
}

std::string GamePathForWriting(const std::string& root, std::string_view name) {
    if (std::optional<std::string> existing = ResolveGamePath(root, name)) return *existing;
    std::vector<std::string_view> parts = SplitGameName(name);
    std::string current = StartFolder(root, name);
    size_t i = 0;
    // Existing folders (and an existing last entry) keep their stored names.
    for (; i < parts.size(); ++i) {
        std::optional<std::string> next = ResolveComponent(current, parts[i]);
        if (!next) break;
        current = std::move(*next);
    }
    // What does not exist yet is named as given, in UTF-8 when it is Japanese.
    for (; i < parts.size(); ++i) current = Join(current, NewComponentName(parts[i]));
    return current;
}

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& out) { return ReadWholeFile(path, out); }

bool AppendGameFile(const std::string& root, std::string_view name, std::vector<char>& out) {
    std::optional<std::string> path = ResolveGamePath(root, name);
    return path && AppendWholeFile(*path, out);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> CanonicalPath(const std::string& path) {
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::string ExecutableFolder() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return ".";
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            break;
        }
        buffer.resize(buffer.size() * 2);  // the name may have been cut off
    }
    size_t slash = buffer.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return buffer.substr(0, slash);
}

}  // namespace vantrelle::platform
