/*
 * Tests the Office workspace on real files in a temporary project: which paths it accepts, what it
 * reads as input and how it publishes results. Refusals are compared with their exact sentence,
 * and an empty string from developmentErrorOf stands for success. Publishing goes through a hidden
 * temporary entry that is later renamed, and the last tests act in that gap. For this a watcher
 * thread waits for the entry to appear, then creates a rival destination or requests a stop.
 * Folder listings include hidden names, so leftovers of a failed publication would show.
 */
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "Development/Office/TessalOfficeLimits.h"
#include "Development/Office/TessalOfficeWorkspace.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/SafeFile.h"
#include "Platform/Task.h"

namespace tessal::test {
namespace {

class OfficeWorkspace : public WorkspaceTest {
protected:
    // Gives a new workspace on each call, so no test can depend on state kept from an earlier
    // call.
    TessalOfficeWorkspace office() const { return TessalOfficeWorkspace(project); }

    // Entries of a project folder, hidden ones included.
    std::vector<std::string> entries(const std::string& relative = {}) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(project / relative)) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no defined order; sorting lets the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A file of `size` zero bytes, made without writing them.
    void writeSparse(const std::string& relative, std::size_t size) {
        auto path = project / relative;
        std::filesystem::create_directories(path.parent_path());
        FileDescriptor file = safe_file::openAt(AT_FDCWD, path.string(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Growing an empty file with ftruncate yields zero bytes without storing them, which keeps
        // the 64 MiB inputs cheap.
        ASSERT_EQ(::ftruncate(file.get(), static_cast<off_t>(size)), 0);
    }
};

// Runs `action` once the first hidden temporary entry appears in `folder`.
class TemporaryEntryWatcher {
public:
    // The watch is in place before the thread starts and before the constructor returns. An entry
    // created right afterwards is queued by the kernel, so it is not missed even if the thread has
    // not reached its first read. Only direct children of the folder are reported, which is where
    // the temporary entry appears.
    TemporaryEntryWatcher(const std::filesystem::path& folder, std::function<void()> action) : folder_(folder) {
        fd_ = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE);
        thread_ = std::thread([this, action = std::move(action)] {
            // The bytes are read as inotify_event structures, so the buffer needs their alignment.
            alignas(inotify_event) char buffer[4096];
            for (;;) {
                ssize_t count = ::read(fd_, buffer, sizeof buffer);
                if (count <= 0) return;
                // One read may deliver several events of different lengths. Each is a fixed header
                // followed by len bytes of padded name, so the next one starts at the sum of both.
                for (char* at = buffer; at < buffer + count;) {
                    auto* event = reinterpret_cast<inotify_event*>(at);
                    if (event->len > 0 && std::string(event->name).rfind(".tessal-office-", 0) == 0) {
                        // The wake entry matches the same prefix, so the flag is what tells it
                        // from a real one. Returning after the first match means the action runs
                        // at most once.
                        if (!finished_) action();
                        return;
                    }
                    at += sizeof(inotify_event) + event->len;
                }
            }
        });
    }
    // Wakes a watcher that saw nothing with an entry of its own, and removes it.
    ~TemporaryEntryWatcher() {
        // The flag must be set before the wake file is created; otherwise the thread could take
        // that file for a temporary entry and run the action.
        finished_ = true;
        auto wake = folder_ / ".tessal-office-wake";
        writeFile(wake, "");
        // Join first: the thread still uses the descriptor and the flag. The wake file is then
        // removed so that later listings of the folder do not contain it.
        thread_.join();
        std::filesystem::remove(wake);
        ::close(fd_);
    }

private:
    std::filesystem::path folder_;
    std::atomic<bool> finished_{false};
    int fd_ = -1;
    std::thread thread_;
};

TEST_F(OfficeWorkspace, PathRuleRefusesHiddenSecretGeneratedAndEmptyComponents) {
    write("docs/report.docx", "x");
    const std::string relative = "Use a relative Office path inside the selected project.";
    const std::string hidden =
        "Hidden, secret, generated and parent-directory paths cannot be used for Office processing.";
    struct Case {
        std::string path;
        std::string message;
    };
    // Absolute and overlong paths (4097 characters here) get the first message. The rest are
    // judged component by component: "docs//report.docx" has an empty one in the middle and
    // "docs/" one at the end. Names are compared without regard to case, as BUILD, Node_Modules
    // and tokens.JSON show, and a tab is refused as well. The missing parent comes last because
    // its name is fine and only the folder is absent.
    std::vector<Case> cases = {
        {"/etc/passwd", relative},
        {std::string(4097, 'a'), relative},
        {"", hidden},
        {"docs//report.docx", hidden},
        {"docs/", hidden},
        {"./docs/report.docx", hidden},
        {"docs/../report.docx", hidden},
        {".git/config", hidden},
        {"BUILD/out.pdf", hidden},
        {"Node_Modules/a.pdf", hidden},
        {"docs/Credentials.json", hidden},
        {"docs/secrets.prod.pdf", hidden},
        {"docs/tokens.JSON", hidden},
        {"docs/a\tb.pdf", hidden},
        {"missing/out.pdf", "The parent folder must already exist inside this project and contain no symbolic links."},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(developmentErrorOf([&] { office().validateDestination(item.path); }), item.message) << item.path;
    }
    EXPECT_EQ(developmentErrorOf([&] { office().validateDestination("docs/report.pdf"); }), "");
    EXPECT_EQ(developmentErrorOf([&] { office().validateDestination("docs/report.docx"); }),
              "Choose a new output path. Office processing never replaces an existing file or folder.");
    // The path itself is valid here, so the message can only come from the missing project root.
    EXPECT_EQ(developmentErrorOf([&] { TessalOfficeWorkspace(temp.path() / "gone").validateDestination("a.pdf"); }),
              "The selected project folder is unavailable.");
}

TEST_F(OfficeWorkspace, LinksAreNeverFollowed) {
    write("real/report.docx", "data");
    std::filesystem::create_directory_symlink(project / "real", project / "linked");
    std::filesystem::create_symlink(project / "real/report.docx", project / "report.docx");
    // A link among the parent folders and a link as the file itself are refused with different
    // sentences. The read through the real path at the end shows that the links were the reason.
    EXPECT_EQ(developmentErrorOf([&] { office().snapshot("linked/report.docx"); }),
              "The parent folder must already exist inside this project and contain no symbolic links.");
    EXPECT_EQ(developmentErrorOf([&] { office().snapshot("report.docx"); }),
              "Choose a regular Office file inside this project.");
    // A dangling link still counts as something that exists.
    std::filesystem::create_symlink(project / "nowhere", project / "out.pdf");
    EXPECT_EQ(developmentErrorOf([&] { office().validateDestination("out.pdf"); }),
              "Choose a new output path. Office processing never replaces an existing file or folder.");
    EXPECT_EQ(office().snapshot("real/report.docx"), "data");
}

TEST_F(OfficeWorkspace, InputsUpTo64MiBAreRead) {
    // The two sizes sit on either side of the limit: 67108864 bytes are read, one more is refused.
    writeSparse("exact.xlsx", TessalOfficeLimits::maximumInputBytes);
    writeSparse("over.xlsx", TessalOfficeLimits::maximumInputBytes + 1);
    write("empty.xlsx", "");
    std::filesystem::create_directory(project / "folder.xlsx");
    EXPECT_EQ(office().snapshot("exact.xlsx").size(), TessalOfficeLimits::maximumInputBytes);
    // An empty input is accepted, although an empty artifact is refused when publishing.
    EXPECT_EQ(office().snapshot("empty.xlsx"), "");
    const std::string refused = "Office inputs must be regular files no larger than 64 MiB.";
    EXPECT_EQ(developmentErrorOf([&] { office().snapshot("over.xlsx"); }), refused);
    // A folder shares the message of the oversized file, while a missing name gets the one about
    // choosing a regular file.
    EXPECT_EQ(developmentErrorOf([&] { office().snapshot("folder.xlsx"); }), refused);
    EXPECT_EQ(developmentErrorOf([&] { office().snapshot("missing.xlsx"); }),
              "Choose a regular Office file inside this project.");
}

TEST_F(OfficeWorkspace, PublicationRulesOnArtifacts) {
    std::filesystem::create_directory(project / "out");
    auto artifact = [](std::string name, std::size_t size = 1) {
        return TessalOfficeArtifact(std::move(name), std::string(size, 'x'));
    };
    std::vector<TessalOfficeArtifact> twenty;
    // Twenty artifacts is the largest count accepted; the copy with one more is refused.
    for (int index = 1; index <= 20; ++index) twenty.push_back(artifact("page-" + std::to_string(index) + ".png"));
    auto twentyOne = twenty;
    twentyOne.push_back(artifact("page-21.png"));
    // Refused before anything is written, so the bytes are never stored.
    std::vector<TessalOfficeArtifact> overAllowance = {artifact("a.png", TessalOfficeLimits::maximumOutputBytes / 2),
                                                       artifact("b.png", TessalOfficeLimits::maximumOutputBytes / 2),
                                                       artifact("c.png")};
    const std::string invalid = "The Office engine returned invalid or oversized output.";
    struct Case {
        std::string label;
        TessalOfficePublication publication;
        std::string message;
    };
    // The flag, not the number of artifacts, decides between file and folder: one artifact may be
    // published as a folder, two may not be published as a file. Names are compared exactly, so
    // a.png twice is refused while a.png with A.png passes. The oversized case adds one byte to
    // two halves of the allowance, so the sum is what breaks the rule, not a single artifact.
    std::vector<Case> cases = {
        {"none", {"out/none", {}, true}, invalid},
        {"two as a file", {"out/two.pdf", {artifact("a.pdf"), artifact("b.pdf")}, false}, invalid},
        {"twenty-one", {"out/many", twentyOne, true}, invalid},
        {"empty data", {"out/empty.pdf", {artifact("a.pdf", 0)}, false}, invalid},
        {"hidden name", {"out/hidden", {artifact(".a.png")}, true}, invalid},
        {"same names", {"out/same", {artifact("a.png"), artifact("a.png")}, true}, invalid},
        {"over 128 MiB", {"out/large", overAllowance, true}, invalid},
        {"twenty", {"out/twenty", twenty, true}, ""},
        {"one in a folder", {"out/single", {artifact("page-0001.png")}, true}, ""},
        {"names differing in case", {"out/cases", {artifact("a.png"), artifact("A.png")}, true}, ""},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(developmentErrorOf([&] { office().publish(item.publication); }), item.message) << item.label;
    }
    // Just the three accepted cases remain, and since hidden names are listed too, the refused
    // ones left no temporary entry.
    EXPECT_EQ(entries("out"), (std::vector<std::string>{"cases", "single", "twenty"}));
    EXPECT_EQ(entries("out/single"), std::vector<std::string>{"page-0001.png"});
    struct stat info {};
    ASSERT_EQ(::stat((project / "out/twenty/page-1.png").c_str(), &info), 0);
    // Published files are readable and writable by their owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(OfficeWorkspace, PublishesExactly128MiB) {
    std::filesystem::create_directory(project / "out");
    // Two halves of 64 MiB add up to the allowance exactly, which must still pass; the same sum
    // plus one byte is refused in the previous test.
    const std::string half(TessalOfficeLimits::maximumOutputBytes / 2, 'x');
    EXPECT_EQ(office().publish({"out/full", {{"a.png", half}, {"b.png", half}}, true}),
              (std::vector<std::string>{"out/full/a.png", "out/full/b.png"}));
    EXPECT_EQ(std::filesystem::file_size(project / "out/full/b.png"), half.size());
}

TEST_F(OfficeWorkspace, PublishesOneFileOrAFolderAndNeverReplaces) {
    std::filesystem::create_directory(project / "out");
    write("out/taken.pdf", "old");
    // For a single file the artifact's own name is dropped: document.pdf ends up as
    // out/report.pdf.
    auto paths = office().publish({"out/report.pdf", {{"document.pdf", "%PDF-1.7"}}, false});
    EXPECT_EQ(paths, std::vector<std::string>{"out/report.pdf"});
    EXPECT_EQ(read("out/report.pdf"), "%PDF-1.7");
    // The returned paths follow the order of the artifacts given, not the order of their names.
    paths = office().publish({"out/pages", {{"page-0002.png", "b"}, {"page-0001.png", "a"}}, true});
    EXPECT_EQ(paths, (std::vector<std::string>{"out/pages/page-0002.png", "out/pages/page-0001.png"}));
    EXPECT_EQ(developmentErrorOf([&] {
                  office().publish({"out/taken.pdf", {{"document.pdf", "new"}}, false});
              }),
              "Choose a new output path. Office processing never replaces an existing file or folder.");
    EXPECT_EQ(read("out/taken.pdf"), "old");
    EXPECT_EQ(entries("out"), (std::vector<std::string>{"pages", "report.pdf", "taken.pdf"}));
}

TEST_F(OfficeWorkspace, DestinationCreatedWhileWritingMakesTheRenameFail) {
    std::filesystem::create_directory(project / "out");
    // Writing 48 MiB gives the watcher time to act between the temporary entry's creation and the
    // rename. Two such pages make 96 MiB, still within the allowance, so the size is not what
    // fails.
    const std::string large(48u << 20, 'x');
    {
        TemporaryEntryWatcher watcher(project / "out", [&] { writeFile(project / "out/report.pdf", "theirs"); });
        EXPECT_EQ(developmentErrorOf([&] {
                      office().publish({"out/report.pdf", {{"document.pdf", large}}, false});
                  }),
                  "The output destination changed or already exists. Existing files were preserved.");
    }
    {
        // The rival folder is empty on purpose: a plain rename may replace an empty directory, so
        // publishing has to refuse even that.
        TemporaryEntryWatcher watcher(project / "out",
                                      [&] { std::filesystem::create_directory(project / "out/pages"); });
        EXPECT_EQ(developmentErrorOf([&] {
                      office().publish({"out/pages", {{"page-0001.png", large}, {"page-0002.png", large}}, true});
                  }),
                  "The preview destination changed or already exists. Existing files were preserved.");
    }
    EXPECT_EQ(read("out/report.pdf"), "theirs");
    EXPECT_TRUE(std::filesystem::is_empty(project / "out/pages"));
    // Both watchers are gone by now, along with their wake files, so a hidden name here could only
    // be a leftover of publishing.
    EXPECT_EQ(entries("out"), (std::vector<std::string>{"pages", "report.pdf"}));
}

TEST_F(OfficeWorkspace, CancellationLeavesNothing) {
    std::filesystem::create_directory(project / "out");
    const std::string large(32u << 20, 'x');
    // A single file and a folder are both interrupted after their temporary entry exists, so each
    // has something to clean up. Two pages of 32 MiB stay below the allowance, which leaves the
    // stop request as the only reason to fail.
    for (bool isDirectory : {false, true}) {
        // Declared before the watcher, whose action refers to it: the watcher is destroyed first
        // and joins its thread while the source still exists.
        std::stop_source source;
        TemporaryEntryWatcher watcher(project / "out", [&] { source.request_stop(); });
        std::vector<TessalOfficeArtifact> artifacts = {{"page-0001.png", large}};
        if (isDirectory) artifacts.push_back({"page-0002.png", large});
        EXPECT_THROW(task::withStopToken(source.get_token(),
                                         [&] {
                                             office().publish({"out/result", artifacts, isDirectory});
                                         }),
                     CancellationError);
    }
    // Here the stop comes before the call, so publishing must give up without waiting for a
    // temporary entry.
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_THROW(task::withStopToken(cancelled.get_token(),
                                     [&] {
                                         office().publish({"out/result", {{"a.png", "x"}}, true});
                                     }),
                 CancellationError);
    EXPECT_TRUE(entries("out").empty());
}

}  // namespace
}  // namespace tessal::test
