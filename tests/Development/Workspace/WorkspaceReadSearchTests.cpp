/*
 * Checks how a workspace lists, reads, compares and searches project files, mainly at the limits
 * where results are cut or refused. Tests write files through the fixture, open the workspace and
 * compare complete results, so order, line numbers and notices all count as behaviour. Listing and
 * search share a sorted order, and reading for editing leaves state in the workspace that later
 * edit checks depend on.
 */
#include "Development/WorkspaceTestSupport.h"

namespace tessal::test {
namespace {

class WorkspaceListing : public WorkspaceTest {};

std::vector<std::string> paths(const std::vector<DevelopmentFile>& files) {
    std::vector<std::string> result;
    for (const auto& file : files) result.push_back(file.path);
    return result;
}

// The expected order ignores letter case and compares digit runs as numbers, so "README.md" falls
// between "exact.txt" and "src", and "file2.c" precedes "file10.c". Excluded names, links to files
// or folders, and files over 512,000 bytes are left out without an error.
TEST_F(WorkspaceListing, ListsAllowedFilesInFileManagerOrder) {
    write("src/file10.c", "ten");
    write("src/file2.c", "two");
    write("README.md", "readme");
    write(".gitignore", "*.o");
    write("Zeta.txt", "z");
    write("alpha.txt", "a");
    write(".git/config", "x");
    write("node_modules/pkg/index.js", "x");
    write("build/out.o", "x");
    write(".hidden/file.txt", "x");
    write("src/.env", "SECRET=1");
    write("logs/app.log", "x");
    write("big.txt", std::string(512001, 'b'));
    write("exact.txt", std::string(512000, 'e'));
    std::filesystem::create_symlink(project / "README.md", project / "link.md");
    std::filesystem::create_directory_symlink(project / "src", project / "linkdir");

    auto files = open()->listFiles(100);
    EXPECT_EQ(paths(files), (std::vector<std::string>{".gitignore", "alpha.txt", "exact.txt", "README.md",
                                                      "src/file2.c", "src/file10.c", "Zeta.txt"}));
    EXPECT_EQ(files[2].size, 512000);
    EXPECT_EQ(files[2].name(), "exact.txt");
}

TEST_F(WorkspaceListing, LimitIsClampedAndTheWalkIsOrdered) {
    for (int i = 0; i < 30; ++i) write("f" + std::to_string(i) + ".txt", "x");
    auto workspace = open();
    // Limits below 1 are raised to 1, so neither zero nor a negative number means "none" or "no
    // limit".
    EXPECT_EQ(workspace->listFiles(0).size(), 1u);
    EXPECT_EQ(workspace->listFiles(-5).size(), 1u);
    // A listing cut short holds the first files of the sorted walk.
    EXPECT_EQ(paths(workspace->listFiles(3)), (std::vector<std::string>{"f0.txt", "f1.txt", "f2.txt"}));
    EXPECT_EQ(workspace->listFiles(5000).size(), 30u);
}

TEST_F(WorkspaceListing, StopsAtTwoThousandFiles) {
    // Five files more than the cap, with a requested limit well above it, so the result of 2,000
    // can come from neither the folder's contents nor the argument. Empty files count too.
    for (int i = 0; i < 2005; ++i) write("many/" + std::to_string(i), "");
    EXPECT_EQ(open()->listFiles(5000).size(), 2000u);
}

class WorkspaceReading : public WorkspaceTest {};

// The limit counts bytes, with 0 raised to 1, and the notice appears when something was cut off.
// The text has 787 bytes and ends in a two-byte "é". A limit of 786 would keep half of that
// letter, so 785 bytes are returned, followed by the notice.
TEST_F(WorkspaceReading, ExcerptAndBookkeeping) {
    std::string text;
    for (int i = 0; i < 99; ++i) text += "line " + std::to_string(i) + "\n";
    text += "caf\xC3\xA9";
    write("a.txt", text);
    auto workspace = open();
    EXPECT_EQ(workspace->readFile("a.txt", 0, false),
              text.substr(0, 1) + "\n" + "[Excerpt truncated. Read the full file before replacing it.]");
    EXPECT_EQ(workspace->readFile("a.txt", 1'000'000, false), text);
    // A cut inside "é" drops the partial character.
    auto cut = text.size() - 1;
    EXPECT_EQ(workspace->readFile("a.txt", static_cast<std::int64_t>(cut), false),
              text.substr(0, cut - 1) + "\n[Excerpt truncated. Read the full file before replacing it.]");

    // An excerpt read for editing allows edits inside it, never a whole write.
    workspace->readFile("a.txt", 20, true);
    // Any refusal will do here, so the test does not tie itself to the wording.
    EXPECT_NE(developmentErrorOf([&] { workspace->writeFile("a.txt", "new"); }), "");
    EXPECT_EQ(developmentErrorOf([&] { workspace->validateUnchangedEdit("a.txt", "line 0"); }), "");
    EXPECT_EQ(developmentErrorOf([&] { workspace->validateUnchangedEdit("a.txt", "line 50"); }),
              "Read the current file and choose text present in the excerpt before editing.");
}

TEST_F(WorkspaceReading, RefusesNonTextAndMissingFiles) {
    // The length of 9 keeps the NUL inside the content. NUL is valid UTF-8, so decoding alone
    // would not refuse this file.
    write("zero.txt", std::string("text\0more", 9));
    write("latin1.txt", "caf\xE9");
    auto workspace = open();
    EXPECT_EQ(developmentErrorOf([&] { workspace->readFile("zero.txt", 100, false); }),
              "This file is not supported UTF-8 source text.");
    EXPECT_EQ(developmentErrorOf([&] { workspace->readFile("latin1.txt", 100, false); }),
              "This file is not supported UTF-8 source text.");
    // readData returns an empty optional for a missing file; readFile turns the same situation
    // into an error that names the path.
    EXPECT_EQ(developmentErrorOf([&] { workspace->readFile("dir/missing.txt", 100, false); }),
              "The file does not exist: dir/missing.txt");
}

TEST_F(WorkspaceReading, ComparesContentAndRecordedHashes) {
    write("a.txt", "abc");
    auto workspace = open();
    EXPECT_TRUE(workspace->fileMatches("a.txt", "abc"));
    EXPECT_FALSE(workspace->fileMatches("a.txt", "abd"));
    // A missing file does not match empty content, so callers can tell "absent" from "empty".
    EXPECT_FALSE(workspace->fileMatches("missing.txt", ""));
    auto digest = DevelopmentWorkspace::hash("abc");
    EXPECT_TRUE(workspace->fileMatchesRecordedHash("a.txt", digest));
    std::string upper = digest;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Digests are compared as exact text, which is why hash() has to keep producing lower-case
    // hex.
    EXPECT_FALSE(workspace->fileMatchesRecordedHash("a.txt", upper));
    EXPECT_FALSE(workspace->fileMatchesRecordedHash("missing.txt", digest));
}

class WorkspaceSearching : public WorkspaceTest {};

TEST_F(WorkspaceSearching, QueryLengthBoundaries) {
    write("a.txt", std::string(500, 'q'));
    auto workspace = open();
    // The query matches in full, though the line shown is cut to 400 characters: matching runs on
    // more text than is displayed.
    EXPECT_EQ(workspace->search(std::string(500, 'q'), 10), "a.txt:1: " + std::string(400, 'q'));
    const std::string refused = "Use a nonempty search query under 500 characters.";
    EXPECT_EQ(developmentErrorOf([&] { workspace->search(std::string(501, 'q'), 10); }), refused);
    EXPECT_EQ(developmentErrorOf([&] { workspace->search("", 10); }), refused);
    // Characters, not bytes: 500 two-byte letters pass.
    std::string accented;
    for (int i = 0; i < 500; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(developmentErrorOf([&] { workspace->search(accented, 10); }), "");
}

TEST_F(WorkspaceSearching, LineNumbersResultLimitsAndCase) {
    write("crlf.txt", "first\r\nSecond HIT\r\n");
    std::string many;
    for (int i = 0; i < 120; ++i) many += "hit " + std::to_string(i) + "\n";
    write("many.txt", many);
    // The literals are split because a hex escape takes in as many hex digits as follow. Written
    // in one piece, the "B" and "E" of "BER", or the "e" after the sharp s, would become part of
    // the escape.
    write("unicode.txt",
          "\xC3\x9C"
          "BER hit\nstra\xC3\x9F"
          "e\n");
    auto workspace = open();
    EXPECT_EQ(workspace->search("second hit", 10), "crlf.txt:3: Second HIT");
    auto lines = text::split(workspace->search("hit", 200), "\n");
    // 121 lines contain "hit" and 200 were requested, so the 100 is the cap on results. A limit of
    // 0 below still gives one.
    EXPECT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[0], "crlf.txt:3: Second HIT");
    EXPECT_EQ(lines[1], "many.txt:1: hit 0");
    EXPECT_EQ(workspace->search("hit", 0), "crlf.txt:3: Second HIT");
    EXPECT_EQ(workspace->search("\xC3\xBC"
                                "ber",
                                10),
              "unicode.txt:1: \xC3\x9C"
              "BER hit");
    // Case is folded rather than mapped letter by letter: the sharp s equals "ss", so query and
    // match may differ in length.
    EXPECT_EQ(workspace->search("STRASSE", 10),
              "unicode.txt:2: stra\xC3\x9F"
              "e");
    EXPECT_EQ(workspace->search("absent words", 10), "No matches in the bounded project search.");
}

TEST_F(WorkspaceSearching, SearchesOnlyFilesWhoseFirst40000BytesDecode) {
    // The 40,000th byte falls inside "é": the cut does not decode, so the file is passed over.
    std::string head = "needle\n" + std::string(40000 - 7 - 1, 'x');
    write("cut.txt", head + "\xC3\xA9" + "\nlater needle\n");
    // A cut on a boundary decodes; what lies past it is never looked at.
    write("whole.txt", "needle\n" + std::string(40000 - 7, 'w') + "\xFF needle\n");
    // The text decodes and contains the query, yet the file is skipped because it holds a NUL.
    write("zero.txt", "needle\n" + std::string(1, '\0'));
    write("tail.txt", std::string(40000, 'y') + "needle");
    auto workspace = open();
    EXPECT_EQ(workspace->search("needle", 10), "whole.txt:1: needle");
}

TEST_F(WorkspaceSearching, LongLinesAreCutTo400Characters) {
    std::string line = "needle";
    for (int i = 0; i < 500; ++i) line += "\xC3\xA9";
    write("a.txt", line);
    auto result = open()->search("NEEDLE", 10);
    // The line has 506 characters, of which 400 are shown after the 9 characters of "a.txt:1: ",
    // giving 409. Counting bytes would give a larger number, since each "é" takes two.
    EXPECT_EQ(text::graphemeCount(result), std::string("a.txt:1: ").size() + 400);
}

}  // namespace
}  // namespace tessal::test
