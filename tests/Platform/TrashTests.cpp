/*
 * Exercises three platform helpers against the real file system: moving items to the home trash,
 * turning paths into file URLs and back, and asking an open descriptor for its path. The trash
 * tests share a fixture that redirects the data folder, so what they trash lands under a temporary
 * directory. Each then looks at both halves of a trashed item, the entry in `files` and its record
 * in `info`.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Platform/FileURL.h"
#include "Platform/SafeFile.h"
#include "Platform/Trash.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// Points XDG_DATA_HOME at a temporary folder for one test.
class HomeTrash : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied before `setenv`, which may invalidate the pointer `getenv` returned. Staying
        // empty means the variable was unset, so `TearDown` can tell that apart from an empty
        // value.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved = old;
        ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
    }
    void TearDown() override {
        if (saved) {
            ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    test::TemporaryDirectory temp;
    std::optional<std::string> saved;
};

TEST_F(HomeTrash, RecordsTheOriginalPathAndTakesFreeNames) {
    auto trash = temp.path() / "data/Trash";
    EXPECT_EQ(trash::homeTrashDirectory(), trash);
    auto deleted = Date::fromUnixSeconds(1700000000);
    std::vector<std::filesystem::path> placed;
    for (int i = 0; i < 3; ++i) {
        auto item = temp.path() / ("item" + std::to_string(i));
        test::writeFile(item, std::to_string(i));
        // The three sources have different names but claim the same original path, so the trash
        // has to number the later ones: `report #1.md`, then `.2`, then `.3`.
        placed.push_back(trash::moveToTrash(item, "/projects/my app/report #1.md", deleted));
        EXPECT_FALSE(std::filesystem::exists(item));
    }
    EXPECT_EQ(placed[0], trash / "files/report #1.md");
    EXPECT_EQ(placed[1], trash / "files/report #1.md.2");
    EXPECT_EQ(placed[2], trash / "files/report #1.md.3");
    EXPECT_EQ(test::readFile(placed[1]), "1");
    auto info = test::readFile(trash / "info/report #1.md.2.trashinfo");
    // The record escapes the space as `%20` and the hash as `%23`, while slashes stay plain.
    EXPECT_NE(info.find("[Trash Info]\nPath=/projects/my%20app/report%20%231.md\nDeletionDate="), std::string::npos);
    EXPECT_EQ(info.back(), '\n');
    // Compares the length alone, since the hour written may depend on the machine's time zone.
    EXPECT_EQ(info.substr(info.find("DeletionDate=") + 13).size(), std::string("2023-11-14T22:13:20\n").size());
}

TEST_F(HomeTrash, AFailedMoveLeavesNoInfoFile) {
    try {
        trash::moveToTrash(temp.path() / "missing", "/p/missing");
        ADD_FAILURE();
    } catch (const SafeFileError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    // `is_empty` throws for a missing folder, so this also requires that `info` was created before
    // the move failed.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path() / "data/Trash/info"));
}

TEST_F(HomeTrash, AnItemOnAnotherVolumeIsNotCopied) {
    char pattern[] = "/dev/shm/tessal-trash-XXXXXX";
    if (!::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
    std::filesystem::path other = pattern;
    test::writeFile(other / "a.md", "a");
    try {
        trash::moveToTrash(other / "a.md", other / "a.md");
        ADD_FAILURE();
    } catch (const SafeFileError& error) {
        EXPECT_EQ(error.code(), EXDEV);
    }
    EXPECT_TRUE(std::filesystem::exists(other / "a.md"));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path() / "data/Trash/info"));
    std::filesystem::remove_all(other);
}

TEST(FileURLs, PercentEncodingAndDecoding) {
    EXPECT_EQ(file_url::fromPath("/a b/c#d%e/ü"), "file:///a%20b/c%23d%25e/%C3%BC");
    EXPECT_EQ(file_url::toPath("file:///a%20b/c%23d%25e/%C3%BC"), std::filesystem::path("/a b/c#d%e/ü"));
    EXPECT_TRUE(file_url::isFileURL("FILE:///x"));
    EXPECT_FALSE(file_url::isFileURL("https://example.com/x"));
    EXPECT_FALSE(file_url::toPath("not a url"));
}

TEST(SafeFilePaths, PathOfRemovedItemsAndCaseRule) {
    test::TemporaryDirectory temp;
    test::writeFile(temp.path() / "a", "a");
    auto fd = safe_file::openAt(AT_FDCWD, (temp.path() / "a").string(), O_RDONLY);
    EXPECT_EQ(safe_file::pathOf(fd.get()), temp.path() / "a");
    std::filesystem::remove(temp.path() / "a");
    // The descriptor is still open; just the name is gone.
    EXPECT_FALSE(safe_file::pathOf(fd.get()));  // "… (deleted)"
    int pipes[2];
    ASSERT_EQ(::pipe(pipes), 0);
    EXPECT_FALSE(safe_file::pathOf(pipes[0]));  // "pipe:[…]"
    ::close(pipes[0]);
    ::close(pipes[1]);
    auto folder = safe_file::openDirectory(temp.path());
    // Accepts true or no answer; only a definite false fails.
    EXPECT_NE(safe_file::caseSensitiveNames(folder.get()), std::optional<bool>(false));
}

}  // namespace
}  // namespace tessal
