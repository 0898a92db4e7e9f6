/*
 * Checks the small records of the sidebar on their own: how they are read from JSON and written
 * back, when two of them are equal, and which texts the errors carry. Decoding is tested as a
 * check of form only, so odd but well-formed values such as an empty path or name are read as they
 * stand. Refusals go through recordDecodingFailure, which turns a DecodingError into text that the
 * tables can compare.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "Platform/Json.h"
#include "Platform/JsonCoding.h"
#include "TessalCore/Organisation/SidebarFolder.h"
#include "TessalCore/Organisation/SidebarItem.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "TessalCore/Organisation/TessalSidebarProjectName.h"
#include "TessalCore/Organisation/TessalSidebarProjectSources.h"

using namespace tessal;

namespace {

// In upper case, the form in which ids are written; tests that read the lower-case spelling expect
// to get this one back.
const char* const kRecordsID = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// The error text of decoding `text` as a T, or "" when it decodes.
template <class T>
std::string recordDecodingFailure(const std::string& text) {
    // An empty reason is replaced by "failed", since an empty result already means that decoding
    // succeeded.
    try {
        json::decode<T>(json::parse(text));
        return "";
    } catch (const DecodingError& error) {
        return error.reason().empty() ? "failed" : error.reason();
    }
}

}  // namespace

TEST(SidebarItem, IdentityStringsAndCases) {
    auto conversation =
        json::decode<SidebarItem>(json::parse(R"({"conversation":{"_0":"0f8fad5b-d9cb-469f-a165-70867728950e"}})"));
    EXPECT_FALSE(conversation.isProject());
    EXPECT_EQ(conversation.id(), std::string("conversation:") + kRecordsID);
    // The factory keeps the path exactly as given, trailing slash included; nothing is
    // standardised at this level.
    EXPECT_EQ(SidebarItem::project("/Users/me/a b/").id(), "project:/Users/me/a b/");
    EXPECT_NE(SidebarItem::project("/a/App"), SidebarItem::project("/a/app"));
    EXPECT_NE(SidebarItem::project(""), SidebarItem::conversation(*Uuid::parse(kRecordsID)));
}

// The two spellings of the accented letter differ in bytes, C3 A9 against 65 CC 81, but are
// canonically equivalent.
TEST(SidebarItem, CanonicallyEquivalentPathsAreEqualAndHashAlike) {
    auto composed = SidebarItem::project("/p/Caf\xC3\xA9");
    auto decomposed = SidebarItem::project("/p/Cafe\xCC\x81");
    EXPECT_EQ(composed, decomposed);
    std::unordered_set<SidebarItem> items{composed};
    // The lookup works only if equal items also hash alike; with a hash over the raw bytes the set
    // would usually miss the decomposed spelling.
    EXPECT_EQ(items.count(decomposed), 1u);
    EXPECT_NE(composed.id(), decomposed.id());  // the identity string keeps the stored bytes
}

TEST(SidebarItem, ReadsTheOneCaseAndRefusesTheRest) {
    struct Case {
        const char* json;
        const char* failure;  // "" when it reads
    };
    // Only known case names are counted, and there must be exactly one. "project" beside "other"
    // counts as one and is read, "project" with "conversation" counts as two, and "other" alone
    // counts as none. Extra keys inside the case are ignored as well.
    const Case cases[] = {
        {R"({"project":{"_0":"/a"},"other":1})", ""},
        {R"({"project":{"_0":"/a","extra":true}})", ""},
        {R"({"project":{"_0":""}})", ""},
        {R"({"project":{"_0":"/a"},"conversation":{"_0":"0F8FAD5B-D9CB-469F-A165-70867728950E"}})",
         "Invalid number of keys found, expected one."},
        {R"({"other":{"_0":"/a"}})", "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"conversation":{"_0":"not-a-uuid"}})", "failed"},
        {R"({"conversation":"0F8FAD5B-D9CB-469F-A165-70867728950E"})", "failed"},
        {R"({"project":{}})", "failed"},
        {R"([])", "failed"},
    };
    for (const auto& c : cases) {
        auto failure = recordDecodingFailure<SidebarItem>(c.json);
        // For these rows just the refusal matters; the reason may be any text.
        if (std::string(c.failure) == "failed") {
            EXPECT_FALSE(failure.empty()) << c.json;
        } else {
            EXPECT_EQ(failure, c.failure) << c.json;
        }
    }
}

TEST(SidebarFolder, JsonFormAndEquality) {
    SidebarFolder top{*Uuid::parse(kRecordsID), "Work", std::nullopt};
    // A folder without a parent is written without the parentID key, while reading accepts both a
    // missing key and an explicit null.
    EXPECT_EQ(json::writeCompact(Json(top)), std::string(R"({"id":")") + kRecordsID + R"(","name":"Work"})");
    SidebarFolder nested{Uuid::random(), "Caf\xC3\xA9", top.id};
    EXPECT_EQ(json::decode<SidebarFolder>(Json(nested)), nested);
    EXPECT_EQ(json::decode<SidebarFolder>(
                  json::parse(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"Work","parentID":null})")),
              top);
    // An empty name is read, but a missing one is an error: the length rule for names isn't
    // applied while decoding.
    EXPECT_EQ(
        json::decode<SidebarFolder>(json::parse(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":""})")).name,
        "");
    EXPECT_FALSE(recordDecodingFailure<SidebarFolder>(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})").empty());
    EXPECT_NE(top, (SidebarFolder{top.id, "Home", std::nullopt}));
    EXPECT_NE(top, (SidebarFolder{top.id, "Work", Uuid::random()}));
    // Names compare by canonical equivalence, like project paths, so both spellings of the accent
    // give equal folders.
    EXPECT_EQ((SidebarFolder{top.id, "Cafe\xCC\x81", std::nullopt}),
              (SidebarFolder{top.id, "Caf\xC3\xA9", std::nullopt}));
}

// The trailing space in "App " survives and the unknown key is ignored. A required key that is
// missing, or a single text where a list belongs, is refused.
TEST(SidebarProjectRecords, ReadAsTheyStandAndCompareInOrder) {
    auto label = json::decode<TessalSidebarProjectName>(json::parse(R"({"path":"/a","name":"App ","x":1})"));
    EXPECT_EQ(label.name, "App ");
    EXPECT_FALSE(recordDecodingFailure<TessalSidebarProjectName>(R"({"path":"/a"})").empty());
    EXPECT_FALSE(recordDecodingFailure<TessalSidebarProjectSources>(R"({"path":"/a","folders":"/b"})").empty());
    EXPECT_TRUE(
        json::decode<TessalSidebarProjectSources>(json::parse(R"({"path":"/a","folders":[]})")).folders.empty());
    TessalSidebarProjectSources ab{"/p", {"/a", "/b"}};
    // The order of source folders is part of their value, so the same two folders swaped round
    // aren't equal.
    EXPECT_NE(ab, (TessalSidebarProjectSources{"/p", {"/b", "/a"}}));
    EXPECT_EQ(json::decode<TessalSidebarProjectSources>(Json(ab)), ab);
    EXPECT_EQ(json::decode<TessalSidebarProjectName>(Json(label)), label);
}

TEST(SidebarOrganizationError, MessagesAndEquality) {
    // The detail is appended to a fixed sentence that ends in a space, and that space stays when
    // the detail is empty: 36 visible characters and spaces plus the last one make 37.
    EXPECT_EQ(SidebarOrganizationError::invalidOrganization("").message(), "The sidebar organization is invalid. ");
    EXPECT_EQ(std::string("The sidebar organization is invalid. ").size(), 37u);
    EXPECT_EQ(SidebarOrganizationError::writeFailed("Disk full.").message(),
              "The sidebar could not be saved. Disk full.");
    EXPECT_EQ(SidebarOrganizationError::unreadableStore("X").message(), "The saved sidebar could not be read. X");
    EXPECT_EQ(SidebarOrganizationError::folderCycle().message(),
              "A folder cannot be moved inside itself or one of its children.");
    EXPECT_EQ(SidebarOrganizationError::invalidFolderName().errorDescription(),
              "Use a folder name between 1 and 80 characters without line breaks or control characters.");
    // The kind alone doesn't make two errors equal; their detail counts too.
    EXPECT_NE(SidebarOrganizationError::writeFailed("a"), SidebarOrganizationError::writeFailed("b"));
    EXPECT_EQ(SidebarOrganizationError::folderNotFound(), SidebarOrganizationError::folderNotFound());
}
