// Archive tables, their kept index, the lookup across the archive folders, reading and extracting entries,
// and the external archives of `arc`.
#include "graphics/archives.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "core/engine_state.h"
#include "core/error_report.h"
#include "core/sjis.h"
#include "graphics/lzss.h"
#include "graphics/spb.h"
#include "plugin/plugin_library.h"
#include "platform/file_writer.h"
#include "platform/files.h"

namespace vantrelle {

namespace {

constexpr std::string_view kErrorCaption = "エラー";
constexpr std::string_view kCannotOpen = "%sが開けませんでした。";
constexpr std::string_view kLoadFailed = "ロード失敗!";
constexpr int kArchivesPerFolder = 10;  // arc.vta, arc1.vta ... arc9.vta

// ---- Shift-JIS names

size_t CharLength(std::string_view text, size_t i) {
    return IsSjisLeadByte(uint8_t(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// Where the last component begins: after the last '\' or '/' that is a character of its own.
size_t LastComponentStart(std::string_view name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); i += CharLength(name, i))
        if (name[i] == '\\' || name[i] == '/') start = i + 1;
    return start;
}

// True when the text ends with a '\' that is a character of its own (not the second byte of "表").
bool EndsWithBackslash(std::string_view text) {
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) last = i;
    return last != std::string_view::npos && text[last] == '\\' && last + 1 == text.size();
}

// ---- reading tables

// Bytes of an archive in memory, read like a file.
class SpanSource {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    int64_t ReadAt(int64_t offset, std::span<uint8_t> out) const {
        if (offset < 0 || uint64_t(offset) >= bytes_.size()) return 0;
        const size_t count = std::min(out.size(), bytes_.size() - size_t(offset));
        std::memcpy(out.data(), bytes_.data() + offset, count);
        return int64_t(count);
    }

private:
    std::span<const uint8_t> bytes_;
};

// Sequential big-endian reading through a buffer of file chunks; every read fails cleanly at the end.
template <typename Source>
class TableCursor {
public:
    TableCursor(const Source& source, int64_t start) : source_(source), next_(start) {}

    bool Byte(uint8_t& b) {
        if (used_ == buffer_.size() && !Refill()) return false;
        b = buffer_[used_++];
        return true;
    }
    bool Number(int bytes, uint32_t& value) {
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b = 0;
            if (!Byte(b)) return false;
            value = (value << 8) | b;
        }
        return true;
    }
    bool Name(std::string& name) {
        name.clear();
        for (uint8_t b = 0;;) {
            if (!Byte(b)) return false;
            if (b == 0) return true;
            name.push_back(char(b));
        }
    }

private:
    bool Refill() {
        buffer_.resize(kChunk);
        const int64_t got = source_.ReadAt(next_, buffer_);
        buffer_.resize(got > 0 ? size_t(got) : 0);
        used_ = 0;
        next_ += int64_t(buffer_.size());
        return !buffer_.empty();
    }

    static constexpr size_t kChunk = 64 * 1024;
    const Source& source_;
    int64_t next_;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
};

template <typename Source>
ArchiveTable ReadTable(const Source& source, int headerShift, ArchiveLayout layout) {
    ArchiveTable table;
    TableCursor<Source> cursor(source, headerShift);
    uint32_t count = 0;
    if (!cursor.Number(2, count) || !cursor.Number(4, table.base)) return table;
    table.headerRead = true;
    table.count = uint16_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveTableEntry entry;
        uint32_t kind = kArchiveStored;
        if (!cursor.Name(entry.name)) return table;
        if (layout == ArchiveLayout::Vta) {
            if (!cursor.Number(1, kind) || !cursor.Number(4, entry.offset) || !cursor.Number(4, entry.storedSize) ||
                !cursor.Number(4, entry.fullSize))
                return table;
        } else {
            if (!cursor.Number(4, entry.offset) || !cursor.Number(4, entry.storedSize)) return table;
            entry.fullSize = entry.storedSize;
        }
        entry.kind = uint8_t(kind);
        table.entries.push_back(std::move(entry));
    }
    table.complete = true;
    return table;
}

void PutNumber(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

// True when [position, position + size) lies inside a file of `fileSize` bytes.
bool InsideFile(int64_t position, uint64_t size, int64_t fileSize) {
    return position >= 0 && position <= fileSize && size <= uint64_t(fileSize - position);
}

// ---- reporting

[[noreturn]] void ReportCannotOpen(EngineState& state, std::string_view name) {
    ReportError(state, kErrorCaption, FormatMessage(kCannotOpen, TextArg(name)));
}
[[noreturn]] void ReportLoadFailed(EngineState& state) { ReportError(state, kErrorCaption, kLoadFailed); }

// Reads `size` bytes of the archive from `position`; the data must lie inside the file.
std::vector<uint8_t> ReadRange(EngineState& state, const std::string& archivePath, int64_t position,
                               uint64_t size, std::string_view name) {
    platform::FileReader file;
    if (!file.Open(archivePath)) ReportCannotOpen(state, name);
    if (!InsideFile(position, size, file.Size())) ReportLoadFailed(state);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.ReadExactly(position, bytes)) ReportLoadFailed(state);
    return bytes;
}

std::vector<uint8_t> DecodeLzssEntry(EngineState& state, const ArchiveEntry& entry, std::string_view name) {
    // A stated size beyond what the stream could describe is refused before it is allocated.
    if (entry.fullSize > LzssLargestOutput(entry.storedSize)) ReportLoadFailed(state);
    const std::vector<uint8_t> stored = ReadRange(state, entry.archivePath, entry.position, entry.storedSize, name);
    std::vector<uint8_t> content(entry.fullSize);
    if (DecodeLzss(stored, content) != LzssResult::Ok) ReportLoadFailed(state);
    return content;
}

// ---- the temporary copy

// The host path of the copy of `name` in the temporary folder (made on first use), or empty when the name
// has no usable last component.
std::string TemporaryCopyPath(EngineState& state, std::string_view name) {
    const std::string_view component = name.substr(LastComponentStart(name));
    if (component.empty() || component == "." || component == "..") return {};
    if (state.tempFolder.Path().empty()) {
        std::string error;
        if (!state.tempFolder.Create(error)) return {};
    }
    return platform::GamePathForWriting(state.tempFolder.Path(), component);
}

bool WriteCopy(EngineState& state, const std::string& path, std::span<const uint8_t> bytes) {
    std::string error;
    return platform::WriteFileAtomically(path, bytes, error, state.platform ? &state.platform->Faults() : nullptr);
}

// ---- external archives

// An archive read without a plug-in: the entry is copied when the table has it and its data lies inside.
bool ExtractFromScrunarc(EngineState& state, const std::string& archivePath, std::string_view workingName,
                         const std::string& target) {
    const IndexedArchive* archive = state.archives.indexes.Get(archivePath, 0, ArchiveLayout::Scrunarc);
    if (archive == nullptr) return false;
    const ArchiveTableEntry* entry = archive->Find(FoldArchiveName(workingName));
    if (entry == nullptr) return false;
    const int64_t position = int64_t(archive->table.base) + entry->offset;
    platform::FileReader file;
    if (!file.Open(archivePath) || !InsideFile(position, entry->storedSize, file.Size())) return false;
    std::vector<uint8_t> bytes(entry->storedSize);
    return file.ReadExactly(position, bytes) && WriteCopy(state, target, bytes);
}

// The reader plug-ins' calls as this engine makes them (the Windows readers' argument lists):
//   GetFileInfo(archive, 0, name, 0x80, info): 0 when found; info's third 32-bit word is the entry's position
//   GetFile(archive, position, folder, 0, nullptr, 0): 0 when the file was written into `folder`
using GetFileInfoCall = int (*)(const char* archive, long length, const char* name, unsigned int flag, void* info);
using GetFileCall = int (*)(const char* archive, long position, const char* folder, unsigned int flag,
                            void* progress, long data);
constexpr unsigned int kNameCaseInsensitive = 0x80;

// Asks the reader plug-in for the file; on success returns the host path of the copy it wrote.
std::optional<std::string> ExtractWithReader(EngineState& state, const ExternalArchive& external,
                                             const std::string& archivePath, const std::string& workingName) {
    // The reader DLL comes from the shared DLL cache ("x.dll" is looked for as "x.so" in the game folder).
    auto getFileInfo = reinterpret_cast<GetFileInfoCall>(FindPluginSymbol(state, external.readerPath, "GetFileInfo"));
    auto getFile = reinterpret_cast<GetFileCall>(FindPluginSymbol(state, external.readerPath, "GetFile"));
    if (getFileInfo == nullptr || getFile == nullptr) return std::nullopt;
    // Larger than any reader's record; only the position word is read back.
    std::array<uint32_t, 256> info{};
    if (getFileInfo(archivePath.c_str(), 0, workingName.c_str(), kNameCaseInsensitive, info.data()) != 0)
        return std::nullopt;
    const uint32_t position = info[2];
    if (position == 0) return std::nullopt;
    const std::string& folder = state.tempFolder.Path();
    const std::string_view component = std::string_view(workingName).substr(LastComponentStart(workingName));
    // An earlier copy of that name goes first, so that only what this reader writes can be found below.
    if (auto earlier = platform::ResolveGamePath(folder, component)) platform::RemoveFile(*earlier);
    if (getFile(archivePath.c_str(), long(position), folder.c_str(), 0, nullptr, 0) != 0) return std::nullopt;
    // The reader wrote the file under its own name; a reader that said yes and wrote nothing failed.
    return platform::ResolveGamePath(folder, component);
}

// Tries each external archive in order; on success returns the host path of the copy.
std::optional<std::string> ExtractFromExternal(EngineState& state, const std::string& workingName) {
    for (const ExternalArchive& external : state.archives.externalArchives) {
        const std::optional<std::string> archivePath = platform::ResolveGamePath(state.gameFolder, external.archiveFile);
        if (!archivePath || !platform::IsRegularFile(*archivePath)) continue;
        // Also makes the temporary folder that a reader plug-in writes into.
        const std::string target = TemporaryCopyPath(state, workingName);
        if (target.empty()) return std::nullopt;
        const std::string_view readerName =
            std::string_view(external.readerPath).substr(LastComponentStart(external.readerPath));
        if (readerName == "scrunarc.dll") {
            if (ExtractFromScrunarc(state, *archivePath, workingName, target)) return target;
        } else if (auto copy = ExtractWithReader(state, external, *archivePath, workingName)) {
            return copy;
        }
    }
    return std::nullopt;
}

std::string WorkingName(std::string_view name) {
    std::string working(name);
    std::replace(working.begin(), working.end(), '/', '\\');
    return working;
}

}  // namespace

// ---- the file format

ArchiveTable ParseArchiveTable(std::span<const uint8_t> bytes, int headerShift, ArchiveLayout layout) {
    return ReadTable(SpanSource(bytes), headerShift, layout);
}

ArchiveTable ParseArchiveTable(const platform::FileReader& file, int headerShift, ArchiveLayout layout) {
    return ReadTable(file, headerShift, layout);
}

uint64_t ArchiveTableBytes(std::span<const ArchiveTableEntry> entries, ArchiveLayout layout) {
    const uint64_t fixed = layout == ArchiveLayout::Vta ? 1 + 4 + 4 + 4 : 4 + 4;
    uint64_t bytes = 2 + 4;
    for (const ArchiveTableEntry& entry : entries) bytes += entry.name.size() + 1 + fixed;
    return bytes;
}

std::optional<std::vector<uint8_t>> SerializeArchiveTable(std::span<const ArchiveTableEntry> entries,
                                                          uint32_t base, int headerShift, ArchiveLayout layout) {
    if (entries.size() > kMaxArchiveEntries) return std::nullopt;
    std::vector<uint8_t> out(size_t(std::max(headerShift, 0)), 0);
    out.reserve(out.size() + size_t(ArchiveTableBytes(entries, layout)));
    PutNumber(out, uint32_t(entries.size()), 2);
    PutNumber(out, base, 4);
    for (const ArchiveTableEntry& entry : entries) {
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.push_back(0);
        if (layout == ArchiveLayout::Vta) out.push_back(entry.kind);
        PutNumber(out, entry.offset, 4);
        PutNumber(out, entry.storedSize, 4);
        if (layout == ArchiveLayout::Vta) PutNumber(out, entry.fullSize, 4);
    }
    return out;
}

std::string WithoutTrailingBackslash(std::string_view folder) {
    return std::string(EndsWithBackslash(folder) ? folder.substr(0, folder.size() - 1) : folder);
}

std::string FoldArchiveName(std::string_view name) {
    std::string folded(name);
    for (size_t i = 0; i < folded.size(); i += CharLength(folded, i)) {
        const uint8_t b = uint8_t(folded[i]);
        folded[i] = b == '/' ? '\\' : char(AsciiLower(b));
    }
    return folded;
}

// ---- the kept tables

const ArchiveTableEntry* IndexedArchive::Find(std::string_view foldedName) const {
    const auto found = byName.find(foldedName);
    return found == byName.end() ? nullptr : &table.entries[found->second];
}

const IndexedArchive* ArchiveIndexCache::Get(const std::string& hostPath, int headerShift, ArchiveLayout layout) {
    const std::optional<platform::FileStatus> status = platform::StatFile(hostPath);
    if (!status) {
        archives_.erase(hostPath);
        return nullptr;
    }
    auto found = archives_.find(hostPath);
    if (found != archives_.end() && found->second.status == *status && found->second.headerShift == headerShift &&
        found->second.layout == layout)
        return &found->second;

    platform::FileReader file;
    if (!file.Open(hostPath)) {
        archives_.erase(hostPath);
        return nullptr;
    }
    ++readings_;
    IndexedArchive& archive = archives_[hostPath];
    archive.status = file.Status();
    archive.headerShift = headerShift;
    archive.layout = layout;
    archive.table = ParseArchiveTable(file, headerShift, layout);
    archive.byName.clear();
    archive.byName.reserve(archive.table.entries.size());
    // emplace keeps the first entry of a name, as reading the table in order finds it.
    for (size_t i = 0; i < archive.table.entries.size(); ++i)
        archive.byName.emplace(archive.table.entries[i].name, uint32_t(i));
    return &archive;
}

// ---- settings

void ResetArchiveSettings(EngineState& state) {
    ArchiveState& archives = state.archives;
    archives.archivesOn = false;
    archives.headerShift = 0;
    archives.archiveFolder.clear();
    archives.extraArchiveFolder.clear();
    archives.externalArchives.clear();
    archives.soundPressPlugins.clear();
}

// ---- lookup and reading

std::optional<ArchiveEntry> FindInArchives(EngineState& state, std::string_view name) {
    ArchiveState& archives = state.archives;
    const std::string folded = FoldArchiveName(name);
    std::string folders[2] = {archives.archiveFolder, WithoutTrailingBackslash(archives.extraArchiveFolder)};
    const int folderCount = archives.extraArchiveFolder.empty() ? 1 : 2;
    for (int f = 0; f < folderCount; ++f) {
        for (int number = 0; number < kArchivesPerFolder; ++number) {
            std::string archiveName = folders[f].empty() ? std::string() : folders[f] + "\\";
            archiveName += number == 0 ? std::string("arc.vta") : "arc" + std::to_string(number) + ".vta";
            const std::optional<std::string> host = platform::ResolveGamePath(state.gameFolder, archiveName);
            if (!host) break;
            const IndexedArchive* archive = archives.indexes.Get(*host, archives.headerShift, ArchiveLayout::Vta);
            if (archive == nullptr || !archive->table.headerRead) break;
            if (const ArchiveTableEntry* entry = archive->Find(folded)) {
                ArchiveEntry found;
                found.archivePath = *host;
                found.kind = entry->kind;
                found.offset = int64_t(archive->table.base) + entry->offset;
                found.position = found.offset + archives.headerShift;
                found.storedSize = entry->storedSize;
                found.fullSize = entry->fullSize;
                return found;
            }
            // Reading in order stops at the cut: the later archives of this folder are never reached.
            if (!archive->table.complete) break;
        }
    }
    return std::nullopt;
}

std::vector<uint8_t> ReadArchivedStoredBytes(EngineState& state, const ArchiveEntry& entry, std::string_view name) {
    return ReadRange(state, entry.archivePath, entry.position, entry.storedSize, name);
}

std::vector<uint8_t> ReadArchivedContent(EngineState& state, const ArchiveEntry& entry, std::string_view name) {
    switch (entry.kind) {
        case kArchiveStored: return ReadRange(state, entry.archivePath, entry.position, entry.fullSize, name);
        case kArchiveLzss: return DecodeLzssEntry(state, entry, name);
        default: ReportCannotOpen(state, name);
    }
}

std::vector<uint8_t> ReadArchivedBmp(EngineState& state, const ArchiveEntry& entry, std::string_view name) {
    switch (entry.kind) {
        case kArchiveStored: ReportError(state, kErrorCaption, "BMPが圧縮されていません");
        case kArchiveLzss: return DecodeLzssEntry(state, entry, name);
        case kArchiveSpb: {
            const std::vector<uint8_t> stored = ReadRange(state, entry.archivePath, entry.position, entry.storedSize, name);
            std::vector<uint8_t> bmp;
            if (DecodeSpb(stored, bmp) != SpbResult::Ok) ReportLoadFailed(state);
            return bmp;
        }
        default: ReportLoadFailed(state);
    }
}

bool ExtractToTemp(EngineState& state, std::string& name) {
    const std::string working = WorkingName(name);
    if (state.archives.archivesOn) {
        if (const std::optional<ArchiveEntry> entry = FindInArchives(state, working)) {
            const std::string target = TemporaryCopyPath(state, working);
            if (target.empty()) ReportCannotOpen(state, name);
            const std::vector<uint8_t> content = ReadArchivedContent(state, *entry, name);
            if (!WriteCopy(state, target, content)) ReportCannotOpen(state, name);
            name = target;
            return true;
        }
    }
    if (std::optional<std::string> copy = ExtractFromExternal(state, working)) {
        name = std::move(*copy);
        return true;
    }
    return false;
}

}  // namespace vantrelle
