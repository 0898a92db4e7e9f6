/*
 * Runs the file-access layer against real files in a temporary project: taking snapshots, checking
 * paths, and staging an item for the Trash and bringing it back. The checks mostly compare exact
 * error messages, with an empty string standing for success. Snapshots are the base of the rest,
 * since staging and restoring compare the item on disk with what the snapshot recorded at review.
 * The limits are tested in pairs, once at the last accepted size and once just past it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Development/FileOperations/FileOperationTestSupport.h"

namespace tessal::test {
namespace {

// Entry, name and depth limits all share this text, so a test tells them apart only by the tree it
// builds.
constexpr const char* kOverReview = "The folder exceeds the bounded file-operation review allowance.";
constexpr const char* kUnsafePath = "Use a safe project-relative path, excluding the root, secrets and traversal.";

// Each access() call builds a new object on the project folder, so calls in one test share nothing
// but the disk. A test that needs one object to live through a change has to keep it in a
// variable.
class FileAccess : public FileOperationTest {
protected:
    TessalProjectFileAccess access() {
        return TessalProjectFileAccess(project,
                                       [](std::string_view c) { return ProjectPathPolicy::allowedComponent(c); });
    }
    std::string snapshotError(const TessalProjectFileOperationRequest& request) {
        return fileOperationErrorOf([&] { access().snapshot(request); });
    }
    // Creates f0 to f(count-1), all empty, so that a refusal can come from the number of entries
    // and not from the content allowance.
    void files(const std::string& folder, int count) {
        std::filesystem::create_directories(project / folder);
        for (int i = 0; i < count; ++i) writeFile(project / folder / ("f" + std::to_string(i)), "");
    }
};

TEST_F(FileAccess, SnapshotsOfFilesAndFolders) {
    put("a.txt", "hello");
    put("empty.txt", "");
    std::filesystem::create_directories(project / "folder/sub");
    put("folder/b.txt", "b");
    put("folder/.DS_Store", "finder");
    auto single = access().snapshot(TessalProjectFileOperationRequest::move("a.txt", "c.txt"));
    ASSERT_EQ(single.entries.size(), 1u);
    // Paths are relative to the item itself, so the item is the empty path, for a lone file as
    // well as for a folder.
    EXPECT_EQ(single.entries[0].relativePath, "");
    EXPECT_EQ(single.entries[0].contentHash, crypto::sha256Hex("hello"));
    EXPECT_TRUE(single.destinationParent);
    EXPECT_TRUE(single.isCaseSensitive);
    EXPECT_EQ(access().snapshot(TessalProjectFileOperationRequest::trash("empty.txt")).entries[0].contentHash,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    auto folder = access().snapshot(TessalProjectFileOperationRequest::trash("folder"));
    std::vector<std::string> paths;
    for (const auto& entry : folder.entries) paths.push_back(entry.relativePath);
    // The folder comes first and its children follow in sorted order, whatever order the directory
    // was read in. Without a fixed order the equality of two snapshots, checked below, would
    // depend on the file system.
    EXPECT_EQ(paths, (std::vector<std::string>{"", ".DS_Store", "b.txt", "sub"}));
    // Only files carry a content hash. A trash request has no destination, hence no destination
    // parent either.
    EXPECT_FALSE(folder.entries[0].contentHash);
    EXPECT_FALSE(folder.destinationParent);
    EXPECT_EQ(folder, access().snapshot(TessalProjectFileOperationRequest::trash("folder")));
    // The override belongs to the class and not to an object, so the access built on the next line
    // sees it.
    TessalProjectFileAccess::overrideCaseSensitivity(false);
    EXPECT_FALSE(access().snapshot(TessalProjectFileOperationRequest::trash("a.txt")).isCaseSensitive);
}

TEST_F(FileAccess, EntryNameAndDepthLimits) {
    files("fits", 1999);  // with the folder itself: 2000 entries
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("fits")), "");
    files("over", 2000);  // 2000 names pass listing, 2001 entries do not
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("over")), kOverReview);
    // One name past what the listing accepts, so the refusal already comes while names are read.
    files("names", 2001);
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("names")), kOverReview);
    std::string deep = "deep";
    // Gives 33 nested folders, the deepest 32 levels below "deep", which is the last depth
    // accepted. The extra "d" created further down is level 33 and is refused.
    for (int i = 0; i < 32; ++i) deep += "/d";
    std::filesystem::create_directories(project / deep);
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("deep")), "");
    std::filesystem::create_directories(project / deep / "d");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("deep")), kOverReview);
}

TEST_F(FileAccess, ContentAllowance) {
    constexpr const char* kOverContent = "The contents exceed the bounded file-operation review allowance.";
    std::filesystem::create_directories(project / "big");
    writeFile(project / "big/a", "");
    // Extends the file to its full length without writing the data, and its size counts as
    // content. The single byte of big/b then brings the folder to 32,000,001, which shows that the
    // allowance covers the sum and not each file.
    ASSERT_EQ(::truncate((project / "big/a").c_str(), 32'000'000), 0);
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("big")), "");
    writeFile(project / "big/b", "x");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("big")), kOverContent);
}

TEST_F(FileAccess, LinksFifosAndFinderMetadata) {
    // This one file is the target of all the links below, so a refusal is due to the link and not
    // to a dangling target.
    put("docs/a.txt");
    std::filesystem::create_directory_symlink(project / "docs", project / "linked");
    std::filesystem::create_symlink(project / "docs/a.txt", project / "link.txt");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("link.txt")),
              "The source is missing or is a symbolic link.");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("linked/a.txt")),
              "A parent folder is missing or contains a symbolic link.");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::move("docs/a.txt", "linked/b.txt")),
              "A parent folder is missing or contains a symbolic link.");
    std::filesystem::create_symlink(project / "docs/a.txt", project / "docs/inner");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("docs")),
              "The folder contains an unavailable item or symbolic link.");
    // Each offending item is removed before the next is planted. Otherwise the folder would hold
    // two faults and the message would depend on which one is met first.
    std::filesystem::remove(project / "docs/inner");
    // A FIFO never blocks the inspection.
    ASSERT_EQ(::mkfifo((project / "docs/pipe").c_str(), 0600), 0);
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("docs")),
              "Only regular files and folders can be moved or sent to Trash.");
    std::filesystem::remove(project / "docs/pipe");
    // A regular .DS_Store is accepted although other hidden names are not; the exception covers
    // neither a folder nor a link of that name.
    std::filesystem::create_directory(project / "docs/.DS_Store");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("docs")),
              "Finder metadata must be a regular file, not a folder or symbolic link.");
    std::filesystem::remove(project / "docs/.DS_Store");
    std::filesystem::create_symlink(project / "docs/a.txt", project / "docs/.DS_Store");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("docs")),
              "The folder contains an unavailable item or symbolic link.");
    std::filesystem::remove(project / "docs/.DS_Store");
    put("docs/.hidden");
    EXPECT_EQ(snapshotError(TessalProjectFileOperationRequest::trash("docs")),
              "The folder contains excluded files, secrets or generated folders.");
}

TEST_F(FileAccess, PathsAndNormalisation) {
    put("docs/a.txt");
    // The name begins with "docs" but lies outside that folder. Moving docs to docsmore/docs must
    // pass, so containment has to be judged by whole components and not by a string prefix.
    put("docsmore/x.txt");
    struct Case {
        TessalProjectFileOperationRequest request;
        const char* message;
    };
    // Builds a path of exactly 4096 bytes. Each round adds 201 bytes, 20 rounds give 4020, and 76
    // letters fill the rest. Components stay at 200 bytes or fewer, so the length of the whole
    // path is what is tested: at 4096 it gets as far as the missing parent, at 4097 it is refused
    // as a path.
    std::string longest;
    while (longest.size() + 201 <= 4096) longest += std::string(200, 'p') + "/";
    longest += std::string(4096 - longest.size(), 'q');
    const std::vector<Case> cases = {
        {TessalProjectFileOperationRequest::trash("docs//a.txt"), kUnsafePath},
        {TessalProjectFileOperationRequest::trash("docs/"), kUnsafePath},
        {TessalProjectFileOperationRequest::trash(""), kUnsafePath},
        {TessalProjectFileOperationRequest::trash("/etc/passwd"), kUnsafePath},
        {TessalProjectFileOperationRequest::trash("docs/../docs/a.txt"), kUnsafePath},
        {TessalProjectFileOperationRequest::trash(longest), "A parent folder is missing or contains a symbolic link."},
        {TessalProjectFileOperationRequest::trash(longest + "q"), kUnsafePath},
        {TessalProjectFileOperationRequest::trash("missing.txt"), "The source is missing or is a symbolic link."},
        {TessalProjectFileOperationRequest::move("docs", "docs"),
         "Choose a different destination outside the source folder."},
        {TessalProjectFileOperationRequest::move("docs", "docs/inner"),
         "Choose a different destination outside the source folder."},
        {TessalProjectFileOperationRequest::move("docs", "docsmore"),
         "The destination already exists or is unavailable. Existing items were preserved."},
        {TessalProjectFileOperationRequest::move("docs", "docsmore/docs"), ""},
        {TessalProjectFileOperationRequest::rename("docs/a.txt", "x/y"),
         "Choose one safe filename, without a folder path."},
        {TessalProjectFileOperationRequest::rename("docs/a.txt", ".env"),
         "Choose one safe filename, without a folder path."},
        {TessalProjectFileOperationRequest::rename("docs/a.txt", "b.txt"), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileOperationErrorOf([&] { access().normalized(c.request); }), c.message)
            << json::writeCompact(Json(c.request));
    }
    auto rename = access().normalized(TessalProjectFileOperationRequest::rename("docs/a.txt", "b.txt"));
    // A rename request carries only a filename; normalising joins it to the source's parent, so
    // later steps see a full project path.
    EXPECT_EQ(rename.paths().destinationPath, "docs/b.txt");
}

TEST_F(FileAccess, RootThatMovedOrWasReplaced) {
    put("a.txt");
    // Kept across the renames on purpose: a fresh access() would open whatever folder is at the
    // path by then.
    auto held = access();
    auto request = TessalProjectFileOperationRequest::trash("a.txt");
    std::filesystem::rename(project, temp.path() / "renamed");
    EXPECT_EQ(fileOperationErrorOf([&] { held.snapshot(request); }),
              "The project folder moved. Reopen it before changing files.");
    // With the same folder back at its path the held object works again, so the refusal is not
    // remembered.
    std::filesystem::rename(temp.path() / "renamed", project);
    EXPECT_EQ(fileOperationErrorOf([&] { held.snapshot(request); }), "");
    // Another folder at the same path: the held descriptor still reports the path of
    // the folder it holds, which is now elsewhere.
    std::filesystem::rename(project, temp.path() / "old");
    std::filesystem::create_directory(project);
    EXPECT_NE(fileOperationErrorOf([&] { held.snapshot(request); }), "");
}

TEST_F(FileAccess, StagingRestoreAndOutcome) {
    put("docs/a.txt", "a");
    auto engine = makeEngine();
    auto prepared = engine->prepare(TessalProjectFileOperationRequest::trash("docs/a.txt"));
    // The staging place is derived from the operation's id and the filename, so each review has a
    // place of its own.
    TessalProjectFileStaging staging(engine->stagingRoot(), prepared.id, "a.txt");
    // The returned parent is what restoreStaged later needs to put the item back, so it must be
    // kept until then.
    auto parent = access().stage(prepared, staging);
    EXPECT_FALSE(has("docs/a.txt"));
    access().validateStaged(prepared, staging);  // only change times differ after the rename
    EXPECT_FALSE(access().sourceMatchesIdentity("docs/a.txt", prepared.snapshot.entries[0].identity));
    EXPECT_TRUE(access().restoreStaged(prepared, staging, parent));
    EXPECT_TRUE(has("docs/a.txt"));
    // The identity still matches after the round trip, while stage() below refuses the same item.
    // Staging compares more of the snapshot than this identity.
    EXPECT_TRUE(access().sourceMatchesIdentity("docs/a.txt", prepared.snapshot.entries[0].identity));
    EXPECT_FALSE(access().restoreStaged(prepared, staging, parent));  // nothing staged any more
    // The restore changed the item's status-change time: it needs a new review.
    EXPECT_EQ(fileOperationErrorOf([&] { access().stage(prepared, staging); }),
              "The source changed after review. No item was sent to Trash.");
    // A new review takes a new snapshot, including the new change time, and gets a new id.
    auto again = engine->prepare(TessalProjectFileOperationRequest::trash("docs/a.txt"));
    TessalProjectFileStaging second(engine->stagingRoot(), again.id, "a.txt");
    auto moved = access().stage(again, second);
    ASSERT_EQ(::chmod(second.url().c_str(), 0600), 0);  // a changed mode
    EXPECT_EQ(fileOperationErrorOf([&] { access().validateStaged(again, second); }),
              "The source changed while entering private Trash staging.");
    // The item is in staging, so its old path is free and a newcomer can take it. Restoring must
    // not replace the newcomer.
    put("docs/a.txt", "taken");
    EXPECT_EQ(fileOperationErrorOf([&] { access().restoreStaged(again, second, moved); }),
              "The original path is occupied; the item remains preserved in private staging.");
}

}  // namespace
}  // namespace tessal::test
