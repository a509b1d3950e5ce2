// vtapack run as a program: archives it creates are read back by the engine's own lookup and decoders,
// extraction restores the files, scrambled scripts load, and bad input fails without harm.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/script_image.h"
#include "graphics/archives.h"
#include "graphics/bmp_reader.h"
#include "platform/text_encoding.h"
#include "tests/core/in_process_engine.h"
#include "tests/support/game_folder.h"

// Starts the packer as a child process and judges it by exit status, captured output and the files
// it leaves behind. Tests build input in a GameFolder, call RunVtapack, then compare bytes or an
// archive table turned to text by Table. Source supplies a shared set of input files, with
// pictures made by MakeBmp. The folder given to RunVtapack also receives the captured output, so
// input to be packed sits in another folder or a subfolder. POSIX leaves it to the program to
// declare environ, which hands the child this process's environment.
extern char** environ;

namespace vantrelle {
namespace {

using testing::GameFolder;
using testing::Sjis;

// The status stays -1 when the spawn fails or a signal ends the child. No exit code has that
// value, so checks against 0, 1 or 2 all fail then.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs vtapack with `args`; its output goes through files in `scratch`.
ToolRun RunVtapack(const GameFolder& scratch, std::vector<std::string> args) {
    args.insert(args.begin(), VTAPACK_EXECUTABLE);
    // The pointers lead into the strings of `args`, so `args` must not change from here until the
    // spawn. The list has to end with a null pointer. Its first element doubles as the path to
    // run, and posix_spawn does not search PATH for it.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = scratch.FullPath("tool.out"), errPath = scratch.FullPath("tool.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are replaced in the child only. O_TRUNC clears what an earlier run left
    // in the same scratch folder. With files instead of pipes the child cannot block on a full
    // buffer while the parent sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waiting comes before the output files are read, because only an ended child has finished
        // writing them.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = scratch.ReadBytes("tool.out");
    run.err = scratch.ReadBytes("tool.err");
    return run;
}

// Builds a complete BMP in memory. For 7 × 5 at 24 bits a row uses 21 bytes and is padded to a
// stride of 24, giving 120 bytes of pixels. At 8 bits, 256 palette entries of 4 bytes put 1024
// bytes between headers and pixels.
std::string MakeBmp(int w, int h, int bitCount = 24) {
    const int64_t stride = BmpRowBytes(w, bitCount);
    const int palette = bitCount == 8 ? 256 : 0;
    BmpFileHeader file;
    file.pixelOffset = uint32_t(kBmpHeadersBytes + palette * 4);
    file.fileSize = uint32_t(file.pixelOffset + stride * h);
    BmpInfoHeader info;
    info.width = w;
    info.height = h;
    info.bitCount = uint16_t(bitCount);
    info.imageSize = uint32_t(stride * h);
    std::vector<uint8_t> out;
    AppendBmpHeaders(file, info, out);
    // Grows the buffer to the pixel offset, so the palette of an 8-bit picture is filled with
    // 0x11.
    out.resize(file.pixelOffset, 0x11);
    // Row padding is zero, as picture programs write it (an spb picture keeps only the pixels).
    const int64_t used = (int64_t(w) * bitCount + 7) / 8;
    // The pattern repeats only after 251 bytes, so shifted or swapped rows show up in a
    // comparison. In a row of 24 bytes with 21 used, the bytes at 21 to 23 become zero.
    for (int64_t i = 0; i < stride * h; ++i) out.push_back(i % stride < used ? uint8_t(i * 5 % 251) : 0);
    return std::string(out.begin(), out.end());
}

// The entries of an archive as "kind name" lines (names as UTF-8).
std::string Table(const std::string& archive, int shift = 0) {
    const ArchiveTable table = ParseArchiveTable(
        std::span(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()), shift, ArchiveLayout::Vta);
    // A table that parses only in part starts with a marker line, so it cannot equal an expected
    // listing even when the entries that were read are right.
    std::string lines = table.complete ? "" : "<cut>\n";
    for (const ArchiveTableEntry& e : table.entries)
        lines += std::to_string(e.kind) + " " + platform::SjisToUtf8(e.name) + "\n";
    return lines;
}

// A folder of files to pack, with a picture, text, a JPEG, a sound, and a Japanese folder name.
struct Source {
    // Members are initialised before the constructor body runs, so the contents exist when the
    // files are written. File names mix upper and lower case on purpose, since the tests expect
    // lower-cased names in the archive. The 300 equal signs give LZSS a long run to work on.
    GameFolder dir;
    std::string bmp = MakeBmp(7, 5);
    std::string palette = MakeBmp(4, 4, 8);
    std::string text = "*start\n" + std::string(300, '=') + "\nend\n";
    Source() {
        dir.WriteBytes("BG/Room.bmp", bmp);
        dir.WriteBytes("BG/Pal.BMP", palette);
        dir.WriteBytes("Script.txt", text);
        dir.WriteBytes("photo.JPG", "\xFF\xD8 jpeg bytes");
        dir.WriteBytes("背景/絵.txt", Sjis("絵の説明"));
    }
};

TEST(Vtapack, TheOptionsChooseEachEntrysKind) {
    Source source;
    GameFolder out;
    // The digits are entry kinds: 0 stored, 1 spb, 2 LZSS. BMPs are 2 even with --store, which
    // gives the same table as no option at all.
    const struct {
        std::vector<std::string> options;
        const char* table;
    } cases[] = {
        {{}, "2 bg\\pal.bmp\n2 bg\\room.bmp\n0 photo.jpg\n0 script.txt\n0 背景\\絵.txt\n"},
        {{"--store"}, "2 bg\\pal.bmp\n2 bg\\room.bmp\n0 photo.jpg\n0 script.txt\n0 背景\\絵.txt\n"},
        // An 8-bit BMP has no spb form and stays LZSS.
        {{"--spb"}, "2 bg\\pal.bmp\n1 bg\\room.bmp\n0 photo.jpg\n0 script.txt\n0 背景\\絵.txt\n"},
        // JPEGs stay stored: the engine reads archived JPEGs as they lie.
        {{"--lzss", "--spb"}, "2 bg\\pal.bmp\n1 bg\\room.bmp\n0 photo.jpg\n2 script.txt\n2 背景\\絵.txt\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"create", out.FullPath("arc.vta"), source.dir.Path()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = RunVtapack(out, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Table(out.ReadBytes("arc.vta")), c.table) << (c.options.empty() ? "" : c.options[0]);
    }
}

TEST(Vtapack, TheEngineReadsWhatItPacked) {
    Source source;
    // Pairs the packer's option with the header shift the engine needs to read the result; --lzss
    // leaves the shift at 0. The first element names its type so that the bare braces after it can
    // convert. Engine and folder are new for each option, so no state carries over.
    for (auto [option, shift] : {std::pair{"--vt2", 1}, {"--vt3", 2}, {"--lzss", 0}}) {
        testing::InProcessEngine engine;
        GameFolder game;
        const ToolRun run = RunVtapack(game, {"create", game.FullPath("arc.vta"), source.dir.Path(), "--spb", option});
        ASSERT_EQ(run.status, 0) << run.err;
        EngineState& state = engine.state();
        state.gameFolder = game.Path();
        state.archives.archivesOn = true;
        state.archives.headerShift = shift;
        auto content = [&](std::string_view name) {
            const auto entry = FindInArchives(state, name);
            // A failed lookup becomes a visible text mismatch instead of a read through an empty
            // result.
            if (!entry) return std::string("<missing>");
            // The test for ".bmp" is case-sensitive, so names passed here must have a lower-case
            // extension to reach the picture decoder.
            const std::vector<uint8_t> bytes = name.ends_with(".bmp") ? ReadArchivedBmp(state, *entry, name)
                                                                      : ReadArchivedContent(state, *entry, name);
            return std::string(bytes.begin(), bytes.end());
        };
        // These names differ from the stored "bg\room.bmp" in case and slash, so the lookup has to
        // level both. The comparison covers whole files, headers and row padding included.
        EXPECT_EQ(content("bg/ROOM.bmp"), source.bmp) << option;
        EXPECT_EQ(content("BG\\Pal.bmp"), source.palette) << option;
        EXPECT_EQ(content("script.txt"), source.text) << option;
        EXPECT_EQ(content(Sjis("背景/絵.txt")), Sjis("絵の説明")) << option;
    }
}

TEST(Vtapack, ListAndExtractGiveTheFilesBack) {
    Source source;
    GameFolder work;
    ASSERT_EQ(RunVtapack(work, {"create", work.FullPath("arc.vta"), source.dir.Path(), "--vt2", "--spb", "--lzss"}).status, 0);
    // The --vt2 given to create is repeated for list and extract.
    const ToolRun list = RunVtapack(work, {"list", work.FullPath("arc.vta"), "--vt2"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("spb"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("背景\\絵.txt"), std::string::npos) << list.out;

    const ToolRun extract = RunVtapack(work, {"extract", work.FullPath("arc.vta"), work.FullPath("out"), "--vt2"});
    ASSERT_EQ(extract.status, 0) << extract.err;
    // Names come back as the archive stores them: lower-cased.
    EXPECT_EQ(work.ReadBytes("out/bg/room.bmp"), source.bmp);
    EXPECT_EQ(work.ReadBytes("out/bg/pal.bmp"), source.palette);
    EXPECT_EQ(work.ReadBytes("out/script.txt"), source.text);
    EXPECT_EQ(work.ReadBytes("out/photo.jpg"), "\xFF\xD8 jpeg bytes");
    EXPECT_EQ(work.ReadBytes("out/背景/絵.txt"), Sjis("絵の説明"));
}

TEST(Vtapack, ScrambledScriptsLoadAndUnscramble) {
    GameFolder work;
    const std::string script = Sjis("*define\ngame\n*start\nこんにちは\nend\n");
    work.WriteBytes("plain.txt", script);
    // ReadScriptImage gets only a folder, so the file name has to match the scramble form. A new
    // folder per form keeps the other form's file out of the way.
    for (auto [form, file, key] : {std::tuple{"d", "vantrel.dat", kScrambleKeyD}, {"z", "vantrel.zat", kScrambleKeyZ}}) {
        GameFolder game;
        ASSERT_EQ(RunVtapack(work, {"scramble", work.FullPath("plain.txt"), game.FullPath(file), "--form", form}).status, 0);
        const std::string scrambled = game.ReadBytes(file);
        // Must stop the test on a mismatch, because the next check indexes the first byte.
        ASSERT_EQ(scrambled.size(), script.size());
        EXPECT_EQ(uint8_t(scrambled[0]), uint8_t(script[0] ^ key));
        const ScriptImage image = ReadScriptImage(game.Path());
        EXPECT_EQ(std::string(image.Data(), script.size()), script) << form;
        // Scrambling is an XOR, so running the same command on its own result gives the plain
        // script back.
        ASSERT_EQ(RunVtapack(work, {"scramble", game.FullPath(file), work.FullPath("back.txt"), "--form", form}).status, 0);
        EXPECT_EQ(work.ReadBytes("back.txt"), script);
    }
}

TEST(Vtapack, BadCommandLinesAndBadInputFail) {
    GameFolder work;
    work.WriteBytes("in/a.txt", "a");
    // Status 2 means the command line itself is refused: no command, an unknown one, a missing
    // argument, options that exclude each other, or a bad form. Status 1 means the command was
    // understood but its input failed.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"pack"}, 2},
        {{"create", work.FullPath("x.vta")}, 2},
        {{"create", work.FullPath("x.vta"), work.FullPath("in"), "--store", "--lzss"}, 2},
        {{"scramble", work.FullPath("in/a.txt"), work.FullPath("b")}, 2},
        {{"scramble", work.FullPath("in/a.txt"), work.FullPath("b"), "--form", "q"}, 2},
        {{"create", work.FullPath("x.vta"), work.FullPath("no-such-dir")}, 1},
        {{"list", work.FullPath("no-such.vta")}, 1},
        {{"extract", work.FullPath("in/a.txt"), work.FullPath("out")}, 1},  // too short for a header
    };
    for (const auto& c : cases) {
        const ToolRun run = RunVtapack(work, c.args);
        EXPECT_EQ(run.status, c.status) << (c.args.empty() ? "" : c.args[0]) << " " << c.args.size();
        EXPECT_NE(run.err, "");
    }
}

TEST(Vtapack, AFailedCreateLeavesTheOldArchive) {
    GameFolder work;
    work.WriteBytes("old.vta", "old archive");
    // The clash needs a file system that tells A.txt from a.txt. Elsewhere the second write
    // replaces the first and nothing collides.
    work.WriteBytes("in/A.txt", "upper");
    work.WriteBytes("in/a.txt", "lower");  // both are "a.txt" in an archive
    const ToolRun run = RunVtapack(work, {"create", work.FullPath("old.vta"), work.FullPath("in")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("same archive name"), std::string::npos) << run.err;
    EXPECT_EQ(work.ReadBytes("old.vta"), "old archive");
}

TEST(Vtapack, CorruptArchivesAreReportedAndNamesNeverLeaveTheFolder) {
    GameFolder work;
    std::vector<ArchiveTableEntry> entries = {{"..\\evil.txt", kArchiveStored, 0, 4, 4},
                                              {"ok.txt", kArchiveStored, 4, 2, 2},
                                              {"far.txt", kArchiveStored, 1000, 2, 2}};
    // Entry offsets count from the end of the table, where "evilok" is appended: bytes 0 to 3
    // belong to the first entry and 4 to 5 to ok.txt. Offset 1000 lies far past the end.
    const uint32_t base = uint32_t(ArchiveTableBytes(entries, ArchiveLayout::Vta));
    const auto table = SerializeArchiveTable(entries, base, 0, ArchiveLayout::Vta);
    work.WriteBytes("bad.vta", std::string(table->begin(), table->end()) + "evilok");
    const ToolRun list = RunVtapack(work, {"list", work.FullPath("bad.vta")});
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.out.find("far.txt  (data outside the file)"), std::string::npos) << list.out;

    const ToolRun extract = RunVtapack(work, {"extract", work.FullPath("bad.vta"), work.FullPath("out")});
    EXPECT_EQ(extract.status, 1);
    // From "out", the stored name "..\evil.txt" would land directly in the work folder, so that is
    // where its absence is checked. The good entry is still extracted although the run ends with
    // status 1.
    EXPECT_FALSE(work.Exists("evil.txt"));
    EXPECT_EQ(work.ReadBytes("out/ok.txt"), "ok");
    EXPECT_FALSE(work.Exists("out/far.txt"));
}

TEST(Vtapack, RefusesFilesThatAreNoArchiveInOneLine) {
    GameFolder work;
    std::string noise;
    // A fixed formula makes the noise the same on each run: it starts with 13, then 151.
    for (int i = 0; i < 4000; ++i) noise += char((i * 7919 + 13) % 251);
    work.WriteBytes("0.txt", "*define\ngame\n*start\nend\n");
    work.WriteBytes("noise.bin", "\x01\x2C" + noise);  // a count of 300 and nothing sensible after it
    for (const char* name : {"0.txt", "noise.bin"}) {
        for (const char* command : {"list", "extract"}) {
            std::vector<std::string> args = {command, work.FullPath(name)};
            if (std::string_view(command) == "extract") args.push_back(work.FullPath("out"));
            const ToolRun run = RunVtapack(work, args);
            EXPECT_EQ(run.status, 1) << command << " " << name;
            EXPECT_EQ(run.out, "") << command << " " << name;
            EXPECT_TRUE(run.err.starts_with("vtapack: not an archive: " + work.FullPath(name))) << run.err;
            // Together with the prefix check this pins the message to a single line, however many
            // entries the false header seems to announce.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
    // Refusal has to come before the output folder is made.
    EXPECT_FALSE(work.Exists("out"));
}

TEST(Vtapack, HelpAndListHeadings) {
    GameFolder work;
    const ToolRun help = RunVtapack(work, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: vtapack create")) << help.out;
    EXPECT_EQ(help.err, "");

    work.WriteBytes("in/a.txt", "abc");
    ASSERT_EQ(RunVtapack(work, {"create", work.FullPath("arc.vta"), work.FullPath("in")}).status, 0);
    const ToolRun list = RunVtapack(work, {"list", work.FullPath("arc.vta")});
    EXPECT_EQ(list.status, 0) << list.err;
    // Compares the heading up to the first line break, so column widths count too. A stored file
    // of 3 bytes shows 3 both as stored size and as size.
    EXPECT_EQ(list.out.substr(0, list.out.find('\n')), "kind       stored       size     offset  name");
    EXPECT_NE(list.out.find("stored          3          3"), std::string::npos) << list.out;
}

TEST(Vtapack, CreateWarnsAboutPicturesTheEngineCannotRead) {
    GameFolder work;
    work.WriteBytes("in/broken.bmp", "BM not really");
    work.WriteBytes("in/broken.png", "\x89PNG nope");
    work.WriteBytes("in/notes.txt", "BM is fine in a text file");
    const ToolRun run = RunVtapack(work, {"create", work.FullPath("arc.vta"), work.FullPath("in")});
    // Unreadable pictures bring warnings but do not fail the run. The text file also begins with
    // "BM" and must draw no warning, so those two bytes alone may not mark a file as a picture.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: " + work.FullPath("in/broken.bmp") + " cannot be read as a picture: "),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("broken.png cannot be read as a picture"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("notes.txt"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vantrelle
