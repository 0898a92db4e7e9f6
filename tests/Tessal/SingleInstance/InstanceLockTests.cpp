#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Tessal/SingleInstance/TessalInstanceLock.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

TEST(InstanceLock, OneHolderPerStorageRootUntilItEnds) {
    TemporaryDirectory folder;
    const auto root = folder / "data/TessalAI";
    {
        TessalInstanceLock first(root);
        ASSERT_EQ(first.state(), TessalInstanceLock::State::acquired) << first.failure();
        struct stat status {};
        ASSERT_EQ(::stat(root.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat((root / "instance.lock").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);

        TessalInstanceLock second(root);
        EXPECT_EQ(second.state(), TessalInstanceLock::State::heldElsewhere);
        TessalInstanceLock otherRoot(folder / "other");
        EXPECT_EQ(otherRoot.state(), TessalInstanceLock::State::acquired);
    }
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

}  // namespace
}  // namespace tessal::test
