// The single-instance lock: one holder per game folder, released on Release and when the holder dies.
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/game_folder.h"

namespace vantrelle::platform {
namespace {

using vantrelle::testing::GameFolder;

// Keeps the lock files of the tests in a folder of their own, for the whole test.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string at once, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
        setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
        std::filesystem::create_directory(game_.FullPath("game"));
        std::filesystem::create_directory(game_.FullPath("other"));
    }
    // The environment belongs to the whole process, so the old state is put back even when a test
    // has changed or unset the variable itself.
    void TearDown() override {
        if (oldRuntime_) setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

    GameFolder runtime_;
    GameFolder game_;
    // Empty means the variable was not set at all, which TearDown restores by unsetting it; a
    // variable set to an empty string is kept apart from that.
    std::optional<std::string> oldRuntime_;
};

TEST_F(InstanceLockTest, SecondHolderOfTheSameFolderIsRefused) {
    // Both objects live in one process, so the lock must conflict between holders and not just
    // between processes. A POSIX fcntl record lock would let the second one through.
    InstanceLock first, second;
    EXPECT_EQ(first.Acquire(game_.FullPath("game")), InstanceLock::Result::Acquired);
    EXPECT_TRUE(first.Held());
    // Another spelling of the same folder is the same lock.
    EXPECT_EQ(second.Acquire(game_.FullPath("other/../game/.")), InstanceLock::Result::HeldByOther);
    EXPECT_FALSE(second.Held());

    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_EQ(second.Acquire(game_.FullPath("game")), InstanceLock::Result::Acquired);
    first.Release();  // releasing what is not held does nothing to the other holder
    // Being refused here proves that the second holder's lock survived the extra Release.
    EXPECT_EQ(first.Acquire(game_.FullPath("game")), InstanceLock::Result::HeldByOther);
}

TEST_F(InstanceLockTest, DifferentFoldersDoNotConflict) {
    InstanceLock a, b;
    EXPECT_EQ(a.Acquire(game_.FullPath("game")), InstanceLock::Result::Acquired);
    EXPECT_EQ(b.Acquire(game_.FullPath("other")), InstanceLock::Result::Acquired);
}

// Both folders are looked at while the lock is still held, so a file removed only on release would
// be noticed.
TEST_F(InstanceLockTest, NoLockFileIsMadeAnywhere) {
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(game_.FullPath("game")), InstanceLock::Result::Acquired);
    EXPECT_TRUE(std::filesystem::is_empty(runtime_.Path()));
    EXPECT_TRUE(std::filesystem::is_empty(game_.FullPath("game")));
}

TEST_F(InstanceLockTest, TheLockDoesNotDependOnTheRuntimeFolder) {
    InstanceLock first, second;
    ASSERT_EQ(first.Acquire(game_.FullPath("game")), InstanceLock::Result::Acquired);
    GameFolder otherRuntime;
    // The holder took its lock under the first runtime folder; the second tries under another one
    // and then under none. Both are refused, so only the game folder decides.
    setenv("XDG_RUNTIME_DIR", otherRuntime.Path().c_str(), 1);
    EXPECT_EQ(second.Acquire(game_.FullPath("game")), InstanceLock::Result::HeldByOther);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(second.Acquire(game_.FullPath("game")), InstanceLock::Result::HeldByOther);
}

// The result does not tell a missing folder from a running engine, but Held stays false.
TEST_F(InstanceLockTest, AFolderThatCannotBeOpenedCountsAsHeld) {
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(game_.FullPath("missing")), InstanceLock::Result::HeldByOther);
    EXPECT_FALSE(lock.Held());
}

TEST_F(InstanceLockTest, DestructorReleases) {
    {
        // Release is not called; leaving this block is what frees the lock.
        InstanceLock lock;
        ASSERT_EQ(lock.Acquire(game_.FullPath("game")), InstanceLock::Result::Acquired);
    }
    InstanceLock again;
    EXPECT_EQ(again.Acquire(game_.FullPath("game")), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, AKilledHolderNoLongerBlocks) {
    // The pipe makes the parent wait until the child has tried for the lock. Without it the parent
    // could acquire first.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string folder = game_.FullPath("game");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child takes the lock, says so, and waits to be killed without releasing it.
        close(ready[0]);
        InstanceLock lock;
        char answer = lock.Acquire(folder) == InstanceLock::Result::Acquired ? 'y' : 'n';
        // _exit skips the exit handlers and static destructors copied from the test process.
        if (write(ready[1], &answer, 1) != 1) _exit(1);
        for (;;) pause();
    }
    // With the parent's write end closed, the read below returns 0 instead of blocking for good if
    // the child dies before writing.
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    EXPECT_EQ(answer, 'y');

    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(folder), InstanceLock::Result::HeldByOther);
    kill(child, SIGKILL);
    int status = 0;
    // kill returns before the child is necessarily gone. The kernel drops the lock as the process
    // ends, so the parent must wait before it tries again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(lock.Acquire(folder), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, OldLockFilesGoUnlessAnEngineStillHoldsThem) {
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {"vantrelle-0123456789abcdef.lock", true},
        {"vantrelle-fedcba9876543210.lock", false},  // held below
        {"vantrelle-0123456789ABCDEF.lock", false},  // not the old engine's name
        {"vantrelle-0123.lock", false},
        {"other-0123456789abcdef.lock", false},
    };
    for (const auto& c : cases) runtime_.WriteBytes(c.name, "");
    // The link's own name fits the pattern and its target is not locked, yet it must stay.
    std::filesystem::create_symlink("vantrelle-0123456789ABCDEF.lock", runtime_.FullPath("vantrelle-aaaaaaaaaaaaaaaa.lock"));
    // The index refers to the table above, so the held file has to remain its second row. The
    // descriptor stays open until the checks are done, as closing it would drop the flock.
    const int held = open(runtime_.FullPath(cases[1].name).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Only the first row counts: it has 16 lower-case hex digits after the prefix and nobody holds
    // it.
    EXPECT_EQ(RemoveOldLockFiles({runtime_.Path()}), 1);
    for (const auto& c : cases) EXPECT_EQ(runtime_.Exists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(runtime_.FullPath("vantrelle-aaaaaaaaaaaaaaaa.lock")));
    close(held);
}

}  // namespace
}  // namespace vantrelle::platform
