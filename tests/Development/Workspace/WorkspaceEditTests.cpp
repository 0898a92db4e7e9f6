/*
 * Covers the workspace's writes, edits and reverts and the history file that records them. An
 * existing file can be changed only after an editing read that still matches its content, and the
 * workspace's own writes renew that knowledge. Changes are recorded per path with the text from
 * before the first one, which a revert puts back as long as nobody else has touched the file. The
 * history tests build the saved document by hand or reopen the project, to check what is written,
 * what is refused and what several open workspaces share.
 */
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Development/Workspace/DevelopmentChangeHistory.h"
#include "Development/Workspace/DevelopmentUnrecordedChangeError.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/Task.h"

namespace tessal::test {
namespace {

const std::string kCompleteRead =
    "Read the complete current file before editing. It may have changed since the previous read: ";
const std::string kExcerpt = "Read the current file and choose text present in the excerpt before editing.";
const std::string kOnce = "The old text must match exactly once. Include more surrounding source lines.";
const std::string kRevertChanged =
    "The file changed after the agent's edit. Your changes were preserved; inspect it before reverting.";

// Picks out the copies kept of replaced files. Their order is not defined, so a test should index
// the result only where one copy is expected.
std::vector<std::filesystem::path> originals(const std::filesystem::path& runFolder) {
    std::vector<std::filesystem::path> result;
    for (const auto& entry : std::filesystem::directory_iterator(runFolder)) {
        if (entry.path().extension() == ".original") result.push_back(entry.path());
    }
    return result;
}

class WorkspaceWriting : public WorkspaceTest {};

TEST_F(WorkspaceWriting, NewFileNeedsNoReadAndHasNoBefore) {
    auto workspace = open();
    auto change = workspace->writeFile("src/new.c", "int x;\n");
    EXPECT_EQ(read("src/new.c"), "int x;\n");
    EXPECT_EQ(change.before, std::nullopt);
    // A new file is diffed against /dev/null with an empty old range, and no original is kept
    // because there was nothing to save.
    EXPECT_EQ(change.unifiedDiff, "--- /dev/null\n+++ b/src/new.c\n@@ -0,0 +1,1 @@\n+int x;\n");
    EXPECT_TRUE(originals(workspace->storage()).empty());
    EXPECT_EQ(workspace->changes(), std::vector<DevelopmentChange>{change});
}

TEST_F(WorkspaceWriting, ExistingFileNeedsACompleteEditingReadOfTheCurrentContent) {
    write("a.txt", "one\ntwo\n");
    auto workspace = open();
    // Four states are not enough for replacing the file: no read at all, a read not marked for
    // editing, an editing read cut at 3 of 8 bytes, and a complete one that went stale when
    // someone else wrote the file. All give the same sentence, and the foreign text survives.
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("a.txt", "x"); }), kCompleteRead + "a.txt");
    workspace->readFile("a.txt", 100, false);
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("a.txt", "x"); }), kCompleteRead + "a.txt");
    workspace->readFile("a.txt", 3, true);
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("a.txt", "x"); }), kCompleteRead + "a.txt");
    workspace->readFile("a.txt", 100, true);
    write("a.txt", "changed by someone else\n");
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("a.txt", "x"); }), kCompleteRead + "a.txt");
    EXPECT_EQ(read("a.txt"), "changed by someone else\n");

    workspace->readFile("a.txt", 100, true);
    auto first = workspace->writeFile("a.txt", "a\nb\nc\n");
    EXPECT_EQ(first.before, "changed by someone else\n");
    // The copy holds the text found just before the first write. The second write below adds no
    // copy, so the file as it was before the agent's work stays recoverable.
    EXPECT_EQ(originals(workspace->storage()).size(), 1u);
    EXPECT_EQ(readFile(originals(workspace->storage())[0]), "changed by someone else\n");
    // A write counts as a complete read: a second write needs no read, keeps id and before.
    auto second = workspace->writeFile("a.txt", "final\n");
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.before, first.before);
    EXPECT_EQ(workspace->changes().size(), 1u);
    EXPECT_EQ(originals(workspace->storage()).size(), 1u);
}

TEST_F(WorkspaceWriting, ContentLimits) {
    auto workspace = open();
    const std::string refused = "Source writes must be UTF-8 text under 512 KB.";
    // The limit counts in thousands: 512000 bytes pass and 512001 do not.
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("exact.txt", std::string(512000, 'a')); }), "");
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("over.txt", std::string(512001, 'a')); }), refused);
    // The explicit length of 3 is needed, as a string built from the literal alone would end at
    // the NUL and hold just "a".
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("zero.txt", std::string("a\0b", 3)); }), refused);
    // A lone E9 byte at the end is an unfinished UTF-8 sequence, so the text is invalid.
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("bad.txt", "caf\xE9"); }), refused);
    EXPECT_FALSE(exists("over.txt"));
}

// A write whose change history cannot be saved still changed the file; callers tell that
// case apart by its error type, whose sentence stays the one the model is shown.
TEST_F(WorkspaceWriting, AWrittenButUnrecordedChangeHasItsOwnErrorType) {
    write("notes.txt", "old\n");
    auto workspace = open();
    workspace->readFile("notes.txt", 100, true);
    // Puts a folder with a child where the history file belongs, so saving fails although the
    // project itself stays writable.
    std::filesystem::remove_all(workspace->journalURL());
    std::filesystem::create_directories(workspace->journalURL() / "blocker");
    struct Case {
        std::string path;
        std::function<void()> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fresh.c", [&] { workspace->writeFile("fresh.c", "int x;\n"); }, "int x;\n"},
        {"notes.txt", [&] { workspace->editFile("notes.txt", "old", "new"); }, "new\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.path);
        // Stays empty unless the expected error type is caught, so a change that reports nothing
        // fails the comparison below. Another exception type would escape and fail the test too.
        std::optional<std::string> path;
        std::string message;
        try {
            entry.change();
        } catch (const DevelopmentUnrecordedChangeError& error) {
            path = error.path();
            message = error.message();
        }
        EXPECT_EQ(path, entry.path);
        EXPECT_TRUE(message.starts_with("The file was written, but its change history could not be saved: "))
            << message;
        // The new text is on disk despite the error, so a caller must not take this error to mean
        // that nothing happened.
        EXPECT_EQ(read(entry.path), entry.expected);
    }
}

TEST_F(WorkspaceWriting, BinaryFilesAreNotReplaced) {
    write("image.bin", "\xFF\xFE\x01");
    auto workspace = open();
    // FF cannot occur in UTF-8, so the read fails and leaves no record of a complete read. That is
    // why the write after it is refused with the usual sentence.
    EXPECT_NE(developmentErrorOf([&] { workspace->readFile("image.bin", 100, true); }), "");
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("image.bin", "x"); }), kCompleteRead + "image.bin");
}

TEST(WorkspaceDiff, Format) {
    // The header counts lines: two removed and three added give "-1,2 +1,3". The final "z" has no
    // newline in the text but still gets one in the diff.
    EXPECT_EQ(DevelopmentWorkspace::diff("p", std::string("a\nb\n"), "x\ny\nz"),
              "--- a/p\n+++ b/p\n@@ -1,2 +1,3 @@\n-a\n-b\n+x\n+y\n+z\n");
    // An empty side has the range 0,0, and equal texts give an empty diff without headers.
    EXPECT_EQ(DevelopmentWorkspace::diff("p", std::nullopt, ""), "--- /dev/null\n+++ b/p\n@@ -0,0 +0,0 @@\n");
    EXPECT_EQ(DevelopmentWorkspace::diff("p", std::string("same"), "same"), "");
    // The carriage return is part of the line and is kept, so a change of line endings remains
    // visible.
    EXPECT_EQ(DevelopmentWorkspace::diff("p", std::string("a\r\n"), ""), "--- a/p\n+++ b/p\n@@ -1,1 +0,0 @@\n-a\r\n");
}

class WorkspaceEditing : public WorkspaceTest {};

TEST_F(WorkspaceEditing, EditsSeenTextExactlyOnce) {
    write("a.c", "int a = 1;\nint b = 1;\nint c = 2;\n");
    auto workspace = open();
    // Editing has its own refusals. Text that was never read, an empty search text and text absent
    // from the file all give the excerpt message; "= 1;" was seen but occurs twice, so it gets the
    // one about matching once. None of these attempts alters the file.
    EXPECT_EQ(developmentErrorOf([&] { workspace->editFile("a.c", "int c", "int d"); }), kExcerpt);
    workspace->readFile("a.c", 1000, true);
    EXPECT_EQ(developmentErrorOf([&] { workspace->editFile("a.c", "", "x"); }), kExcerpt);
    EXPECT_EQ(developmentErrorOf([&] { workspace->editFile("a.c", "= 1;", "= 3;"); }), kOnce);
    EXPECT_EQ(developmentErrorOf([&] { workspace->editFile("a.c", "int z", "x"); }), kExcerpt);
    EXPECT_EQ(read("a.c"), "int a = 1;\nint b = 1;\nint c = 2;\n");
    auto change = workspace->editFile("a.c", "int c = 2;", "int c = 3;");
    EXPECT_EQ(read("a.c"), "int a = 1;\nint b = 1;\nint c = 3;\n");
    EXPECT_EQ(change.before, "int a = 1;\nint b = 1;\nint c = 2;\n");
    // The write counts as a complete read.
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("a.c", "whole\n"); }), "");

    // The word "whole" was in the text last written by the workspace, but the file on disk has
    // changed since, so that knowledge no longer counts.
    write("a.c", "someone else\n");
    EXPECT_EQ(developmentErrorOf([&] { workspace->editFile("a.c", "whole", "x"); }), kExcerpt);
}

TEST_F(WorkspaceEditing, AnExcerptStaysAnExcerptAcrossEdits) {
    std::string text = "alpha\nbeta\n" + std::string(200, 'z') + "\nomega\n";
    write("a.txt", text);
    auto workspace = open();
    // Twenty characters cover "alpha\nbeta\n", which is 11, and nine of the z's. So "omega" exists
    // in the file but was not seen.
    workspace->readFile("a.txt", 20, true);
    EXPECT_EQ(developmentErrorOf([&] { workspace->editFile("a.txt", "omega", "x"); }), kExcerpt);
    // The remembered excerpt is updated with each edit: "ALPHA" can be matched next without
    // another read, even together with the neighbouring "beta".
    workspace->editFile("a.txt", "alpha", "ALPHA");
    workspace->editFile("a.txt", "ALPHA\nbeta", "gamma");
    EXPECT_EQ(read("a.txt"), "gamma\n" + std::string(200, 'z') + "\nomega\n");
    // Edits do not turn an excerpt into a complete read, as most of the z's and the last line are
    // still unseen. Replacing the whole file would discard text the agent has not looked at.
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("a.txt", "x"); }), kCompleteRead + "a.txt");
}

TEST_F(WorkspaceEditing, BeginningATaskForgetsReads) {
    write("a.txt", "abc");
    auto workspace = open();
    workspace->readFile("a.txt", 100, true);
    // The file itself is unchanged here; what is lost is the record of having read it, so both
    // editing and replacing need a new read.
    workspace->beginTaskReadScope();
    EXPECT_EQ(developmentErrorOf([&] { workspace->editFile("a.txt", "b", "x"); }), kExcerpt);
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("a.txt", "x"); }), kCompleteRead + "a.txt");
}

TEST_F(WorkspaceEditing, CancelledWriteChangesNothing) {
    write("a.txt", "abc");
    auto workspace = open();
    std::stop_source stop;
    stop.request_stop();
    // The stop is already requested when the write begins, so it has to be noticed before the file
    // is created or a change recorded.
    EXPECT_THROW(task::withStopToken(stop.get_token(), [&] { workspace->writeFile("new.txt", "x"); }),
                 CancellationError);
    EXPECT_FALSE(exists("new.txt"));
    EXPECT_TRUE(workspace->changes().empty());
}

class WorkspaceReverting : public WorkspaceTest {};

TEST_F(WorkspaceReverting, RestoresOrRemovesAndRefusesChangedFiles) {
    write("old.txt", "before\n");
    auto workspace = open();
    workspace->readFile("old.txt", 100, true);
    workspace->writeFile("old.txt", "after\n");
    workspace->writeFile("created.txt", "new\n");

    // A change without earlier text is reverted by deleting the file; one with earlier text is
    // reverted by writing that text back. Either way its record is dropped.
    workspace->revert("created.txt");
    EXPECT_FALSE(exists("created.txt"));
    workspace->revert("old.txt");
    EXPECT_EQ(read("old.txt"), "before\n");
    EXPECT_TRUE(workspace->changes().empty());
    // The restored text counts as completely read.
    EXPECT_EQ(developmentErrorOf([&] { workspace->writeFile("old.txt", "again\n"); }), "");

    // The current text is now neither what the workspace wrote nor what it replaced, so reverting
    // would destroy the user's work. The refused revert also keeps its record, so the change can
    // still be inspected.
    write("old.txt", "user edit\n");
    EXPECT_EQ(developmentErrorOf([&] { workspace->revert("old.txt"); }), kRevertChanged);
    EXPECT_EQ(read("old.txt"), "user edit\n");
    EXPECT_EQ(workspace->changes().size(), 1u);
    // A path without a recorded change is refused with the same sentence.
    EXPECT_EQ(developmentErrorOf([&] { workspace->revert("never.txt"); }), kRevertChanged);
}

class WorkspaceHistory : public WorkspaceTest {
protected:
    // Works out the location separately from the workspace: the folder name is a hash of the
    // project's path. The path is made canonical first, because another spelling of the same
    // folder would give another hash and so another file.
    std::filesystem::path journal() {
        auto key = DevelopmentWorkspace::hash(std::filesystem::canonical(project).string());
        return storageRoot / "DevelopmentProjects" / key / "changes.json";
    }
    // Writes the document without going through a workspace, so invalid ones can be planted. The
    // folders are created here because no workspace may have been opened yet.
    void writeJournal(const nlohmann::json& document) {
        std::filesystem::create_directories(journal().parent_path());
        writeFile(journal(), document.dump());
    }
    // A valid envelope for this project, so that a case built with it can fail only because of its
    // entries.
    nlohmann::json document(const nlohmann::json& changes) {
        return {{"schemaVersion", 1}, {"rootPath", std::filesystem::canonical(project).string()}, {"changes", changes}};
    }
    nlohmann::json entry(const std::string& path, const std::string& after) {
        return {{"id", Uuid::random().text()}, {"path", path}, {"after", after}, {"unifiedDiff", ""}};
    }
};

TEST_F(WorkspaceHistory, SavedFileIsSortedPrettyAndPrivateAndLoadsAgain) {
    {
        // The workspace is released at the end of this block, so the reopened one below has to
        // load its changes from disk.
        auto workspace = open();
        workspace->writeFile("b.txt", "b/1\n");
        workspace->writeFile("B.txt", "B\n");
        workspace->writeFile("a.txt", "a\n");
    }
    auto saved = readFile(journal());
    auto parsed = nlohmann::json::parse(saved);
    std::vector<std::string> keys;
    for (auto& [key, value] : parsed.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"changes", "rootPath", "schemaVersion"}));
    std::vector<std::string> order;
    for (const auto& change : parsed["changes"]) order.push_back(change["path"]);
    // Paths are sorted by byte value: "B" (42 hex) comes before "a" (61 hex), which comes before
    // "b". A sort that ignored case would put a.txt first.
    EXPECT_EQ(order, (std::vector<std::string>{"B.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(parsed["changes"][0].dump(), nlohmann::json::parse(parsed["changes"][0].dump()).dump());
    // An indented line shows that the file is laid out for reading rather than written on one
    // line.
    EXPECT_NE(saved.find("\n  "), std::string::npos);
    EXPECT_NE(saved.find("b/1"), std::string::npos);  // "/" is not escaped
    EXPECT_FALSE(parsed["changes"][0].contains("before"));
    struct stat info {};
    ASSERT_EQ(::stat(journal().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto reopened = open();
    auto changes = reopened->changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].path, "B.txt");
    reopened->revert("a.txt");  // the written hashes were loaded as well
    EXPECT_FALSE(exists("a.txt"));
}

TEST(WorkspaceHistoryFile, EncodingIsTheSortedPrettyDocument) {
    // A fixed id is used because the whole encoded text is compared, character by character.
    auto id = *Uuid::parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
    // One change has earlier text and the other has none, so the expected text shows "before" in
    // the first entry and no such key in the second. The accented letter is written as plain UTF-8
    // and not as an escape, and the document ends without a newline.
    std::vector<DevelopmentChange> changes = {
        {id, "a/b.txt", std::string("x\n"), "y\u00e9\n", "diff"},
        {id, "new.txt", std::nullopt, "", ""},
    };
    EXPECT_EQ(DevelopmentChangeHistory::encode("/p/root", changes),
              "{\n"
              "  \"changes\": [\n"
              "    {\n"
              "      \"after\": \"y\u00e9\\n\",\n"
              "      \"before\": \"x\\n\",\n"
              "      \"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\",\n"
              "      \"path\": \"a/b.txt\",\n"
              "      \"unifiedDiff\": \"diff\"\n"
              "    },\n"
              "    {\n"
              "      \"after\": \"\",\n"
              "      \"id\": \"0F8FAD5B-D9CB-469F-A165-70867728950E\",\n"
              "      \"path\": \"new.txt\",\n"
              "      \"unifiedDiff\": \"\"\n"
              "    }\n"
              "  ],\n"
              "  \"rootPath\": \"/p/root\",\n"
              "  \"schemaVersion\": 1\n"
              "}");
}

TEST_F(WorkspaceHistory, InvalidFilesArePreserved) {
    const std::string invalid =
        "Project history has an invalid version, root or duplicate file paths. The existing history was preserved.";
    const std::string unsafe =
        "Project history contains an unsafe file path or oversized source file. The existing history was preserved.";
    auto root = std::filesystem::canonical(project).string();
    struct Case {
        nlohmann::json document;
        std::string message;
    };
    // The root is compared as text, so even a trailing slash makes it a different one. The unsafe
    // entries include an empty path component, an absolute path, a parent step and a hidden name,
    // and the last holds one byte more than a source file may.
    std::vector<Case> cases = {
        {{{"schemaVersion", 2}, {"rootPath", root}, {"changes", nlohmann::json::array()}}, invalid},
        {{{"schemaVersion", 1}, {"rootPath", root + "/"}, {"changes", nlohmann::json::array()}}, invalid},
        {document(nlohmann::json::array({entry("a", "x"), entry("a", "y")})), invalid},
        {document(nlohmann::json::array({entry("a//b", "x")})), unsafe},
        {document(nlohmann::json::array({entry("/etc/passwd", "x")})), unsafe},
        {document(nlohmann::json::array({entry("../a", "x")})), unsafe},
        {document(nlohmann::json::array({entry("config/.env", "x")})), unsafe},
        {document(nlohmann::json::array({entry("big.txt", std::string(512001, 'a'))})), unsafe},
    };
    for (const auto& c : cases) {
        writeJournal(c.document);
        // Opening must fail without rewriting the file, so its bytes are compared before and
        // after.
        auto before = readFile(journal());
        EXPECT_EQ(developmentErrorOf([&] { open(); }), c.message) << c.document.dump().substr(0, 200);
        EXPECT_EQ(readFile(journal()), before);
    }
    // At exactly 512000 bytes the entry loads, although exact.txt does not exist in the project.
    writeJournal(document(nlohmann::json::array({entry("exact.txt", std::string(512000, 'a'))})));
    EXPECT_EQ(open()->changes().size(), 1u);

    // Text that is not JSON raises a decoding error instead of a development error, and is left in
    // place as well.
    writeFile(journal(), "{not json");
    EXPECT_THROW(open(), DecodingError);
    EXPECT_EQ(readFile(journal()), "{not json");
}

TEST_F(WorkspaceHistory, ALinkedHistoryFileIsRefused) {
    // The document is valid and stays reachable through the link, so only the link itself can be
    // the reason for the refusal.
    writeJournal(document(nlohmann::json::array()));
    auto real = journal().parent_path() / "real.json";
    std::filesystem::rename(journal(), real);
    std::filesystem::create_symlink(real, journal());
    EXPECT_EQ(developmentErrorOf([&] { open(); }), "Project history must not be a symbolic link.");
}

TEST_F(WorkspaceHistory, WorkspacesOfOneProjectShareTheHistory) {
    // Both are open at the same time and each records its own file, so a workspace that saved just
    // its own changes would lose the other's.
    auto first = open();
    auto second = open();
    first->writeFile("one.txt", "1\n");
    second->writeFile("two.txt", "2\n");
    // A revert in one workspace keeps what the other recorded, in memory and on disk.
    first->revert("one.txt");
    EXPECT_EQ(second->changes().size(), 1u);
    EXPECT_EQ(first->changes().size(), 1u);
    // Both workspaces are released before reopening, so the last check reads what was saved and
    // not what was still held in memory.
    second.reset();
    first.reset();
    auto reopened = open();
    ASSERT_EQ(reopened->changes().size(), 1u);
    EXPECT_EQ(reopened->changes()[0].path, "two.txt");
}

}  // namespace
}  // namespace tessal::test
