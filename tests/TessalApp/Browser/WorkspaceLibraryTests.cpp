/*
 * Tests the workspace library at two levels. The store reads and writes one JSON file and refuses
 * a damaged document as a whole, as well as one that is too large or reached through a symbolic
 * link. The model above it holds the pages, links and recent items that are shown, publishes a
 * change at once and leaves the write to a background writer. Tests that look at the file or at
 * the outcome of a write therefore first wait for pending writes, and process Qt events where the
 * model has to hear of the result. Each test works in its own temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Platform/FileURL.h"
#include "Platform/Json.h"
#include "Platform/StoreWrites.h"
#include "TessalApp/Browser/TessalWorkspaceLibraryModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/HeldStoreWrites.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using Store = TessalWorkspaceLibraryStore;

// A file that cannot be opened gives an empty string, so comparing with expected text also fails
// when the file is missing.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes past the store, so a test can plant content that the store itself would refuse. The
// temporary stream closes at the end of the statement, which means the file is complete when the
// caller goes on.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// lstat does not follow a link, so the mode is that of the path itself. A failed call leaves the
// zeroed status and gives 0, which matches none of the expected modes. The mask drops the file
// type bits.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 0777;
}

// Kept in capitals, because the page URL in a recent item must match this spelling; the lower-case
// row below is refused for that alone.
const std::string kPageID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

Json page(const std::string& title = "Notes") {
    return {{"id", kPageID}, {"title", title}, {"body", "text"}, {"updatedAt", 60}};
}

// The defaults give a valid document around the given pages, so a case spells out only the part it
// damages.
Json document(Json pages, Json links = Json::array(), Json recents = Json::array(), int version = 1) {
    return {{"version", version}, {"pages", pages}, {"links", links}, {"recents", recents}};
}

TEST(WorkspaceLibraryStore, RefusesEveryDamagedDocumentWhole) {
    TemporaryDirectory folder;
    const Store store(folder / "WorkspaceLibrary");
    // This item is valid only beside a page with the same id. Its negative time, before the
    // reference date, is accepted.
    Json recent = {
        {"reference",
         {{"kind", "page"}, {"id", "page:" + kPageID}, {"title", "Notes"}, {"url", "tessal-page://" + kPageID}}},
        {"openedAt", -60}};
    Json lowerCaseRecent = recent;
    lowerCaseRecent["reference"]["url"] = "tessal-page://e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    Json folderKind = recent;
    folderKind["reference"]["kind"] = "folder";
    // One item more than the 20 allowed. Each has its own id and URL, so the count is the fault
    // and not a repeated item.
    Json tooMany = Json::array();
    for (int i = 0; i < 21; ++i) {
        Json item = recent;
        item["reference"] = {{"kind", "file"},
                             {"id", "file:/tmp/f" + std::to_string(i)},
                             {"title", "f"},
                             {"url", "file:///tmp/f" + std::to_string(i)}};
        tooMany.push_back(item);
    }
    struct Case {
        std::string name;
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"a valid library", json::writeCompact(document(Json::array({page()}), Json::array(), Json::array({recent}))),
         true},
        {"version 2", json::writeCompact(document(Json::array(), Json::array(), Json::array(), 2)), false},
        {"no recents", R"({"version":1,"pages":[],"links":[]})", false},
        {"an unknown kind",
         json::writeCompact(document(Json::array({page()}), Json::array(), Json::array({folderKind}))), false},
        {"21 recents", json::writeCompact(document(Json::array(), Json::array(), tooMany)), false},
        {"duplicate page ids", json::writeCompact(document(Json::array({page(), page()}))), false},
        {"a recent of a missing page",
         json::writeCompact(document(Json::array(), Json::array(), Json::array({recent}))), false},
        {"a lower-case page URL",
         json::writeCompact(document(Json::array({page()}), Json::array(), Json::array({lowerCaseRecent}))), false},
        {"a link without title",
         json::writeCompact(
             document(Json::array(), Json::array({{{"id", kPageID}, {"title", ""}, {"url", "https://a.test"}}}))),
         false},
        {"an ftp link",
         json::writeCompact(
             document(Json::array(), Json::array({{{"id", kPageID}, {"title", "a"}, {"url", "ftp://a.test"}}}))),
         false},
        {"a capital scheme",
         json::writeCompact(
             document(Json::array(), Json::array({{{"id", kPageID}, {"title", "a"}, {"url", "HTTPS://a.test"}}}))),
         true},
        {"a title of 200 emoji", json::writeCompact(document(Json::array({page([] {
             // Each thumbs-up with its skin tone is two code points and eight bytes but one
             // visible character. The title thus has 1,600 bytes and 400 code points and still
             // passes, which shows that the limit of 200 counts characters as a reader sees them.
             std::string title;
             for (int i = 0; i < 200; ++i) title += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
             return title;
         }())}))),
         true},
        {"a title of 201 characters", json::writeCompact(document(Json::array({page(std::string(201, 'x'))}))), false},
        {"a NUL in a title", json::writeCompact(document(Json::array({page(std::string("a\0b", 3))}))), false},
        {"not JSON", "{", false},
        {"an unknown key", R"({"version":1,"pages":[],"links":[],"recents":[],"color":"red"})", true},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file, so nothing carries over from the case before.
        writeFile(store.file(), c.text);
        if (c.valid) {
            EXPECT_NO_THROW(store.load()) << c.name;
        } else {
            // The type of the exception is left open, because the rows fail at different stages:
            // "{" is not even JSON, while 21 recents are well-formed and break a rule.
            EXPECT_ANY_THROW(store.load()) << c.name;
            EXPECT_EQ(fileText(store.file()), c.text) << c.name << ": a failed load changes nothing";
        }
    }
}

TEST(WorkspaceLibraryStore, ReadsUpToThirtyTwoMebibytesAndNeverThroughALink) {
    TemporaryDirectory folder;
    const Store store(folder / "WorkspaceLibrary");
    // A missing file is an empty library and not an error, which is how a first start works.
    EXPECT_EQ(store.load(), TessalWorkspaceLibrarySnapshot{});
    EXPECT_FALSE(std::filesystem::exists(store.directory())) << "a load creates nothing";

    const std::string head = R"({"version":1,"pages":[],"links":[],"recents":[]})";
    // Spaces after the document are legal JSON, so the file reaches exactly 33,554,432 bytes and
    // stays valid. The single extra byte further down can then fail only because of the size.
    std::string exact = head + std::string(Store::maximumFileBytes - head.size(), ' ');
    writeFile(store.file(), exact);
    EXPECT_NO_THROW(store.load());
    writeFile(store.file(), exact + " ");
    // Caught by hand because EXPECT_THROW would check the type but not the kind.
    try {
        store.load();
        ADD_FAILURE() << "33,554,433 bytes were read";
    } catch (const TessalWorkspaceLibraryError& error) {
        EXPECT_EQ(error.kind(), TessalWorkspaceLibraryError::Kind::invalidValue);
    }

    writeFile(folder / "real.json", head);
    // The regular file has to go first, since a symbolic link cannot be created over an existing
    // path.
    std::filesystem::remove(store.file());
    std::filesystem::create_symlink(folder / "real.json", store.file());
    EXPECT_THROW(store.load(), TessalWorkspaceLibraryError);
    // Saving must refuse the link too, or it could write through it or replace it. The comparison
    // after this shows that the target kept its text.
    EXPECT_THROW(store.save({}), TessalWorkspaceLibraryError);
    EXPECT_EQ(fileText(folder / "real.json"), head);

    const Store linkedFolder(folder / "Linked");
    std::filesystem::create_directory_symlink(store.directory(), folder / "Linked");
    EXPECT_THROW(linkedFolder.load(), TessalWorkspaceLibraryError);
}

TEST(WorkspaceLibraryStore, WebsiteRule) {
    // White space around the address is trimmed, but the scheme must be there: "site.test" is
    // refused here, although the address field would complete it with https.
    EXPECT_EQ(Store::validatedWebsite("  http://site.test/a \n"), "http://site.test/a");
    for (const char* refused : {"site.test", "mailto:a@site.test", "https://", "https://u@site.test",
                                "https://u:p@site.test", "ftp://site.test"})
        EXPECT_FALSE(Store::validatedWebsite(refused)) << refused;
}

TEST(WorkspaceLibraryModel, PublishesOnlyWhatIsWrittenPrivately) {
    ensureQtApplication();
    TemporaryDirectory folder;
    // The data folder does not exist yet, so the first save has to create both levels.
    TessalWorkspaceLibraryModel model(folder / "data" / "WorkspaceLibrary");
    ASSERT_TRUE(model.isWritable());

    // A title of nothing but spaces is stored as an empty one. The recent item, which saving a
    // page also adds, shows "Untitled page" in its place.
    TessalWorkspacePage note{Uuid::random(), "  ", "body", {}};
    {
        // Shown at once, written by the store writer: never on the main thread.
        HeldStoreWrites held;
        ASSERT_TRUE(model.savePage(note));
        EXPECT_EQ(model.pages().size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(model.store().file()));
    }
    // Only the owner may enter the folder or read the file. There is no wait before these checks,
    // so the held write must be on disk once the scope above has closed.
    EXPECT_EQ(modeOf(folder / "data" / "WorkspaceLibrary"), 0700u);
    EXPECT_EQ(modeOf(model.store().file()), 0600u);
    ASSERT_EQ(model.pages().size(), 1u);
    EXPECT_EQ(model.pages().front().title, "");
    EXPECT_EQ(model.recents().front().reference.title, "Untitled page");

    // One character over the limit of 200. The refusal comes from savePage itself, before the page
    // list is touched.
    TessalWorkspacePage tooLong{Uuid::random(), std::string(201, 'x'), "", {}};
    EXPECT_FALSE(model.savePage(tooLong));
    EXPECT_EQ(model.pages().size(), 1u) << "a refused change is never published";
    EXPECT_TRUE(model.errorMessage()->starts_with("Could not save your workspace library: "));

    // Without a title the link takes the host of its address.
    EXPECT_TRUE(model.addLink("", "https://site.test/x"));
    EXPECT_EQ(model.links().front().title, "site.test");
    // The URL identifies a link, so adding it again renames the existing entry and the count stays
    // at one.
    EXPECT_TRUE(model.addLink("Renamed", "https://site.test/x"));
    EXPECT_EQ(model.links().size(), 1u);
    EXPECT_EQ(model.links().front().title, "Renamed");
    // A refused address is the editor's, never the library's error line.
    const auto errorBefore = model.errorMessage();
    EXPECT_FALSE(model.addLink("x", "ftp://site.test"));
    EXPECT_EQ(model.linkRefusal(), "Enter a valid http or https website address without a username or password.");
    EXPECT_EQ(model.errorMessage(), errorBefore);
    model.clearLinkRefusal();
    EXPECT_EQ(model.linkRefusal(), "");
    // Sets the refusal again, so that the next call shows a successful addLink clearing it without
    // clearLinkRefusal.
    EXPECT_FALSE(model.addLink("x", "site.test"));
    EXPECT_TRUE(model.addLink("Renamed", "https://site.test/x"));
    EXPECT_EQ(model.linkRefusal(), "") << "a link taken clears the refusal";

    // The recent items are now the saved page and this link. Removing the link takes its item away
    // and leaves the page's.
    EXPECT_TRUE(model.recordLink(model.links().front()));
    EXPECT_TRUE(model.removeLink(model.links().front().id));
    EXPECT_TRUE(model.links().empty());
    EXPECT_EQ(model.recents().size(), 1u) << "the link's recent item goes with it";

    // One page item and 21 files would make 22 entries, but the list stops at 20 with the newest
    // in front. The files are really created, because recordFile refuses a path that does not
    // exist.
    for (int i = 0; i < 21; ++i) {
        const auto path = folder / ("file" + std::to_string(i));
        writeFile(path, "x");
        ASSERT_TRUE(model.recordFile(file_url::fromPath(path)));
    }
    ASSERT_EQ(model.recents().size(), 20u);
    EXPECT_EQ(model.recents().front().reference.id, "file:" + (folder / "file20").string());
    EXPECT_FALSE(model.recordFile("file:///no/such/file"));
    EXPECT_EQ(model.errorMessage(), "This file is no longer available.");

    // The second model reads the file while it is being constructed, so the last write has to be
    // finished or it would load an older list.
    store_writes::waitForPending();
    TessalWorkspaceLibraryModel again(folder / "data" / "WorkspaceLibrary");
    EXPECT_EQ(again.recents(), model.recents());
}

// A write the disk refuses goes to the error line and takes the library back to what the
// file holds.
TEST(WorkspaceLibraryModel, AFailedWriteIsReportedAndTakenBack) {
    ensureQtApplication();
    TemporaryDirectory folder;
    TessalWorkspaceLibraryModel model(folder / "data" / "WorkspaceLibrary");
    ASSERT_TRUE(model.addLink("Kept", "https://site.test/kept"));
    // Both steps are needed: the first lets the write reach the disk, the second lets the model
    // take in the result. After them the link called Kept is what the file holds, and so what a
    // failed write goes back to.
    store_writes::waitForPending();
    QCoreApplication::processEvents();
    // A regular file now stands where the folder has to be, so the store can neither create the
    // folder nor write inside it.
    std::filesystem::remove_all(folder / "data" / "WorkspaceLibrary");
    writeFile(folder / "data" / "WorkspaceLibrary", "not a folder");
    ASSERT_TRUE(model.addLink("Lost", "https://site.test/lost")) << "shown at once";
    EXPECT_EQ(model.links().size(), 2u);
    // Until the result is processed the model shows both links; afterwards only the one that was
    // written remains.
    store_writes::waitForPending();
    QCoreApplication::processEvents();
    ASSERT_EQ(model.links().size(), 1u);
    EXPECT_EQ(model.links().front().title, "Kept");
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->starts_with("Could not save your workspace library: "));
}

TEST(WorkspaceLibraryModel, GoesReadOnlyAfterAFailedLoadUntilTheFileIsMended) {
    ensureQtApplication();
    TemporaryDirectory folder;
    const Store store(folder / "WorkspaceLibrary");
    writeFile(store.file(), "not json");
    TessalWorkspaceLibraryModel model(store.directory());
    EXPECT_FALSE(model.isWritable());
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->starts_with("Could not load your workspace library: "));
    // The model refuses the change because saving would replace a file it could not read. The text
    // stays as it was, and no copy is set aside under another name.
    EXPECT_FALSE(model.savePage({Uuid::random(), "A", "", {}}));
    EXPECT_EQ(fileText(store.file()), "not json");
    EXPECT_FALSE(std::filesystem::exists(store.file().string() + ".unreadable"));

    writeFile(store.file(), R"({"version":1,"pages":[],"links":[],"recents":[]})");
    // Mending the file is not enough by itself. A successful reload clears the error and makes the
    // model writable again.
    EXPECT_TRUE(model.reload());
    EXPECT_FALSE(model.errorMessage());
    EXPECT_TRUE(model.savePage({Uuid::random(), "A", "", {}}));
}

}  // namespace
}  // namespace tessal::test
