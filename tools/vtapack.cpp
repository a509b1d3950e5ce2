// vtapack: the authors' tool for the engine's archives (create, list, extract) and scrambled scripts.
//
//   vtapack create ARCHIVE DIR [--vt2|--vt3] [--store|--lzss] [--spb]
//   vtapack list ARCHIVE [--vt2|--vt3]
//   vtapack extract ARCHIVE DIR [--vt2|--vt3]
//   vtapack scramble IN OUT --form d|z
//   vtapack --help
//
// Exit status: 0 done, 1 failed (the reason on stderr), 2 bad command line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/script_image.h"
#include "core/sjis.h"
#include "graphics/archives.h"
#include "graphics/bmp_reader.h"
#include "graphics/lzss.h"
#include "graphics/spb.h"
#include "platform/file_status.h"
#include "platform/file_writer.h"
#include "platform/files.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "platform/text_encoding.h"

namespace vantrelle {
namespace {

namespace fs = std::filesystem;

// main returns these as the exit status; Fail and Usage hand them back, so a caller can report and
// leave in one return statement.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: vtapack create ARCHIVE DIR [--vt2|--vt3] [--store|--lzss] [--spb]\n"
    "       vtapack list ARCHIVE [--vt2|--vt3]\n"
    "       vtapack extract ARCHIVE DIR [--vt2|--vt3]\n"
    "       vtapack scramble IN OUT --form d|z\n"
    "       vtapack --help\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "vtapack: %s\n", message.c_str());
    return kFailed;
}

// For a wrong command line, so the usage text follows the message; Fail prints the message alone.
int Usage(const std::string& message) {
    std::fprintf(stderr, "vtapack: %s\n%s", message.c_str(), kUsageText);
    return kUsage;
}

// The command line after the command word: positional arguments and the options that were given.
struct Arguments {
    std::vector<std::string> positional;
    // 0 without an option, 1 for --vt2, 2 for --vt3. DataPosition adds it to the position of each
    // entry's data, so an archive must be read with the same option it was created with.
    int headerShift = 0;
    // Stays false both for --store and when neither option is given, so --store only spells out
    // the default.
    bool lzssAll = false;
    bool spb = false;
    // 0 means that no --form was given, which Scramble refuses.
    char form = 0;
    // Empty when the line parsed. Parsing goes on after an error, so the last one found is
    // reported; Run tests this before it starts a command.
    std::string error;
};

// The two flags say which options the command knows: create sets the first, scramble the second,
// list and extract neither. An option the command does not take ends in the "unknown option"
// branch, except --vt2 and --vt3, which have their own message.
Arguments ParseArguments(std::span<char*> args, bool packingOptions, bool formOption) {
    Arguments parsed;
    bool store = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--vt2" || arg == "--vt3") {
            // A shift that is already set means a second --vt option, so giving the same one twice
            // is refused as well.
            if (parsed.headerShift != 0 || formOption) parsed.error = "unexpected " + std::string(arg);
            parsed.headerShift = arg == "--vt2" ? 1 : 2;
        } else if (packingOptions && (arg == "--store" || arg == "--lzss")) {
            if (store || parsed.lzssAll) parsed.error = "--store and --lzss exclude each other";
            (arg == "--store" ? store : parsed.lzssAll) = true;
        } else if (packingOptions && arg == "--spb") {
            parsed.spb = true;
        } else if (formOption && arg == "--form" && i + 1 < args.size()) {
            // Stepping i here consumes the value, so it is not taken for a positional argument.
            // When --form is the last word there is no value, the condition above fails, and it is
            // reported as an unknown option.
            const std::string_view form = args[++i];
            if (form != "d" && form != "z") parsed.error = "--form takes d or z";
            else parsed.form = form[0];
        } else if (arg.starts_with("--")) {
            parsed.error = "unknown option " + std::string(arg);
        } else {
            // Only a double dash marks an option; a word with a single dash lands here as a
            // positional argument.
            parsed.positional.emplace_back(arg);
        }
    }
    return parsed;
}

// The part after the last dot in lower case: "PIC.OLD.BMP" gives "bmp", and a name without a dot
// gives an empty string. Pack and PictureProblem choose by it, not by the file's content.
std::string ExtensionOf(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = char(AsciiLower(uint8_t(c)));
    return extension;
}

// ---- create

// The archive name of one host path component: UTF-8 names become Shift-JIS; names already stored as
// Shift-JIS bytes stay. std::nullopt when the name has no Shift-JIS form.
std::optional<std::string> SjisComponent(const std::string& component) {
    const std::string sjis = platform::Utf8ToSjis(component);
    // The round trip shows whether the conversion lost anything: only when the Shift-JIS form
    // turns back into exactly the same bytes was the name UTF-8 that Shift-JIS can hold. Plain
    // ASCII names pass here unchanged.
    if (platform::SjisToUtf8(sjis) == component) return sjis;
    if (platform::IsValidSjis(component)) return component;
    return std::nullopt;
}

struct SourceFile {
    std::string name;  // folded archive name
    fs::path path;
};

// Gathers the regular files below root under their folded names. The map finds clashes and also
// sorts, so the order of the entries does not depend on the order in which the system lists the
// folder.
bool CollectFiles(const fs::path& root, const fs::path& archive, std::vector<SourceFile>& files, std::string& error) {
    std::error_code ec;
    std::map<std::string, fs::path> byName;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) {
        error = "cannot read " + root.string() + ": " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "cannot read " + root.string() + ": " + ec.message();
            return false;
        }
        // Kept apart from ec, so a failed test of one file does not look like a failure of the
        // walk. A file whose type cannot be found out is skipped, like a folder itself; the
        // iterator still goes into folders.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        // An earlier archive written into the folder it packs is not packed into the next.
        if (fs::equivalent(it->path(), archive, typeError)) continue;
        std::string name;
        // Each component is converted by itself and joined with a backslash, so sub/pic.bmp
        // becomes sub\pic.bmp before folding.
        for (const fs::path& part : it->path().lexically_relative(root)) {
            const std::optional<std::string> sjis = SjisComponent(part.string());
            if (!sjis) {
                error = it->path().string() + ": the name cannot be written in Shift-JIS";
                return false;
            }
            if (!name.empty()) name += '\\';
            name += *sjis;
        }
        name = FoldArchiveName(name);
        // emplace leaves an existing entry alone, so `at` still names the first file and the
        // message can show both. Such a pair is refused because a reader would find only the first
        // entry of the name.
        auto [at, added] = byName.emplace(name, it->path());
        if (!added) {
            error = it->path().string() + " and " + at->second.string() + " have the same archive name";
            return false;
        }
    }
    for (auto& [name, path] : byName) files.push_back(SourceFile{name, path});
    return true;
}

// What Create needs for one entry: the bytes as they go into the archive, their kind, and the size
// after decoding.
struct PackedEntry {
    uint8_t kind = kArchiveStored;
    std::vector<uint8_t> stored;
    uint64_t fullSize = 0;
};

// Packs one file: BMPs always compressed (spb when asked and possible, else LZSS), JPEGs always stored
// (the engine reads archived JPEGs as they lie), everything else stored or LZSS as asked. Every compressed
// entry is decoded again and compared, so an archive never holds what the engine would read differently.
std::optional<PackedEntry> Pack(const std::string& name, std::vector<uint8_t> bytes, const Arguments& options,
                                std::string& error) {
    const std::string extension = ExtensionOf(name);
    PackedEntry entry;
    // Taken now because the stored case at the end moves `bytes` away; the spb case replaces it
    // with the decoded size.
    entry.fullSize = bytes.size();
    if (extension == "bmp" && options.spb) {
        // A BMP for which EncodeSpb gives no stream is no error: it falls through to LZSS below.
        if (std::optional<std::vector<uint8_t>> stream = EncodeSpb(bytes)) {
            std::vector<uint8_t> decoded;
            // The decoded picture is not compared with the source bytes. Instead it is encoded
            // again, and the same stream must come out; the entry then records the size of the
            // decoded BMP, not that of the source file.
            if (DecodeSpb(*stream, decoded) != SpbResult::Ok || EncodeSpb(decoded) != stream) {
                error = name + ": the spb picture does not decode to the BMP";
                return std::nullopt;
            }
            entry.kind = kArchiveSpb;
            entry.stored = std::move(*stream);
            entry.fullSize = decoded.size();
            return entry;
        }
    }
    const bool jpeg = extension == "jpg" || extension == "jpeg";
    // A BMP is compressed even with --store. With --lzss a PNG or a text file is compressed too,
    // but a JPEG still goes to the stored case.
    if (extension == "bmp" || (options.lzssAll && !jpeg)) {
        entry.kind = kArchiveLzss;
        entry.stored = EncodeLzss(bytes);
        // The decoder fills a buffer of known size, so the buffer is made as long as the source
        // file.
        std::vector<uint8_t> decoded(bytes.size());
        if (DecodeLzss(entry.stored, decoded) != LzssResult::Ok || decoded != bytes) {
            error = name + ": the LZSS stream does not decode to the file";
            return std::nullopt;
        }
        return entry;
    }
    entry.stored = std::move(bytes);
    return entry;
}

// Why a picture file would fail to load in the engine, or empty when it loads (or is no picture).
std::string PictureProblem(const std::string& name, std::span<const uint8_t> bytes) {
    // The extension picks the decoder, and the decoded picture is thrown away, since only success
    // matters. Other extensions give an empty result, so nothing is warned about them.
    const std::string extension = ExtensionOf(name);
    platform::DecodedPicture picture;
    if (extension == "bmp") return DescribeBmpProblem(bytes);
    if ((extension == "jpg" || extension == "jpeg") && !platform::DecodeJpeg(bytes, picture)) return "not a readable JPEG";
    if (extension == "png" && !platform::DecodePng(bytes, picture)) return "not a readable PNG";
    return {};
}

// Builds the whole archive in memory: the files are packed one after another into `data` while
// their table entries are collected, then the table is put in front. Nothing is written until all
// files are packed, so a failure before that leaves an existing archive as it was.
int Create(const Arguments& args) {
    if (args.positional.size() != 2) return Usage("create takes ARCHIVE and DIR");
    const fs::path archive = args.positional[0];
    const fs::path root = args.positional[1];
    std::vector<SourceFile> files;
    std::string error;
    if (!CollectFiles(root, archive, files, error)) return Fail(error);
    if (files.size() > kMaxArchiveEntries) return Fail("more than 65535 files");

    std::vector<ArchiveTableEntry> entries;
    std::vector<uint8_t> data;
    for (const SourceFile& file : files) {
        // PictureProblem must look at the bytes first, because Pack takes them over by move.
        std::vector<uint8_t> bytes;
        if (!platform::ReadHostFile(file.path.string(), bytes)) return Fail("cannot read " + file.path.string());
        // Packed all the same (the author may mean it), but said now rather than when the game shows it.
        if (const std::string problem = PictureProblem(file.name, bytes); !problem.empty())
            std::fprintf(stderr, "vtapack: warning: %s cannot be read as a picture: %s\n", file.path.string().c_str(),
                         problem.c_str());
        std::optional<PackedEntry> packed = Pack(file.name, std::move(bytes), args, error);
        if (!packed) return Fail(error);
        // The table holds 32-bit sizes and offsets; these tests come before the casts below, so no
        // value is cut.
        if (packed->stored.size() > UINT32_MAX || packed->fullSize > UINT32_MAX || data.size() > UINT32_MAX)
            return Fail("the archive would be larger than 4 GiB");
        // The offset is the length of `data` before this entry is added, counted from the start of
        // the data area. Packed sizes of 100, 50 and 30 bytes give the offsets 0, 100 and 150.
        entries.push_back(ArchiveTableEntry{file.name, packed->kind, uint32_t(data.size()),
                                            uint32_t(packed->stored.size()), uint32_t(packed->fullSize)});
        data.insert(data.end(), packed->stored.begin(), packed->stored.end());
    }
    // The data area starts right behind the table, so the length of the table is the base. It can
    // be computed only now, when all entries are known.
    const uint64_t base = ArchiveTableBytes(entries, ArchiveLayout::Vta);
    if (base + data.size() > UINT32_MAX) return Fail("the archive would be larger than 4 GiB");
    std::optional<std::vector<uint8_t>> bytes =
        SerializeArchiveTable(entries, uint32_t(base), args.headerShift, ArchiveLayout::Vta);
    if (!bytes) return Fail("more than 65535 files");
    bytes->insert(bytes->end(), data.begin(), data.end());
    if (!platform::WriteFileAtomically(archive.string(), *bytes, error)) return Fail(error);
    std::printf("%zu entries, %zu bytes\n", entries.size(), bytes->size());
    return 0;
}

// ---- list and extract

// Whether a parsed table is plausibly an archive's: an archive has no signature, so any file parses as some
// table; one whose table runs off the file, whose data area starts inside the table or past the file, or
// whose entries have unknown kinds or names with control bytes is something else.
std::string NotAnArchiveBecause(const ArchiveTable& table, int64_t fileSize, int headerShift) {
    // The order matters: the entries and the base mean something only once the header and the
    // whole table have been read.
    if (!table.headerRead) return "too short for an archive header";
    if (!table.complete) return "the table runs past the end of the file";
    // The base does not count the shift, so the shift is added before comparing with the file
    // size. With shift 2 and base 100 a file of 101 bytes is refused, while one of 102 bytes
    // passes with an empty data area.
    if (table.base < ArchiveTableBytes(table.entries, ArchiveLayout::Vta) || int64_t(headerShift) + table.base > fileSize)
        return "the data area does not follow the table";
    for (const ArchiveTableEntry& entry : table.entries) {
        if (entry.kind != kArchiveStored && entry.kind != kArchiveSpb && entry.kind != kArchiveLzss)
            return "an entry of unknown kind";
        if (entry.name.empty()) return "an entry without a name";
        for (char c : entry.name)
            if (uint8_t(c) < 0x20) return "an entry name with control bytes";
    }
    return {};
}

// On success the file stays open in the caller's reader, because Extract goes on to read the
// entries through it. On failure `error` holds the whole message.
bool ReadTable(const std::string& archive, int headerShift, platform::FileReader& file, ArchiveTable& table,
               std::string& error) {
    if (!file.Open(archive)) {
        error = "cannot open " + archive;
        return false;
    }
    table = ParseArchiveTable(file, headerShift, ArchiveLayout::Vta);
    if (const std::string why = NotAnArchiveBecause(table, file.Size(), headerShift); !why.empty()) {
        error = "not an archive: " + archive + " (" + why + ")";
        return false;
    }
    return true;
}

int64_t DataPosition(const ArchiveTable& table, const ArchiveTableEntry& entry, int headerShift) {
    // Starting from a 64-bit value keeps the sum from wrapping at 32 bits. Shift 1, base 200 and
    // offset 50 give position 251.
    return int64_t(headerShift) + table.base + entry.offset;
}

bool DataInsideFile(const ArchiveTable& table, const ArchiveTableEntry& entry, int headerShift, int64_t fileSize) {
    const int64_t position = DataPosition(table, entry, headerShift);
    // A stored entry is read by its full size, so the larger of its two sizes must fit; for
    // compressed kinds only the stored size counts.
    const uint64_t size = std::max(entry.storedSize, entry.kind == kArchiveStored ? entry.fullSize : 0u);
    // The position is tested first, so the difference cannot be negative when it is cast to
    // unsigned. At position 900 in a file of 1000 bytes, 100 bytes fit and 101 do not.
    return position <= fileSize && size <= uint64_t(fileSize - position);
}

std::string KindName(uint8_t kind) {
    switch (kind) {
        case kArchiveStored: return "stored";
        case kArchiveSpb: return "spb";
        case kArchiveLzss: return "lzss";
        // ReadTable refuses tables with other kinds, so List and Extract do not come here.
        default: return "kind" + std::to_string(kind);
    }
}

int List(const Arguments& args) {
    if (args.positional.size() != 1) return Usage("list takes ARCHIVE");
    platform::FileReader file;
    ArchiveTable table;
    std::string error;
    if (!ReadTable(args.positional[0], args.headerShift, file, table, error)) return Fail(error);
    int status = 0;
    std::printf("%-6s %10s %10s %10s  %s\n", "kind", "stored", "size", "offset", "name");
    for (const ArchiveTableEntry& entry : table.entries) {
        // An entry that points outside the file is still listed, with a note, and the remaining
        // rows follow; only the exit status tells of it at the end.
        const bool inside = DataInsideFile(table, entry, args.headerShift, file.Size());
        std::printf("%-6s %10u %10u %10lld  %s%s\n", KindName(entry.kind).c_str(), entry.storedSize, entry.fullSize,
                    static_cast<long long>(DataPosition(table, entry, args.headerShift)),
                    platform::SjisToUtf8(entry.name).c_str(), inside ? "" : "  (data outside the file)");
        if (!inside) status = kFailed;
    }
    return status;
}

// The host path under `root` for an archived name, or std::nullopt for a name that would leave the folder
// or has an empty component. Shift-JIS components become UTF-8.
std::optional<fs::path> OutputPath(const fs::path& root, std::string_view name) {
    fs::path path = root;
    size_t start = 0;
    // i runs up to and including the length, so the end of the name closes the last component just
    // as a separator does.
    for (size_t i = 0; i <= name.size();) {
        if (i < name.size() && name[i] != '\\' && name[i] != '/') {
            // A two-byte character is stepped over whole, because its second byte can equal the
            // backslash: 表 is 0x95 0x5C, and a bytewise search would split the name inside it.
            i += IsSjisLeadByte(uint8_t(name[i])) && i + 1 < name.size() ? 2 : 1;
            continue;
        }
        const std::string part(name.substr(start, i - start));
        // An empty part comes from a leading, doubled or trailing separator, and also from an
        // empty name.
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        // The counterpart of SjisComponent: valid Shift-JIS becomes UTF-8, other bytes are used as
        // they are.
        path /= platform::IsValidSjis(part) ? platform::SjisToUtf8(part) : part;
        // Steps past the separator to the next component. At the end of the name this makes i
        // greater than the length, which ends the loop.
        start = ++i;
    }
    return path;
}

// The uncompressed content of an entry as the engine reads it; spb pictures as BMP files.
std::optional<std::vector<uint8_t>> EntryContent(const platform::FileReader& file, const ArchiveTable& table,
                                                 const ArchiveTableEntry& entry, int headerShift, std::string& error) {
    const std::string name = platform::SjisToUtf8(entry.name);
    // Tested before the buffer below is allocated, so its size is bounded by the length of the
    // file and not just by what the table claims.
    if (!DataInsideFile(table, entry, headerShift, file.Size())) {
        error = name + ": the data lies outside the file";
        return std::nullopt;
    }
    const int64_t position = DataPosition(table, entry, headerShift);
    std::vector<uint8_t> stored(entry.kind == kArchiveStored ? entry.fullSize : entry.storedSize);
    if (!file.ReadExactly(position, stored)) {
        error = name + ": cannot read the data";
        return std::nullopt;
    }
    switch (entry.kind) {
        case kArchiveStored: return stored;
        case kArchiveLzss: {
            // The full size comes from the table. One larger than this many stored bytes could
            // ever decode to is refused before memory is taken for it.
            if (entry.fullSize > LzssLargestOutput(entry.storedSize)) break;
            std::vector<uint8_t> content(entry.fullSize);
            if (DecodeLzss(stored, content) != LzssResult::Ok) break;
            return content;
        }
        case kArchiveSpb: {
            // DecodeSpb sets the size of the BMP itself; the full size from the table is not used.
            std::vector<uint8_t> bmp;
            if (DecodeSpb(stored, bmp) != SpbResult::Ok) break;
            return bmp;
        }
        default:
            error = name + ": unknown kind " + std::to_string(entry.kind);
            return std::nullopt;
    }
    // Reached only by the breaks above, that is, when an LZSS or spb entry failed to decode.
    error = name + ": the " + KindName(entry.kind) + " data does not decode";
    return std::nullopt;
}

int Extract(const Arguments& args) {
    if (args.positional.size() != 2) return Usage("extract takes ARCHIVE and DIR");
    platform::FileReader file;
    ArchiveTable table;
    std::string error;
    if (!ReadTable(args.positional[0], args.headerShift, file, table, error)) return Fail(error);
    const fs::path root = args.positional[1];
    // One failed entry does not stop the others: it is reported, the loop goes on, and the exit
    // status becomes 1.
    int status = 0;
    std::map<std::string, bool> seen;
    for (const ArchiveTableEntry& entry : table.entries) {
        // The engine finds the first entry of a name; later ones are never read.
        if (!seen.emplace(entry.name, true).second) continue;
        const std::optional<fs::path> path = OutputPath(root, entry.name);
        if (!path) {
            status = Fail(platform::SjisToUtf8(entry.name) + ": not a name inside the folder");
            continue;
        }
        const std::optional<std::vector<uint8_t>> content = EntryContent(file, table, entry, args.headerShift, error);
        if (!content) {
            status = Fail(error);
            continue;
        }
        std::error_code ec;
        // The result is not tested here: if the folder could not be made, the write below fails
        // and reports it.
        fs::create_directories(path->parent_path(), ec);
        if (!platform::WriteFileAtomically(path->string(), *content, error)) status = Fail(error);
    }
    return status;
}

// ---- scramble

int Scramble(const Arguments& args) {
    // The form is an option in the syntax but required here, so a missing one is a usage error and
    // not a failure.
    if (args.positional.size() != 2 || args.form == 0) return Usage("scramble takes IN, OUT and --form d|z");
    std::vector<uint8_t> bytes;
    if (!platform::ReadHostFile(args.positional[0], bytes)) return Fail("cannot read " + args.positional[0]);
    // The same XOR scrambles and unscrambles.
    const uint8_t key = args.form == 'd' ? kScrambleKeyD : kScrambleKeyZ;
    // Every byte is changed with the same one-byte key, so the length stays the same and running
    // the command twice with one form gives back the input.
    for (uint8_t& b : bytes) b ^= key;
    std::string error;
    if (!platform::WriteFileAtomically(args.positional[1], bytes, error)) return Fail(error);
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) return Usage("no command");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    // argc is at least 2 here, so the pointer is valid; with the command word alone the span is
    // empty.
    const std::span<char*> rest(argv + 2, size_t(argc - 2));
    const bool create = command == "create", scramble = command == "scramble";
    // The command word is checked before the options, so a mistyped command is reported as such
    // and not as an unknown option.
    if (!create && !scramble && command != "list" && command != "extract")
        return Usage("unknown command " + std::string(command));
    const Arguments args = ParseArguments(rest, create, scramble);
    if (!args.error.empty()) return Usage(args.error);
    if (create) return Create(args);
    if (scramble) return Scramble(args);
    return command == "list" ? List(args) : Extract(args);
}

}  // namespace
}  // namespace vantrelle

int main(int argc, char** argv) { return vantrelle::Run(argc, argv); }
