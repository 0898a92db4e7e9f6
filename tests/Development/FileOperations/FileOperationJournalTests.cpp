/*
 * Drives a journal that keeps one JSON file per file operation, named by the operation's id, in a
 * folder below the project's storage folder. The tests save records built by the shared fixture,
 * then read them back by id or as a list, often after changing the folder behind the journal's
 * back. Refusals are checked by their exact message, so rewording one breaks these tests. The
 * limits on entry count, record bytes and total bytes are approached from both sides, with filler
 * files or records padded to an exact size. One table exercises record validation alone, without
 * touching the disk.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "Development/FileOperations/FileOperationTestSupport.h"
#include "Platform/JsonCoding.h"

namespace tessal::test {
namespace {

// Validation reports in two voices: this text for bad paths, entries, changes or a missing result,
// and the next one when a result is present but disagrees with its request.
constexpr const char* kInvalidEvidence = "The file-operation history contains invalid paths or incomplete evidence.";
constexpr const char* kMismatch = "The file-operation result does not match its reviewed request.";

// Adds ways to fill the journal folder up to its limits. The fillers have no .json ending, so they
// use up entries and bytes without being read as records.
class FileOperationJournal : public FileOperationTest {
protected:
    // The files are empty, so they move the entry count and leave the byte total alone.
    void placeFiles(std::size_t count) {
        std::filesystem::create_directories(journalDirectory);
        for (std::size_t i = 0; i < count; ++i) writeFile(journalDirectory / ("note-" + std::to_string(i)), "");
    }
    // Grows an empty file with truncate, so its reported size rises without the bytes being
    // written. The journal's totals go by that size. A failed assertion here ends this helper
    // only, not the test that called it.
    void sparse(const std::string& name, off_t size) {
        std::filesystem::create_directories(journalDirectory);
        writeFile(journalDirectory / name, "");
        ASSERT_EQ(::truncate((journalDirectory / name).c_str(), size), 0);
    }
    // Pads the record with archived changes inside its source until its compact JSON
    // has exactly `bytes` bytes. What each change adds is measured on a small record and
    // the rest is counted, since encoding a record near the limit takes seconds here; the
    // boundary checks that follow show when the count is off.
    static void padTo(TessalProjectFileJournalRecord& record, std::size_t bytes) {
        // Each call encodes the whole record, so it is used only while the record is still small.
        auto size = [&] { return json::compactByteCount(json::encode(record)); };
        auto filler = [] {
            return DevelopmentChange{Uuid::random(), "docs/a.md", std::nullopt, std::string(500'000, 'x'), ""};
        };
        // Three trial changes are added one by one to learn their cost: the first filler, a later
        // filler with its comma, and an empty change with its comma. The record must come in
        // without archived changes, or the first filler would already include a comma and the sum
        // below would be off by one.
        const auto start = size();
        record.archivedChanges.push_back(filler());
        const auto first = size() - start;  // the first of a list has no comma before it
        record.archivedChanges.push_back(filler());
        const auto step = size() - start - first;
        record.archivedChanges.push_back({Uuid::random(), "docs/a.md", std::nullopt, "", ""});
        const auto last = size() - start - first - step;
        // Takes the three trial changes off again, leaving the record as it came in.
        record.archivedChanges.resize(record.archivedChanges.size() - 3);
        // Holds back 1000 bytes for the closing empty change. For 40,000,000 bytes and a step a
        // little over 500,000 this gives 79 fillers; for 10,000 it gives none. What is left for
        // the last change is less than one step plus about 1000 bytes, which stays under the
        // 512,000 bytes that validation allows for one text.
        std::size_t whole = bytes > start + step + 1000 ? (bytes - start - 1000) / step : 0;
        for (std::size_t i = 0; i < whole; ++i) record.archivedChanges.push_back(filler());
        record.archivedChanges.push_back({Uuid::random(), "docs/a.md", std::nullopt, "", ""});
        // Without fillers the closing change is first in the list and has no comma, so `last`
        // would not fit and the size is measured instead. Otherwise the sum is one filler without
        // a comma, the others with one, and the closing change.
        const auto current = whole == 0 ? size() : start + first + (whole - 1) * step + last;
        // The subtraction below is unsigned and would wrap to a huge length if the record were
        // already too big.
        ASSERT_LE(current, bytes);
        // Plain letters: each adds one byte to the JSON.
        record.archivedChanges.back().after = std::string(bytes - current, 'y');
        if (whole == 0) ASSERT_EQ(size(), bytes);
    }
    // Records must carry this root, because the journal refuses to save or load one that names
    // another project.
    std::string rootPath() const { return project.string(); }
};

TEST_F(FileOperationJournal, SavingCreatesPrivateFoldersAndListingFindsNothingWithoutThem) {
    // Listing must work before anything was saved, and must not create the folders as a side
    // effect.
    EXPECT_TRUE(journal().records().empty());
    EXPECT_FALSE(std::filesystem::exists(projectStorage));
    auto record = journalRecord(rootPath());
    journal().save(record);
    struct stat info {};
    ASSERT_EQ(::stat(projectStorage.c_str(), &info), 0);
    // The mask drops the file-type bits and keeps the permissions: the owner alone may enter the
    // folder, and the owner alone may read or write the record.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    auto file = journalDirectory / (record.identity.operation.id.text() + ".json");
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto text = readFile(file);
    // These three searches pin the stored form: compact without spaces, slashes escaped as \/, and
    // an absent result left out instead of written as null.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.find("\\/"), std::string::npos);
    EXPECT_EQ(text.find("\"result\""), std::string::npos);
    EXPECT_EQ(journal().load(record.identity.operation.id), record);
    EXPECT_EQ(journal().records(), std::vector{record});
}

// Each case changes a fresh copy of one valid record, so the expected message can only come from
// that one change.
TEST_F(FileOperationJournal, ValidityRules) {
    using Mutation = std::function<void(TessalProjectFileJournalRecord&)>;
    auto base = journalRecord("/p", "docs", "archive/docs");
    struct Case {
        const char* name;
        Mutation mutate;
        const char* message;  // "" when valid
    };
    // The text before the change is absent, so a length given here tests the limit on the text
    // after it alone.
    auto change = [](const std::string& path, std::size_t afterBytes) {
        return DevelopmentChange{Uuid::random(), path, std::nullopt, std::string(afterBytes, 'a'), ""};
    };
    auto entry = [](const std::string& path) {
        return TessalProjectFileEntrySnapshot{path, false, {1, 9, "r", "s"}, std::string(64, 'e')};
    };
    // Limits come in pairs, the largest accepted value and one more: 4096 and 4097 path bytes,
    // 2000 and 2001 entries, 512,000 and 512,001 bytes of text. The lambdas that call `entry` or
    // `change` capture by reference, which holds because the table is used up within this test.
    const std::vector<Case> cases = {
        {"plain", [](auto&) {}, ""},
        {"dotdot destination",
         [](auto& r) { r.identity.operation.request = TessalProjectFileOperationRequest::move("docs", "a/../b"); },
         kInvalidEvidence},
        {"dot source",
         [](auto& r) { r.identity.operation.request = TessalProjectFileOperationRequest::move("docs/./a.md", "b"); },
         kInvalidEvidence},
        {"double slash",
         [](auto& r) { r.identity.operation.request = TessalProjectFileOperationRequest::move("docs//a.md", "b"); },
         kInvalidEvidence},
        {"trailing slash",
         [](auto& r) { r.identity.operation.request = TessalProjectFileOperationRequest::move("docs/a.md/", "b"); },
         kInvalidEvidence},
        {"absolute",
         [](auto& r) { r.identity.operation.request = TessalProjectFileOperationRequest::move("/docs", "b"); },
         kInvalidEvidence},
        {"tab in a name",
         [](auto& r) { r.identity.operation.request = TessalProjectFileOperationRequest::move("do\tcs", "b"); },
         kInvalidEvidence},
        {"right-to-left override",
         [](auto& r) {
             // The literal is split because a hex escape takes in every hex digit that follows,
             // and "b" is one. The three bytes are the UTF-8 form of U+202E, which can make a name
             // display differently from how it is stored.
             r.identity.operation.request = TessalProjectFileOperationRequest::move(
                 "a\xE2\x80\xAE"
                 "b",
                 "c");
         },
         kInvalidEvidence},
        {"4096-byte path",
         [](auto& r) {
             r.identity.operation.request = TessalProjectFileOperationRequest::move(std::string(4096, 'a'), "b");
         },
         ""},
        {"4097-byte path",
         [](auto& r) {
             r.identity.operation.request = TessalProjectFileOperationRequest::move(std::string(4097, 'a'), "b");
         },
         kInvalidEvidence},
        {"trash without destination",
         [](auto& r) { r.identity.operation.request = TessalProjectFileOperationRequest::trash("docs"); }, ""},
        {"no entries", [](auto& r) { r.identity.operation.snapshot.entries.clear(); }, kInvalidEvidence},
        {"2000 entries",
         [&](auto& r) {
             // Starts at 1 because the record already has an entry for the source itself: 1999
             // added entries make 2000.
             for (int i = 1; i < 2000; ++i)
                 r.identity.operation.snapshot.entries.push_back(entry("f" + std::to_string(i)));
         },
         ""},
        {"2001 entries",
         [&](auto& r) {
             for (int i = 1; i < 2001; ++i)
                 r.identity.operation.snapshot.entries.push_back(entry("f" + std::to_string(i)));
         },
         kInvalidEvidence},
        {"first entry not the source",
         [](auto& r) { r.identity.operation.snapshot.entries.front().relativePath = "x"; }, kInvalidEvidence},
        {"entry path with dot", [&](auto& r) { r.identity.operation.snapshot.entries.push_back(entry("./x")); },
         kInvalidEvidence},
        {"change inside", [&](auto& r) { r.archivedChanges.push_back(change("docs/a.md", 512000)); }, ""},
        {"change outside", [&](auto& r) { r.archivedChanges.push_back(change("doc2/a.md", 1)); }, kInvalidEvidence},
        {"change after too long", [&](auto& r) { r.archivedChanges.push_back(change("docs/a.md", 512001)); },
         kInvalidEvidence},
        {"change before too long",
         [&](auto& r) {
             // The text after the change stays at one byte, so only the overlong text before it
             // can cause the refusal.
             auto c = change("docs/a.md", 1);
             c.before = std::string(512001, 'b');
             r.archivedChanges.push_back(c);
         },
         kInvalidEvidence},
        {"other case on a case-sensitive volume", [&](auto& r) { r.archivedChanges.push_back(change("Docs/a.md", 1)); },
         kInvalidEvidence},
        {"other case on a case-insensitive volume",
         [&](auto& r) {
             // "Docs/a.md" counts as lying inside "docs" only once the snapshot says the volume
             // ignores case; the case before this one leaves the flag alone and is refused.
             r.identity.operation.snapshot.isCaseSensitive = false;
             r.archivedChanges.push_back(change("Docs/a.md", 1));
         },
         ""},
        {"2001 changes",
         [&](auto& r) {
             // The texts are empty and the path lies inside the source, which leaves the number of
             // changes as the sole reason to refuse.
             for (int i = 0; i < 2001; ++i) r.archivedChanges.push_back(change("docs/a", 0));
         },
         kInvalidEvidence},
        {"succeeded without result", [](auto& r) { r.state.phase = TessalProjectFileOperationPhase::succeeded; },
         kInvalidEvidence},
        {"uncertain without result", [](auto& r) { r.state.phase = TessalProjectFileOperationPhase::uncertain; }, ""},
        {"succeeded with result",
         [](auto& r) {
             // Success needs a result as proof, while an uncertain operation may stand without
             // one, as the two cases above show.
             r.state.phase = TessalProjectFileOperationPhase::succeeded;
             r.state.result = resultOf(r);
         },
         ""},
        {"result of another operation",
         [](auto& r) {
             // The result is first built to match the record, then one field is spoiled. The cases
             // below follow the same pattern.
             r.state.result = resultOf(r);
             r.state.result->id = Uuid::random();
         },
         kMismatch},
        {"result of another kind",
         [](auto& r) {
             r.state.result = resultOf(r);
             r.state.result->kind = TessalProjectFileOperationKind::rename;
         },
         kMismatch},
        {"result with another source",
         [](auto& r) {
             r.state.result = resultOf(r);
             r.state.result->impact.paths.sourcePath = "x";
         },
         kMismatch},
        {"trash result naming a destination",
         [](auto& r) {
             // The request must change before the result is built from the record; otherwise the
             // kind would differ too and hide what the destination does.
             r.identity.operation.request = TessalProjectFileOperationRequest::trash("docs");
             r.state.result = resultOf(r);
             r.state.result->impact.paths.destinationPath = "x";
         },
         kMismatch},
        {"result with an unsafe affected path",
         [](auto& r) {
             r.state.result = resultOf(r);
             // A malformed path inside a result is reported as a mismatch, not as invalid evidence
             // like one in the request.
             r.state.result->impact.affectedFilePaths = {"a//b"};
         },
         kMismatch},
        {"https recovery URL",
         [](auto& r) {
             r.state.result = resultOf(r);
             // Only the scheme is at fault here: the file URL in the next case is accepted,
             // percent escape included.
             r.state.result->recoveryURL = "https://example.com/a";
         },
         kMismatch},
        {"file recovery URL",
         [](auto& r) {
             r.state.result = resultOf(r);
             r.state.result->recoveryURL = "file:///t/files/a%20b";
         },
         ""},
    };
    for (const auto& c : cases) {
        auto record = base;
        c.mutate(record);
        // An empty string stands for "nothing was thrown", which is how the valid cases are
        // written in the table.
        EXPECT_EQ(fileOperationErrorOf([&] { TessalProjectFileJournalRecord::validate(record); }), c.message) << c.name;
    }
}

// Walks through the ways a stored file can disagree with what the journal expects. The steps share
// one folder, so each removes what would disturb the next.
TEST_F(FileOperationJournal, LoadingRefusesForeignInvalidAndLinkedRecords) {
    auto invalid = journalRecord(rootPath());
    invalid.state.phase = TessalProjectFileOperationPhase::succeeded;
    journal().save(invalid);  // saving does not validate; loading does
    EXPECT_EQ(fileOperationErrorOf([&] { journal().load(invalid.identity.operation.id); }), kInvalidEvidence);
    // ... and a record that does not load is never overwritten.
    invalid.state.result = resultOf(invalid);
    // The record is valid by now, so the refusal comes from the stored file: saving over an
    // existing record has to load it first.
    EXPECT_EQ(fileOperationErrorOf([&] { journal().save(invalid); }), kInvalidEvidence);
    std::filesystem::remove(journalDirectory / (invalid.identity.operation.id.text() + ".json"));
    auto record = journalRecord(rootPath());
    record.state.phase = TessalProjectFileOperationPhase::succeeded;
    record.state.result = resultOf(record);
    journal().save(record);
    const auto& id = record.identity.operation.id;
    EXPECT_EQ(journal().load(id), record);

    // Same folder, other project root. Loading and saving both refuse, each with its own message,
    // since one judges the stored file and the other the record handed in.
    TessalProjectFileOperationJournal other(journalDirectory, "/elsewhere");
    EXPECT_EQ(fileOperationErrorOf([&] { other.load(id); }),
              "The file-operation history belongs to a different project or operation.");
    EXPECT_EQ(fileOperationErrorOf([&] { other.save(record); }), "The file operation belongs to a different project.");

    // Another operation's record copied over this one's file is never overwritten.
    auto second = journalRecord(rootPath());
    journal().save(second);
    auto secondFile = journalDirectory / (second.identity.operation.id.text() + ".json");
    auto firstFile = journalDirectory / (id.text() + ".json");
    // The file now holds a valid record whose id differs from the one in its name.
    std::filesystem::copy_file(firstFile, secondFile, std::filesystem::copy_options::overwrite_existing);
    auto copied = readFile(secondFile);
    // The changed phase makes an overwrite visible: had the save gone through, the bytes compared
    // below would differ.
    second.state.phase = TessalProjectFileOperationPhase::notPerformed;
    EXPECT_EQ(fileOperationErrorOf([&] { journal().save(second); }),
              "The file-operation history belongs to a different project or operation.");
    EXPECT_EQ(readFile(secondFile), copied);
    std::filesystem::remove(secondFile);

    // A record file replaced by a link to a valid record.
    std::filesystem::rename(firstFile, temp.path() / "moved.json");
    std::filesystem::create_symlink(temp.path() / "moved.json", firstFile);
    EXPECT_EQ(fileOperationErrorOf([&] { journal().load(id); }),
              "File-operation history must be a bounded regular file, not a symbolic link.");
    EXPECT_EQ(fileOperationErrorOf([&] { journal().records(); }),
              "The file-operation history is unsafe or exceeds its storage allowance.");
}

// Files without a lowercase .json ending are passed over, so README.JSON is not read and the count
// stays at one.
TEST_F(FileOperationJournal, FolderEntriesOtherThanRecords) {
    auto record = journalRecord(rootPath());
    journal().save(record);
    writeFile(journalDirectory / "notes.txt", "not a record");
    writeFile(journalDirectory / "README.JSON", "not read");
    writeFile(journalDirectory / ".DS_Store", "ignored");
    EXPECT_EQ(journal().records().size(), 1u);
    // A file with the right ending that is no record fails the whole listing; it is not skipped
    // like the notes.
    writeFile(journalDirectory / "backup.json", "{}");
    EXPECT_EQ(fileOperationErrorOf([&] { journal().records(); }),
              "The file-operation history contains an invalid record.");
    // Has to go first, or the listing could fail on this file before the folder shows its own
    // error.
    std::filesystem::remove(journalDirectory / "backup.json");
    std::filesystem::create_directory(journalDirectory / "folder");
    EXPECT_EQ(fileOperationErrorOf([&] { journal().records(); }),
              "The file-operation history is unsafe or exceeds its storage allowance.");
}

TEST_F(FileOperationJournal, LinksInTheFolderChainAreRefused) {
    // Tries the link at two levels, the journal folder and the project's storage folder. Checking
    // the last folder alone would miss the second.
    for (const std::string link : {"FileOperations", "KEY"}) {
        TemporaryDirectory elsewhere;
        auto linked = link == "KEY" ? projectStorage : journalDirectory;
        // Only the parent is created, because the link has to take the place of the folder itself.
        std::filesystem::create_directories(linked.parent_path());
        std::filesystem::create_directory_symlink(elsewhere.path(), linked);
        EXPECT_EQ(fileOperationErrorOf([&] { journal().records(); }),
                  "File-operation history directories must not contain symbolic links.")
            << link;
        EXPECT_EQ(fileOperationErrorOf([&] { journal().save(journalRecord(rootPath())); }),
                  "File-operation history directories must not contain symbolic links.")
            << link;
        // Clears the way for the next link. remove_all deletes a link without following it, so the
        // target is left to its own TemporaryDirectory.
        std::filesystem::remove_all(projectStorage);
    }
}

// The limit is 1024 folder entries, and files that are not records count as well: 1023 notes and
// one record fill it.
TEST_F(FileOperationJournal, EntryCountBoundaries) {
    placeFiles(1023);
    auto record = journalRecord(rootPath());
    journal().save(record);  // the 1024th entry
    EXPECT_EQ(fileOperationErrorOf([&] { journal().save(journalRecord(rootPath())); }),
              "The file-operation history is full. No item was changed.");
    // Saving a record that already has a file adds no entry, so an operation can still be brought
    // to its end when the journal is full.
    record.state.phase = TessalProjectFileOperationPhase::notPerformed;
    journal().save(record);  // already among the 1024
    EXPECT_EQ(journal().records().size(), 1u);
    // The 1025th entry. Being over the limit makes even listing fail, though the extra file is no
    // record.
    writeFile(journalDirectory / "one-too-many", "");
    EXPECT_EQ(fileOperationErrorOf([&] { journal().records(); }),
              "The file-operation history exceeds its bounded storage allowance.");
}

// Exactly 40,000,000 bytes can be saved and loaded; one byte more is refused on either way.
TEST_F(FileOperationJournal, RecordByteBoundary) {
    auto record = journalRecord(rootPath(), "docs", "archive/docs");
    padTo(record, 40'000'000);
    journal().save(record);
    EXPECT_EQ(journal().load(record.identity.operation.id).archivedChanges.size(), record.archivedChanges.size());
    record.archivedChanges.back().after += "z";
    EXPECT_EQ(fileOperationErrorOf([&] { journal().save(record); }),
              "The file-operation history exceeds its bounded storage allowance.");
    // The refused save left the earlier file in place, still at the full 40,000,000 bytes.
    auto file = journalDirectory / (record.identity.operation.id.text() + ".json");
    {
        // A trailing space leaves the JSON readable, so only the size can be the reason for the
        // refusal. The block closes the stream, which puts the byte on disk before the load.
        std::ofstream out(file, std::ios::app);
        out << ' ';
    }
    EXPECT_EQ(fileOperationErrorOf([&] { journal().load(record.identity.operation.id); }),
              "File-operation history must be a bounded regular file, not a symbolic link.");
}

// The whole folder may hold 64,000,000 bytes: 63,990,000 of notes and a record of 10,000 just fit.
TEST_F(FileOperationJournal, TotalByteBoundary) {
    sparse("sparse-notes", 63'990'000);
    auto fits = journalRecord(rootPath(), "docs", "archive/docs");
    padTo(fits, 10'000);
    journal().save(fits);
    // Brings the total back to the notes alone, so the next record fails by its one extra byte and
    // not because of this one.
    std::filesystem::remove(journalDirectory / (fits.identity.operation.id.text() + ".json"));
    auto over = journalRecord(rootPath(), "docs", "archive/docs");
    padTo(over, 10'001);
    EXPECT_EQ(fileOperationErrorOf([&] { journal().save(over); }),
              "The file-operation history is full. No new operation can start.");
    // Now 64,010,000 bytes in all, although no record is left. Listing applies the total as well,
    // not just saving.
    sparse("more-notes", 20'000);
    EXPECT_EQ(fileOperationErrorOf([&] { journal().records(); }),
              "The file-operation history is unsafe or exceeds its storage allowance.");
}

TEST_F(FileOperationJournal, RecordsAreListedByPreparationTime) {
    auto later = journalRecord(rootPath());
    auto earlier = journalRecord(rootPath());
    // Prepared ten seconds earlier but saved second, so a list in order of saving would come out
    // the wrong way round.
    earlier.identity.operation.preparedAt = later.identity.operation.preparedAt.addingSeconds(-10);
    journal().save(later);
    journal().save(earlier);
    auto listed = journal().records();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], earlier);
    EXPECT_EQ(listed[1], later);
}

// A record can go only if its operation is final and its id is not in the given set. Of the six,
// the first two are not final: one has started, the other is uncertain without a result.
TEST_F(FileOperationJournal, PruningRemovesOnlyFinalUnreferencedRecordsOldestFirst) {
    std::vector<TessalProjectFileJournalRecord> saved;
    Date start = Date::now();
    for (int i = 0; i < 6; ++i) {
        auto record = journalRecord(rootPath());
        // Spaced one second apart so that the order of removal is certain.
        record.identity.operation.preparedAt = start.addingSeconds(i);
        record.state.phase = i == 0   ? TessalProjectFileOperationPhase::started
                             : i == 1 ? TessalProjectFileOperationPhase::uncertain
                                      : TessalProjectFileOperationPhase::notPerformed;
        if (i == 5) {
            record.state.phase = TessalProjectFileOperationPhase::uncertain;
            record.state.result = resultOf(record);  // with a result: final
        }
        journal().save(record);
        saved.push_back(record);
    }
    // Under the limits nothing goes.
    EXPECT_TRUE(journal().prune({}, 6).empty());
    std::set<Uuid> referenced{saved[2].identity.operation.id};
    // Three of six must go to reach the limit. Records 0 and 1 are not final and 2 is referenced,
    // so 3, 4 and 5 are removed, reported oldest first.
    auto removed = journal().prune(referenced, 3);
    EXPECT_EQ(removed, (std::vector<Uuid>{saved[3].identity.operation.id, saved[4].identity.operation.id,
                                          saved[5].identity.operation.id}));
    auto kept = journal().records();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], saved[0]);
    EXPECT_EQ(kept[1], saved[1]);
    EXPECT_EQ(kept[2], saved[2]);
    // Protected records stay even when the journal stays over its limit.
    EXPECT_TRUE(journal().prune(referenced, 1).empty());
    // Bytes count too.
    sparse("big-notes", 40'000'000);
    // Three records are far below the 512 allowed, so it is the bytes that call for pruning.
    // Nothing is referenced this time, which leaves record 2 as the one that can go.
    EXPECT_EQ(journal().prune({}, 512).size(), 1u);
}

}  // namespace
}  // namespace tessal::test
