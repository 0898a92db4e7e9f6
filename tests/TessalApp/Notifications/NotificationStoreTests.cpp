/*
 * Checks how notification identities become JSON and how the set of read ones is kept on disk. The
 * coding tests send identities through text and back, and pin exact bytes and the errors for
 * malformed input. The store tests share a fixture that aims a store at a path inside a temporary
 * folder, plant files, links or large sets there, and look at what load and save return, throw and
 * leave behind. Two errors are told apart: DecodingError for content that can't be decoded,
 * TessalNotificationReadError for a store that is refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "TessalApp/Notifications/TessalNotificationCoding.h"
#include "TessalApp/Notifications/TessalNotificationReadStore.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

const Uuid kChat = *Uuid::parse("11111111-2222-3333-4444-555555555555");
const Uuid kReply = *Uuid::parse("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
// The final F is the one letter here, so this identifier shows what happens to the case of hex
// digits.
const Uuid kRequest = *Uuid::parse("00000000-0000-0000-0000-00000000000F");

using Kind = TessalNotificationKind;
using Target = TessalNotificationTarget;

TessalNotificationID completedReply(const Uuid& reply = kReply) {
    return {Target::response({kChat, reply}), Kind::completed()};
}

std::vector<std::filesystem::path> entries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

TEST(NotificationCoding, EveryTargetAndKindReadsBackUnchanged) {
    const Target targets[] = {Target::response({kChat, kReply}), Target::scheduledRun({kChat, kReply}),
                              Target::plugins()};
    const Kind kinds[] = {Kind::working(), Kind::completed(), Kind::failed(), Kind::attention({kRequest})};
    // Three targets by four kinds make twelve round trips, so no kind is tied to a particular
    // target.
    for (const auto& target : targets)
        for (const auto& kind : kinds) {
            const TessalNotificationID id{target, kind};
            SCOPED_TRACE(id.sortKey());
            const auto text = json::writeCompactSorted(notificationIDJson(id));
            EXPECT_EQ(notificationIDFromJson(json::parse(text)), id);
        }
    // A round trip would still pass if writer and reader changed together, so the stored bytes are
    // pinned too. A case is an object with one key, its payload sits under "_0", and sorted keys
    // put "kind" before "target".
    EXPECT_EQ(json::writeCompactSorted(notificationIDJson(completedReply())),
              R"({"kind":{"completed":{}},"target":{"response":{"_0":{"conversationID":"11111111-2222-3333-4444-)"
              R"(555555555555","responseID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"}}}})");
}

TEST(NotificationCoding, DecodingIsStrictAboutCasesAndIgnoresUnknownKeys) {
    const std::string target = R"("target":{"plugins":{}})";
    struct Row {
        const char* kind;
        bool decodes;
    };
    // One known case name must be present, and other keys don't count: "working" beside "version"
    // decodes, "working" beside "failed" does not, and "done" alone is as bad as an empty object.
    // The payload must be an object, and "attention" needs a valid requestID in it.
    const Row rows[] = {
        {R"({"working":{}})", true},
        {R"({"working":{"count":1},"version":2})", true},
        {R"({"working":{},"failed":{}})", false},
        {R"({})", false},
        {R"({"done":{}})", false},
        {R"({"working":true})", false},
        {R"({"attention":{}})", false},
        {R"({"attention":{"_0":{"requestID":12}}})", false},
        {R"({"attention":{"_0":{"requestID":"not a uuid"}}})", false},
        {R"({"attention":{"_0":{"requestID":"00000000-0000-0000-0000-00000000000f"}}})", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        // The target is the same valid one in each row, so the kind alone decides the outcome.
        const auto document = json::parse(std::string("{") + target + R"(,"kind":)" + row.kind + "}");
        if (row.decodes) {
            EXPECT_NO_THROW(notificationIDFromJson(document));
        } else {
            EXPECT_THROW(notificationIDFromJson(document), DecodingError);
        }
    }
    // EXPECT_THROW looks at the type alone, so the reason is read in a catch. Here the target
    // names two known cases.
    try {
        notificationIDFromJson(json::parse(R"({"target":{"plugins":{},"response":{}},"kind":{"working":{}}})"));
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.reason(), "Invalid number of keys found, expected one.");
    }
    // A lower-case identifier is read and written back in upper case.
    const auto lower = notificationIDFromJson(json::parse(
        R"({"target":{"plugins":{}},"kind":{"attention":{"_0":{"requestID":"00000000-0000-0000-0000-00000000000f"}}}})"));
    EXPECT_NE(json::writeCompactSorted(notificationIDJson(lower)).find("00000000-0000-0000-0000-00000000000F"),
              std::string::npos);
}

// The paths build on each other in declaration order: folder, root, file, then the store. Neither
// "storage" nor "TessalAI" exists at first, so a test that plants a file must create root itself.
class NotificationStore : public ::testing::Test {
protected:
    TemporaryDirectory folder;
    std::filesystem::path root = folder / "storage" / "TessalAI";
    std::filesystem::path file = root / "notification-read.json";
    TessalNotificationReadStore store{file};

    // Passes when the call throws the store's own error with kind invalidStore. An unrelated
    // exception type is not caught here and fails the test.
    void expectRefused(const std::function<void()>& call) {
        try {
            call();
            FAIL() << "not refused";
        } catch (const TessalNotificationReadError& error) {
            EXPECT_EQ(error.kind(), TessalNotificationReadError::Kind::invalidStore);
        }
    }
};

TEST_F(NotificationStore, TheEmptyStateIsTwentySixBytesAndTheFirstSaveMakesPrivateFiles) {
    // A missing file loads as no state at all, unlike the saved empty state further down, and
    // loading must not create the folder.
    EXPECT_FALSE(store.load());
    EXPECT_FALSE(std::filesystem::exists(root));
    store.save({});
    EXPECT_EQ(readFile(file), R"({"readIDs":[],"version":1})");
    EXPECT_EQ(readFile(file).size(), 26u);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries. The file is readable and
    // writable by its owner alone, and the folder adds the owner's search bit.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(root.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(store.load(), TessalNotificationReadState{});

    // The same set in any order gives the same bytes, sorted by identity.
    TessalNotificationReadState state;
    for (int index = 0; index < 20; ++index) state.readIDs.insert(completedReply(Uuid::random()));
    state.readIDs.insert({Target::plugins(), Kind::attention({kRequest})});
    store.save(state);
    const auto first = readFile(file);
    TessalNotificationReadState again;
    std::vector<TessalNotificationID> reversed(state.readIDs.begin(), state.readIDs.end());
    // Inserting back to front would change the bytes if the output depended on insertion order.
    for (auto id = reversed.rbegin(); id != reversed.rend(); ++id) again.readIDs.insert(*id);
    store.save(again);
    EXPECT_EQ(readFile(file), first);
    EXPECT_EQ(store.load(), state);
}

TEST_F(NotificationStore, RefusedFilesStayByteForByteAndLeaveNoTemporaryFile) {
    struct Row {
        const char* name;
        std::string bytes;
        bool refusedAsStore;  // else a decoding error
    };
    const std::string big(TessalNotificationReadStore::maximumFileBytes + 1, ' ');
    // The explicit lengths keep the NUL bytes, since a plain C string would end at the first one:
    // the 26-byte document plus one NUL is 27, and two more brackets make 29.
    const Row rows[] = {
        {"empty file", "", false},
        {"version 2", R"({"readIDs":[],"version":2})", true},
        {"no version", R"({"readIDs":[]})", false},
        {"NUL", std::string("{\"readIDs\":[],\0\"version\":1}", 27), false},
        {"NUL after the document", std::string("{\"readIDs\":[],\"version\":1}\0", 27), false},
        {"NUL and more after the document", std::string("{\"readIDs\":[],\"version\":1}\0[]", 29), false},
        {"invalid UTF-8", "{\"readIDs\":[\"\xff\"],\"version\":1}", false},
        {"one byte over 2 MiB", big, true},
        {"5 MB", std::string(5'000'000, '['), true},
        {"two equal entries",
         "{\"readIDs\":[" + json::writeCompactSorted(notificationIDJson(completedReply())) + "," +
             json::writeCompactSorted(notificationIDJson(completedReply())) + "],\"version\":1}",
         true},
    };
    std::filesystem::create_directories(root);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(file, row.bytes);
        if (row.refusedAsStore) {
            expectRefused([&] { store.load(); });
            // Saving over a refused file fails in the same way as loading it, so a save can't
            // replace content that this store doesn't understand.
            expectRefused([&] { store.save({}); });
        } else {
            EXPECT_THROW(store.load(), DecodingError);
            EXPECT_THROW(store.save({}), DecodingError);
        }
        EXPECT_EQ(readFile(file), row.bytes);
        // A single entry means the failed save left nothing beside the planted file.
        EXPECT_EQ(entries(root).size(), 1u);
    }
}

TEST_F(NotificationStore, ExactlyTwoMebibytesIsReadAndExtraKeysAreDropped) {
    std::filesystem::create_directories(root);
    std::string bytes = R"({"extra":1,"readIDs":[],"version":1})";
    // The document is 36 bytes, and trailing spaces, which JSON allows, fill it up to the limit.
    // Together with the row one byte over, this fixes the limit as inclusive.
    bytes.resize(TessalNotificationReadStore::maximumFileBytes, ' ');
    writeFile(file, bytes);
    EXPECT_EQ(store.load(), TessalNotificationReadState{});
    store.save({});
    EXPECT_EQ(readFile(file), R"({"readIDs":[],"version":1})");
}

TEST_F(NotificationStore, LinksAreRefusedAtEveryDepth) {
    std::filesystem::create_directories(root);
    const auto elsewhere = folder / "elsewhere.json";
    writeFile(elsewhere, R"({"readIDs":[],"version":1})");
    std::filesystem::create_symlink(elsewhere, file);
    expectRefused([&] { store.load(); });
    expectRefused([&] { store.save({}); });
    // The failed save must not have swapped the link for a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(file));

    const auto real = folder / "real";
    std::filesystem::create_directories(real / "TessalAI");
    writeFile(real / "TessalAI" / "notification-read.json", R"({"readIDs":[],"version":1})");
    // Here the file and its parent are real and the link is one level further up, so checking the
    // last path component alone would miss it.
    std::filesystem::create_directory_symlink(real, folder / "linked");
    TessalNotificationReadStore linked(folder / "linked" / "TessalAI" / "notification-read.json");
    expectRefused([&] { linked.load(); });
    expectRefused([&] { linked.save({}); });
}

TEST_F(NotificationStore, MoreThan4096IdentitiesAreRefused) {
    TessalNotificationReadState state;
    // The inclusive bound inserts one more than the maximum, 4,097 in all.
    for (std::size_t index = 0; index <= TessalNotificationReadState::maximumIdentities; ++index)
        state.readIDs.insert(completedReply(Uuid::random()));
    try {
        store.save(state);
        FAIL();
    } catch (const TessalNotificationReadError& error) {
        EXPECT_EQ(error.kind(), TessalNotificationReadError::Kind::capacityExceeded);
    }
    // The count is refused before the storage folder is made.
    EXPECT_FALSE(std::filesystem::exists(root));
    // The same 4,097 written by hand are refused on reading.
    Json ids = Json::array();
    for (const auto& id : state.readIDs) ids.push_back(notificationIDJson(id));
    Json document = Json::object();
    document["readIDs"] = ids;
    document["version"] = 1;
    std::filesystem::create_directories(root);
    // Each entry takes 164 bytes and a comma, so the file is about 676 kB. That is far below the
    // size limit, which leaves the count as the reason, now reported as invalidStore and not
    // capacityExceeded.
    writeFile(file, json::writeCompactSorted(document));
    expectRefused([&] { store.load(); });
}

}  // namespace
}  // namespace tessal::test
