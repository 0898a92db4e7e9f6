/*
 * Pins down which names, folders and paths a development workspace accepts, and the exact message
 * it gives when it refuses one. The static helpers for components, hashes and UTF-8 cutting are
 * tested without a workspace. The other tests use the fixture's temporary project and storage
 * root, and most arrange files and links on disk before calling open(), then read or write through
 * the workspace. Refusals are compared through developmentErrorOf, where an empty string means
 * that no DevelopmentError was thrown, so one comparison covers both success and failure.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Development/WorkspaceTestSupport.h"

namespace tessal::test {
namespace {

// Judges one path component at a time. Matching ignores letter case for folder names and for
// extensions, as ".GIT" and "server.KEY" show, and a leading dot alone does not exclude a name,
// since ".gitignore" passes while ".github" does not. A refused name does not taint longer ones:
// "id_rsa" is refused, "id_rsa.pub" is allowed.
TEST(WorkspacePathPolicy, ComponentTable) {
    struct Case {
        const char* component;
        bool allowed;
    };
    const Case cases[] = {
        {"", false},
        {".", false},
        {"..", false},
        // Generated, dependency and hidden control folders.
        {"Build", false},
        {"node_modules", false},
        {".git", false},
        {".GIT", false},
        {".github", false},
        {".svn", false},
        {".venv", false},
        {"__pycache__", false},
        {"target", false},
        {"DerivedData", false},
        // Secrets.
        {".env", false},
        {".env.local", false},
        {"credentials.yml", false},
        {"secrets.example", false},
        {"id_rsa", false},
        {"server.KEY", false},
        {"app.log", false},
        {"data.sqlite3", false},
        {"cert.pem", false},
        // Control characters, not only NUL.
        {"a\nb.txt", false},
        {"tab\there", false},
        {"bell\a", false},
        // Allowed.
        {".gitignore", true},
        {".prettierrc", true},
        {".editorconfig", true},
        {"id_rsa.pub", true},
        {"Makefile", true},
        {"main.c", true},
        {"file.", true},
        {"README.md", true},
        {"naïve.txt", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevelopmentWorkspace::allowedComponent(c.component), c.allowed) << '"' << c.component << '"';
    }
    // The explicit length of 3 keeps the NUL and the "b" in the string. Built from a plain
    // literal, it would end at the NUL and test the allowed name "a" instead. This is also why the
    // case cannot sit in the table, whose components are C strings.
    EXPECT_FALSE(DevelopmentWorkspace::allowedComponent(std::string("a\0b", 3)));
    // The byte 0xFF cannot occur in UTF-8, so a name must decode as well as avoid the excluded
    // words; "naïve.txt" above shows that valid non-ASCII text passes.
    EXPECT_FALSE(DevelopmentWorkspace::allowedComponent("bad\xff"));
}

// The letter case matters because fileMatchesRecordedHash refuses an upper-case digest, and
// because the hash of the root path names the project's folder in storage.
TEST(WorkspacePathPolicy, HashIsLowerCaseHexSha256) {
    EXPECT_EQ(DevelopmentWorkspace::hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(DevelopmentWorkspace::hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The limit counts bytes, and a character that does not fit whole is left out. With limit 2, "a"
// takes one byte and the two-byte "é" would end at byte 3, so just "a" remains; limit 3 keeps
// both. A limit beyond the end returns the whole text.
TEST(WorkspacePathPolicy, Utf8PrefixDropsSplitCharacters) {
    EXPECT_EQ(DevelopmentWorkspace::utf8Prefix("\xC3\xA9", 1), "");
    EXPECT_EQ(DevelopmentWorkspace::utf8Prefix("a\xC3\xA9", 2), "a");
    EXPECT_EQ(DevelopmentWorkspace::utf8Prefix("a\xC3\xA9", 3), "a\xC3\xA9");
    EXPECT_EQ(DevelopmentWorkspace::utf8Prefix("\xF0\x9F\x98\x80z", 3), "");
    EXPECT_EQ(DevelopmentWorkspace::utf8Prefix("abc", 10), "abc");
}

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so the empty subclass
// gives these tests a group of their own.
class WorkspaceOpening : public WorkspaceTest {};

TEST_F(WorkspaceOpening, RefusesBroadFoldersLinksAndFiles) {
    for (const char* folder : {"/", "/home", "/root", "/usr", "/etc", "/var", "/tmp", "/opt", "/srv", "/proc", "/sys",
                               "/dev", "/run", "/boot"}) {
        // Not each of these folders exists on every machine, and a missing one need not be refused
        // with the message expected here.
        if (!std::filesystem::is_directory(folder)) continue;
        EXPECT_EQ(developmentErrorOf([&] { DevelopmentWorkspace workspace(folder); }),
                  "Choose a specific project folder.")
            << folder;
    }
    EXPECT_EQ(developmentErrorOf([&] { DevelopmentWorkspace workspace(StoragePaths::homeDirectory()); }),
              "Choose a specific project folder.");

    std::filesystem::create_directory_symlink(project, temp.path() / "link");
    write("file.txt", "x");
    // The spelling with a trailing slash is a case of its own: the system resolves "link/" to the
    // folder behind the link, so a link check on the unmodified text would see an ordinary
    // directory.
    const std::filesystem::path refused[] = {temp.path() / "link", temp.path().string() + "/link/",
                                             project / "file.txt"};
    for (const auto& path : refused) {
        EXPECT_EQ(developmentErrorOf([&] { DevelopmentWorkspace workspace(path); }),
                  "Choose an existing project folder, not a symbolic link.")
            << path;
    }
    EXPECT_THROW(DevelopmentWorkspace(temp.path() / "missing"), Error);
}

TEST_F(WorkspaceOpening, OpensAFolderInsideTmpAndCreatesPrivateStorage) {
    auto workspace = open();
    EXPECT_EQ(workspace->rootURL(), std::filesystem::canonical(project));
    // The project's folder in storage is named after the hash of the resolved root path, so
    // changing how the root is resolved or hashed would make existing history and task states
    // unreachable.
    auto key = DevelopmentWorkspace::hash(workspace->rootURL().string());
    EXPECT_EQ(workspace->taskStateDirectoryURL(), storageRoot / "DevelopmentProjects" / key / "TaskStates");
    EXPECT_EQ(workspace->journalURL(), storageRoot / "DevelopmentProjects" / key / "changes.json");
    // Checks the parent alone, as the last component of the run folder is not derived from
    // anything the test knows.
    EXPECT_EQ(workspace->storage().parent_path(), storageRoot / "DevelopmentRuns");
    for (const auto& folder : {workspace->storage(), storageRoot / "DevelopmentProjects" / key}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries, leaving the permissions:
        // full access for the owner, none for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_TRUE(workspace->changes().empty());
    // Opening creates the folder for the journal but not the journal, so an absent file has to
    // read as an empty list of changes.
    EXPECT_FALSE(std::filesystem::exists(workspace->journalURL()));
}

TEST_F(WorkspaceOpening, RefusesLinkedHistoryStorage) {
    auto elsewhere = temp.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The link has to be in place before open(), because opening is what creates and checks this
    // folder. Its target is a real, usable directory, so the refusal comes from the link itself.
    std::filesystem::create_directory_symlink(elsewhere, storageRoot / "DevelopmentProjects");
    EXPECT_EQ(developmentErrorOf([&] { open(); }), "Project history storage must not be a symbolic link.");
}

class WorkspaceFileAccess : public WorkspaceTest {};

// The links point both out of and into the project, for folders and for files, to show that the
// target's location makes no difference. A link used as a folder and a link as the last component
// give different messages.
TEST_F(WorkspaceFileAccess, PathTable) {
    auto outside = temp.path() / "outside";
    std::filesystem::create_directories(outside);
    writeFile(outside / "secret.txt", "outside");
    write("src/inner/file.txt", "inside");
    write("src/real.txt", "real");
    std::filesystem::create_directory_symlink(outside, project / "linkout");
    std::filesystem::create_directory_symlink(project / "src", project / "linkin");
    std::filesystem::create_symlink(outside / "secret.txt", project / "filelinkout.txt");
    std::filesystem::create_symlink(project / "src/real.txt", project / "filelinkin.txt");
    std::filesystem::create_directory_symlink(temp.path() / "nowhere", project / "dangling");
    auto workspace = open();

    const std::string relative = "Use a relative path inside the selected project.";
    const std::string excluded =
        "Secret files, generated folders, hidden paths and parent-directory traversal are excluded.";
    const std::string linkFolder = "This path is unavailable or contains a symbolic link.";
    const std::string linkFile = "The file is unavailable or is a symbolic link.";
    struct Case {
        std::string path;
        std::string error;  // "" when it reads
        std::optional<std::string> content;
    };
    // A missing file, even below a missing folder, is no error but an empty optional. Splitting at
    // slashes explains several refusals: "src//real.txt" and "src/" yield an empty component and
    // "./src/real.txt" yields ".", all of which ComponentTable refuses. "src/../src/real.txt" is
    // refused although it would end inside the project.
    const Case cases[] = {
        {"src/inner/file.txt", "", "inside"},
        {"src/missing.txt", "", std::nullopt},
        {"missing/deeper/file.txt", "", std::nullopt},
        {"/etc/passwd", relative, {}},
        {std::string(4097, 'a'), relative, {}},
        {"../outside/secret.txt", excluded, {}},
        {"src/../src/real.txt", excluded, {}},
        {"src//real.txt", excluded, {}},
        {"./src/real.txt", excluded, {}},
        {"src/", excluded, {}},
        {".git/config", excluded, {}},
        {"node_modules/x/index.js", excluded, {}},
        {"src/.env", excluded, {}},
        {"src/a\nb.txt", excluded, {}},
        {"linkout/secret.txt", linkFolder, {}},
        {"linkin/real.txt", linkFolder, {}},
        // A link is refused whether or not its target exists.
        {"dangling/file.txt", linkFolder, {}},
        {"filelinkout.txt", linkFile, {}},
        {"filelinkin.txt", linkFile, {}},
    };
    for (const auto& c : cases) {
        std::optional<std::string> content;
        auto message = developmentErrorOf([&] { content = workspace->readData(c.path); });
        EXPECT_EQ(message, c.error) << c.path;
        if (c.error.empty()) {
            // Comparing optionals keeps a missing file distinct from an empty one.
            EXPECT_EQ(content, c.content) << c.path;
        }
    }
}

TEST_F(WorkspaceFileAccess, SizeLimitIsExact) {
    write("exact.txt", std::string(512000, 'a'));
    write("over.txt", std::string(512001, 'a'));
    // A directory with a file-like name passes the component rules, so the refusal has to come
    // from the file type.
    std::filesystem::create_directories(project / "folder.txt");
    auto workspace = open();
    EXPECT_EQ(workspace->readData("exact.txt")->size(), 512000u);
    const std::string tooLarge = "Only regular project files under 512 KB can be read or changed.";
    EXPECT_EQ(developmentErrorOf([&] { workspace->readData("over.txt"); }), tooLarge);
    EXPECT_EQ(developmentErrorOf([&] { workspace->readData("folder.txt"); }), tooLarge);
}

// Covers a new file in missing folders, a replacement, and targets that must not be replaced. New
// files get mode 0644, while a replaced file keeps its own mode; without that, rewriting a 0600
// file could expose it to other users.
TEST_F(WorkspaceFileAccess, AtomicWriteCreatesFoldersAndKeepsPermissions) {
    auto workspace = open();
    workspace->atomicWrite("a/b/new.txt", "hello");
    EXPECT_EQ(read("a/b/new.txt"), "hello");
    struct stat info {};
    ASSERT_EQ(::stat((project / "a/b/new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    write("private.txt", "old");
    ::chmod((project / "private.txt").c_str(), 0600);
    workspace->atomicWrite("private.txt", "new");
    ASSERT_EQ(::stat((project / "private.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(read("private.txt"), "new");

    std::filesystem::create_directories(project / "dir");
    EXPECT_EQ(developmentErrorOf([&] { workspace->atomicWrite("dir", "x"); }), "Only regular files can be replaced.");
    // The link's target does not exist, so a write that followed the link would create it outside
    // the project; the check on target.txt below would catch that.
    std::filesystem::create_symlink(temp.path() / "target.txt", project / "link.txt");
    EXPECT_EQ(developmentErrorOf([&] { workspace->atomicWrite("link.txt", "x"); }),
              "Only regular files can be replaced.");
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "target.txt"));

    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(project)) {
        EXPECT_EQ(entry.path().filename().string().find(".tessal-write-"), std::string::npos) << entry.path();
    }
}

TEST_F(WorkspaceFileAccess, ReplacesTheFileOfTheOpenedFolderEvenWhenThePathMoves) {
    write("a.txt", "one");
    auto workspace = open();
    std::filesystem::rename(project, temp.path() / "moved");
    // An empty folder now stands at the old path, so a write that looked the path up again would
    // succeed in the wrong place. The workspace stays bound to the directory it opened, wherever
    // that is moved.
    std::filesystem::create_directories(project);
    workspace->atomicWrite("a.txt", "two");
    EXPECT_EQ(readFile(temp.path() / "moved/a.txt"), "two");
    EXPECT_FALSE(std::filesystem::exists(project / "a.txt"));
}

}  // namespace
}  // namespace tessal::test
