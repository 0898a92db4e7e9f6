/*
 * Checks that project setup adds its four starter files without touching anything already there.
 * Each run reports created and preserved names separately, and the tests compare that report with
 * what is on disk. Further tests cover how manifests in the root change the generated text, which
 * folders are refused and with what code and path, and that a failed write leaves the folder
 * empty. The write hook and HOME belong to the whole process, so tests that change them put them
 * back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Development/Guidance/TessalProjectSetup.h"
#include "Development/Guidance/TessalProjectSetupError.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// In the order setup reports them, which is not the sorted order that entries() returns.
const std::vector<std::string> kAllFiles = {"AGENTS.md", "README.md", "PLANS.md", ".gitignore"};

// Returns the whole error, so that callers can check its code and its path.
std::optional<TessalProjectSetupError> setupFailure(const std::filesystem::path& folder) {
    try {
        TessalProjectSetup::prepare(folder);
    } catch (const TessalProjectSetupError& error) {
        return error;
    }
    return std::nullopt;
}

// Names in the folder, hidden ones included.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
}

class ProjectSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last component matters: "Sample" becomes the README heading.
        project = std::filesystem::canonical(temp.path()) / "Sample";
        std::filesystem::create_directories(project);
    }
    // Runs even when a test stops early, so a failing write call cannot leak into the next test.
    void TearDown() override { TessalProjectSetup::setWriteCallForTesting(nullptr); }

    TemporaryDirectory temp;
    std::filesystem::path project;
};

TEST_F(ProjectSetupTest, EmptyFolderGetsAllFourAndASecondRunPreservesThem) {
    auto first = TessalProjectSetup::prepare(project);
    // The first list holds created names and the second preserved ones.
    EXPECT_EQ(first, (TessalProjectSetupResult{kAllFiles, {}}));
    EXPECT_EQ(readFile(project / ".gitignore"), "# Local operating-system metadata\n.DS_Store\n");
    const std::string agents = readFile(project / "AGENTS.md");
    EXPECT_TRUE(text::startsWith(agents, "# Project instructions\n\nThese instructions apply"));
    EXPECT_NE(agents.find("\n- No supported root manifest was detected. Inspect the source and existing documentation "
                          "first.\n"),
              std::string::npos);
    EXPECT_TRUE(text::endsWith(agents, "Do not record guesses as established project facts.\n"));
    EXPECT_TRUE(text::startsWith(readFile(project / "README.md"), "# Sample\n\nAdd the project's purpose"));
    EXPECT_TRUE(text::endsWith(readFile(project / "PLANS.md"),
                               "Record commands actually run, their results, and any checks that remain blocked.\n"));
    struct stat status {};
    ASSERT_EQ(::stat((project / "PLANS.md").c_str(), &status), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The files get ordinary permissions: with a umask of 022 the mode is 0644, with 077 it is
    // 0600.
    EXPECT_EQ(status.st_mode & 0777, 0644u & ~mask);

    // Changed between the runs, so that preserving the file can be told from writing the same text
    // again.
    writeFile(project / "README.md", "mine");
    auto second = TessalProjectSetup::prepare(project);
    EXPECT_EQ(second, (TessalProjectSetupResult{{}, kAllFiles}));
    EXPECT_EQ(readFile(project / "README.md"), "mine");
    // The exact list also shows that no temporary file stays behind.
    EXPECT_EQ(entries(project), (std::vector<std::string>{".gitignore", "AGENTS.md", "PLANS.md", "README.md"}));
}

TEST_F(ProjectSetupTest, ExistingItemsAndLinksArePreserved) {
    writeFile(project / "README.md", "keep");
    // The name is taken even though the link leads nowhere. Opening it for creation could make the
    // target, which is why outside.md is checked below.
    std::filesystem::create_symlink(temp.path() / "outside.md", project / "AGENTS.md");  // dangling
    std::filesystem::create_directory(project / "PLANS.md");
    ASSERT_EQ(::mkfifo((project / ".gitignore").c_str(), 0600), 0);  // never opened, so never waited on
    auto result = TessalProjectSetup::prepare(project);
    // Any kind of entry under the name counts as preserved: a file, a link, a folder or a pipe.
    EXPECT_EQ(result, (TessalProjectSetupResult{{}, kAllFiles}));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "outside.md"));
    EXPECT_TRUE(std::filesystem::is_symlink(project / "AGENTS.md"));
    EXPECT_EQ(readFile(project / "README.md"), "keep");
}

TEST_F(ProjectSetupTest, ManifestsShapeTheSentenceAndGitignore) {
    // Created in a different order from the expected list, which shows that the result follows a
    // fixed order and not the disk. Empty files are enough, as detection goes by name and type.
    for (const char* name : {"Makefile", "package.json", "Package.swift", "requirements.txt", "pyproject.toml",
                             "CMakeLists.txt", "meson.build", "Cargo.toml"}) {
        writeFile(project / name, "");
    }
    std::filesystem::create_directory(project / "go.mod");                       // a folder is not a manifest
    std::filesystem::create_symlink(project / "Makefile", project / "Gemfile");  // nor a link
    // Keeps the folder open while inspect() uses the borrowed descriptor.
    FileDescriptor descriptor = safe_file::openDirectory(project);
    auto context = TessalProjectSetupContext::inspect(project, descriptor.get());
    EXPECT_EQ(context.manifests,
              (std::vector<std::string>{"Package.swift", "package.json", "pyproject.toml", "requirements.txt",
                                        "Cargo.toml", "Makefile", "CMakeLists.txt", "meson.build"}));
    TessalProjectSetup::prepare(project);
    EXPECT_NE(readFile(project / "README.md")
                  .find("\nDetected root configuration: `Package.swift`, `package.json`, `pyproject.toml`, "
                        "`requirements.txt`, `Cargo.toml`, `Makefile`, `CMakeLists.txt`, `meson.build`. Inspect it "
                        "before choosing setup or check commands.\n"),
              std::string::npos);
    // Sections follow the manifests found. The two Python manifests share one section, while
    // Makefile, CMakeLists.txt and meson.build add none.
    EXPECT_EQ(readFile(project / ".gitignore"),
              "# Local operating-system metadata\n.DS_Store\n\n# Swift package build output\n.build/\n.swiftpm/\n\n"
              "# JavaScript dependencies\nnode_modules/\n\n# Python environments and bytecode\n.venv/\n__pycache__/\n"
              "*.py[cod]\n\n# Rust build output\ntarget/\n");
}

TEST_F(ProjectSetupTest, ControlCharactersInTheNameBecomeSpaces) {
    const auto tabbed = std::filesystem::canonical(temp.path()) / "My\tApp\u200b";
    std::filesystem::create_directory(tabbed);
    TessalProjectSetup::prepare(tabbed);
    // The tab and the zero-width space each become one space, and the one at the end is kept: "My
    // App " is not trimmed.
    EXPECT_TRUE(text::startsWith(readFile(tabbed / "README.md"), "# My App \n"));
}

TEST_F(ProjectSetupTest, RefusedFolders) {
    std::filesystem::create_directory_symlink(project, temp.path() / "link");
    writeFile(temp.path() / "file", "x");
    const std::string home = std::filesystem::canonical(temp.path()).string() + "/home";
    std::filesystem::create_directory(home);
    std::filesystem::create_directories(home + "/.ssh/keys");
    std::filesystem::create_directories(home + "/.gnupg");
    const char* savedHome = std::getenv("HOME");
    // A copy, because changing HOME may invalidate the pointer. From here on savedHome only tells
    // whether HOME was set.
    const std::string saved = savedHome ? savedHome : "";
    ::setenv("HOME", home.c_str(), 1);
    struct Case {
        std::filesystem::path folder;
        int code;
        std::string path;
    };
    // The reported path loses a trailing slash, so "/tmp/" gives "/tmp" while "/" stays as it is.
    // A relative folder is reported with no path. EACCES is also expected for the home made above,
    // which this user can write to, so it marks a refusal by rule and not by the file system.
    const Case cases[] = {
        {"relative", EINVAL, ""},
        {temp.path() / "link", ELOOP, (temp.path() / "link").string()},
        {temp.path() / "file", ENOTDIR, (temp.path() / "file").string()},
        {temp.path() / "missing", ENOENT, (temp.path() / "missing").string()},
        {home, EACCES, home},
        {home + "/.ssh", EACCES, home + "/.ssh"},
        {home + "/.ssh/keys", EACCES, home + "/.ssh/keys"},
        {home + "/.gnupg/", EACCES, home + "/.gnupg"},
        {"/usr", EACCES, "/usr"},
        {"/tmp/", EACCES, "/tmp"},
        {"/", EACCES, "/"},
    };
    for (const auto& c : cases) {
        auto failure = setupFailure(c.folder);
        // Stops here if nothing was refused, as the next lines read the optional.
        ASSERT_TRUE(failure) << c.folder;
        EXPECT_EQ(failure->code(), c.code) << c.folder;
        EXPECT_EQ(failure->path(), c.path) << c.folder;
    }
    EXPECT_FALSE(std::filesystem::exists(home + "/.ssh/AGENTS.md"));
    EXPECT_FALSE(std::filesystem::exists(home + "/.ssh/keys/AGENTS.md"));
    // Home itself is refused but an ordinary folder inside it is not, unlike .ssh, where keys
    // below it is refused as well.
    std::filesystem::create_directory(home + "/inside");
    EXPECT_FALSE(setupFailure(home + "/inside"));
    if (savedHome) {
        ::setenv("HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

// A full disk halfway through a file: nothing is left under the name (nor beside it),
// and the next run writes the file whole.
TEST_F(ProjectSetupTest, AWriteFailingMidwayLeavesNothingBehind) {
    // Short writes come first, so real bytes reach the disk before the failure. If the caller
    // keeps sending the rest, 1000 bytes go out as 500, 250, 125 and 62, and the call with the
    // last 63 fails.
    TessalProjectSetup::setWriteCallForTesting([](int fd, const void* bytes, std::size_t count) -> ssize_t {
        if (count > 100) return ::write(fd, bytes, count / 2);
        errno = ENOSPC;
        return -1;
    });
    auto failure = setupFailure(project);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), ENOSPC);
    // AGENTS.md is the first file written, and the empty folder below shows that setup stops there
    // and does not go on to the others.
    EXPECT_EQ(failure->path(), (project / "AGENTS.md").string());
    EXPECT_TRUE(entries(project).empty());

    TessalProjectSetup::setWriteCallForTesting(nullptr);
    EXPECT_EQ(TessalProjectSetup::prepare(project), (TessalProjectSetupResult{kAllFiles, {}}));
    EXPECT_TRUE(text::endsWith(readFile(project / "AGENTS.md"), "established project facts.\n"));
}

TEST(ProjectSetupError, CarriesTheCodeAndPath) {
    TessalProjectSetupError error(ENOSPC, "/p/AGENTS.md");
    EXPECT_NE(error.message().find("/p/AGENTS.md"), std::string::npos);
    // This is the system's own text for ENOSPC, so the message explains the code and does not just
    // give its number.
    EXPECT_NE(error.message().find("No space left on device"), std::string::npos);
}

}  // namespace
}  // namespace tessal::test
