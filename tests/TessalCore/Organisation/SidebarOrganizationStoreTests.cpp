/*
 * Tests a store that keeps the sidebar organisation in one JSON file, by real reads and writes
 * inside temporary directories. Input files are mostly the empty document with a few members
 * changed, or raw bytes where the size or the syntax matters. They are put where the store looks,
 * load() is called, and its result or the text of its error is compared. The rule that ties load()
 * and save() together is that a file load() refuses is moved aside by the next save(), which then
 * writes a new one in its place. Error wording and output bytes are compared literally, so
 * changing either in the store means changing it here too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "Platform/StoragePaths.h"
#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "TessalCore/Organisation/SidebarOrganizationStore.h"
#include "support/TestSupport.h"

using namespace tessal;
using ::testing::HasSubstr;

namespace {

// Keys are in sorted order with no blanks between tokens, because this text serves both as the
// exact bytes expected from saving an empty organisation and as the base that storeDocument()
// edits. A member added to the format changes this text, the 207 byte size checked below and the
// documents built from it.
const std::string kEmptyDocument =
    R"({"allProjects":[],"archivedConversationIDs":[],"conversationIDs":[],"expandedFolders":[],)"
    R"("expandedProjects":[],"folders":[],"pinnedItems":[],"placements":[],"projectNames":[],"projectSources":[],"version":1})";
// Expected at the start of an error from load(). A failing save() starts with "The sidebar could
// not be saved. " instead, so the two operations can be told apart by message.
const std::string kUnreadablePrefix = "The saved sidebar could not be read. ";
const std::string kNotBounded = "The sidebar organization is invalid. The saved file is not a bounded regular file.";

// These identifiers hold digits but no hexadecimal letters, so their text stays the same whichever
// letter case a UUID is written in.
const std::string kFolderA = "11111111-1111-4111-8111-111111111111";
const std::string kFolderB = "22222222-2222-4222-8222-222222222222";
const std::string kChat = "33333333-3333-4333-8333-333333333333";

// The empty document with some members replaced (or removed, for a null).
std::string storeDocument(const std::function<void(nlohmann::json&)>& change) {
    // nlohmann::json keeps object keys sorted and dump() adds no blanks, so a change that does
    // nothing gives kEmptyDocument back byte for byte. The folder budget test relies on this when
    // it searches the text for empty arrays.
    auto document = nlohmann::json::parse(kEmptyDocument);
    change(document);
    return document.dump();
}

// An empty parent leaves parentID out altogether, which is how a top-level folder is written.
nlohmann::json folderJson(const std::string& id, const std::string& name, const std::string& parent = "") {
    nlohmann::json folder{{"id", id}, {"name", name}};
    if (!parent.empty()) folder["parentID"] = parent;
    return folder;
}

// An item is an object with a single key that names its kind, and the value sits one level down
// under "_0". An item with both keys is refused, as a case further down checks.
nlohmann::json projectItem(const std::string& path) { return {{"project", {{"_0", path}}}}; }
nlohmann::json chatItem(const std::string& id) { return {{"conversation", {{"_0", id}}}}; }

// "ok" or the message of the store's error.
std::string storeOutcome(const std::function<void()>& call) {
    // Other exception types are not caught here, so they escape to the test framework and fail the
    // test instead of passing as a refusal by the store.
    try {
        call();
        return "ok";
    } catch (const SidebarOrganizationError& error) {
        return error.message();
    }
}

// lstat() does not follow a link, so the mode is that of the entry itself. The mask drops the file
// type bits and leaves the permission bits, which lets callers compare with plain values such as
// 0600.
mode_t sidebarFileMode(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// An organisation to save over an unreadable file, different from any of them.
SidebarOrganization replacementOrganization() {
    // Built anew on each call with the same content, so a test can save one result and compare
    // what it loads with another.
    SidebarOrganization organization;
    organization.registerProject("/home/me/new");
    return organization;
}

}  // namespace

TEST(SidebarOrganizationStore, EmptyOrganisationIsTheGoldenDocument) {
    test::TemporaryDirectory directory;
    SidebarOrganizationStore store(directory / "private/TessalAI/sidebar.json");
    // A file that does not exist is no error: load() gives nullopt, which differs from the empty
    // organisation that it returns after the save below.
    EXPECT_EQ(store.load(), std::nullopt);
    // Neither "private" nor "TessalAI" exists yet, so the save has to create the whole chain of
    // folders before it can write.
    store.save(SidebarOrganization());
    const auto bytes = test::readFile(store.fileURL());
    EXPECT_EQ(bytes, kEmptyDocument);
    EXPECT_EQ(bytes.size(), 207u);
    EXPECT_EQ(sidebarFileMode(store.fileURL()), 0600u);
    EXPECT_EQ(sidebarFileMode(store.fileURL().parent_path()), 0700u);
    EXPECT_EQ(store.load(), SidebarOrganization());
    // There was no earlier file to move away, so nothing is reported as set aside.
    EXPECT_EQ(store.lastSetAside(), std::nullopt);
    // Only sidebar.json is left of the save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store.fileURL().parent_path()), {}), 1);
}

TEST(SidebarOrganizationStore, AnExistingFolderIsMadePrivate) {
    test::TemporaryDirectory directory;
    // The mode given to a new folder depends on the umask of the process. The chmod that follows
    // fixes it at 0755, so that finding 0700 later shows that save() tightened it.
    std::filesystem::create_directory(directory / "shared");
    ::chmod((directory / "shared").c_str(), 0755);
    SidebarOrganizationStore store(directory / "shared/sidebar.json");
    store.save(SidebarOrganization());
    EXPECT_EQ(sidebarFileMode(directory / "shared"), 0700u);
}

TEST(SidebarOrganizationStore, EveryRecordRoundTripsByteForByte) {
    // Sorted keys at every depth, escaped solidi, sets in the order the store writes them.
    const std::string document =
        R"({"allProjects":["\/home\/me\/app","\/home\/me\/Caf\u00e9"],"archivedConversationIDs":[")" + kChat +
        R"("],"conversationIDs":[")" + kChat + R"("],"expandedFolders":[")" + kFolderA + R"(",")" + kFolderB +
        R"("],"expandedProjects":["\/home\/me\/app"],"folders":[{"id":")" + kFolderA + R"(","name":"Work"},{"id":")" +
        kFolderB + R"(","name":"Caf\u00e9 \/ Bar","parentID":")" + kFolderA +
        R"("}],"pinnedItems":[{"conversation":{"_0":")" + kChat +
        R"("}},{"project":{"_0":"\/home\/me\/app"}}],"placements":[{"folderID":")" + kFolderB +
        R"(","item":{"conversation":{"_0":")" + kChat + R"("}}},{"folderID":")" + kFolderA +
        R"(","item":{"project":{"_0":"\/home\/me\/app"}}}],"projectNames":[{"name":"App","path":"\/home\/me\/app"}],)"
        R"("projectSources":[{"folders":["\/home\/me\/app","\/srv\/shared"],"path":"\/home\/me\/app"}],"version":1})";
    // The JSON text above holds \u00e9; the store writes raw UTF-8.
    const std::string written = json::writeCompactSorted(json::parse(document));
    // The file starts out in the store's own form, so loading and saving it must give back
    // identical bytes. Any member that load() dropped or save() reordered would show as a
    // difference.
    test::TemporaryDirectory directory;
    test::writeFile(directory / "sidebar.json", written);
    SidebarOrganizationStore store(directory / "sidebar.json");
    auto loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->projectDisplayName("/home/me/app"), "App");
    // The chat is placed in the inner folder, whose parent is kFolderA. The look-up gives the
    // folder that holds the item directly, not the top of the chain.
    EXPECT_EQ(loaded->folderID(SidebarItem::conversation(*Uuid::parse(kChat))), Uuid::parse(kFolderB));
    store.save(*loaded);
    EXPECT_EQ(test::readFile(store.fileURL()), written);
    // Parsing turned the escaped solidi into plain ones, so the escapes found here come from the
    // writer and not from the text above.
    EXPECT_THAT(written, HasSubstr(R"("\/home\/me\/app")"));
    EXPECT_EQ(store.load(), loaded);
}

TEST(SidebarOrganizationStore, ReadsWhatOthersMayWrite) {
    test::TemporaryDirectory directory;
    SidebarOrganizationStore store(directory / "sidebar.json");
    // Unescaped solidi, lower-case UUIDs, no optional members, a member of another name,
    // a repeated expanded folder.
    test::writeFile(
        store.fileURL(),
        R"({"version":1,"folders":[{"id":"11111111-1111-4111-8111-111111111111","name":"A"}],)"
        R"("allProjects":["/p/app"],"conversationIDs":[],"pinnedItems":[{"project":{"_0":"/p/app"}}],)"
        R"("placements":[],"expandedFolders":["11111111-1111-4111-8111-111111111111",)"
        R"("11111111-1111-4111-8111-111111111111"],"expandedProjects":[],"projectNames":null,"future":true})");
    // archivedConversationIDs and projectSources are absent and projectNames is null, and all
    // three are accepted as empty. The repeated expanded folder is accepted too, while a repeated
    // project, folder identifier or conversation makes the file unreadable.
    auto loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isPinned(SidebarItem::project("/p/app")));
    EXPECT_TRUE(loaded->isFolderExpanded(*Uuid::parse(kFolderA)));
    // Saving brings the file into the standard form: missing or null lists are written as [], the
    // repeated folder appears once and the unknown member is gone.
    store.save(*loaded);
    const auto written = test::readFile(store.fileURL());
    EXPECT_THAT(written, HasSubstr(R"("projectNames":[],"projectSources":[])"));
    EXPECT_THAT(written, HasSubstr(R"("archivedConversationIDs":[])"));
    EXPECT_THAT(written, HasSubstr(R"("expandedFolders":[")" + kFolderA + R"("])"));
    EXPECT_THAT(written, ::testing::Not(HasSubstr("future")));
}

// A folder whose name holds a direction override is a project like any other.
TEST(SidebarOrganizationStore, APathWithFormatCharactersLoads) {
    test::TemporaryDirectory directory;
    SidebarOrganizationStore store(directory / "sidebar.json");
    const std::string path = "/w/evil\u202Etxt.py";
    test::writeFile(store.fileURL(), storeDocument([&](nlohmann::json& document) {
                        document["allProjects"] = nlohmann::json::array({path});
                        // Braces around a lone json value can mean a copy of it or an array of one
                        // element, depending on the compiler. Calling array() settles on the array
                        // that the format needs.
                        document["pinnedItems"] = nlohmann::json::array({projectItem(path)});
                    }));
    const auto loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->allProjects(), std::vector<std::string>{path});
    EXPECT_TRUE(loaded->isPinned(SidebarItem::project(path)));
}

// Each row a file that load() refuses; a save then keeps it aside and writes anew.
TEST(SidebarOrganizationStore, HostileFilesAreReportedKeptAsideAndNeverOverwritten) {
    // One way to make the saved file unreadable. make is given the path of sidebar.json and may
    // put something other than a regular file there, or create a neighbour that it needs.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string detail;  // contained in the message after the unreadable prefix
    };
    // Returns a maker that owns its copy of the bytes, so it stays valid after the local string it
    // was built from has changed or gone.
    auto file = [](std::string bytes) {
        return [bytes = std::move(bytes)](const std::filesystem::path& path) { test::writeFile(path, bytes); };
    };
    // storeDocument() runs at once, while the table is being built, so the change is applied only
    // then and the maker keeps nothing but the finished text.
    auto documentWith = [&](const std::function<void(nlohmann::json&)>& change) { return file(storeDocument(change)); };
    const std::string invalid = "The sidebar organization is invalid. ";
    std::vector<std::string> seventeen;
    // One more than the 16 allowed. The paths all differ, so the count is the sole ground for
    // refusing them.
    for (int i = 0; i < 17; ++i) seventeen.push_back("/s/" + std::to_string(i));
    std::string padded = kEmptyDocument;
    // Blanks after a JSON document are still valid JSON, so size alone makes this file unreadable.
    // The result is maximumBytes + 1, which is 2,097,152 + 1 = 2,097,153 bytes.
    padded.append(SidebarOrganizationStore::maximumBytes + 1 - padded.size(), ' ');

    const std::vector<Case> cases = {
        {"version 0", documentWith([](auto& d) { d["version"] = 0; }), invalid + "The saved version is not supported."},
        {"version 2", documentWith([](auto& d) { d["version"] = 2; }), invalid + "The saved version is not supported."},
        {"repeated folder ids", documentWith([&](auto& d) {
             // The names differ, so the error must come from the identifier and not from the rule
             // against two folders of one name.
             d["folders"] = {folderJson(kFolderA, "A"), folderJson(kFolderA, "B")};
         }),
         invalid + "Folder identifiers are duplicated."},
        {"parent cycle", documentWith([&](auto& d) {
             d["folders"] = {folderJson(kFolderA, "A", kFolderB), folderJson(kFolderB, "B", kFolderA)};
         }),
         invalid + "Folder nesting contains a cycle."},
        {"chain that runs into a cycle", documentWith([&](auto& d) {
             // Folder A leads into the loop between B and C but is not part of it: A, B, C, B, C
             // and so on. A walk up from A that only watched for A to come round again would not
             // end.
             const std::string c = "44444444-4444-4444-8444-444444444444";
             d["folders"] = {folderJson(kFolderA, "A", kFolderB), folderJson(kFolderB, "B", c),
                             folderJson(c, "C", kFolderB)};
         }),
         invalid + "Folder nesting contains a cycle."},
        {"missing parent",
         documentWith([&](auto& d) { d["folders"] = nlohmann::json::array({folderJson(kFolderA, "A", kFolderB)}); }),
         "The sidebar folder no longer exists."},
        {"trailing blank",
         documentWith([&](auto& d) { d["folders"] = nlohmann::json::array({folderJson(kFolderA, "Work ")}); }),
         invalid + "A folder name is invalid."},
        {"Work and work", documentWith([&](auto& d) {
             // Both folders are at the top level and differ only in letter case, which counts as
             // the same name.
             d["folders"] = {folderJson(kFolderA, "Work"), folderJson(kFolderB, "work")};
         }),
         "A folder with this name already exists in that location."},
        {"repeated project", documentWith([](auto& d) {
             d["allProjects"] = {"/a", "/a"};
         }),
         invalid + "Project references are duplicated."},
        {"trailing-slash project", documentWith([](auto& d) { d["allProjects"] = {"/a/"}; }),
         invalid + "A project path is invalid."},
        {"relative project", documentWith([](auto& d) { d["allProjects"] = {"a/b"}; }),
         "The project must have a valid absolute local path."},
        {"label without project", documentWith([](auto& d) {
             // allProjects is still empty here, so the label for "/a" belongs to no known project.
             d["projectNames"] = {{{"path", "/a"}, {"name", "A"}}};
         }),
         invalid + "A project label has no registered project."},
        {"no source folders", documentWith([](auto& d) {
             d["allProjects"] = {"/a"};
             d["projectSources"] = {{{"path", "/a"}, {"folders", nlohmann::json::array()}}};
         }),
         "Choose between 1 and 16 unique source folders with valid absolute local paths."},
        {"17 source folders", documentWith([&](auto& d) {
             d["allProjects"] = {"/a"};
             d["projectSources"] = {{{"path", "/a"}, {"folders", seventeen}}};
         }),
         "Choose between 1 and 16 unique source folders with valid absolute local paths."},
        {"repeated conversations", documentWith([](auto& d) {
             d["conversationIDs"] = {kChat, kChat};
         }),
         invalid + "Conversation identifiers are duplicated."},
        {"archived unregistered", documentWith([](auto& d) { d["archivedConversationIDs"] = {kChat}; }),
         invalid + "An archived conversation is not registered."},
        {"double pin", documentWith([](auto& d) {
             // The conversation is registered and could be pinned once, so the repetition is what
             // gets refused.
             d["conversationIDs"] = {kChat};
             d["pinnedItems"] = {chatItem(kChat), chatItem(kChat)};
         }),
         invalid + "A pinned item is invalid."},
        {"pinned /a/ for /a", documentWith([](auto& d) {
             // "/a" is registered and validly expanded. The pinned "/a/" is not trimmed to match
             // it, so it refers to no project.
             d["allProjects"] = {"/a"};
             d["expandedProjects"] = {"/a"};
             d["pinnedItems"] = nlohmann::json::array({projectItem("/a/")});
         }),
         invalid + "A pinned item is invalid."},
        {"two placements", documentWith([&](auto& d) {
             // The folder and the conversation both exist and either placement would do on its
             // own. The second is refused even though it names the same folder, since an item has
             // at most one place.
             d["folders"] = nlohmann::json::array({folderJson(kFolderA, "A")});
             d["conversationIDs"] = {kChat};
             d["placements"] = {{{"folderID", kFolderA}, {"item", chatItem(kChat)}},
                                {{"folderID", kFolderA}, {"item", chatItem(kChat)}}};
         }),
         invalid + "An item has multiple placements."},
        {"placement into a missing folder", documentWith([&](auto& d) {
             d["conversationIDs"] = {kChat};
             d["placements"] = {{{"folderID", kFolderA}, {"item", chatItem(kChat)}}};
         }),
         invalid + "An item placement is invalid."},
        {"unknown expanded folder", documentWith([&](auto& d) { d["expandedFolders"] = {kFolderA}; }),
         invalid + "An expanded item is invalid."},
        {"item with both keys", documentWith([&](auto& d) {
             // Both references are valid by themselves, so the only thing wrong is the number of
             // keys in the item.
             d["allProjects"] = {"/a"};
             d["conversationIDs"] = {kChat};
             d["pinnedItems"] = {{{"project", {{"_0", "/a"}}}, {"conversation", {{"_0", kChat}}}}};
         }),
         "Invalid number of keys found, expected one."},
        {"no expandedFolders", documentWith([](auto& d) { d.erase("expandedFolders"); }), "expandedFolders"},
        {"invalid UUID", documentWith([](auto& d) { d["conversationIDs"] = {"33333333-3333-4333-8333-33333333333G"}; }),
         "conversationIDs"},
        {"2,097,153 bytes", file(padded), kNotBounded},
        {"not JSON", file("{\"version\":1,"), "The data is not valid JSON."},
        {"deeply nested brackets", file(std::string(200000, '[') + std::string(200000, ']')), ""},
        {"a link",
         [](const std::filesystem::path& path) {
             // The link leads to a perfectly readable document, so the refusal is due to the link
             // and not to what stands behind it. Its target is relative and resolves from the
             // folder that holds the link.
             test::writeFile(path.parent_path() / "real.json", kEmptyDocument);
             std::filesystem::create_symlink("real.json", path);
         },
         kNotBounded},
        {"a pipe", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, kNotBounded},
        {"a folder",
         [](const std::filesystem::path& path) {
             std::filesystem::create_directory(path);
             test::writeFile(path / "inside", "kept");
         },
         kNotBounded},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory directory;
        SidebarOrganizationStore store(directory / "sidebar.json");
        c.make(store.fileURL());
        // symlink_status() looks at the entry itself, so a link does not count as regular here.
        // The content is read for regular files only, because a folder has no bytes to read and
        // opening a pipe that has no writer would block the test.
        const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(store.fileURL()));
        const std::string original = regular ? test::readFile(store.fileURL()) : "";

        const auto loaded = storeOutcome([&] { store.load(); });
        EXPECT_EQ(loaded.substr(0, kUnreadablePrefix.size()), kUnreadablePrefix);
        // The check above does not stop the test, so the message may be shorter than the prefix.
        // With "ok", substr() starts at 2 and gives an empty string, where starting at the prefix
        // length would throw out_of_range.
        EXPECT_THAT(loaded.substr(std::min(loaded.size(), kUnreadablePrefix.size())), HasSubstr(c.detail));

        ASSERT_EQ(storeOutcome([&] { store.save(replacementOrganization()); }), "ok");
        const auto aside = directory / "sidebar.json.unreadable";
        // Each case has a directory of its own, so the plain ".unreadable" name is free and no
        // number is added to it.
        ASSERT_EQ(store.lastSetAside(), aside);
        if (regular) {
            EXPECT_EQ(test::readFile(aside), original);
        }
        // The link itself is moved, not a copy of the file it leads to. In all other cases the
        // entry set aside must not be a link.
        EXPECT_EQ(std::filesystem::is_symlink(aside), std::string(c.name) == "a link");
        EXPECT_EQ(test::readFile(store.fileURL()), json::writeCompactSorted(Json(replacementOrganization())));
        EXPECT_EQ(store.load(), replacementOrganization());
    }
}

TEST(SidebarOrganizationStore, AnEarlierFileSetAsideIsNeverReplaced) {
    test::TemporaryDirectory directory;
    SidebarOrganizationStore store(directory / "sidebar.json");
    test::writeFile(store.fileURL(), "first");
    // There is no load() before this save, so save() has to find out by itself that the present
    // file cannot be read.
    store.save(SidebarOrganization());
    // This overwrites the good file from the first save, so a second unreadable one has to be kept
    // while the name ".unreadable" is already taken.
    test::writeFile(store.fileURL(), "second");
    EXPECT_THAT(storeOutcome([&] { store.load(); }), HasSubstr(kUnreadablePrefix));
    store.save(SidebarOrganization());
    EXPECT_EQ(store.lastSetAside(), directory / "sidebar.json.unreadable-2");
    EXPECT_EQ(test::readFile(directory / "sidebar.json.unreadable"), "first");
    EXPECT_EQ(test::readFile(directory / "sidebar.json.unreadable-2"), "second");
    // The file now in place is readable, so it is simply replaced. The nullopt below shows that
    // lastSetAside() tells of the latest save and does not remember earlier ones.
    store.save(SidebarOrganization());
    EXPECT_EQ(store.lastSetAside(), std::nullopt);
}

TEST(SidebarOrganizationStore, AFolderThatIsALinkIsRefused) {
    test::TemporaryDirectory directory;
    std::filesystem::create_directory(directory / "real");
    // The relative target resolves next to the link, so "linked" leads to a real, usable folder. A
    // save that followed it would succeed and leave a file in "real", which is checked below.
    std::filesystem::create_directory_symlink("real", directory / "linked");
    SidebarOrganizationStore store(directory / "linked/sidebar.json");
    EXPECT_EQ(storeOutcome([&] { store.save(SidebarOrganization()); }),
              "The sidebar could not be saved. The private storage directory is invalid.");
    EXPECT_FALSE(std::filesystem::exists(directory / "real/sidebar.json"));

    // A regular file stands where the storage folder should be, so no folder can be made there.
    // Only the start of the message is compared in this case.
    test::writeFile(directory / "plain", "x");
    SidebarOrganizationStore underAFile(directory / "plain/sidebar.json");
    EXPECT_THAT(storeOutcome([&] { underAFile.save(SidebarOrganization()); }),
                HasSubstr("The sidebar could not be saved. "));
}

TEST(SidebarOrganizationStore, TheBudgetHoldsBothWaysAtExactlyTwoMebibytes) {
    const std::size_t target = SidebarOrganizationStore::maximumBytes;
    // Measures an organisation exactly as the saved file would, in bytes of compact sorted JSON.
    // The whole build-up below steers by this number.
    auto encodedSize = [](const SidebarOrganization& organization) {
        return json::writeCompactSorted(Json(organization)).size();
    };
    SidebarOrganization organization;
    // The label begins as one letter and is lengthened at the end. An "a" needs no escaping, so
    // each one added costs exactly one byte.
    organization.renameProject("/s", "a");
    // Projects of one size, each with sixteen long source folders...
    std::vector<std::string> folders;
    // The numbers 10 to 25 make the sixteen paths distinct and equally long at 4,003 characters,
    // so one set of folders takes a little over 64,000 bytes.
    for (int i = 0; i < 16; ++i) folders.push_back("/" + std::to_string(10 + i) + std::string(4000, 'f'));
    auto addProject = [&](std::size_t index) {
        // Counting from 1000 keeps the paths at four digits, so each project costs the same number
        // of bytes.
        organization.updateProject("/" + std::to_string(1000 + index), "n", folders);
    };
    addProject(0);
    // The cost is measured on the second project, because the first entry of a JSON array has no
    // comma before it and can come out cheaper than those that follow.
    const std::size_t before = encodedSize(organization);
    addProject(1);
    const std::size_t cost = encodedSize(organization) - before;
    // The division rounds down and 300 bytes are held back, so the large projects stay under the
    // target and leave a gap for the shorter ones.
    const std::size_t more = (target - encodedSize(organization) - 300) / cost;
    for (std::size_t index = 0; index < more; ++index) addProject(2 + index);
    // ...shorter ones of one size until a single path can close the gap...
    auto addShort = [&](std::size_t index) {
        organization.registerProject("/" + std::to_string(1000 + index) + std::string(1000, 'r'));
    };
    const std::size_t beforeShort = encodedSize(organization);
    addShort(0);
    const std::size_t shortCost = encodedSize(organization) - beforeShort;
    // Measured after the first short project is in, so the loop starts at 1. If 5,000 bytes
    // remained and each project cost 2,000, two more would go in and leave 1,000.
    const std::size_t remaining = target - encodedSize(organization);
    for (std::size_t index = 1; index <= remaining / shortCost; ++index) addShort(index);
    // ...then one of a chosen length comes close, and the label's length settles the last byte.
    const std::string probe = "/" + std::string(100, 'q');
    organization.registerProject(probe);
    // Signed, because the probe may carry the document past the target, and an unsigned difference
    // would then wrap to a huge number.
    const auto delta = static_cast<long long>(target) - static_cast<long long>(encodedSize(organization));
    organization.removeItem(SidebarItem::project(probe));
    // Halving allows for two bytes per letter of the path. If delta were 501, the path would get
    // 100 + 250 letters, use up 500 bytes and leave one for the label to fill.
    organization.registerProject("/" + std::string(static_cast<std::size_t>(100 + delta / 2), 'q'));
    organization.renameProject("/s", std::string(1 + (target - encodedSize(organization)), 'a'));
    ASSERT_EQ(encodedSize(organization), target);

    test::TemporaryDirectory directory;
    SidebarOrganizationStore store(directory / "sidebar.json");
    ASSERT_EQ(storeOutcome([&] { store.save(organization); }), "ok");
    EXPECT_EQ(std::filesystem::file_size(store.fileURL()), target);
    EXPECT_EQ(store.load(), organization);

    // One more letter in the label is one more byte, so the same organisation now stands just past
    // the limit.
    organization.renameProject("/s", organization.projectDisplayName("/s") + "a");
    ASSERT_EQ(encodedSize(organization), target + 1);
    const std::string budget =
        "The sidebar could not be saved. The sidebar organization is invalid. The sidebar exceeds its storage budget.";
    EXPECT_EQ(storeOutcome([&] { store.save(organization); }), budget);
    EXPECT_EQ(std::filesystem::file_size(store.fileURL()), target);
    // The size is checked before anything on disk is touched: the missing folder "new" is not even
    // created, just as the earlier file above keeps its size.
    SidebarOrganizationStore fresh(directory / "new/sidebar.json");
    EXPECT_EQ(storeOutcome([&] { fresh.save(organization); }), budget);
    EXPECT_FALSE(std::filesystem::exists(directory / "new"));

    // A file of exactly the budget loads; a byte more is refused.
    std::string padded = kEmptyDocument;
    padded.append(target - padded.size(), ' ');
    test::writeFile(store.fileURL(), padded);
    EXPECT_EQ(store.load(), SidebarOrganization());
}

// A file at the size budget whose folders form one chain of parents, or all share one
// parent, is checked with one look-up per folder and per step of the chain.
TEST(SidebarOrganizationStore, AFileAtTheBudgetWithThousandsOfFoldersLoads) {
    // The index becomes the first eight hexadecimal digits, so 255 gives
    // 000000FF-0000-4000-8000-000000000000. That is 36 characters and a terminator, which fit in
    // the 40 bytes.
    auto folderID = [](std::size_t index) {
        char text[40];
        std::snprintf(text, sizeof text, "%08zX-0000-4000-8000-000000000000", index);
        return std::string(text);
    };
    // Folders, each one expanded, until the next would come within 64 bytes of `size`
    // (room for one more parent), then spaces up to exactly `size`.
    auto document = [&](const std::function<nlohmann::json(std::size_t)>& folder, std::size_t size,
                        std::size_t& count) {
        std::string folders;
        std::string expanded;
        const std::string shell = storeDocument([](auto&) {});
        // The loop leaves before adding the folder that would not fit, so count ends as the number
        // of folders in the document and the last index is count - 1.
        for (count = 0;; ++count) {
            std::string next = (count == 0 ? "" : ",") + folder(count).dump();
            std::string nextExpanded = (count == 0 ? "\"" : ",\"") + folderID(count) + "\"";
            if (shell.size() + folders.size() + expanded.size() + next.size() + nextExpanded.size() + 64 > size) break;
            folders += next;
            expanded += nextExpanded;
        }
        std::string text = shell;
        // The opening quote and the small f keep this search from matching inside
        // "expandedFolders". The lengths 12 and 20 are those of the searched texts, so each empty
        // array is replaced whole.
        text.replace(text.find("\"folders\":[]"), 12, "\"folders\":[" + folders + "]");
        text.replace(text.find("\"expandedFolders\":[]"), 20, "\"expandedFolders\":[" + expanded + "]");
        // The loop kept at least 64 bytes free, so this unsigned difference cannot wrap below
        // zero.
        text.append(size - text.size(), ' ');
        return text;
    };
    // Each folder inside the one before it.
    auto chained = [&](std::size_t index) {
        return index == 0 ? folderJson(folderID(index), "a") : folderJson(folderID(index), "a", folderID(index - 1));
    };
    // Top-level folders share one location, where names must differ, so the index is made part of
    // the name.
    auto sibling = [&](std::size_t index) { return folderJson(folderID(index), "f" + std::to_string(index)); };
    test::TemporaryDirectory directory;
    SidebarOrganizationStore store(directory / "sidebar.json");
    const std::size_t budget = SidebarOrganizationStore::maximumBytes;

    std::size_t count = 0;
    const std::string chain = document(chained, budget, count);
    ASSERT_EQ(chain.size(), budget);
    // A chained folder takes 107 bytes with its comma and its expanded entry another 39. At 146
    // bytes each, about 14,360 fit into the budget.
    ASSERT_GT(count, 14000u);
    test::writeFile(store.fileURL(), chain);
    auto loaded = store.load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->folders().size(), count);
    // Folders come back in the order of the file, so the last one has index count - 1 and its
    // parent is the folder just before it.
    EXPECT_EQ(loaded->folders().back().parentID, Uuid::parse(folderID(count - 2)));
    EXPECT_TRUE(loaded->isFolderExpanded(*Uuid::parse(folderID(count - 1))));

    test::writeFile(store.fileURL(), document(sibling, budget, count));
    // Without a parent a folder takes about 101 bytes, its expanded entry included, so more than
    // 20,000 fit.
    ASSERT_GT(count, 20000u);
    loaded = store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->folderChildren(std::nullopt).size(), count);

    // A long chain closed into a ring is a cycle; two siblings named alike in another
    // letter case clash.
    std::string ring = document(chained, 65536, count);
    const std::string top = folderJson(folderID(0), "a").dump();
    // Gives the top folder the last one as its parent. With three folders the way up would be 0,
    // 2, 1, 0, so no folder is left at the top and each lies on the cycle.
    ring.replace(ring.find(top), top.size(), folderJson(folderID(0), "a", folderID(count - 1)).dump());
    test::writeFile(store.fileURL(), ring);
    EXPECT_EQ(storeOutcome([&] { store.load(); }),
              kUnreadablePrefix + "The sidebar organization is invalid. Folder nesting contains a cycle.");
    std::string clash = document(sibling, 65536, count);
    const std::string last = "\"name\":\"f" + std::to_string(count - 1) + "\"";
    // Renames the last folder after the one before it, with a capital letter. With ten folders
    // "f9" would become "F8" and clash with "f8".
    clash.replace(clash.find(last), last.size(), "\"name\":\"F" + std::to_string(count - 2) + "\"");
    test::writeFile(store.fileURL(), clash);
    EXPECT_EQ(storeOutcome([&] { store.load(); }),
              kUnreadablePrefix + "A folder with this name already exists in that location.");
}

TEST(SidebarOrganizationStore, DefaultFileIsInTheStorageRoot) {
    test::TemporaryDirectory directory;
    // The override holds for the whole process, not just for this test. The checks below are
    // EXPECT and not ASSERT, so a failure still reaches the last line, which takes the temporary
    // root away again before other tests run.
    StoragePaths::overrideStorageRoot(directory.path());
    EXPECT_EQ(SidebarOrganizationStore::defaultFileURL(), directory / "sidebar.json");
    EXPECT_EQ(SidebarOrganizationStore::defaultFileURL().filename(), "sidebar.json");
    // A store made without a path uses the default one.
    EXPECT_EQ(SidebarOrganizationStore().fileURL(), SidebarOrganizationStore::defaultFileURL());
    StoragePaths::overrideStorageRoot({});
}
