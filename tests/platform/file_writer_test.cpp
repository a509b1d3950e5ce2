// The atomic file writer: a failed or interrupted write never loses the previous file.
#include "platform/file_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using testing::GameFolder;

// Writes and clean-up are checked against the real file system. Read brings back a file's bytes,
// and FilesIn counts folder entries so that a leftover temporary file shows up as a wrong number.
// FileFaults makes a chosen step of a write fail, to show that the old contents survive. Later
// tests cover paths that are not plain files (links, folders, FIFOs, devices), and the last one
// sorts old temporary files from entries that must stay.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the direct entries of the folder, with links and subfolders as one each and without going
// into them. The callers rely on this to compare with an exact number.
size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(WriteFileAtomically, WritesAndReplacesWholeFiles) {
    GameFolder folder;
    const std::string path = folder.FullPath("save1.dat");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, std::string_view("first"), error)) << error;
    EXPECT_EQ(Read(path), "first");
    ASSERT_TRUE(WriteFileAtomically(path, std::string_view("second, longer"), error)) << error;
    EXPECT_EQ(Read(path), "second, longer");
    EXPECT_EQ(FilesIn(folder.Path()), 1u);  // no temporary file is left behind
}

TEST(WriteFileAtomically, EveryInjectedFailureKeepsThePreviousFile) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop body set, pass and read back a different flag for each
        // case.
        bool FileFaults::*fault;
        const char* says;
    } cases[] = {
        {"open", &FileFaults::failNextOpen, "cannot create"},
        {"short write", &FileFaults::shortNextWrite, "cannot write"},
        {"rename", &FileFaults::failNextRename, "cannot replace"},
    };
    for (const auto& c : cases) {
        GameFolder folder;
        const std::string path = folder.FullPath("gloval.sav");
        std::string error;
        // The first write runs without faults, so that there is a previous file to lose.
        ASSERT_TRUE(WriteFileAtomically(path, std::string_view("old contents"), error));
        FileFaults faults;
        faults.*c.fault = true;
        EXPECT_FALSE(WriteFileAtomically(path, std::string_view("new contents that are lost"), error, &faults)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("gloval.sav"), std::string::npos) << error;
        EXPECT_EQ(Read(path), "old contents") << c.name;
        // One entry means that the failed write also removed whatever temporary file it had made
        // before the failing step.
        EXPECT_EQ(FilesIn(folder.Path()), 1u) << c.name;
        // The writer clears the flag when the fault fires. That is why the same faults object can
        // be passed again below and the write then succeeds.
        EXPECT_FALSE(faults.*c.fault) << "a fault is used once";
        EXPECT_TRUE(WriteFileAtomically(path, std::string_view("next"), error, &faults)) << c.name;
        EXPECT_EQ(Read(path), "next");
    }
}

TEST(WriteFileAtomically, ReportsAMissingFolder) {
    std::string error;
    // The parent folder is not created on demand, and the message gives the full path that was
    // asked for.
    EXPECT_FALSE(WriteFileAtomically("/nonexistent/folder/x.dat", std::string_view("x"), error));
    EXPECT_NE(error.find("/nonexistent/folder/x.dat"), std::string::npos);
}

// What the path is beside the written bytes' way there: every link stays a link and lands in its target.
TEST(WriteFileAtomically, SymbolicLinksAreFollowedAndStay) {
    GameFolder folder;
    std::filesystem::create_directory(folder.FullPath("real"));
    folder.WriteBytes("real/target.dat", "old");
    struct Case {
        const char* link;
        const char* pointsTo;
        const char* lands;
    };
    // The order of the rows matters: chain.lnk points to relative.lnk, which the row before it
    // creates. The last link has no target yet, and writing through it creates real/new.dat.
    const Case cases[] = {
        {"relative.lnk", "real/target.dat", "real/target.dat"},
        {"chain.lnk", "relative.lnk", "real/target.dat"},
        {"real/inside.lnk", "target.dat", "real/target.dat"},  // read against the link's own folder
        {"dangling.lnk", "real/new.dat", "real/new.dat"},
    };
    for (const Case& c : cases) {
        std::filesystem::create_symlink(c.pointsTo, folder.FullPath(c.link));
        std::string error;
        // Each link's own name is written as the contents. Three rows land in the same target, so
        // equal contents would let a write that went elsewhere pass on the result of the row
        // before.
        ASSERT_TRUE(WriteFileAtomically(folder.FullPath(c.link), std::string_view(c.link), error)) << error;
        EXPECT_TRUE(std::filesystem::is_symlink(folder.FullPath(c.link))) << c.link;
        EXPECT_EQ(Read(folder.FullPath(c.lands)), c.link);
    }
    EXPECT_EQ(FilesIn(folder.FullPath("real")), 3u);  // target.dat, inside.lnk, new.dat: no temporary file
}

TEST(WriteFileAtomically, ALinkLoopIsAnError) {
    GameFolder folder;
    // A symbolic link may be made before its target exists, so "a" can point to "b" first and "b"
    // then closes the loop.
    std::filesystem::create_symlink("b", folder.FullPath("a"));
    std::filesystem::create_symlink("a", folder.FullPath("b"));
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder.FullPath("a"), std::string_view("x"), error));
    EXPECT_NE(error.find(folder.FullPath("a")), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.FullPath("a")));
}

TEST(WriteFileAtomically, AFolderIsAnErrorAndStays) {
    GameFolder folder;
    std::filesystem::create_directory(folder.FullPath("dir"));
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder.FullPath("dir"), std::string_view("x"), error));
    // The message is compared whole, so the folder is recognised as such and not reported as some
    // general write failure.
    EXPECT_EQ(error, "cannot write " + folder.FullPath("dir") + ": it is a folder");
    EXPECT_TRUE(std::filesystem::is_directory(folder.FullPath("dir")));
}

TEST(WriteFileAtomically, AFifoIsWrittenToInPlace) {
    GameFolder folder;
    const std::string fifo = folder.FullPath("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    // Nothing reads it: an error at once, never a wait.
    EXPECT_FALSE(WriteFileAtomically(fifo, std::string_view("lost"), error));
    EXPECT_EQ(error, "cannot write " + fifo + ": nothing reads it");

    // O_NONBLOCK lets the read end open with no writer present; without it this open would wait
    // forever, as the writer runs later in the same thread. The reader has to be open before the
    // write, which is refused otherwise.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(WriteFileAtomically(fifo, std::string_view("through the pipe"), error)) << error;
    // The zero fill ends the string for EXPECT_STREQ: the pipe delivers the 16 characters without
    // a NUL.
    char got[64] = {};
    EXPECT_EQ(read(reader, got, sizeof got), ssize_t(16));
    EXPECT_STREQ(got, "through the pipe");
    close(reader);
    struct stat st;
    // lstat looks at the entry itself. Had the writer renamed a new file over the path, as it does
    // for plain files, this would no longer be a FIFO.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
}

// A null device of our own (making one needs root), and a link to it: written through, never replaced.
TEST(WriteFileAtomically, ADeviceNodeIsWrittenNotReplaced) {
    GameFolder folder;
    const std::string device = folder.FullPath("null");
    // Character device 1, 3 is the Linux null device. Where mknod is refused, the test is skipped
    // and not failed.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "making a device node needs root";
    std::filesystem::create_symlink("null", folder.FullPath("null.lnk"));
    for (const std::string& path : {device, folder.FullPath("null.lnk")}) {
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(path, std::string_view("gone"), error)) << error;
    }
    struct stat st;
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.FullPath("null.lnk")));
    // The device and its link are the two entries, so no temporary file was left next to them.
    EXPECT_EQ(FilesIn(folder.Path()), 2u);
}

TEST(RemoveStaleTemporaryFiles, TakesOnlyTheWritersOldFiles) {
    GameFolder folder;
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    // A file goes when it is old and its name is a non-empty name, ".tmp-" and exactly six letters
    // or digits. Each row marked false breaks one of these conditions.
    const Case cases[] = {
        {"save1.dat.tmp-AbC123", true, true},
        {"gloval.sav.tmp-000000", true, true},
        {"save2.dat.tmp-XyZ789", false, false},  // a writer may be at work on it
        {"save3.dat.tmp-AbC12", true, false},    // not six characters
        {"save4.dat.tmp-AbC1234", true, false},
        {".tmp-AbC123", true, false},            // no name before it
        {"save5.dat.tmp-AbC_23", true, false},
        {"save1.dat", true, false},
    };
    for (const Case& c : cases) {
        folder.WriteBytes(c.name, "x");
        // A file just written has the current time, so rows that are not old need nothing more.
        if (!c.old) continue;
        // Access and modification time are both set back by 3600 seconds, one hour.
        const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, folder.FullPath(c.name).c_str(), times, 0), 0);
    }
    // The folder and the link have names that fit the pattern, yet must stay. The expected count
    // of 2 comes from the two rows marked as removed.
    std::filesystem::create_directory(folder.FullPath("dir.tmp-AbC123"));
    std::filesystem::create_symlink("save1.dat", folder.FullPath("link.tmp-AbC123"));
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder.Path()), 2);
    for (const Case& c : cases) EXPECT_EQ(folder.Exists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder.FullPath("dir.tmp-AbC123")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.FullPath("link.tmp-AbC123")));
}

}  // namespace
}  // namespace vantrelle::platform
