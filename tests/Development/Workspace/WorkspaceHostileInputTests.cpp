// Projects and file names that a hostile project, command or model can produce.

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "Development/Basics/ProjectFolderRefusal.h"
#include "Development/WorkspaceTestSupport.h"

namespace tessal::test {
namespace {

// Messages are compared in full, so a change of wording in the program has to be repeated here.
// Several cases share one message on purpose, so that it does not tell them apart.
const std::string kSpecificFolder = "Choose a specific project folder.";
const std::string kNotALink = "Choose an existing project folder, not a symbolic link.";
const std::string kExcluded =
    "Secret files, generated folders, hidden paths and parent-directory traversal are excluded.";
const std::string kLinkedFolder = "This path is unavailable or contains a symbolic link.";
const std::string kNotRegular = "Only regular project files under 512 KB can be read or changed.";

// Points HOME at a folder of the test for as long as it lives.
class HomeOverride {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. HOME
    // changes for the whole process, not just for this object's scope.
    explicit HomeOverride(const std::filesystem::path& home) {
        if (const char* value = std::getenv("HOME")) saved_ = value;
        ::setenv("HOME", home.c_str(), 1);
    }
    // Being a destructor, this also runs when a test leaves early through a failed ASSERT, so
    // later tests get their HOME back.
    ~HomeOverride() {
        if (saved_) {
            ::setenv("HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    // A copy would restore HOME when it is destroyed, while the first object still needs its
    // override.
    HomeOverride(const HomeOverride&) = delete;
    HomeOverride& operator=(const HomeOverride&) = delete;

private:
    // Empty means HOME was not set, and the destructor then unsets it instead of leaving an empty
    // value.
    std::optional<std::string> saved_;
};

class HostileProject : public WorkspaceTest {};

TEST_F(HostileProject, OpeningTable) {
    auto home = temp.path() / "home";
    // The folders really exist, so a refusal is due to which folder it is and not to its absence.
    // .config is the counterexample: it lies beside the others, holds none of them, and opens.
    for (const char* folder : {".ssh/keys", ".aws", ".codex", ".gnupg", ".local/share/keyrings", ".password-store",
                               ".kube", ".docker", ".config"}) {
        std::filesystem::create_directories(home / folder);
    }
    // Has to be in place before the first workspace is opened, and lasts to the end of the test,
    // so that the folders made above count as the user's own.
    HomeOverride homeOverride(home);
    std::filesystem::create_directories(storageRoot / "DevelopmentRuns");
    std::filesystem::create_directories(project / "src");
    std::filesystem::create_directories(temp.path() / "links");
    // The link points to the same project that opens under its own path in the last rows, so only
    // the way it is reached can cause the refusal.
    std::filesystem::create_directory_symlink(project, temp.path() / "links/projlink");
    writeFile(project / "src/main.c", "int main(void) { return 0; }\n");

    struct Case {
        std::filesystem::path folder;
        std::string error;  // "" when it opens
    };
    using Kind = ProjectFolderRefusal::Kind;
    // The kind a refusal gives its callers to word it with.
    const auto kindOf = [](const std::filesystem::path& folder) -> std::optional<Kind> {
        // An opening that succeeds and a DevelopmentError without a kind both give nullopt. The
        // return type is spelled out because the branches return different types.
        try {
            DevelopmentWorkspace workspace(folder);
        } catch (const ProjectFolderRefusal& refusal) {
            return refusal.kind();
        } catch (const DevelopmentError&) {
        }
        return std::nullopt;
    };
    const auto links = temp.path() / "links";
    // Spelling matters in the linked rows. "/projlink/src/.." ends at the project folder itself,
    // so looking only at the last component or the final target would miss the link in the middle.
    // "/src/.." below the real project has no link on the way and opens.
    const Case cases[] = {
        // The application's own storage: the root, inside it, and a folder that holds it.
        {storageRoot, kSpecificFolder},
        {storageRoot / "DevelopmentRuns", kSpecificFolder},
        {temp.path(), kSpecificFolder},
        // Credential folders, anything inside them, and the folders that hold them.
        {home / ".ssh", kSpecificFolder},
        {home / ".ssh/keys", kSpecificFolder},
        {home / ".aws", kSpecificFolder},
        {home / ".codex", kSpecificFolder},
        {home / ".gnupg", kSpecificFolder},
        {home / ".local/share/keyrings", kSpecificFolder},
        {home / ".local/share", kSpecificFolder},
        {home / ".local", kSpecificFolder},
        {home / ".password-store", kSpecificFolder},
        {home / ".kube", kSpecificFolder},
        {home / ".docker", kSpecificFolder},
        {home, kSpecificFolder},
        // A linked project folder in every spelling.
        {links / "projlink", kNotALink},
        {links.string() + "/projlink/", kNotALink},
        {links.string() + "/projlink/.", kNotALink},
        {links.string() + "/projlink/./", kNotALink},
        {links.string() + "/projlink/src/..", kNotALink},
        // A file.
        {project / "src/main.c", kNotALink},
        // Ordinary folders still open.
        {home / ".config", ""},
        {project, ""},
        {project.string() + "/.", ""},
        {project.string() + "/src/..", ""},
    };
    // Each folder is opened twice, once for the message and once for the kind, and the two must
    // agree: no error means no kind.
    for (const auto& c : cases) {
        EXPECT_EQ(developmentErrorOf([&] { DevelopmentWorkspace workspace(c.folder); }), c.error) << c.folder;
        const auto kind = kindOf(c.folder);
        if (c.error.empty()) {
            EXPECT_FALSE(kind) << c.folder;
        } else if (c.error == kSpecificFolder) {
            EXPECT_EQ(kind, Kind::refusedRoot) << c.folder;
        } else {
            // A plain file and a link get the same message. The kind is what separates them, and
            // main.c is the one row that is a file.
            EXPECT_EQ(kind, c.folder == project / "src/main.c" ? Kind::notAFolder : Kind::symbolicLink) << c.folder;
        }
    }
}

class HostileNames : public WorkspaceTest {};

TEST_F(HostileNames, LinksInsideTheProjectGiveOneRefusalWhetherTheirTargetExistsOrNot) {
    auto outside = temp.path() / "outside";
    std::filesystem::create_directories(outside);
    writeFile(outside / "file.txt", "outside");
    std::filesystem::create_directory_symlink(outside, project / "existing");
    // A symbolic link may be created without its target, which gives the dangling case next to the
    // working one.
    std::filesystem::create_directory_symlink(temp.path() / "missing", project / "missing");
    auto workspace = open();
    for (const char* link : {"existing", "missing"}) {
        auto path = std::string(link) + "/file.txt";
        // Reading raw data, reading for a tool and writing must all answer alike for both links. A
        // different message would reveal whether something exists outside the project.
        EXPECT_EQ(developmentErrorOf([&] { workspace->readData(path); }), kLinkedFolder) << path;
        EXPECT_EQ(developmentErrorOf([&] { workspace->readFile(path, 100, false); }), kLinkedFolder) << path;
        EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile(path, "x"); }), kLinkedFolder) << path;
    }
    // The refused write must not have created the missing target by following the dangling link.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing"));
}

TEST_F(HostileNames, LineSeparatorsInNamesAreRefusedAndNeverListed) {
    // These bytes are U+2028 in UTF-8, and those below U+2029. The literal is split because a hex
    // escape takes every hex digit that follows, and the b of "b.txt" is one.
    const std::string lineSeparator =
        "a\xE2\x80\xA8"
        "b.txt";
    const std::string paragraphSeparator =
        "a\xE2\x80\xA9"
        "b.txt";
    for (const auto& name : {lineSeparator, paragraphSeparator}) {
        EXPECT_FALSE(DevelopmentWorkspace::allowedComponent(name)) << name;
        write(name, "needle\n");
        // inner.txt has an ordinary name and must stay hidden because of the folder above it.
        write("dir" + name + "/inner.txt", "needle\n");
    }
    write("plain.txt", "needle\n");
    auto workspace = open();
    for (const auto& name : {lineSeparator, paragraphSeparator}) {
        EXPECT_EQ(developmentErrorOf([&] { workspace->readFile(name, 100, false); }), kExcluded) << name;
        // Writing is refused under a new name as well, so the workspace cannot create such a file
        // itself.
        EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("new" + name, "x"); }), kExcluded) << name;
    }
    // Five files are on disk, two for each separator and plain.txt. Search output holds one match
    // per line as path, line number and text, and a separator inside a path could break that
    // apart.
    ASSERT_EQ(workspace->listFiles(100).size(), 1u);
    EXPECT_EQ(workspace->search("needle", 100), "plain.txt:1: needle");
}

// The user's own list shows a file whose name holds a direction override or control
// codes; no tool reaches it, and the listing of the tools leaves it out.
TEST_F(HostileNames, TheUsersListShowsNamesThatNoToolReaches) {
    // U+202E makes the text after it display from right to left: "gnp.exe" appears as "exe.png",
    // so the whole name looks like evilexe.png although it ends in .exe.
    const std::string override = "evil\u202Egnp.exe";
    // Holds a terminal colour sequence and the bell character, which would act on a terminal if
    // the name were printed unchanged.
    const std::string controls = "bell\x1b[31m\x07.txt";
    write(override, "x\n");
    write(controls, "x\n");
    write("dir\u202E/inner.txt", "x\n");
    // Shown names are still not all names: .env is missing from the expected list below.
    write(".env", "SECRET=1\n");
    write("plain.txt", "x\n");
    auto workspace = open();
    std::vector<std::string> shown;
    for (const auto& file : workspace->listFiles(100, ListedNames::shown)) shown.push_back(file.path);
    // Both lists are sorted, so the test does not depend on where the listing places names with
    // such characters.
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> expected{controls, "dir\u202E/inner.txt", override, "plain.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(workspace->listFiles(100).size(), 1u);
    // Appearing in the user's list gives no access: reading the same name through the workspace is
    // still refused.
    EXPECT_EQ(developmentErrorOf([&] { workspace->readFile(override, 100, false); }), kExcluded);
}

TEST_F(HostileNames, AFifoNamedLikeASourceFileIsRefusedWithoutWaitingForAWriter) {
    write("src/main.c", "int main;\n");
    // Opening a FIFO for reading normally blocks until a writer appears, so a call that opens
    // first and checks the type later would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((project / "src/pipe.c").c_str(), 0644), 0);
    auto workspace = open();
    // Nobody ever opens the other end: each call must answer at once.
    EXPECT_EQ(developmentErrorOf([&] { workspace->readData("src/pipe.c"); }), kNotRegular);
    EXPECT_EQ(developmentErrorOf([&] { workspace->readFile("src/pipe.c", 100, true); }), kNotRegular);
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("src/pipe.c", "x"); }), kNotRegular);
    EXPECT_EQ(developmentErrorOf([&] { workspace->fileMatches("src/pipe.c", ""); }), kNotRegular);
    // Replacing a file by renaming another over it never opens the FIFO, so it would not block but
    // would put a regular file in its place. This path has its own check and message.
    EXPECT_EQ(developmentErrorOf([&] { workspace->atomicWrite("src/pipe.c", "x"); }),
              "Only regular files can be replaced.");
    ASSERT_EQ(workspace->listFiles(100).size(), 1u);
    // Listing and search come across the FIFO while walking the folder and must pass over it
    // without opening it to wait.
    EXPECT_EQ(workspace->search("int", 10), "src/main.c:1: int main;");
    struct stat info {};
    // lstat examines the entry itself. That it is still a FIFO shows that none of the refused
    // writes replaced it.
    ASSERT_EQ(::lstat((project / "src/pipe.c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace tessal::test
