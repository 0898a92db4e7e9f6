/*
 * Drives the workspace's tabs at three levels: the bare tabs model, the presentation that adds
 * browsers, pages and the library to it, and the list rows that a tab strip draws. Website reads
 * run through scripted readers which the fixture hands out and completes by hand, so a test
 * decides when a page arrives and no network takes part. Results come back in a callback as either
 * a page or an exception, and are examined after settle(). Several tests build on the state left
 * by their earlier steps, such as a full strip or a set error, so the order of their statements
 * matters. The language test also replaces the process-wide defaults and puts them back at its
 * end.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>
#include <set>

#include "Platform/Error.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Browser/BrowserTestSupport.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadError.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/HostileTitles.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Covers the model without a presentation: its limit, which neighbour takes over after a close,
// and which title a tab falls back to. The steps share one model, so later expectations depend on
// the tabs closed and opened before them.
TEST(WorkspaceTabsModel, KeepsTheConversationTabAndAtMostTwentyFourTabs) {
    ensureQtApplication();
    TessalWorkspaceTabsModel tabs;
    ASSERT_EQ(tabs.tabs().size(), 1u);
    EXPECT_EQ(tabs.selectedTab().title, "Conversation");
    EXPECT_EQ(tabs.selectedID(), tabs.conversationTabID());

    std::vector<Uuid> opened;
    // The conversation already fills one place, so 23 more tabs make 24 and the next newTab()
    // returns an empty optional. Dereferencing inside the loop relies on none of these 23 being
    // refused.
    for (int i = 0; i < 23; ++i) opened.push_back(*tabs.newTab());
    EXPECT_FALSE(tabs.newTab());
    EXPECT_EQ(tabs.errorMessage(), "Close a tab before opening another.");
    EXPECT_FALSE(tabs.openWebsite("https://site.test", true));
    const TessalWorkspacePage page{Uuid::random(), "Notes", "", {}};
    EXPECT_FALSE(tabs.openPage(page));

    // Neither refusal disturbs the model: the conversation tab cannot be closed, and selecting an
    // id that no tab has leaves both the selection and the earlier error text as they were.
    EXPECT_FALSE(tabs.close(tabs.conversationTabID()));
    EXPECT_FALSE(tabs.select(Uuid::random()));
    EXPECT_EQ(tabs.errorMessage(), "Close a tab before opening another.") << "an unknown tab leaves the text";

    ASSERT_TRUE(tabs.select(opened[10]));
    ASSERT_TRUE(tabs.close(opened[10]));
    EXPECT_EQ(tabs.selectedID(), opened[11]) << "the tab to the right follows";
    EXPECT_FALSE(tabs.errorMessage());
    // opened.back() is opened[22], the rightmost tab. With nothing to its right the selection
    // falls back to the left, to opened[21], whereas closing opened[10] moved it right to
    // opened[11].
    ASSERT_TRUE(tabs.select(opened.back()));
    ASSERT_TRUE(tabs.close(opened.back()));
    EXPECT_EQ(tabs.selectedID(), opened[21]) << "the last tab's left neighbour follows";
    const auto pageTab = tabs.openPage(page);
    ASSERT_TRUE(pageTab);
    EXPECT_EQ(tabs.openPage(page), pageTab) << "a page has one tab, also at the limit";

    EXPECT_FALSE(tabs.navigate("https://site.test", *pageTab));
    ASSERT_TRUE(tabs.navigate("https://site.test/x", opened[0]));
    EXPECT_EQ(tabs.tab(opened[0])->title, "site.test");
    // A site's own title replaces the host name but is cut to 160 characters, here from 200. A
    // title of blanks counts as none and brings the host name back.
    EXPECT_TRUE(tabs.updateWebsiteLocation({opened[0], "https://site.test/y", std::string(200, 'a')}));
    EXPECT_EQ(tabs.tab(opened[0])->title, std::string(160, 'a'));
    EXPECT_TRUE(tabs.updateWebsiteLocation({opened[0], "https://site.test/y", "   "}));
    EXPECT_EQ(tabs.tab(opened[0])->title, "site.test");
    // opened[1] was never navigated, so a location report for it is refused instead of turning the
    // home tab into a website.
    EXPECT_FALSE(tabs.updateWebsiteLocation({opened[1], "https://site.test/y", "x"})) << "a home tab";

    // The two fallbacks differ. A page title of one blank becomes "Untitled page", but a
    // conversation title falls back when it is empty and is kept as it stands when it holds three
    // blanks.
    tabs.updatePageTitle({page.id, " ", "", {}});
    EXPECT_EQ(tabs.tab(*pageTab)->title, "Untitled page");
    tabs.updateConversationTitle("");
    EXPECT_EQ(tabs.tabs().front().title, "Conversation");
    tabs.updateConversationTitle("   ");
    EXPECT_EQ(tabs.tabs().front().title, "   ");
    // A chip draws the chat's title, and a page's, on one line; the stored title stays.
    for (const auto& row : hostileTitles()) {
        tabs.updateConversationTitle(row.stored);
        EXPECT_EQ(tabs.tabs().front().title, row.stored) << row.what;
        EXPECT_EQ(tabs.tabs().front().shownTitle(), row.shown) << row.what;
    }
}

// Gives each test its own library folder and a presentation whose readers the test can reach. The
// factory stores into readers, so readers is declared before presentation and outlives it; the
// same order keeps the folder in place until the presentation is gone.
class TabsPresentation : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Starts a read on behalf of the given response, lets the scripted readers finish and returns
    // what the callback received. An empty optional means the callback did not run, which is
    // different from a failed read: that one comes back holding an exception.
    std::optional<TessalWorkspaceBrowserModel::ReadResult> read(const std::string& url, const std::string& response,
                                                                bool completeIt = true) {
        std::optional<TessalWorkspaceBrowserModel::ReadResult> result;
        presentation.readWebsite(url, true, response, [&](auto read) { result = std::move(read); });
        if (completeIt && !readers.empty()) readers.back()->complete(pageAt(url));
        // A reused tab keeps its reader, so complete the one that reads.
        for (auto& reader : readers)
            if (completeIt && reader->activeID()) reader->complete(pageAt(url));
        // The callback's outcome is looked at after settle(), so a result that is delivered from
        // queued work is still caught before the local variable is returned.
        settle();
        return result;
    }

    TemporaryDirectory folder;
    std::vector<std::shared_ptr<ScriptedPageReader>> readers;
    TessalWorkspaceTabsPresentation presentation{
        std::make_unique<TessalWorkspaceLibraryModel>(folder / "WorkspaceLibrary"), [this] {
            // The reader is shared between the presentation and this list, so a test can complete
            // it later. The length of the list also tells how many readers were asked for.
            readers.push_back(std::make_shared<ScriptedPageReader>());
            return readers.back();
        }};
};

TEST_F(TabsPresentation, OneResponseReusesItsReadingTabOverALongTask) {
    // Thirty reads are more than the strip could hold if each took a tab: the conversation and 23
    // reading tabs would fill it, and the read with i = 23 would be refused. Reuse by response
    // name keeps the count at two.
    for (int i = 0; i < 30; ++i) {
        const auto result = read("https://site.test/" + std::to_string(i), "response-1");
        ASSERT_TRUE(result && std::holds_alternative<TessalWebPage>(*result)) << i;
    }
    EXPECT_EQ(presentation.tabs().tabs().size(), 2u);
    EXPECT_EQ(readers.size(), 1u) << "one reader process serves the response";
    EXPECT_EQ(presentation.tabs().selectedID(), presentation.tabs().conversationTabID())
        << "the conversation is selected again after each read";

    ASSERT_TRUE(read("https://site.test/other", "response-2"));
    EXPECT_EQ(presentation.tabs().tabs().size(), 3u) << "another response reads in its own tab";
}

TEST_F(TabsPresentation, UserTabsAtTheLimitRefuseANewReaderButNotTheResponsesOwnTab) {
    ASSERT_TRUE(read("https://site.test/first", "agent"));
    // Starts from two tabs, the conversation and the one that "agent" reads in, and fills the rest
    // with tabs of the user.
    while (presentation.tabs().tabs().size() < TessalWorkspaceTabsModel::maximumTabs)
        ASSERT_TRUE(presentation.tabs().newTab());
    // The refusal still reaches the callback, as an exception carrying the tab limit's sentence,
    // so a caller waiting for the result is not left without an answer.
    const auto refused = read("https://site.test/x", "someone-else");
    ASSERT_TRUE(refused && std::holds_alternative<std::exception_ptr>(*refused));
    EXPECT_EQ(errorSentence(std::get<std::exception_ptr>(*refused)), "Close a tab before opening another.");
    // "agent" already owns a tab, so its second read needs no new place and succeeds although the
    // strip is full.
    const auto reused = read("https://site.test/second", "agent");
    ASSERT_TRUE(reused && std::holds_alternative<TessalWebPage>(*reused));
}

// Tells two ways of stopping apart. Closing the tab gives an ordinary error with a sentence of its
// own, while cancelReading() gives a cancellation, so code that treats cancellations quietly still
// learns that the user stopped the read.
TEST_F(TabsPresentation, ClosingTheReadingTabFailsTheReadAsTheUsersStop) {
    std::optional<TessalWorkspaceBrowserModel::ReadResult> result;
    const auto tab = presentation.readWebsite("https://site.test/a", true, "r", [&](auto read) { result = read; });
    ASSERT_TRUE(tab);
    EXPECT_EQ(presentation.tabs().selectedID(), *tab) << "the user watches the read";
    presentation.requestClose(*tab);
    settle();
    ASSERT_TRUE(result && std::holds_alternative<std::exception_ptr>(*result));
    const auto error = std::get<std::exception_ptr>(*result);
    EXPECT_FALSE(isCancellation(error));
    EXPECT_EQ(errorSentence(error), "The reading was stopped in its tab.");

    // Cleared so that the value seen below can come from the second read alone. That read uses
    // another response name, "r2", and gets stopped through cancelReading() while its tab is still
    // open.
    result.reset();
    const auto second = presentation.readWebsite("https://site.test/b", true, "r2", [&](auto read) { result = read; });
    presentation.cancelReading(*second);
    settle();
    ASSERT_TRUE(result);
    EXPECT_TRUE(isCancellation(std::get<std::exception_ptr>(*result))) << "the caller's own stop stays a cancellation";
}

TEST_F(TabsPresentation, AddressesPagesAndUnsavedEdits) {
    EXPECT_FALSE(presentation.submitAddress("  "));
    EXPECT_EQ(presentation.addressError(),
              "Enter a website address or search query. Only http and https websites are supported.");
    const auto home = presentation.tabs().newTab();
    ASSERT_TRUE(presentation.submitAddress("site.test"));
    ASSERT_TRUE(presentation.browser(*home));
    EXPECT_EQ(presentation.browser(*home)->address(), "https://site.test");
    EXPECT_FALSE(presentation.addressError());

    // This page exists nowhere in the library yet, so its session starts as unsaved and opening it
    // adds nothing to the recents.
    const TessalWorkspacePage page{Uuid::random(), "Draft", "body", {}};
    const auto pageTab = presentation.openPage(page);
    ASSERT_TRUE(pageTab);
    EXPECT_FALSE(presentation.pageSession(*pageTab)->isSaved);
    EXPECT_TRUE(presentation.library().recents().empty()) << "a new page is not recorded";
    // An edit in the open session blocks deletion and turns requestClose() into a question: the
    // tab stays and its id waits in pendingCloseID() until savePendingClose() stores the draft and
    // closes the tab.
    presentation.pageSession(*pageTab)->draft.body = "edited";
    EXPECT_FALSE(presentation.canDeletePage(page));
    presentation.requestClose(*pageTab);
    EXPECT_EQ(presentation.pendingCloseID(), pageTab);
    presentation.savePendingClose(*pageTab);
    EXPECT_FALSE(presentation.tabs().tab(*pageTab));
    ASSERT_EQ(presentation.library().pages().size(), 1u);
    EXPECT_EQ(presentation.library().pages().front().body, "edited");

    // The local page still has the body "body" while the library's copy now has "edited". Deletion
    // nevertheless accepts it, so a page is matched by its identity and not by its content.
    // Deleting also closes the tab that shows it.
    const auto again = presentation.openPage(presentation.library().pages().front());
    EXPECT_TRUE(presentation.canDeletePage(page));
    presentation.deletePage(page);
    EXPECT_TRUE(presentation.library().pages().empty());
    EXPECT_FALSE(presentation.tabs().tab(*again));
}

// The strip's rows follow the tabs in place: a tab that comes or goes is one row inserted
// or removed, a renamed tab one change of its own row, and a selection or an unchanged
// title touches no row; nothing is ever reset.
TEST_F(TabsPresentation, TheTabRowsChangeInPlace) {
    auto& tabs = presentation.tabs();
    auto& rows = presentation.tabRows();
    const auto rowTitle = [&](int row) {
        return rows.data(rows.index(row), TessalWorkspaceTabRows::TitleRole).toString().toStdString();
    };
    const auto rowID = [&](int row) {
        return rows.data(rows.index(row), TessalWorkspaceTabRows::TabIDRole).toString().toStdString();
    };
    // Compares every row with the tab at the same position: id, shown title, address and kind. The
    // count is checked first, so the indexing below cannot run past the end of the tabs.
    const auto matchesTabs = [&] {
        if (rows.count() != static_cast<int>(tabs.tabs().size())) return false;
        for (int row = 0; row < rows.count(); ++row) {
            const auto& tab = tabs.tabs()[static_cast<std::size_t>(row)];
            if (rowID(row) != tab.id.text() || rowTitle(row) != tab.shownTitle() ||
                rows.data(rows.index(row), TessalWorkspaceTabRows::URLRole).toString().toStdString() !=
                    tab.location.url ||
                rows.data(rows.index(row), TessalWorkspaceTabRows::KindRole).toString() !=
                    TessalWorkspaceTabRows::kindName(tab.location.kind))
                return false;
        }
        return true;
    };
    // These tabs are opened before the spies exist, so their insertions are not counted below.
    const Uuid first = *presentation.openWebsite("https://site.test/a");
    const Uuid second = *presentation.openWebsite("https://site.test/b");
    const Uuid home = *tabs.newTab();
    ASSERT_TRUE(matchesTabs());

    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(&rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&rows, &TessalWorkspaceTabRows::countChanged);

    // The stored title holds a direction override and a line break. The row shows "Second title
    // here": the override is dropped and the break becomes a space.
    ASSERT_TRUE(tabs.updateWebsiteLocation({second, "https://site.test/b", "Second \u202Etitle\nhere"}));
    ASSERT_EQ(changes.count(), 1);
    // The first two arguments of dataChanged are the corners of the changed range. Both must lie
    // on the second site's row, which proves that no neighbour was announced along with it.
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), rows.indexOf(QString::fromStdString(second.text())));
    EXPECT_EQ(changes.at(0).at(1).toModelIndex().row(), changes.at(0).at(0).toModelIndex().row());
    EXPECT_TRUE(changes.at(0).at(2).value<QList<int>>().contains(TessalWorkspaceTabRows::TitleRole));
    EXPECT_EQ(rowTitle(rows.indexOf(QString::fromStdString(second.text()))), "Second title here");

    changes.clear();
    ASSERT_TRUE(tabs.updateWebsiteLocation({second, "https://site.test/b", "Second \u202Etitle\nhere"}));
    ASSERT_TRUE(tabs.select(first));
    ASSERT_TRUE(tabs.select(home));
    EXPECT_EQ(changes.count(), 0) << "the same title and a new selection change no row";

    // With no title in the report just the address moves, from /a to /c, and this too is a single
    // change that names the address role.
    ASSERT_TRUE(tabs.updateWebsiteLocation({first, "https://site.test/c", std::nullopt}));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(2).value<QList<int>>().contains(TessalWorkspaceTabRows::URLRole));

    const auto page = presentation.openPage({Uuid::random(), "Notes", "", {}});
    ASSERT_TRUE(page);
    // The second argument of rowsInserted is the first new row, so the page must really stand
    // where the signal said. Together with the removal below this makes the two count changes
    // expected further down.
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(inserts.at(0).at(1).toInt(), rows.indexOf(QString::fromStdString(page->text())));
    presentation.close(second);
    EXPECT_EQ(removals.count(), 1);
    // A closed tab's id and text that is no id at all get the same answer, -1.
    EXPECT_EQ(rows.indexOf(QString::fromStdString(second.text())), -1);
    EXPECT_EQ(rows.indexOf(QStringLiteral("not a tab")), -1);
    EXPECT_EQ(counts.count(), 2);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_TRUE(matchesTabs());

    // A language change makes the keyed titles again and leaves a site's own.
    changes.clear();
    presentation.languageChanged();
    // Collects the announced rows in a set, as one row may be announced more than once. The site's
    // row and the page named "Notes" must be absent, because their titles do not come from the
    // translated texts.
    std::set<int> changed;
    for (const auto& change : changes) changed.insert(change.at(0).toModelIndex().row());
    EXPECT_FALSE(changed.contains(rows.indexOf(QString::fromStdString(first.text()))));
    EXPECT_FALSE(changed.contains(rows.indexOf(QString::fromStdString(page->text()))));
    EXPECT_TRUE(matchesTabs());
}

// Every text of a link, a page or a recent item the tools page shows or names to a screen
// reader is the one plain line of it, as the strip's titles are.
TEST_F(TabsPresentation, TheToolsListsShowEveryStoredTextOnOneLine) {
    auto& library = presentation.library();
    // Looks an entry up by id and returns one of its texts. A missing entry gives a sentence
    // naming the id, so the comparison fails with a readable message instead of matching an empty
    // title.
    const auto field = [](const QVariantList& items, const std::string& id, const char* name) {
        for (const auto& item : items) {
            const auto map = item.toMap();
            if (map.value("id").toString().toStdString() == id) return map.value(name).toString().toStdString();
        }
        return std::string("(no item " + id + ")");
    };
    for (const auto& row : hostileTitles()) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(library.addLink(row.stored, "https://site.test/"));
        // The links of all rounds share one address, so the new one is found by its stored title.
        // It is then copied, which keeps it usable while the calls below change the library.
        const auto held = std::find_if(library.links().begin(), library.links().end(),
                                       [&](const auto& link) { return link.title == row.stored; });
        ASSERT_NE(held, library.links().end());
        const TessalWorkspaceLink link = *held;
        const TessalWorkspacePage page{Uuid::random(), row.stored, "body", Date::now()};
        ASSERT_TRUE(library.savePage(page));
        // Opening is what puts both items among the recents, where their ids carry the prefixes
        // "link:" and "page:". The page is opened last, so its tab is the selected one when the
        // strip's title is read and when the tab is closed.
        presentation.openLinkByID(QString::fromStdString(link.id.text()));
        presentation.openPageByID(QString::fromStdString(page.id.text()));
        EXPECT_EQ(field(presentation.linkItems(), link.id.text(), "title"), row.shown);
        EXPECT_EQ(field(presentation.pageItems(), page.id.text(), "title"), row.shown);
        EXPECT_EQ(field(presentation.recentItems(), "page:" + page.id.text(), "title"), row.shown);
        EXPECT_EQ(field(presentation.recentItems(), "page:" + page.id.text(), "help"), row.shown);
        EXPECT_EQ(field(presentation.recentItems(), "link:" + link.id.text(), "title"), row.shown);
        auto& rows = presentation.tabRows();
        const int pageRow = rows.indexOf(QString::fromStdString(presentation.tabs().selectedID().text()));
        EXPECT_EQ(rows.data(rows.index(pageRow), TessalWorkspaceTabRows::TitleRole).toString().toStdString(),
                  row.shown);
        presentation.closeTab(QString::fromStdString(presentation.tabs().selectedID().text()));
    }
    // A file's name that turns its extension around and leaves its line.
    const auto file = folder / "notes\u202Etxt.exe\nmore.t\u202Ext";
    writeFile(file, "notes");
    // The address is fully encoded, so the line break and the overrides in the file name travel as
    // percent escapes and must be cleaned after decoding.
    ASSERT_TRUE(library.recordFile(
        QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString()))
        << library.errorMessage().value_or("");
    const auto recent = presentation.recentItems().front().toMap();
    ASSERT_EQ(recent.value("kind").toString(), "file");
    for (const char* name : {"title", "kindLabel", "help"})
        EXPECT_FALSE(holdsTitleControl(recent.value(name).toString().toStdU16String()))
            << name << ": " << recent.value(name).toString().toStdString();
    // The stored extension is "t", an override and "xt". Without the override it reads "txt",
    // which gives the label "TXT".
    EXPECT_EQ(recent.value("kindLabel").toString(), "TXT");
    for (const auto& item : presentation.linkItems())
        EXPECT_FALSE(holdsTitleControl(item.toMap().value("url").toString().toStdU16String()));
}

// The tabs' own titles, their failure sentences, the address error and the library's error
// are made when shown: after a change of the interface language they read in the new one, as
// the views ask for them again.
TEST_F(TabsPresentation, TheirOwnTextsFollowALanguageChange) {
    // The interface language is read from the standard defaults, so the test installs its own
    // in-memory set, starting in English, and takes it out again in the last line.
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    UserDefaults::setStandard(defaults);
    auto& tabs = presentation.tabs();
    const auto title = [&](std::size_t index) {
        auto& rows = presentation.tabRows();
        return rows.data(rows.index(static_cast<int>(index)), TessalWorkspaceTabRows::TitleRole)
            .toString()
            .toStdString();
    };
    // The positions matter to title() below: the conversation is row 0, this home tab row 1 and
    // the page with a blank title row 2.
    const Uuid home = *tabs.newTab();
    ASSERT_TRUE(tabs.openPage({Uuid::random(), " ", "", {}}));
    TessalWorkspaceBrowserModel* browser = presentation.browser(*presentation.openWebsite("https://site.test"));
    ASSERT_NE(browser, nullptr);
    // A file address is refused, which leaves an error in this browser to be translated later.
    browser->navigate("file:///etc/passwd");
    // Opens tabs until the model refuses one. The refusal is provoked once more after the
    // selection below, so that the limit's error is certainly set when the table is read.
    while (tabs.newTab()) {
    }
    ASSERT_TRUE(tabs.select(home));
    tabs.newTab();
    ASSERT_TRUE(tabs.errorMessage());
    EXPECT_FALSE(presentation.submitAddress("  "));
    EXPECT_FALSE(presentation.library().recordFile("file:///no/such/file"));
    // Attached after both errors were raised, so the single signal expected on each belongs to the
    // language change.
    QSignalSpy addressErrors(&presentation, &TessalWorkspaceTabsPresentation::addressErrorChanged);
    QSignalSpy libraryErrors(&presentation.library(), &TessalWorkspaceLibraryModel::errorMessageChanged);

    // Pairs a text on screen with its key and its English wording. shown is a function and not a
    // string, because the text has to be asked for again after the change.
    struct Row {
        const char* text;
        std::function<std::string()> shown;
        const char* key;
        const char* english;
    };
    const Row rows[] = {
        {"conversation tab", [&] { return title(0); }, "browserConversation", "Conversation"},
        {"new tab", [&] { return title(1); }, "browserNewTab", "New tab"},
        {"untitled page", [&] { return title(2); }, "toolsUntitledPage", "Untitled page"},
        {"tab limit", [&] { return tabs.errorMessageText().toStdString(); }, "browserTabLimit",
         "Close a tab before opening another."},
        {"refused address", [&] { return browser->errorMessageText().toStdString(); }, "browserInvalidAddress",
         "Enter a website address or search query. Only http and https websites are supported."},
        {"address error", [&] { return presentation.addressErrorText().toStdString(); }, "browserInvalidAddress",
         "Enter a website address or search query. Only http and https websites are supported."},
        {"library error", [&] { return presentation.library().errorMessageText().toStdString(); },
         "toolsMissingRecentFile", "This file is no longer available."},
    };
    // The English pass comes first and proves that every text is really present, so the second
    // pass cannot compare something that was never set.
    for (const Row& row : rows) EXPECT_EQ(row.shown(), row.english) << row.text;
    // The choice is stored before it is announced, so whoever asks for a text on hearing the
    // announcement already finds "tr".
    defaults->setString("TessalLanguage", "tr");
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(addressErrors.count(), 1);
    EXPECT_EQ(libraryErrors.count(), 1);
    for (const Row& row : rows) {
        const std::string turkish = TessalAppText::string(row.key, row.english);
        // Guards the next check: if the lookup gave the English wording for a key, a text that had
        // not changed at all would pass as translated.
        EXPECT_NE(turkish, row.english) << row.text << " has no Turkish text";
        EXPECT_EQ(row.shown(), turkish) << row.text;
    }
    UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tessal::test
