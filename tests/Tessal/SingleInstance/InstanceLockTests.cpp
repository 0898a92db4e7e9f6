/*
 * Checks that a storage root has at most one lock holder at a time and that the lock file is
 * always a regular file of its own. Each test builds a root in a temporary folder, constructs the
 * lock on it and reads the outcome from state(), with failure() giving the reason. The lock lasts
 * as long as its object, so scopes decide when it is released.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Tessal/SingleInstance/TessalInstanceLock.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

TEST(InstanceLock, OneHolderPerStorageRootUntilItEnds) {
    TemporaryDirectory folder;
    // Neither "data" nor the folder inside it exists yet, so taking the lock has to create the
    // whole path.
    const auto root = folder / "data/TessalAI";
    {
        TessalInstanceLock first(root);
        ASSERT_EQ(first.state(), TessalInstanceLock::State::acquired) << first.failure();
        struct stat status {};
        ASSERT_EQ(::stat(root.c_str(), &status), 0);
        // The mask drops the file type from st_mode and keeps the nine permission bits.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat((root / "instance.lock").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);

        // The second holder lives in the same process and is still refused, so the lock must
        // conflict between objects and not just between processes.
        TessalInstanceLock second(root);
        EXPECT_EQ(second.state(), TessalInstanceLock::State::heldElsewhere);
        TessalInstanceLock otherRoot(folder / "other");
        EXPECT_EQ(otherRoot.state(), TessalInstanceLock::State::acquired);
    }
    // The block above has ended and destroyed the first lock, which frees the root.
    TessalInstanceLock afterwards(root);
    EXPECT_EQ(afterwards.state(), TessalInstanceLock::State::acquired);
}

TEST(InstanceLock, FailsWhenTheRootIsNoFolder) {
    TemporaryDirectory folder;
    writeFile(folder / "TessalAI", "not a folder");
    TessalInstanceLock lock(folder / "TessalAI");
    EXPECT_EQ(lock.state(), TessalInstanceLock::State::failed);
    EXPECT_FALSE(lock.failure().empty());
}

// A link or a folder planted at the lock's name is set aside, never followed, and the
// lock is taken on a new file: the application never runs unlocked.
TEST(InstanceLock, WhatIsNoPlainFileIsSetAsideAndTheLockTaken) {
    for (const bool asFolder : {false, true}) {
        TemporaryDirectory folder;
        const auto root = folder / "TessalAI";
        std::filesystem::create_directories(root);
        ::chmod(root.c_str(), 0700);
        writeFile(folder / "target", "theirs");
        if (asFolder)
            std::filesystem::create_directory(root / "instance.lock");
        else
            std::filesystem::create_symlink(folder / "target", root / "instance.lock");
        // The first name for setting things aside is taken, so the planted entry must move to the
        // "-2" name and this file must keep its text.
        writeFile(root / "instance.lock.unreadable", "an earlier one");

        TessalInstanceLock lock(root);
        ASSERT_EQ(lock.state(), TessalInstanceLock::State::acquired) << lock.failure();
        // symlink_status() looks at the entry itself; status() would follow a link and could
        // report its target as a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(root / "instance.lock")));
        EXPECT_EQ(readFile(root / "instance.lock.unreadable"), "an earlier one");
        const auto aside = std::filesystem::symlink_status(root / "instance.lock.unreadable-2");
        EXPECT_EQ(aside.type(), asFolder ? std::filesystem::file_type::directory : std::filesystem::file_type::symlink);
        // Had the lock opened the link, the file it points to could have been changed.
        EXPECT_EQ(readFile(folder / "target"), "theirs");
        TessalInstanceLock second(root);
        EXPECT_EQ(second.state(), TessalInstanceLock::State::heldElsewhere);
    }
}

}  // namespace
}  // namespace tessal::test
