// Archives: tables and their cuts, name folding, the search order across archives and folders, header
// shifts, the three kinds, corrupt entries, the kept index, extraction, the archive commands, external
// archives (the built-in "scrunarc.dll" layout and a reader plug-in), and readfile/fileexist through them.
#include "graphics/archives.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/label_table.h"
#include "core/main_loop.h"
#include "core/variable_dump.h"
#include "graphics/bmp_reader.h"
#include "graphics/lzss.h"
#include "graphics/spb.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/engine_run.h"
#include "tests/support/game_folder.h"

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::InProcessEngine;
using testing::Sjis;

// One file to pack. The content is given uncompressed for each kind, so a test can compare what
// the engine reads with the very string it packed; MakeArchive works out offsets and sizes.
struct Item {
    std::string name;  // stored as given
    uint8_t kind = kArchiveStored;
    std::string content;  // the uncompressed bytes (a BMP file image for kind 1)
};

// The span borrows the text's memory, so the string behind it must outlive every use of the
// result.
std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// An archive of `items`, the data area right after the table, compressed by the engine's own encoders.
// The shift bytes are 0x7F, so that reading them as part of the table would go wrong.
std::string MakeArchive(const std::vector<Item>& items, int shift = 0, ArchiveLayout layout = ArchiveLayout::Vta) {
    std::vector<ArchiveTableEntry> entries;
    std::string data;
    for (const Item& item : items) {
        std::vector<uint8_t> stored(item.content.begin(), item.content.end());
        if (item.kind == kArchiveLzss) stored = EncodeLzss(AsBytes(item.content));
        // Content of this kind must be a BMP image the encoder accepts, because its result is
        // unwrapped without a check.
        if (item.kind == kArchiveSpb) stored = EncodeSpb(AsBytes(item.content)).value();
        // Offsets count from the start of the data area, so the entry is recorded before its bytes
        // are appended, while data.size() is still its start. After a stored "alpha" the next
        // entry gets offset 5. The stored size comes before the uncompressed one; they differ only
        // for compressed kinds.
        entries.push_back({item.name, item.kind, uint32_t(data.size()), uint32_t(stored.size()),
                           uint32_t(item.content.size())});
        data.append(stored.begin(), stored.end());
    }
    // The base passed is the table's own length without the shift bytes. The serialized table
    // already has room for those bytes in front, which is why they can be overwritten below
    // without harming the count.
    const auto table = SerializeArchiveTable(entries, uint32_t(ArchiveTableBytes(entries, layout)), shift, layout);
    std::string archive(table->begin(), table->end());
    for (int i = 0; i < shift; ++i) archive[size_t(i)] = 0x7F;
    return archive + data;
}

// A 24-bit BMP file image of w × h pixels with a pattern.
std::string MakeBmp(int w, int h) {
    // BMP rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes and are
    // stored as 16. The sizes in both headers must use this padded length.
    const int64_t stride = BmpRowBytes(w, 24);
    BmpFileHeader file;
    file.pixelOffset = uint32_t(kBmpHeadersBytes);
    file.fileSize = uint32_t(kBmpHeadersBytes + size_t(stride * h));
    BmpInfoHeader info;
    info.width = w;
    info.height = h;
    info.bitCount = 24;
    info.imageSize = uint32_t(stride * h);
    std::vector<uint8_t> out;
    AppendBmpHeaders(file, info, out);
    // Padding bytes are written as 0 and only pixel bytes carry the pattern. Tests compare the
    // whole file image after decompression, so the padding has to match as well as the pixels.
    for (int y = 0; y < h; ++y)
        for (int64_t x = 0; x < stride; ++x) out.push_back(x < w * 3 ? uint8_t(x * 7 + y * 13) : 0);
    return std::string(out.begin(), out.end());
}

// An engine state on the game folder with the archives on.
struct ArchiveGame {
    // Declared before the engine, so the folder is made first and is removed only after the
    // engine, which holds its path, is gone.
    GameFolder game;
    InProcessEngine engine;
    ArchiveGame() {
        state().gameFolder = game.Path();
        // Switches the archives on directly, so lookups work without running a script; the tests
        // of the commands start from a plain engine instead.
        state().archives.archivesOn = true;
    }
    EngineState& state() { return engine.state(); }
    std::optional<ArchiveEntry> Find(std::string_view name) { return FindInArchives(state(), name); }
    // The content of the archived file, or "<missing>"; an error box gives "<error: MESSAGE>".
    std::string Content(std::string_view name) {
        // This text stands when the lookup gives nothing, so one string comparison tells a missing
        // file, a script error and real content apart.
        std::string text = "<missing>";
        // Lookup and reading both run inside the guarded call, so an error box raised by either
        // one becomes the "<error: ...>" text instead of ending the test.
        if (engine.FailsWithError([&] {
                if (auto entry = Find(name)) {
                    const std::vector<uint8_t> bytes = ReadArchivedContent(state(), *entry, name);
                    text.assign(bytes.begin(), bytes.end());
                }
            }))
            return "<error: " + engine.ErrorMessage() + ">";
        return text;
    }
};

TEST(ArchiveTable, ReadsBackWhatWasWrittenAndStopsCleanlyAtEveryCut) {
    const std::vector<Item> items = {{"a.txt", kArchiveStored, "alpha"}, {"bg\\room.bmp", kArchiveLzss, "room"}};
    for (ArchiveLayout layout : {ArchiveLayout::Vta, ArchiveLayout::Scrunarc}) {
        // The shift bytes lie in front of the table but are not part of its base, so the base must
        // come out the same for each shift.
        for (int shift = 0; shift <= 2; ++shift) {
            const std::string archive = MakeArchive(items, shift, layout);
            const ArchiveTable whole = ParseArchiveTable(AsBytes(archive), shift, layout);
            ASSERT_TRUE(whole.complete);
            ASSERT_EQ(whole.entries.size(), 2u);
            EXPECT_EQ(whole.entries[1].name, "bg\\room.bmp");
            // The first entry's stored "alpha" takes 5 bytes of the data area, and the second
            // begins right after it.
            EXPECT_EQ(whole.entries[1].offset, 5u);
            EXPECT_EQ(whole.base, ArchiveTableBytes(whole.entries, layout));
            if (layout == ArchiveLayout::Vta) {
                EXPECT_EQ(whole.entries[1].kind, kArchiveLzss);
            }

            const size_t tableEnd = size_t(shift) + whole.base;
            // Every length short of the full table is tried, from an empty file to one byte
            // missing. Each must be reported as incomplete, wherever the cut falls: in the shift
            // bytes, the header, a name or a number.
            for (size_t cut = 0; cut < tableEnd; ++cut) {
                const ArchiveTable part = ParseArchiveTable(AsBytes(archive).first(cut), shift, layout);
                EXPECT_FALSE(part.complete) << cut;
                // The header is 6 bytes long and follows the shift bytes. With a shift of 2, a cut
                // at 7 is still too short and a cut at 8 is enough.
                EXPECT_EQ(part.headerRead, cut >= size_t(shift) + 6) << cut;
                // Only whole entries are kept, in order.
                for (size_t i = 0; i < part.entries.size(); ++i) EXPECT_EQ(part.entries[i].name, whole.entries[i].name);
            }
        }
    }
}

TEST(ArchiveTable, CountsBeyondTheFileGiveTheEntriesThatAreThere) {
    std::string archive = MakeArchive({{"a.txt", kArchiveStored, "x"}});
    archive[0] = char(0xFF);  // 0xFF01 entries stated, one present
    const ArchiveTable table = ParseArchiveTable(AsBytes(archive), 0, ArchiveLayout::Vta);
    // The count keeps the number stated in the header even when the table is incomplete, so
    // walking the entries must go by the size of the list, not by this field.
    EXPECT_EQ(table.count, 0xFF01);
    EXPECT_FALSE(table.complete);
    // The data byte 'x' is read as the start of a second name that never ends.
    ASSERT_EQ(table.entries.size(), 1u);
}

TEST(ArchiveNames, FoldingLowersSingleByteLettersAndTurnsSlashes) {
    EXPECT_EQ(FoldArchiveName("BG/Room.BMP"), "bg\\room.bmp");
    // The second byte of "ア" (0x83 0x41) looks like 'A' and that of "表" (0x95 0x5C) like '\': both stay.
    EXPECT_EQ(FoldArchiveName(Sjis("ア/表X.TXT")), Sjis("ア") + "\\" + Sjis("表") + "x.txt");
    EXPECT_EQ(WithoutTrailingBackslash("data\\"), "data");
    // Only one backslash is taken off, not the whole run.
    EXPECT_EQ(WithoutTrailingBackslash("data\\\\"), "data\\");
    // The last byte of this character is 0x5C, the code of a backslash. Removing it by looking at
    // the final byte alone would leave half a character.
    EXPECT_EQ(WithoutTrailingBackslash(Sjis("表")), Sjis("表"));
}

// Only the request is folded. A name stored with capitals therefore can't be reached by any
// spelling, since the folded request is in lower case. The folder is part of the name too:
// "room.bmp" does not match "bg\room.bmp".
TEST(ArchiveLookup, RequestsAreFoldedAndStoredNamesComparedExactly) {
    ArchiveGame g;
    g.game.WriteBytes("arc.vta", MakeArchive({{"bg\\room.bmp", kArchiveStored, "lower"},
                                              {"BG\\Hall.bmp", kArchiveStored, "upper"},
                                              {Sjis("表\\ア.txt"), kArchiveStored, "sjis"}}));
    const struct {
        std::string request;
        const char* content;
    } cases[] = {
        {"BG/Room.bmp", "lower"},
        {"bg\\room.bmp", "lower"},
        {"BG\\ROOM.BMP", "lower"},
        {"BG\\Hall.bmp", "<missing>"},  // folded to bg\hall.bmp, which is not stored
        {"bg\\hall.bmp", "<missing>"},
        {Sjis("表/ア.TXT"), "sjis"},
        {"room.bmp", "<missing>"},
    };
    // The request goes into the failure message as UTF-8, because the Shift_JIS bytes would not be
    // readable there.
    for (const auto& c : cases) EXPECT_EQ(g.Content(c.request), c.content) << platform::SjisToUtf8(c.request);
}

TEST(ArchiveLookup, ArchivesAreSearchedInNumberOrderUntilTheFirstGap) {
    ArchiveGame g;
    // When one table holds a name twice, the earlier entry wins.
    g.game.WriteBytes("arc.vta", MakeArchive({{"a.txt", kArchiveStored, "arc"}, {"dup.txt", kArchiveStored, "1st"},
                                              {"dup.txt", kArchiveStored, "2nd"}}));
    g.game.WriteBytes("arc1.vta", MakeArchive({{"a.txt", kArchiveStored, "arc1"}, {"b.txt", kArchiveStored, "b"}}));
    g.game.WriteBytes("arc3.vta", MakeArchive({{"c.txt", kArchiveStored, "c"}}));
    EXPECT_EQ(g.Content("a.txt"), "arc");
    EXPECT_EQ(g.Content("b.txt"), "b");
    EXPECT_EQ(g.Content("dup.txt"), "1st");
    EXPECT_EQ(g.Content("c.txt"), "<missing>");  // there is no arc2.vta
    // An archive without entries is enough to close the gap: its table is complete, so the search
    // goes on to arc3.vta. The lookup just before, which stopped at the gap, must not be
    // remembered as final.
    g.game.WriteBytes("ARC2.VTA", MakeArchive({}));  // archive names match in any case
    EXPECT_EQ(g.Content("c.txt"), "c");
}

TEST(ArchiveLookup, TheArchiveFolderComesFirstThenTheExtraFolder) {
    ArchiveGame g;
    g.game.WriteBytes("arc.vta", MakeArchive({{"a.txt", kArchiveStored, "root"}}));
    g.game.WriteBytes("data/arc.vta", MakeArchive({{"a.txt", kArchiveStored, "data"}}));
    g.game.WriteBytes("more/arc.vta", MakeArchive({{"a.txt", kArchiveStored, "more"}, {"m.txt", kArchiveStored, "m"}}));
    // A set archive folder replaces the game folder rather than adding to it, so the root's own
    // arc.vta is out of the search until the setting is cleared again below.
    g.state().archives.archiveFolder = "data";
    EXPECT_EQ(g.Content("a.txt"), "data");
    EXPECT_EQ(g.Content("m.txt"), "<missing>");
    // The trailing backslash is accepted. This folder is only asked for names the first one lacks,
    // so "a.txt" still comes from "data" while "m.txt" is now found.
    g.state().archives.extraArchiveFolder = "more\\";
    EXPECT_EQ(g.Content("a.txt"), "data");
    EXPECT_EQ(g.Content("m.txt"), "m");
    g.state().archives.archiveFolder.clear();
    EXPECT_EQ(g.Content("a.txt"), "root");
}

TEST(ArchiveLookup, ATableCutShortEndsItsFoldersSearch) {
    ArchiveGame g;
    std::string first = MakeArchive({{"a.txt", kArchiveStored, "a"}, {"b.txt", kArchiveStored, "b"}});
    // This leaves 27 bytes. The header takes 6 and a.txt's entry 19: five name bytes, the end
    // mark, the kind and three 4-byte numbers. What remains is "b.", a name without its end.
    first.resize(6 + 5 + 13 + 3);  // the header, a.txt's entry and a part of b.txt's name
    g.game.WriteBytes("arc.vta", first);
    g.game.WriteBytes("arc1.vta", MakeArchive({{"c.txt", kArchiveStored, "c"}}));
    g.game.WriteBytes("more/arc.vta", MakeArchive({{"c.txt", kArchiveStored, "more c"}}));
    // a.txt is found; its data lies past the cut.
    EXPECT_EQ(g.Content("a.txt"), "<error: ロード失敗!>");
    EXPECT_FALSE(g.Find("b.txt"));
    EXPECT_FALSE(g.Find("c.txt"));  // arc1.vta is never reached
    // The broken table ends the search of its own folder only; the extra folder is still searched
    // from its first archive.
    g.state().archives.extraArchiveFolder = "more";
    EXPECT_EQ(g.Content("c.txt"), "more c");
}

TEST(ArchiveLookup, HeaderShiftsMoveEveryReadButNotTheReportedOffset) {
    int64_t unshiftedOffset = -1;
    // Shift 0 has to come first, since its offset is the reference the other two rounds are
    // compared with.
    for (int shift = 0; shift <= 2; ++shift) {
        ArchiveGame g;
        g.state().archives.headerShift = shift;
        g.game.WriteBytes("arc.vta", MakeArchive({{"a.txt", kArchiveStored, "first"}, {"b.txt", kArchiveLzss, "second"}},
                                                 shift));
        const auto entry = g.Find("b.txt");
        ASSERT_TRUE(entry) << shift;
        if (shift == 0) unshiftedOffset = entry->offset;
        EXPECT_EQ(entry->offset, unshiftedOffset) << shift;
        // The offset leaves the shift bytes out, while the position counts them, so the two agree
        // only when the shift is 0.
        EXPECT_EQ(entry->position, entry->offset + shift);
        EXPECT_EQ(g.Content("a.txt"), "first") << shift;
        EXPECT_EQ(g.Content("b.txt"), "second") << shift;
    }
}

TEST(ArchiveReading, EachKindGivesItsContent) {
    ArchiveGame g;
    // Rows of 5 pixels need a padding byte, so the comparisons below cover padding too.
    const std::string bmp = MakeBmp(5, 3);
    std::string text;
    for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i % 7) + "\n";
    g.game.WriteBytes("arc.vta", MakeArchive({{"stored.txt", kArchiveStored, text},
                                              {"packed.txt", kArchiveLzss, text},
                                              {"picture.bmp", kArchiveSpb, bmp},
                                              {"lzss.bmp", kArchiveLzss, bmp},
                                              {"plain.bmp", kArchiveStored, bmp}}));
    EXPECT_EQ(g.Content("stored.txt"), text);
    EXPECT_EQ(g.Content("packed.txt"), text);
    // The general reader refuses picture streams by kind, although this entry is intact. They have
    // to go through ReadArchivedBmp, as the helper below does.
    EXPECT_EQ(g.Content("picture.bmp"), "<error: picture.bmpが開けませんでした。>");

    // Runs the picture reader with errors turned into text, like Content does for the general one.
    // The lookup result is dereferenced unchecked, so the name must be in the archive.
    auto picture = [&](std::string_view name) {
        std::string result;
        if (g.engine.FailsWithError([&] {
                const std::vector<uint8_t> bytes = ReadArchivedBmp(g.state(), *g.Find(name), name);
                result.assign(bytes.begin(), bytes.end());
            }))
            return "<error: " + g.engine.ErrorMessage() + ">";
        return result;
    };
    EXPECT_EQ(picture("picture.bmp"), bmp);
    EXPECT_EQ(picture("lzss.bmp"), bmp);
    // The picture reader takes both compressed kinds but turns down a stored BMP, with a message
    // of its own.
    EXPECT_EQ(picture("plain.bmp"), "<error: BMPが圧縮されていません>");

    // JPEGs are read as they are stored, whatever the kind says.
    const std::vector<uint8_t> stored = ReadArchivedStoredBytes(g.state(), *g.Find("packed.txt"), "packed.txt");
    // The reader must hand back the compressed stream untouched, so the expected value is what the
    // encoder gave when the archive was built, not the text.
    EXPECT_EQ(stored, EncodeLzss(AsBytes(text)));
}

// Patches big-endian `value` into the first entry's field at `fieldOffset` from the end of its name.
void PatchFirstEntry(std::string& archive, size_t nameLength, size_t fieldOffset, uint32_t value) {
    // Skips the 6-byte header, the name and its end mark. For "x.bmp" that is 12, where the kind
    // byte lies, so the offset field starts at 13, the stored size at 17 and the uncompressed size
    // at 21. This holds only without shift bytes and in the Vta layout.
    const size_t at = 6 + nameLength + 1 + fieldOffset;
    // Writes the highest byte first: 1000 goes in as 00 00 03 E8.
    for (int i = 0; i < 4; ++i) archive[at + size_t(i)] = char(value >> (24 - 8 * i));
}

// The 3 × 2 picture is 78 bytes: 54 of headers and two rows of 12. An offset of 0xFFFFFFF0 plus 78
// would wrap to 62 in 32-bit arithmetic and seem to lie inside the file, so the range check needs
// wider numbers. Stored entries are checked by their uncompressed size, which is why that case
// patches field 9.
TEST(ArchiveReading, EntriesThatDoNotFitTheirFileAreReportedNotRead) {
    const struct {
        const char* what;
        uint8_t kind;
        size_t field;  // 1 offset, 5 stored size, 9 uncompressed size
        uint32_t value;
    } cases[] = {
        {"offset past the end", kArchiveStored, 1, 1000},
        {"offset that wraps", kArchiveStored, 1, 0xFFFFFFF0},
        {"size past the end", kArchiveStored, 9, 1000},
        {"stored size past the end", kArchiveLzss, 5, 1000},
        {"more output than the stream holds", kArchiveLzss, 9, 100},
        {"more output than any stream of that size", kArchiveLzss, 9, 0xFFFFFFFF},
        {"picture stream cut short", kArchiveSpb, 5, 10},
    };
    for (const auto& c : cases) {
        ArchiveGame g;
        std::string archive = MakeArchive({{"x.bmp", c.kind, MakeBmp(3, 2)}});
        PatchFirstEntry(archive, 5, c.field, c.value);
        g.game.WriteBytes("arc.vta", archive);
        const auto entry = g.Find("x.bmp");
        // The lookup succeeds even for a damaged entry; its numbers are only judged when the
        // content is read.
        ASSERT_TRUE(entry) << c.what;
        EXPECT_TRUE(g.engine.FailsWithError([&] {
            // The reader has to suit the kind. ReadArchivedContent would refuse a picture for its
            // kind, with another message, before the cut stream was ever examined.
            if (c.kind == kArchiveSpb) ReadArchivedBmp(g.state(), *entry, "x.bmp");
            else ReadArchivedContent(g.state(), *entry, "x.bmp");
        })) << c.what;
        EXPECT_EQ(g.engine.ErrorMessage(), "ロード失敗!") << c.what;
        EXPECT_EQ(g.engine.ErrorCaption(), "エラー") << c.what;
    }
}

TEST(ArchiveCache, TablesAreReadOnceUntilTheFileChanges) {
    ArchiveGame g;
    g.game.WriteBytes("arc.vta", MakeArchive({{"a.txt", kArchiveStored, "one"}}));
    EXPECT_EQ(g.Content("a.txt"), "one");
    EXPECT_EQ(g.Content("a.txt"), "one");
    EXPECT_FALSE(g.Find("b.txt"));
    // Three lookups, one of them for a name that isn't there, cost a single reading of the table.
    EXPECT_EQ(g.state().archives.indexes.Readings(), 1u);

    // Another size.
    g.game.WriteBytes("arc.vta", MakeArchive({{"a.txt", kArchiveStored, "three"}}));
    // "three" is two bytes longer than "one", so the file size alone shows that the kept table is
    // out of date.
    EXPECT_EQ(g.Content("a.txt"), "three");
    EXPECT_EQ(g.state().archives.indexes.Readings(), 2u);

    // The same size, another modification time.
    g.game.WriteBytes("arc.vta", MakeArchive({{"b.txt", kArchiveStored, "three"}}));
    const auto path = std::filesystem::path(g.game.FullPath("arc.vta"));
    // The new archive has exactly the old length, so only the time can give the change away.
    // Moving it by 5 seconds keeps the test independent of how finely the file system records
    // times.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    EXPECT_EQ(g.Content("b.txt"), "three");
    EXPECT_FALSE(g.Find("a.txt"));
    EXPECT_EQ(g.state().archives.indexes.Readings(), 3u);

    // A removed archive is no longer searched.
    std::filesystem::remove(path);
    // The kept index still lists b.txt, so the lookup has to notice that the file itself is gone.
    EXPECT_FALSE(g.Find("b.txt"));
}

TEST(ArchiveExtraction, CopiesTheEntryIntoTheTemporaryFolderUnderItsLastComponent) {
    ArchiveGame g;
    g.game.WriteBytes("arc.vta", MakeArchive({{"bgm\\title.ogg", kArchiveStored, "OggS music"},
                                              {"se\\click.wav", kArchiveLzss, "RIFF click click click"},
                                              {"pic.bmp", kArchiveSpb, MakeBmp(2, 2)}}));
    const struct {
        const char* request;
        const char* copy;  // the file made in the temporary folder
        const char* content;
    } cases[] = {{"BGM/Title.ogg", "Title.ogg", "OggS music"}, {"se\\click.wav", "click.wav", "RIFF click click click"}};
    for (const auto& c : cases) {
        // ExtractToTemp replaces the name it is given with the path of the copy, so it needs a
        // string of its own.
        std::string name = c.request;
        ASSERT_TRUE(ExtractToTemp(g.state(), name)) << c.request;
        // The copy keeps the capitals of the request, "Title.ogg", although the lookup itself used
        // the folded name.
        EXPECT_EQ(name, g.state().tempFolder.Path() + c.copy);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadHostFile(name, bytes)) << name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.content);
    }
    std::string missing = "none.ogg";
    EXPECT_FALSE(ExtractToTemp(g.state(), missing));
    // When nothing is found the name stays as it was, so the caller can go on with it as an
    // ordinary file.
    EXPECT_EQ(missing, "none.ogg");

    std::string picture = "pic.bmp";
    EXPECT_TRUE(g.engine.FailsWithError([&] { ExtractToTemp(g.state(), picture); }));
    EXPECT_EQ(g.engine.ErrorMessage(), "pic.bmpが開けませんでした。");

    // With the archives off, nothing is looked up.
    g.state().archives.archivesOn = false;
    std::string off = "bgm\\title.ogg";
    EXPECT_FALSE(ExtractToTemp(g.state(), off));
}

// Runs the define block `define`, then the game block `body`; false when a script error ended the run.
bool RunScript(InProcessEngine& engine, const std::string& define, const std::string& body = "") {
    // The script's text is given as UTF-8. The state stays as the script left it, so callers can
    // check settings and variables after the run.
    engine.SetScriptUtf8("*define\n" + define + "\ngame\n*start\n" + body + "\ndefinereset\n");
    EngineState& s = engine.state();
    return !engine.FailsWithError([&] {
        // The label table must be built before anything jumps to a label. The define block runs
        // first, with true, so its settings are in force when the game block starts at "start",
        // named here without its asterisk.
        BuildLabelTable(s);
        RunMainLoop(s, true);
        JumpToLabel(s, "start");
        RunMainLoop(s, false);
    });
}

// addvtadir is also accepted in the game block, and the later call replaces the earlier one:
// "late" instead of "Extra". Folder names keep their capitals, while the names given to arc and
// soundpressplgin are lowered.
TEST(ArchiveCommands, SetTheSettings) {
    InProcessEngine engine;
    ASSERT_TRUE(RunScript(engine,
                          "vt3\nvtadir \"Data\\\"\naddvtadir \"Extra\\\"\n"
                          "arc \"Pack.DAT|Plug\\ScrunArc.DLL\"\narc \"other.arc\"\n"
                          "soundpressplgin \"Press.DLL|OGX\"",
                          "addvtadir \"late\""))
        << engine.ErrorMessage();
    const ArchiveState& a = engine.state().archives;
    EXPECT_TRUE(a.archivesOn);
    EXPECT_EQ(a.headerShift, 2);
    EXPECT_EQ(a.archiveFolder, "Data");
    EXPECT_EQ(a.extraArchiveFolder, "late");
    ASSERT_EQ(a.externalArchives.size(), 2u);
    EXPECT_EQ(a.externalArchives[0].archiveFile, "pack.dat");
    EXPECT_EQ(a.externalArchives[0].readerPath, "plug\\scrunarc.dll");
    // Without a "|" in its argument, arc records the archive with an empty reader path instead of
    // failing.
    EXPECT_EQ(a.externalArchives[1].readerPath, "");
    ASSERT_EQ(a.soundPressPlugins.size(), 1u);
    EXPECT_EQ(a.soundPressPlugins[0].dllName, "press.dll");
    EXPECT_EQ(a.soundPressPlugins[0].extension, "ogx");

    // Each command gets a fresh engine, so a shift set by one can't be mistaken for the other's.
    for (auto [command, shift] : {std::pair{"vta", 0}, {"vt2", 1}}) {
        InProcessEngine other;
        ASSERT_TRUE(RunScript(other, command));
        EXPECT_TRUE(other.state().archives.archivesOn);
        EXPECT_EQ(other.state().archives.headerShift, shift);
    }
}

TEST(ArchiveCommands, TheFiftyFirstEntryOfEitherListIsAnError) {
    const struct {
        const char* command;
        const char* message;
    } cases[] = {{"arc \"a.dat|r.dll\"", "SPI設定が多すぎます。"},
                 {"soundpressplgin \"p.dll|ogx\"", "Sound press plug-in設定が多すぎます。"}};
    for (const auto& c : cases) {
        std::string fifty;
        // The same entry is repeated on purpose: duplicates aren't merged, so fifty equal lines
        // fill the list. Each ends with a newline, which puts the extra command below on a line of
        // its own.
        for (int i = 0; i < 50; ++i) fifty += std::string(c.command) + "\n";
        InProcessEngine engine;
        EXPECT_TRUE(RunScript(engine, fifty)) << engine.ErrorMessage();
        InProcessEngine more;
        EXPECT_FALSE(RunScript(more, fifty + c.command));
        EXPECT_EQ(more.ErrorCaption(), "エラー");
        EXPECT_EQ(more.ErrorMessage(), c.message);
    }
}

TEST(ExternalArchives, TheScrunarcLayoutIsReadWithoutAPlugin) {
    ArchiveGame g;
    // External archives are searched even with the engine's own archives switched off.
    g.state().archives.archivesOn = false;
    std::string broken = MakeArchive({{"sub\\item.txt", kArchiveStored, "broken"}}, 0, ArchiveLayout::Scrunarc);
    // Four of the six bytes of "broken" remain. In the engine's own archives such an entry raises
    // an error box, but here the search just moves on to the next archive.
    broken.resize(broken.size() - 2);  // the data runs past the end: not found there
    g.game.WriteBytes("broken.dat", broken);
    g.game.WriteBytes("pack.dat", MakeArchive({{"sub\\item.txt", kArchiveStored, "from pack"},
                                               {"other.txt", kArchiveStored, "other"}},
                                              0, ArchiveLayout::Scrunarc));
    // The order matters: the archive that doesn't exist and the cut one come first, so success
    // proves that neither of them ends the search.
    g.state().archives.externalArchives = {{"missing.dat", "scrunarc.dll"},
                                           {"broken.dat", "plug\\scrunarc.dll"},
                                           {"pack.dat", "scrunarc.dll"}};
    std::string name = "Sub/Item.TXT";
    ASSERT_TRUE(ExtractToTemp(g.state(), name));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadHostFile(name, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "from pack");
    EXPECT_EQ(name.substr(name.rfind('/') + 1), "Item.TXT");

    std::string absent = "absent.txt";
    EXPECT_FALSE(ExtractToTemp(g.state(), absent));
}

#ifdef VANTRELLE_TEST_ARCHIVE_READER
TEST(ExternalArchives, OtherReadersAreAskedThroughTheirPlugin) {
    ArchiveGame g;
    std::vector<uint8_t> library;
    ASSERT_TRUE(platform::ReadHostFile(VANTRELLE_TEST_ARCHIVE_READER, library));
    // The library is saved with the ending .so while the settings below name reader.dll, so the
    // engine has to find the one by the name of the other.
    g.game.WriteBytes("plug/reader.so", std::string(library.begin(), library.end()));
    g.game.WriteBytes("items.txt", "dir\\hello.txt\thello from the plugin\nzero-position.txt\tnever\n");
    // Both entries name the same archive file. The first has a reader that can't be loaded, which
    // must not keep the second from being asked.
    g.state().archives.externalArchives = {{"items.txt", "plug\\nothere.dll"}, {"items.txt", "plug\\reader.dll"}};

    std::string name = "dir\\hello.txt";
    ASSERT_TRUE(ExtractToTemp(g.state(), name));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadHostFile(name, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello from the plugin");
    // Both names took a slot of the DLL cache, the one that failed to load too; the reader is loaded once.
    ASSERT_EQ(g.state().plugins.dlls.slots.size(), 2u);
    EXPECT_FALSE(g.state().plugins.dlls.slots[0].library.IsOpen());
    EXPECT_TRUE(g.state().plugins.dlls.slots[1].library.IsOpen());

    // zero-position.txt is listed in items.txt, yet it has to be refused just like a name the
    // reader doesn't know.
    for (std::string refused : {"zero-position.txt", "unknown.txt"}) {
        // Keeps the name as it was asked, since ExtractToTemp may change its argument; the two
        // must still be equal afterwards.
        const std::string asked = refused;
        EXPECT_FALSE(ExtractToTemp(g.state(), refused)) << asked;
        EXPECT_EQ(refused, asked);
    }
}
#endif

// Zeros don't appear in the dump, so the absence of %1 and %2 is what shows that fileexist
// answered 0 for them. $3 shows that a readfile that finds nothing leaves the variable's old value
// in place.
TEST(ArchiveFiles, ReadfileAndFileexistLookInTheArchives) {
    ArchiveGame g;
    g.game.WriteBytes("arc.vta", MakeArchive({{"a.txt", kArchiveLzss, "packed text"}}));
    g.game.WriteBytes("ext.dat", MakeArchive({{"e.txt", kArchiveStored, "external"}}, 0, ArchiveLayout::Scrunarc));
    g.game.Write("loose.txt", "loose");
    ASSERT_TRUE(RunScript(g.engine, "vta\narc \"ext.dat|scrunarc.dll\"",
                          "readfile $0,\"A.TXT\"\nreadfile $1,\"e.txt\"\nreadfile $2,\"loose.txt\"\n"
                          "mov $3,\"kept\":readfile $3,\"none.txt\"\n"
                          "fileexist %0,\"a.txt\"\nfileexist %1,\"e.txt\"\nfileexist %2,\"none.txt\""))
        << g.engine.ErrorMessage();
    // fileexist asks the engine's archives only.
    EXPECT_EQ(platform::SjisToUtf8(FormatVariableDump(g.state())),
              "%0=1\n$0=packed text\n$1=external\n$2=loose\n$3=kept\n");
}

TEST(ArchiveFiles, TheEngineReadsAnArchivedFileForAScript) {
    GameFolder game;
    // The text is packed as Shift_JIS and expected back in the same encoding: readfile and the
    // dump must pass the bytes on without converting them.
    game.WriteBytes("arc.vta", MakeArchive({{"a.txt", kArchiveLzss, Sjis("アーカイブの中の文")}}));
    game.Write("0.txt", "*define\nvta\ngame\n*start\nreadfile $0,\"a.txt\"\nfileexist %0,\"a.txt\"\nend\n");
    testing::EngineRunOptions options;
    options.dumpVars = true;
    const testing::EngineRun run = testing::RunEngineHeadless(game, options);
    EXPECT_EQ(run.exitStatus, 0) << run.stderrText;
    EXPECT_EQ(run.varsText, Sjis("%0=1\n$0=アーカイブの中の文\n"));
}

}  // namespace
}  // namespace vantrelle
