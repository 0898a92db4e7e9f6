/*
 * Checks how a requested folder path is resolved, refused, looked up and created. The fixture
 * makes home and project siblings under one temporary folder and points HOME at the first, so "~/"
 * and relative paths lead to different, predictable places. Path rules are tested through the
 * refusal text, where an empty string means the path was accepted. Later tests put files, links
 * and link loops on disk to separate paths that are merely missing from paths that cannot be used.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Development/FileOperations/TessalFolderCreation.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/SafeFile.h"

namespace tessal::test {
namespace {

// These messages are compared whole, so a change of wording in the implementation has to be made
// here too. Which message comes back also tells which check refused the path.
const std::string kInvalidPath = "Choose a nonempty folder path under 4,096 bytes without control characters.";
const std::string kHomeForm = "Use ~/ for your home folder, an absolute path, or a project-relative path.";
const std::string kComponents = "Folder paths must exclude traversal, empty components, and sensitive folders.";
const std::string kNotLocal = "The selected project must be a local folder.";
const std::string kNotFolder = "The selected project must be an existing folder, not a symbolic link.";
const std::string kRoot = "Choose a specific folder rather than a home, disk, or system root.";
const std::string kUnavailable = "The folder path is unavailable, contains a file, or contains a symbolic link.";

// A home folder and a project inside a temporary folder; $HOME points at the home.
class FolderCreationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Expected paths are built from this resolved root. If the temporary folder sat behind a
        // link, they would otherwise differ from the resolved destinations they are compared with.
        root = std::filesystem::canonical(temp.path());
        home = root / "home";
        project = root / "work" / "Alpha";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(project);
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        if (const char* saved = std::getenv("HOME")) savedHome = saved;
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override {
        // A HOME that was unset is removed again, since an empty value is not the same as none.
        if (savedHome) {
            ::setenv("HOME", savedHome->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

    std::filesystem::path destination(const std::string& path) {
        return TessalFolderCreation::destination(TessalFolderCreationRequest(path, project));
    }
    std::string refusal(const std::string& path, const std::filesystem::path& projectURL) {
        return developmentErrorOf(
            [&] { TessalFolderCreation::destination(TessalFolderCreationRequest(path, projectURL)); });
    }
    // Uses the fixture's project, for cases where only the path matters.
    std::string refusal(const std::string& path) { return refusal(path, project); }

    TemporaryDirectory temp;
    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path project;
    std::optional<std::string> savedHome;
};

TEST_F(FolderCreationTest, PathTable) {
    struct Case {
        std::string path;
        std::string refusal;
    };
    // One byte over the accepted length: the table also holds a component of 255 bytes, which
    // passes.
    std::string longComponent(256, 'c');
    std::string manyComponents;
    // Gives 129 components in just 257 bytes (one "d", then 128 times "/d"), so the refusal comes
    // from their number and not from the byte limit.
    for (int index = 0; index < 129; ++index) manyComponents += (index ? "/d" : "d");
    // The path with a zero byte is given its length, as a plain literal would end at "a". Several
    // rows change the case of a sensitive name (".ENV.local", ".SSH", "Credentials.json") to show
    // that matching ignores case.
    const Case cases[] = {
        {"", kInvalidPath},
        {std::string(4097, 'p'), kInvalidPath},
        {"a\tb", kInvalidPath},
        {"a\u200bb", kInvalidPath},
        {std::string("a\0b", 3), kInvalidPath},
        {"~", kHomeForm},
        {"~other/x", kHomeForm},
        {"~/", kComponents},
        {"/", kComponents},
        {root.string() + "/x/", kComponents},
        {"a//b", kComponents},
        {"a/./b", kComponents},
        {"a/../b", kComponents},
        {"src/.git", kComponents},
        {"a/.ENV.local", kComponents},
        {"x/Credentials.json", kComponents},
        {"secrets.d", kComponents},
        {"~/.SSH/keys", kComponents},
        {longComponent, kComponents},
        {manyComponents, kComponents},
        {"/home", kRoot},
        {"/usr", kRoot},
        {"/tmp", kRoot},
        {"/var", kRoot},
        {"/srv", kRoot},
        {home.string(), kRoot},
        {"~/Projects/App", ""},
        {"/tmp/build-output", ""},
        {"out/reports", ""},
        {std::string(255, 'c'), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.path), c.refusal) << c.path;
    // 4,096 bytes pass the first length test (and are then judged by their components).
    std::string exact;
    while (exact.size() + 200 < 4096) exact += std::string(199, 'q') + "/";
    // The loop stops at 4,000 bytes, 20 pieces of 200, so this adds the last 96. Every component
    // stays under 255 bytes, which keeps the component length check out of the result.
    exact += std::string(4096 - exact.size(), 'q');
    ASSERT_EQ(exact.size(), 4096u);
    EXPECT_EQ(refusal(exact), kRoot);  // the project path in front makes it too long
}

TEST_F(FolderCreationTest, ResolvesHomeProjectAndAbsolutePaths) {
    EXPECT_EQ(destination("~/Projects/App"), home / "Projects" / "App");
    EXPECT_EQ(destination("out/reports"), project / "out" / "reports");
    EXPECT_EQ(destination("/tmp/build-output"), std::filesystem::path("/tmp/build-output"));  // no alias on Linux

    // A project reached through a link works from its real folder.
    std::filesystem::create_directory_symlink(root / "work", root / "linked");
    // Here the link is a parent of the project folder. A link as the last component is refused, as
    // ProjectMustBeALocalFolder shows.
    EXPECT_EQ(TessalFolderCreation::destination(TessalFolderCreationRequest("out", root / "linked" / "Alpha")),
              project / "out");
    // Home itself reached through a link is still home.
    std::filesystem::create_directory_symlink(home, root / "home-link");
    ::setenv("HOME", (root / "home-link").c_str(), 1);
    // HOME now names the link while the request names the real folder, so the refusal depends on
    // resolving home before comparing.
    EXPECT_EQ(refusal(home.string()), kRoot);
    EXPECT_EQ(destination("~/x"), home / "x");
}

TEST_F(FolderCreationTest, ProjectMustBeALocalFolder) {
    writeFile(root / "file", "x");
    std::filesystem::create_directory_symlink(project, root / "project-link");
    // "out" is a valid path throughout, so these refusals can only come from the project argument.
    EXPECT_EQ(refusal("out", "relative/project"), kNotLocal);
    EXPECT_EQ(refusal("out", root / "file"), kNotFolder);
    EXPECT_EQ(refusal("out", root / "project-link"), kNotFolder);
    EXPECT_EQ(refusal("out", root / "missing"), kNotFolder);
    // Absolute and home paths do not need the project.
    EXPECT_EQ(refusal("~/x", root / "missing"), "");
}

TEST_F(FolderCreationTest, ExistingPartMustBeRealFolders) {
    writeFile(project / "notes", "x");
    std::filesystem::create_directory_symlink(root / "work", project / "link");
    EXPECT_EQ(refusal("notes/sub"), kUnavailable);
    EXPECT_EQ(refusal("link/sub"), kUnavailable);
    EXPECT_EQ(refusal((project / "link" / "sub").string()), kUnavailable);  // a link written literally
    // Missing levels are no obstacle, since they are what create() would make.
    EXPECT_EQ(refusal("missing/deeper/still"), "");

    // Looking up a folder makes nothing: a valid path that is not there yet gives nullopt instead
    // of an error.
    EXPECT_EQ(TessalFolderCreation::existingDestination(TessalFolderCreationRequest("missing", project)), std::nullopt);
    std::filesystem::create_directory(project / "present");
    EXPECT_EQ(TessalFolderCreation::existingDestination(TessalFolderCreationRequest("present", project)),
              std::optional<std::filesystem::path>(project / "present"));
}

TEST_F(FolderCreationTest, CreatesEveryMissingLevelOnce) {
    auto first = TessalFolderCreation::create(TessalFolderCreationRequest("a/b/c", project));
    EXPECT_EQ(first, TessalFolderCreationResult(project / "a" / "b" / "c", true));
    EXPECT_TRUE(std::filesystem::is_directory(project / "a" / "b" / "c"));
    // An existing destination is a success, and `created` is what tells it from a new folder.
    auto again = TessalFolderCreation::create(TessalFolderCreationRequest("a/b/c", project));
    EXPECT_FALSE(again.created);

    writeFile(project / "file", "x");
    EXPECT_EQ(developmentErrorOf([&] { TessalFolderCreation::create(TessalFolderCreationRequest("file/x", project)); }),
              kUnavailable);
    // exists() treats a path below a plain file as not found, so it returns false here and does
    // not throw.
    EXPECT_FALSE(std::filesystem::exists(project / "file" / "x"));
}

TEST_F(FolderCreationTest, MatchesProjectRoot) {
    std::filesystem::create_directory_symlink(project, root / "same");
    // The two links point at each other. The first is made while its target is still missing,
    // which a symbolic link allows.
    std::filesystem::create_directory_symlink(root / "loop-a", root / "loop-b");
    std::filesystem::create_directory_symlink(root / "loop-b", root / "loop-a");
    EXPECT_TRUE(TessalFolderCreation::matchesProjectRoot(project, project));
    // Spelling does not matter: a trailing slash or a link to the folder still matches.
    EXPECT_TRUE(TessalFolderCreation::matchesProjectRoot(project.string() + "/", project));
    EXPECT_TRUE(TessalFolderCreation::matchesProjectRoot(root / "same", project));
    EXPECT_FALSE(TessalFolderCreation::matchesProjectRoot(root / "missing", project));
    EXPECT_FALSE(TessalFolderCreation::matchesProjectRoot(root / "work", project));
    writeFile(root / "plain", "x");
    EXPECT_FALSE(TessalFolderCreation::matchesProjectRoot(root / "plain" / "below", project));  // ENOTDIR
    // A missing path is simply no match, but a loop cannot be resolved at all, so it is raised as
    // an error and not reported as false.
    EXPECT_THROW(TessalFolderCreation::matchesProjectRoot(root / "loop-a", project), SafeFileError);
}

// Runs without the fixture, so home is the one of the test process. The exact count makes a root
// added to or dropped from the list show up here.
TEST(FolderCreation, ProtectedRootsAreTheWorkspaceTableAndHome) {
    auto roots = TessalFolderCreation::protectedRoots();
    EXPECT_EQ(roots.size(), 17u);
    EXPECT_EQ(roots.front(), std::filesystem::path("/"));
}

}  // namespace
}  // namespace tessal::test
