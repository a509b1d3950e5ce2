// Game file names: case-insensitive, '\' or '/', Shift-JIS names found as UTF-8 files, names for writing.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using vantrelle::testing::GameFolder;
using vantrelle::testing::Sjis;

// Names as a game writes them are matched here against files stored with other case, separators or
// encoding. ResolveGamePath gives the stored path or nullopt, and the functions that test, measure
// and read a game file are held to the same matching. GamePathForWriting also accepts names that
// do not exist yet. The HostFiles tests at the end cover paths that are taken literally, without
// any of this matching.
class GameFilesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test and calls this first, so files that a test
    // adds belong to its own GameFolder.
    void SetUp() override {
        game_.WriteBytes("BGM/Title.MID", "midi");
        game_.WriteBytes("cg/Bg/Room01.bmp", "bmp");
        game_.WriteBytes("Save/old.dat", "old");
    }
    const std::string& Root() const { return game_.Path(); }

    GameFolder game_;
};

TEST_F(GameFilesTest, ResolvesAnyCaseWithEitherSeparator) {
    // The expected path has the spelling on disk, not the one asked for. Steps back are worked out
    // before the result is formed: "cg\bg\..\..\bgm" leaves no trace of "cg".
    const struct {
        const char* name;
        const char* stored;
    } cases[] = {
        {"BGM/Title.MID", "BGM/Title.MID"},
        {"bgm\\title.mid", "BGM/Title.MID"},
        {"Bgm/TITLE.mid", "BGM/Title.MID"},
        {"CG\\bg/room01.BMP", "cg/Bg/Room01.bmp"},
        {".\\bgm\\.\\\\title.mid\\", "BGM/Title.MID"},       // ".", doubled and trailing separators
        {"cg\\bg\\..\\..\\bgm\\title.mid", "BGM/Title.MID"},  // ".." steps back out of a folder
        {"cg\\BG", "cg/Bg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveGamePath(Root(), c.name), game_.FullPath(c.stored)) << c.name;
    }
}

TEST_F(GameFilesTest, MissingNamesAreNotFound) {
    // The last name has the explicit length 18: 13 characters, the NUL and ".txt". Cut at the NUL
    // it would name a file that exists.
    const std::string_view names[] = {
        "nothing.txt",
        "bgm\\missing.mid",
        "nofolder\\title.mid",
        "bgm\\title.mid\\inner",        // a file used as a folder
        "bgm\\title.mi",
        std::string_view("bgm\\title.mid\0.txt", 18),  // a NUL must not cut the name short
    };
    for (std::string_view name : names) {
        EXPECT_EQ(ResolveGamePath(Root(), name), std::nullopt) << name;
        EXPECT_FALSE(GameFileExists(Root(), name)) << name;
        EXPECT_EQ(GameFileSize(Root(), name), std::nullopt) << name;
        // The buffer starts with three bytes so that the check below proves a failed read empties
        // it, instead of leaving old data for the caller.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_FALSE(ReadGameFile(Root(), name, bytes)) << name;
        EXPECT_TRUE(bytes.empty()) << name;
    }
}

TEST_F(GameFilesTest, FoldersAreNotFiles) {
    // A folder does resolve to a path, so success here does not mean that the name can be read;
    // the file functions check the kind as well.
    EXPECT_TRUE(ResolveGamePath(Root(), "bgm").has_value());
    EXPECT_FALSE(GameFileExists(Root(), "bgm"));
    EXPECT_EQ(GameFileSize(Root(), "bgm"), std::nullopt);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadGameFile(Root(), "bgm", bytes));
}

TEST_F(GameFilesTest, ExactCaseWinsAmongSeveralMatches) {
    // These are three separate files only on a case-sensitive file system. For "pIC.bmp", which
    // equals none of them, PIC.BMP is expected: it comes first in byte order, since capitals sort
    // before small letters.
    game_.WriteBytes("pic.bmp", "lower");
    game_.WriteBytes("Pic.bmp", "mixed");
    game_.WriteBytes("PIC.BMP", "upper");
    EXPECT_EQ(ResolveGamePath(Root(), "pic.bmp"), game_.FullPath("pic.bmp"));
    EXPECT_EQ(ResolveGamePath(Root(), "Pic.bmp"), game_.FullPath("Pic.bmp"));
    EXPECT_EQ(ResolveGamePath(Root(), "PIC.BMP"), game_.FullPath("PIC.BMP"));
    // Without an exact match the choice must not depend on the order the folder lists its entries.
    EXPECT_EQ(ResolveGamePath(Root(), "pIC.bmp"), game_.FullPath("PIC.BMP"));
}

TEST_F(GameFilesTest, ShiftJisNamesFindTheirUtf8Files) {
    game_.WriteBytes("画像/背景.bmp", "bg");
    game_.WriteBytes("表示/ソフト.txt", "soft");  // second bytes 0x5C, which must not split the name
    game_.WriteBytes("効果音/Door.WAV", "wav");
    EXPECT_EQ(ResolveGamePath(Root(), Sjis("画像\\背景.bmp")), game_.FullPath("画像/背景.bmp"));
    // The byte 0x5C is also the code of '\'. 表 is 0x95 0x5C and ソ is 0x83 0x5C, so a search for
    // separators has to step over two-byte characters whole.
    EXPECT_EQ(ResolveGamePath(Root(), Sjis("表示\\ソフト.txt")), game_.FullPath("表示/ソフト.txt"));
    EXPECT_EQ(ResolveGamePath(Root(), Sjis("効果音/door.wav")), game_.FullPath("効果音/Door.WAV"));
    EXPECT_TRUE(GameFileExists(Root(), Sjis("表示\\ソフト.txt")));
}

TEST_F(GameFilesTest, ShiftJisNamesStoredAsShiftJisBytes) {
    // Here the names on disk are Shift-JIS bytes themselves, not UTF-8, and the result must return
    // those bytes unchanged or the path would not open.
    game_.WriteBytes(Sjis("データ") + "/Save.DAT", "raw");
    game_.WriteBytes(Sjis("ア.txt"), "a");  // ア is 0x83 0x41: its second byte looks like 'A'
    EXPECT_EQ(ResolveGamePath(Root(), Sjis("データ\\save.dat")), game_.FullPath(Sjis("データ") + "/Save.DAT"));
    EXPECT_EQ(ResolveGamePath(Root(), Sjis("ア.TXT")), game_.FullPath(Sjis("ア.txt")));
    // 0x83 0x61 is ヂ, a different character, though its second byte is the lower case of ア's.
    EXPECT_EQ(ResolveGamePath(Root(), Sjis("ヂ.txt")), std::nullopt);
}

TEST_F(GameFilesTest, AbsoluteNamesIgnoreTheRoot) {
    std::string name = Root() + "/bgm\\TITLE.mid";
    // The root given does not exist, so the match can come from the name alone, which still gets
    // case and separator matching.
    EXPECT_EQ(ResolveGamePath("/no/such/root", name), game_.FullPath("BGM/Title.MID"));
}

TEST_F(GameFilesTest, DotDotMayLeaveTheRoot) {
    game_.WriteBytes("sub/inner.txt", "x");
    // A ".." with no earlier folder in the name to cancel stays in the result, after the root:
    // "sub/../BGM/Title.MID".
    EXPECT_EQ(ResolveGamePath(game_.FullPath("sub"), "..\\bgm\\title.mid"),
              game_.FullPath("sub/../BGM/Title.MID"));
}

TEST_F(GameFilesTest, ReadsWholeFilesAsBytes) {
    // The literal is split because the hex escape would otherwise take the 'e' of "end" as a
    // digit. The length 8 keeps the leading NUL, and the CR LF pair and 0x1A would show any
    // text-mode reading.
    const std::string bytes("\x00\xFF\r\n\x1A" "end", 8);
    game_.WriteBytes("Data/blob.bin", bytes);
    std::vector<uint8_t> read;
    ASSERT_TRUE(ReadGameFile(Root(), "DATA\\BLOB.BIN", read));
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    EXPECT_EQ(GameFileSize(Root(), "data/blob.bin"), 8);
    game_.WriteBytes("empty.txt", "");
    // The vector still holds the eight bytes from before. An empty file is a success with no
    // bytes, unlike a missing one, which returns false.
    EXPECT_TRUE(ReadGameFile(Root(), "EMPTY.TXT", read));
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(GameFileSize(Root(), "empty.txt"), 0);
}

TEST_F(GameFilesTest, PathsForWritingKeepStoredNamesAndConvertNewOnes) {
    // Parts of the name that exist take their stored spelling, so "SAVE\OLD.DAT" becomes
    // "Save/old.dat" and no second file appears beside it. New parts keep the case given.
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"save\\new.dat", "Save/new.dat"},                // a new file in a differently-cased folder
        {"SAVE\\OLD.DAT", "Save/old.dat"},                // an existing file is replaced where it is
        {Sjis("save\\セーブ.dat"), "Save/セーブ.dat"},    // a new Japanese name is stored as UTF-8
        {"newdir\\a.dat", "newdir/a.dat"},
        {Sjis("新規/b.dat"), "新規/b.dat"},
        {"save\\\xFF.dat", "Save/\xFF.dat"},               // not Shift-JIS: kept as given
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GamePathForWriting(Root(), c.name), game_.FullPath(c.expected)) << c.expected;
    }
}

TEST(HostFiles, Queries) {
    GameFolder game;
    game.WriteBytes("dir/file.txt", "abc");
    EXPECT_TRUE(IsDirectory(game.FullPath("dir")));
    EXPECT_FALSE(IsDirectory(game.FullPath("dir/file.txt")));
    EXPECT_TRUE(IsRegularFile(game.FullPath("dir/file.txt")));
    EXPECT_FALSE(IsRegularFile(game.FullPath("dir")));
    EXPECT_FALSE(IsRegularFile(game.FullPath("missing")));

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadHostFile(game.FullPath("dir/file.txt"), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_FALSE(ReadHostFile(game.FullPath("dir/FILE.txt"), bytes));  // host paths are taken literally

    std::optional<std::string> canonical = CanonicalPath(game.Path());
    // The value is dereferenced below, so a missing result must end the test here. The comparison
    // uses the canonical folder because the path of the GameFolder may itself run through links.
    ASSERT_TRUE(canonical.has_value());
    EXPECT_EQ(CanonicalPath(game.FullPath("dir/./../dir/file.txt")), *canonical + "/dir/file.txt");
    EXPECT_EQ(CanonicalPath(game.FullPath("missing")), std::nullopt);
}

TEST(HostFiles, ExecutableFolderHoldsTheRunningProgram) {
    // On Linux /proc/self/exe is a link to the running program, which gives a second way to find
    // its folder.
    std::optional<std::string> self = CanonicalPath("/proc/self/exe");
    ASSERT_TRUE(self.has_value());
    std::string folder = ExecutableFolder();
    // substr stops before the last '/', so the folder is expected without a trailing separator.
    EXPECT_EQ(self->substr(0, self->rfind('/')), folder);
    EXPECT_TRUE(IsDirectory(folder));
}

}  // namespace
}  // namespace vantrelle::platform
