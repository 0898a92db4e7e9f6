/*
 * Checks the value types that describe a file operation, from file identity and snapshot to
 * request, impact and result, without touching the disk. Most values travel the same path: written
 * as compact JSON, parsed, decoded and compared with the original, with DecodingError as the
 * expected refusal. The rest checks what is derived from them, such as destination paths, affected
 * files and where a path ends up after a move. Much of it concerns absent values, which are left
 * out on writing and may be missing or null on reading.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"
#include "Development/FileOperations/TessalProjectFileOperationResult.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

// Both revisions are 64 characters long, the length that a real identity's revision is shown to
// have below.
TessalProjectFileIdentity recordIdentity(std::uint64_t inode) {
    return {1, inode, std::string(64, 'a'), std::string(64, 'b')};
}

// The stable text joins mode, link count, size and modification time in seconds and nanoseconds;
// the full text adds the status-change time. Both end up as digests, so a change in order or
// separator would make stored identities stop matching.
TEST(FileOperationRecords, IdentityTextsAndDigests) {
    struct stat status {};
    status.st_mode = 33188;
    status.st_nlink = 1;
    status.st_size = 12;
    status.st_mtim = {1000, 5000};
    status.st_ctim = {2000, 0};
    // Sets every bit of the device number, so that a signed or floating-point step on the way
    // would show up as a wrong value.
    status.st_dev = static_cast<dev_t>(-1);
    EXPECT_EQ(TessalProjectFileIdentity::stableRevisionText(status), "33188:1:12:1000:5000");
    EXPECT_EQ(TessalProjectFileIdentity::revisionText(status), "33188:1:12:1000:5000:2000:0");
    auto identity = TessalProjectFileIdentity::fromStatus(status);
    EXPECT_EQ(identity.device, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(identity.revision.size(), 64u);
    EXPECT_NE(identity.revision, identity.stableRevision);
    // Only the status-change time differs: the stable revision stays.
    auto later = status;
    // Moving a file can update its status-change time. That is why the comparison after a move
    // uses the stable revision, while plain equality sees the difference.
    later.st_ctim = {3000, 1};
    auto moved = TessalProjectFileIdentity::fromStatus(later);
    EXPECT_TRUE(moved.sameItemAfterMove(identity));
    EXPECT_FALSE(moved == identity);
    // The full 64-bit device round-trips through JSON.
    EXPECT_EQ(json::decode<TessalProjectFileIdentity>(json::parse(json::writeCompact(Json(identity)))), identity);
}

TEST(FileOperationRecords, IdentityAndEntryDecodingRules) {
    struct Case {
        const char* json;
        bool decodes;
    };
    // The device has to be a whole number from 0 to 2^64-1, so the largest value passes while -1,
    // 1.5 and the string "1" are refused. The last case shows that the stable revision is
    // required.
    const Case cases[] = {
        {R"({"device":1,"inode":2,"revision":"r","stableRevision":"s"})", true},
        {R"({"device":18446744073709551615,"inode":2,"revision":"r","stableRevision":"s"})", true},
        {R"({"device":-1,"inode":2,"revision":"r","stableRevision":"s"})", false},
        {R"({"device":1.5,"inode":2,"revision":"r","stableRevision":"s"})", false},
        {R"({"device":"1","inode":2,"revision":"r","stableRevision":"s"})", false},
        {R"({"device":1,"inode":2,"revision":"r"})", false},
    };
    for (const auto& c : cases) {
        bool decoded = true;
        try {
            json::decode<TessalProjectFileIdentity>(json::parse(c.json));
        } catch (const DecodingError&) {
            decoded = false;
        }
        EXPECT_EQ(decoded, c.decodes) << c.json;
    }
    // A folder has no content hash, and the key is then left out entirely. Reading also accepts an
    // explicit null, as checked next.
    TessalProjectFileEntrySnapshot folder{"lib", true, recordIdentity(3), std::nullopt};
    EXPECT_EQ(json::writeCompact(Json(folder)).find("contentHash"), std::string::npos);
    auto withNull = json::parse(
        R"({"relativePath":"a","isDirectory":false,"identity":{"device":1,"inode":3,"revision":"r","stableRevision":"s"},"contentHash":null})");
    EXPECT_FALSE(json::decode<TessalProjectFileEntrySnapshot>(withNull).contentHash);
    auto file = folder;
    // Gives the same entry a hash and nothing else, so the inequality shows that the hash takes
    // part in comparison.
    file.contentHash = std::string(64, 'c');
    EXPECT_FALSE(file == folder);
    // Composed and decomposed accents name the same entry.
    TessalProjectFileEntrySnapshot composed{"caf\xC3\xA9", false, recordIdentity(4), std::nullopt};
    TessalProjectFileEntrySnapshot decomposed{"cafe\xCC\x81", false, recordIdentity(4), std::nullopt};
    EXPECT_TRUE(composed == decomposed);
}

// A request is an object with one key, the kind of operation, whose value holds the details under
// "_0".
TEST(FileOperationRecords, RequestCoding) {
    auto move = TessalProjectFileOperationRequest::move("a.md", "docs/a.md");
    EXPECT_EQ(json::writeCompact(Json(move)),
              R"({"move":{"_0":{"sourcePath":"a.md","destinationPath":"docs\/a.md"}}})");
    for (auto request : {move, TessalProjectFileOperationRequest::rename("docs/a.md", "b.md"),
                         TessalProjectFileOperationRequest::trash("a.md")}) {
        EXPECT_EQ(json::decode<TessalProjectFileOperationRequest>(json::parse(json::writeCompact(Json(request)))),
                  request);
    }
    // None and two of the known kinds: both are refused with the same message, as exactly one is
    // expected.
    for (const char* bad :
         {R"({})", R"({"move":{"_0":{"sourcePath":"a","destinationPath":"b"}},"trash":{"_0":{"path":"a"}}})"}) {
        try {
            json::decode<TessalProjectFileOperationRequest>(json::parse(bad));
            ADD_FAILURE() << bad;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.reason(), "Invalid number of keys found, expected one.");
        }
    }
    try {
        // Here the kind is right but the "_0" level is missing. The error must point at that level
        // instead of complaining about the number of keys.
        json::decode<TessalProjectFileOperationRequest>(json::parse(R"({"rename":{"path":"a","newName":"b"}})"));
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_NE(error.reason(), "Invalid number of keys found, expected one.");
        EXPECT_EQ(error.path(), "rename._0");
    }
    // An unknown key beside the kind is ignored and does not count towards the one expected.
    auto extra =
        json::decode<TessalProjectFileOperationRequest>(json::parse(R"({"trash":{"_0":{"path":"x"}},"other":1})"));
    EXPECT_EQ(extra, TessalProjectFileOperationRequest::trash("x"));
    // Names are matched exactly, including case, so "Move" and "notperformed" are refused.
    EXPECT_THROW(json::decode<TessalProjectFileOperationKind>(Json("Move")), DecodingError);
    EXPECT_THROW(json::decode<TessalProjectFileOperationPhase>(Json("notperformed")), DecodingError);
    EXPECT_THROW(json::decode<TessalProjectFileOperationDisposition>(Json("completed")), DecodingError);
}

TEST(FileOperationRecords, ParentPathAndPaths) {
    struct Case {
        const char* path;
        const char* name;
        const char* expected;
    };
    // The last component is swapped for the new name. A trailing slash does not count as an empty
    // component: "docs/notes/" with "x" gives "docs/x". A path without a folder becomes the name
    // alone.
    const Case cases[] = {
        {"docs/notes/a.md", "b.md", "docs/notes/b.md"},
        {"docs/notes/", "x", "docs/x"},
        {"a.md", "b.md", "b.md"},
        {"docs/a.md", "b.md", "docs/b.md"},
    };
    for (const auto& c : cases) EXPECT_EQ(TessalProjectFileOperationRequest::parentPath(c.path, c.name), c.expected);
    // A rename carries only the new name, so the destination is built from the source's folder:
    // "docs/a.md" and "b.md" give "docs/b.md".
    auto rename = TessalProjectFileOperationRequest::rename("docs/a.md", "b.md").paths();
    EXPECT_EQ(rename.sourcePath, "docs/a.md");
    EXPECT_EQ(rename.destinationPath, "docs/b.md");
    // Trash has no destination within the project, and its key is left out of the JSON; a null on
    // reading means the same.
    auto trash = TessalProjectFileOperationRequest::trash("a.md").paths();
    EXPECT_FALSE(trash.destinationPath);
    EXPECT_EQ(json::writeCompact(Json(trash)), R"({"sourcePath":"a.md"})");
    EXPECT_FALSE(
        json::decode<TessalProjectFileOperationPaths>(json::parse(R"({"sourcePath":"a","destinationPath":null})"))
            .destinationPath);
}

TEST(FileOperationRecords, ContainmentAndRelocation) {
    struct Case {
        const char* source;
        const char* destination;  // "" for none
        bool caseSensitive;
        const char* path;
        bool inside;
        const char* relocated;  // "" for none
    };
    // Containment goes by whole components: "a/bc" begins with the text "a/b" but is not inside
    // it. Inside paths keep what follows the source, so "a/b/c" moved to "x" becomes "x/c". Paths
    // with empty, "." or ".." components are never inside, even when the source is spelled the
    // same way, and an empty source contains nothing.
    const Case cases[] = {
        {"a/b", "x", true, "a/b", true, "x"},
        {"a/b", "x", true, "a/b/c", true, "x/c"},
        {"a/b", "x", true, "a/bc", false, ""},
        {"a/b", "x", true, "a", false, ""},
        {"a/b", "x", true, "a/b/", false, ""},
        {"a/b", "x", true, "/a/b", false, ""},
        {"a/b", "x", true, "a//b/c", false, ""},
        {"a/b", "x", true, "a/./b/c", false, ""},
        {"a/b", "x", true, "a/b/../c", false, ""},
        {"", "x", true, "a", false, ""},
        {"a/./b", "x", true, "a/./b", false, ""},
        {"A/B", "x", false, "a/b/c", true, "x/c"},
        {"A/B", "x", true, "a/b/c", false, ""},
        {"a", "a/b", true, "a/c", true, "a/b/c"},
        {"a", "x/y", true, "a/k/m", true, "x/y/k/m"},
        {"a.txt", "", true, "a.txt", true, ""},
        {"caf\xC3\xA9", "x", true, "cafe\xCC\x81/y", true, "x/y"},
    };
    for (const auto& c : cases) {
        TessalProjectFileOperationImpact impact;
        impact.paths.sourcePath = c.source;
        // Tests the first character, so an empty string leaves the destination unset, as for
        // trash.
        if (*c.destination) impact.paths.destinationPath = c.destination;
        impact.isCaseSensitive = c.caseSensitive;
        EXPECT_EQ(impact.containsSource(c.path), c.inside) << c.source << " " << c.path;
        auto relocated = impact.relocatedPath(c.path);
        // No new place reads as an empty string. The "a.txt" case needs both checks: the path is
        // inside the source, yet has nowhere to go.
        EXPECT_EQ(relocated.value_or(""), c.relocated) << c.source << " " << c.path;
    }
    // A missing case flag is read as case-sensitive, the stricter choice, so "A" does not contain
    // "a".
    auto decoded = json::decode<TessalProjectFileOperationImpact>(
        json::parse(R"({"paths":{"sourcePath":"A"},"affectedFilePaths":[]})"));
    EXPECT_TRUE(decoded.isCaseSensitive);
    EXPECT_FALSE(decoded.containsSource("a"));
}

TEST(FileOperationRecords, PreparedOperationDerivesItsPaths) {
    TessalPreparedProjectFileOperation operation;
    operation.id = Uuid::random();
    operation.request = TessalProjectFileOperationRequest::move("src", "code");
    // The long fraction gives the date something to lose in the JSON round trip further down.
    operation.preparedAt = Date::fromReferenceSeconds(123456.789012345);
    // Entry paths are relative to the source, and the empty one is the source itself.
    for (auto [path, folder] : {std::pair{"", true}, {"lib", true}, {"lib/y.c", false}, {"x.c", false}}) {
        // The list's size before the push serves as the inode, giving each entry its own number
        // from 0 to 3. Files get a hash, folders none.
        operation.snapshot.entries.push_back(
            {path, folder, recordIdentity(operation.snapshot.entries.size()),
             folder ? std::nullopt : std::optional<std::string>(std::string(64, 'f'))});
    }
    // Folders are left out. Each file gives its old path and then its new one, in the order of the
    // entries; trash, below, gives the old one only.
    EXPECT_EQ(operation.affectedFilePaths(),
              (std::vector<std::string>{"src/lib/y.c", "code/lib/y.c", "src/x.c", "code/x.c"}));
    auto trash = operation;
    trash.request = TessalProjectFileOperationRequest::trash("src");
    EXPECT_EQ(trash.affectedFilePaths(), (std::vector<std::string>{"src/lib/y.c", "src/x.c"}));
    EXPECT_FALSE(trash.impact().paths.destinationPath);
    auto rename = operation;
    rename.request = TessalProjectFileOperationRequest::rename("a.txt", "b.txt");
    EXPECT_EQ(rename.destinationPath(), "b.txt");
    auto text = json::writeCompact(Json(operation));
    EXPECT_NE(text.find(operation.id.text()), std::string::npos);
    EXPECT_EQ(json::decode<TessalPreparedProjectFileOperation>(json::parse(text)), operation);
    auto snapshot = json::parse(
        R"({"entries":[],"sourceParent":{"device":1,"inode":2,"revision":"r","stableRevision":"s"},"isCaseSensitive":null})");
    EXPECT_TRUE(json::decode<TessalProjectFileSnapshot>(snapshot).isCaseSensitive);
    // False has to be written out, because a null flag was just read as true and leaving it off
    // would lose the setting.
    operation.snapshot.isCaseSensitive = false;
    EXPECT_NE(json::writeCompact(Json(operation.snapshot)).find(R"("isCaseSensitive":false)"), std::string::npos);
    EXPECT_EQ(json::writeCompact(Json(trash.snapshot)).find("destinationParent"), std::string::npos);
}

TEST(FileOperationRecords, ResultRecoveryURL) {
    TessalProjectFileOperationResult result;
    result.id = Uuid::random();
    result.kind = TessalProjectFileOperationKind::trash;
    result.impact.paths.sourcePath = "a.md";
    // This variable has the same name as the namespace. json::decode still works, because a name
    // before :: is looked up only among namespaces, types and templates.
    auto json = Json(result);
    json["recoveryURL"] = nullptr;
    EXPECT_EQ(json::decode<TessalProjectFileOperationResult>(json), result);
    // A malformed address makes the whole result fail to decode; it is not quietly treated as
    // absent like the null above.
    json["recoveryURL"] = "not a url";
    EXPECT_THROW(json::decode<TessalProjectFileOperationResult>(json), DecodingError);
    auto withURL = result;
    withURL.recoveryURL = "file:///home/u/.local/share/Trash/files/a.md";
    // The address takes part in comparison, so a result that has lost it is not equal to the one
    // that was stored.
    EXPECT_FALSE(withURL == result);
}

}  // namespace
}  // namespace tessal
