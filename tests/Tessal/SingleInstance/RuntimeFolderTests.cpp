/*
 * Checks which folder is chosen for the instance's runtime files and when it is refused. A table
 * of cases sets up a runtime folder and a substitute for /tmp, passes them to prepare() and
 * compares the path, the verdict and the final permissions. A separate test, which needs the
 * superuser, covers a folder owned by someone else.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "Tessal/SingleInstance/TessalRuntimeFolder.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

namespace fs = std::filesystem;

// lstat() reports on a link itself and not on its target. The mask also keeps the set-user,
// set-group and sticky bits, so a comparison with 0700 fails if one of them is set.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// One row of the table; `name` labels its failures.
struct FolderCase {
    const char* name;
    // Sets up the runtime folder ("run") and the stand-in for /tmp ("tmp"); returns the
    // value of XDG_RUNTIME_DIR.
    std::function<std::optional<std::string>(const fs::path& run, const fs::path& tmp)> prepare;
    // The expected folder, relative to the temporary folder.
    const char* expected;
    // A refused folder is still reported by its path, so `expected` is checked in either case.
    bool usable;
};

TEST(RuntimeFolder, IsPrivateAndRefusedWhenItCannotBeTrusted) {
    const uid_t user = ::getuid();
    // The rows keep pointers into this string, so it has to outlive them. For user 1000 it reads
    // "tmp/tessal-1000".
    const std::string fallback = "tmp/tessal-" + std::to_string(user);
    const std::vector<FolderCase> cases = {
        {"runtime folder", [](const fs::path& run, const fs::path&) { return run.string(); }, "run/tessal", true},
        {"unset", [](const fs::path&, const fs::path&) { return std::nullopt; }, fallback.c_str(), true},
        {"relative", [](const fs::path&, const fs::path&) { return std::string("run"); }, fallback.c_str(), true},
        {"already there, open to others",
         [](const fs::path& run, const fs::path&) {
             // A folder that is already there is accepted, but its mode 0755 must have been
             // tightened to 0700 afterwards.
             fs::create_directory(run / "tessal");
             ::chmod((run / "tessal").c_str(), 0755);
             return run.string();
         },
         "run/tessal", true},
        {"a link",
         [](const fs::path& run, const fs::path& tmp) {
             fs::create_directory(tmp / "elsewhere");
             // The link leads to a real folder, so only a check that does not follow links can
             // refuse it.
             fs::create_directory_symlink(tmp / "elsewhere", run / "tessal");
             return run.string();
         },
         "run/tessal", false},
        {"a file",
         [](const fs::path& run, const fs::path&) {
             writeFile(run / "tessal", "x");
             return run.string();
         },
         "run/tessal", false},
        {"the fallback is a link",
         [user](const fs::path&, const fs::path& tmp) {
             // XDG_RUNTIME_DIR is unset in this case, so the link stands exactly where the
             // fallback folder would go.
             fs::create_directory(tmp / "elsewhere");
             fs::create_directory_symlink(tmp / "elsewhere", tmp / ("tessal-" + std::to_string(user)));
             return std::nullopt;
         },
         fallback.c_str(), false},
    };
    for (const auto& testCase : cases) {
        TemporaryDirectory folder;
        fs::create_directory(folder / "run");
        fs::create_directory(folder / "tmp");
        // Both folders must exist by now, because the cases create their entries inside them.
        const auto xdg = testCase.prepare(folder / "run", folder / "tmp");
        const auto result = TessalRuntimeFolder::prepare(xdg, folder / "tmp", user);
        EXPECT_EQ(result.path, folder.path() / testCase.expected) << testCase.name;
        EXPECT_EQ(result.usable(), testCase.usable) << testCase.name << ": " << result.failure;
        // The mode matters only for folders that are accepted.
        if (testCase.usable) EXPECT_EQ(modeOf(result.path), 0700u) << testCase.name;
    }
}

TEST(RuntimeFolder, RefusesAFolderOfAnotherUser) {
    if (::getuid() != 0) GTEST_SKIP() << "only the superuser can give a folder to another user";
    TemporaryDirectory folder;
    fs::create_directory(folder / "tessal");
    // The folder now belongs to user 65534, while prepare() below is asked on behalf of user 0.
    ASSERT_EQ(::chown((folder / "tessal").c_str(), 65534, 65534), 0);
    const auto result = TessalRuntimeFolder::prepare(folder.path().string(), folder.path(), 0);
    EXPECT_FALSE(result.usable());
    EXPECT_NE(result.failure.find("another user"), std::string::npos) << result.failure;
}

}  // namespace
}  // namespace tessal::test
