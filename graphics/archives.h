// The engine's archives ("arc.vta", "arc1.vta" ... "arc9.vta") and the external archives declared with `arc`:
// their settings, the table of each archive file, the lookup of a name across them and the extraction of an
// entry into the temporary folder.
//
// Archive file (numbers big-endian): `headerShift` ignored bytes (0, or 1 after `vt2`, 2 after `vt3`), the
// entry count (2 bytes), the data base offset (4), then the entries back to back: the name with its NUL, the
// kind (1 byte: 0 stored, 1 spb picture, 2 LZSS), the offset from the base (4), the stored size (4) and the
// uncompressed size (4). Offsets are counted after the shift: an entry's data begins at
// headerShift + base + offset. The external "scrunarc.dll" archives have no shift and no kind: count, base,
// then name, offset and size per entry, stored uncompressed.
//
// Every table is read once and kept, and read again when the file's size or modification time changes; a
// lookup is then one hash lookup per archive, with the same result as reading the tables in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/label_table.h"
#include "platform/file_status.h"
#include "platform/shared_library.h"

namespace vantrelle {

struct EngineState;

// ---- the file format

enum class ArchiveLayout : uint8_t {
    Vta,       // the engine's archives
    Scrunarc,  // external archives read without a plug-in (no shift, no kind, one size)
};

enum ArchiveKind : uint8_t { kArchiveStored = 0, kArchiveSpb = 1, kArchiveLzss = 2 };

inline constexpr size_t kMaxArchiveEntries = 65535;  // the count is 16 bits

struct ArchiveTableEntry {
    std::string name;  // as stored, without its NUL (Shift-JIS, '\' separators)
    uint8_t kind = kArchiveStored;
    uint32_t offset = 0;      // from the data base offset
    uint32_t storedSize = 0;  // bytes in the file
    uint32_t fullSize = 0;    // bytes once decoded (Scrunarc: the same as storedSize)
};

// The table of one archive file, entries in file order.
struct ArchiveTable {
    bool headerRead = false;  // false: the file ends inside the shift, the count or the base offset
    bool complete = false;    // every counted entry was read; false: the file ends inside the table
    uint16_t count = 0;       // as the file states it
    uint32_t base = 0;        // the data base offset, counted after the shift
    std::vector<ArchiveTableEntry> entries;
};

// Reads the table from an archive's bytes or an open archive file. Never reads past the end: a file that
// ends early gives the entries read up to there, with `complete` false.
ArchiveTable ParseArchiveTable(std::span<const uint8_t> bytes, int headerShift, ArchiveLayout layout);
ArchiveTable ParseArchiveTable(const platform::FileReader& file, int headerShift, ArchiveLayout layout);

// The length of the table of `entries` after the shift: where the data area begins when it follows the table.
uint64_t ArchiveTableBytes(std::span<const ArchiveTableEntry> entries, ArchiveLayout layout);
// The bytes of a table: `headerShift` zero bytes, the count, `base` and the entries as given (their offsets
// are the caller's). std::nullopt for more than kMaxArchiveEntries entries.
std::optional<std::vector<uint8_t>> SerializeArchiveTable(std::span<const ArchiveTableEntry> entries,
                                                          uint32_t base, int headerShift, ArchiveLayout layout);

// A request folded as the archives store names: ASCII letters lower-cased (the second byte of a Shift-JIS
// character is kept as it is) and '/' turned into '\'. The archive tool stores names folded this way.
std::string FoldArchiveName(std::string_view name);
// The folder name without one trailing '\' (a 0x5C that is the second byte of a two-byte character stays).
std::string WithoutTrailingBackslash(std::string_view folder);

// ---- the kept tables

// One archive file's table as last read, with an index by name to the first entry of each name.
struct IndexedArchive {
    platform::FileStatus status;
    int headerShift = 0;
    ArchiveLayout layout = ArchiveLayout::Vta;
    ArchiveTable table;
    std::unordered_map<std::string, uint32_t, NameHash, NameEqual> byName;

    // The first entry whose stored name equals `foldedName` byte for byte, or nullptr.
    const ArchiveTableEntry* Find(std::string_view foldedName) const;
};

class ArchiveIndexCache {
public:
    // The table of the archive file at `hostPath`, read again when its size or modification time differs
    // from the last reading (or the shift or layout do); nullptr when it is no readable regular file. The
    // pointer stays valid until the next call.
    const IndexedArchive* Get(const std::string& hostPath, int headerShift, ArchiveLayout layout);
    void Clear() { archives_.clear(); }
    // How many times a table has been read from a file (for tests and benchmarks).
    size_t Readings() const { return readings_; }

private:
    std::unordered_map<std::string, IndexedArchive> archives_;
    size_t readings_ = 0;
};

// ---- settings and state

inline constexpr size_t kMaxExternalArchives = 50;
inline constexpr size_t kMaxSoundPressPlugins = 50;

// An `arc` entry, lower-cased: the archive file and the reader plug-in ("x.dll" is loaded as "x.so").
struct ExternalArchive {
    std::string archiveFile;
    std::string readerPath;
};

// A `soundpressplgin` entry, lower-cased (read by the sound channels).
struct SoundPressPlugin {
    std::string dllName;
    std::string extension;
};

// Held by EngineState as `archives`. Names and folders are Shift-JIS, relative to the game folder.
struct ArchiveState {
    // Settings of the define block; ResetArchiveSettings restores these values.
    bool archivesOn = false;         // `vta`, `vt2`, `vt3`: the engine's archives are searched
    int headerShift = 0;             // 1 after `vt2`, 2 after `vt3`
    std::string archiveFolder;       // `vtadir`, one trailing '\' dropped; empty: the game folder
    std::string extraArchiveFolder;  // `addvtadir`, as given; searched after archiveFolder
    std::vector<ExternalArchive> externalArchives;    // at most kMaxExternalArchives
    std::vector<SoundPressPlugin> soundPressPlugins;  // at most kMaxSoundPressPlugins

    // Kept for the whole run.
    ArchiveIndexCache indexes;
};

// The define-block defaults of every archive setting (called by the initialisation); the kept tables and
// loaded plug-ins stay.
void ResetArchiveSettings(EngineState& state);

// ---- lookup and reading

// Where an archived file lies.
struct ArchiveEntry {
    std::string archivePath;  // host path of the archive file that holds it
    uint8_t kind = kArchiveStored;
    int64_t offset = 0;       // base + entry offset: counted after the header shift
    int64_t position = 0;     // offset + header shift: the file byte where the data begins
    uint32_t storedSize = 0;
    uint32_t fullSize = 0;
};

// Looks `name` up in archiveFolder's "arc.vta", "arc1.vta" ... "arc9.vta", then in extraArchiveFolder's. The
// name is folded (FoldArchiveName) and compared exactly with the stored names. A missing archive ends the
// search of its folder (archives are numbered without gaps), and so does a table cut short by the end of
// its file when the name is not among the entries before the cut. Does not look at archivesOn: callers do.
std::optional<ArchiveEntry> FindInArchives(EngineState& state, std::string_view name);

// The entry's storedSize bytes as they lie in the archive (a JPEG is read this way).
// ReportError (caption "エラー"): "%sが開けませんでした。" when the archive cannot be opened, "ロード失敗!"
// when the data does not lie inside the file.
std::vector<uint8_t> ReadArchivedStoredBytes(EngineState& state, const ArchiveEntry& entry,
                                             std::string_view name);
// The entry's uncompressed content: kind 0 its fullSize bytes, kind 2 LZSS-decoded. Kind 1 and unknown kinds
// are reported as "%sが開けませんでした。" (pictures of kind 1 are read by ReadArchivedBmp only); data
// outside the file or an LZSS stream that ends early or overruns its size as "ロード失敗!".
std::vector<uint8_t> ReadArchivedContent(EngineState& state, const ArchiveEntry& entry, std::string_view name);
// A picture entry as a BMP file image: kind 1 decoded from spb, kind 2 from LZSS. Kind 0 is reported as
// "BMPが圧縮されていません"; a stream that does not decode, data outside the file or an unknown kind as
// "ロード失敗!" (caption "エラー" for all).
std::vector<uint8_t> ReadArchivedBmp(EngineState& state, const ArchiveEntry& entry, std::string_view name);

// Makes a copy of the archived file `name` in the engine's temporary folder: first from the engine's
// archives (when archivesOn), then from each external archive in order. On success `name` becomes the host
// path of the copy (the temporary folder and the name's last component) and true is returned; the caller
// deletes the copy when done. False, with `name` unchanged, when nothing had it. Errors of the engine's
// archives are reported as ReadArchivedContent reports them; an external archive that fails is passed over.
bool ExtractToTemp(EngineState& state, std::string& name);

}  // namespace vantrelle
