// The private temporary folder: where it is made, its mode, and that it goes away with all it holds.
#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using vantrelle::testing::GameFolder;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. A null
    // value unsets the variable for the test.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) setenv(name, value, 1);
        else unsetenv(name);
    }
    // A variable that was unset before is unset again, not left behind as an empty string.
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TempFolder, MadePrivateUnderTmpdirAndRemovedWithItsContents) {
    GameFolder parent;
    // setenv copies the value, so the temporary string may die at the end of this statement.
    ScopedEnv tmpdir("TMPDIR", (parent.Path() + "/").c_str());  // a trailing '/' must not double up
    TempFolder temp;
    EXPECT_EQ(temp.Path(), "");
    std::string error;
    ASSERT_TRUE(temp.Create(error)) << error;
    const std::string path = temp.Path();
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(path.rfind(parent.Path() + "/vantrelle-", 0), 0u) << path;
    EXPECT_EQ(path.back(), '/');
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Read, write and search for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Nested contents, and a link to something outside that must survive the removal.
    parent.WriteBytes("outside.txt", "keep");
    std::filesystem::create_directories(path + "a/b/c");
    // WriteBytes takes names relative to the parent, so the parent's path and its '/' are cut off
    // the front.
    parent.WriteBytes(path.substr(parent.Path().size() + 1) + "a/b/c/deep.wav", "x");
    parent.WriteBytes(path.substr(parent.Path().size() + 1) + "top.mid", "y");
    std::filesystem::create_symlink(parent.FullPath("outside.txt"), path + "a/link");
    // This link leads back to the parent, which holds the temporary folder itself. A removal that
    // followed it would delete outside.txt too.
    std::filesystem::create_directory_symlink(parent.Path(), path + "a/b/dirlink");

    temp.Remove();
    EXPECT_EQ(temp.Path(), "");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(parent.ReadBytes("outside.txt"), "keep");
    temp.Remove();  // again: nothing happens
}

TEST(TempFolder, EmptyTmpdirMeansTmp) {
    ScopedEnv tmpdir("TMPDIR", "");
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(temp.Create(error)) << error;
    EXPECT_EQ(temp.Path().rfind("/tmp/vantrelle-", 0), 0u) << temp.Path();
}

TEST(TempFolder, UnusableTmpdirIsAnError) {
    GameFolder parent;
    // A TMPDIR that is set but missing must fail; it is neither created nor replaced by /tmp.
    ScopedEnv tmpdir("TMPDIR", parent.FullPath("missing").c_str());
    TempFolder temp;
    std::string error;
    EXPECT_FALSE(temp.Create(error));
    EXPECT_NE(error, "");
    EXPECT_EQ(temp.Path(), "");
}

TEST(TempFolder, DestructorAndMovesRemoveEachFolderOnce) {
    GameFolder parent;
    ScopedEnv tmpdir("TMPDIR", parent.Path().c_str());
    // The paths are kept outside the block so they can be checked after the objects are destroyed.
    std::string error, first, second;
    {
        TempFolder a;
        ASSERT_TRUE(a.Create(error)) << error;
        first = a.Path();
        TempFolder b(std::move(a));
        // The moved-from object must forget the path, or its destructor would remove a folder that
        // b owns.
        EXPECT_EQ(a.Path(), "");
        EXPECT_EQ(b.Path(), first);

        TempFolder c;
        ASSERT_TRUE(c.Create(error)) << error;
        second = c.Path();
        c = std::move(b);  // c's own folder goes; it now owns the first one
        EXPECT_FALSE(IsDirectory(second));
        EXPECT_EQ(c.Path(), first);
        EXPECT_TRUE(IsDirectory(first));
    }
    EXPECT_FALSE(IsDirectory(first));
}

TEST(TempFolder, CreatingAgainReplacesTheFolder) {
    GameFolder parent;
    ScopedEnv tmpdir("TMPDIR", parent.Path().c_str());
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(temp.Create(error));
    // A copy, since the next Create changes what Path() gives.
    std::string old = temp.Path();
    ASSERT_TRUE(temp.Create(error));
    EXPECT_NE(temp.Path(), old);
    EXPECT_FALSE(IsDirectory(old));
}

// A PID that ran and is gone: a child that has exited and been reaped.
pid_t GonePid() {
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test process.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    // Until it is reaped, the child stays a zombie whose PID still counts as existing.
    waitpid(child, nullptr, 0);
    return child;
}

TEST(TempFolder, FoldersOfEnginesThatAreGoneAreRemovedAndNoOthers) {
    GameFolder parent;
    ScopedEnv tmpdir("TMPDIR", parent.Path().c_str());
    const std::string gone = std::to_string(GonePid());
    const std::string alive = std::to_string(getpid());
    parent.WriteBytes("outside.txt", "keep");
    struct Case {
        std::string name;
        bool removed;
    };
    // The order matters: the third entry is the one locked below. The "toolong" suffix has seven
    // characters where the removable name has six.
    const std::vector<Case> cases = {
        {"vantrelle-" + gone + "-AbC123", true},
        {"vantrelle-" + alive + "-AbC123", false},   // its process runs
        {"vantrelle-" + gone + "-Held12", false},    // someone holds its lock
        {"vantrelle-" + gone + "-Link12", false},    // a link, not a folder of ours
        {"vantrelle-test-AbC123", false},           // no PID: not the engine's
        {"vantrelle-" + gone + "-toolong", false},
        {"other-" + gone + "-AbC123", false},
    };
    for (const Case& c : cases) {
        // The link points at the parent, so following it would endanger outside.txt and the other
        // cases.
        if (c.name.ends_with("Link12")) std::filesystem::create_directory_symlink(parent.Path(), parent.FullPath(c.name));
        else parent.WriteBytes(c.name + "/inside.wav", "x");
    }
    const int held = open(parent.FullPath(cases[2].name).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // flock belongs to the open descriptor, so this lock also stands against another open of the
    // folder in the same process. It has to be held until the sweep is over.
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EXPECT_EQ(RemoveStaleTempFolders(), 1);
    // exists follows links, and the link's target is the parent, so the link case reads as present
    // while the link remains.
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(parent.FullPath(c.name)), !c.removed) << c.name;
    EXPECT_EQ(parent.ReadBytes("outside.txt"), "keep");
    close(held);
}

TEST(TempFolder, ALiveFolderIsLockedAndNamedForItsProcess) {
    GameFolder parent;
    ScopedEnv tmpdir("TMPDIR", parent.Path().c_str());
    TempFolder temp;
    std::string error;
    ASSERT_TRUE(temp.Create(error)) << error;
    EXPECT_EQ(temp.Path().rfind(parent.Path() + "/vantrelle-" + std::to_string(getpid()) + "-", 0), 0u) << temp.Path();
    const int fd = open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // A fresh open conflicts with the lock TempFolder holds, even within one process. LOCK_NB
    // makes the attempt fail at once; without it the test would wait forever.
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

}  // namespace
}  // namespace vantrelle::platform
