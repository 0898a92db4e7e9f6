/*
 * Feeds markup, control characters and oversized strings through the presentation layer, renders
 * the QML that displays them, and counts connections to a local listener. The listener's port is
 * embedded in an image tag, so a view that treats the text as rich text and loads the image shows
 * up as a connection. One test fills a library and a tab strip and walks through the views one by
 * one; the other drives a browser's state directly and then types into the address bar. Both read
 * the connection count last, after the views have rendered.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

// Text that websites, links, pages and files choose, in every place the workspace tabs
// show it: the strip of 24 chips, the Tabs menu, the address bar with its error, the
// browser's error panel, the page editor, the link editor, the tools window with its More
// tools list, and the recents. It stays plain text: no crash and no request.

namespace tessal::test {
namespace {

// GoogleTest builds a new fixture for each test, so the listener, library folder and tabs start
// fresh. Member order matters: the strings need the listener's port, the harness needs the shell
// model and localization, and the presentation is destroyed before the folder its library uses.
class WorkspaceTabsHostileText : public ::testing::Test {
protected:
    // Returns null when loading fails, so callers assert on the result. A failed render is
    // recorded without stopping the test.
    QQuickItem* load(const QString& url, const QVariantMap& properties) {
        QQuickItem* root = views.load(url, properties);
        if (root) EXPECT_TRUE(ViewHarness::render(*root->window()));
        return root;
    }
    // Prefers a visible match, since several items may share a name, and otherwise falls back to a
    // hidden one or null. A non-null result therefore does not prove visibility, and callers check
    // isVisible where that matters. A window is not an item, so its content item is searched
    // instead.
    static QQuickItem* shown(QObject* root, const char* name) {
        auto* item = qobject_cast<QQuickItem*>(root);
        if (auto* window = qobject_cast<QQuickWindow*>(root)) item = window->contentItem();
        const auto found = findVisibleNamed(item, QString::fromLatin1(name));
        return found.empty() ? qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name))) : found.front();
    }
    // Clicks through real window coordinates, so the item's centre must lie inside the window. The
    // assertion leaves only this helper; the calling test carries on.
    static void press(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
        processEventsFor(20);
    }

    LoopbackListener listener;
    const std::string image = "<img src=http://127.0.0.1:" + std::to_string(listener.port()) + "/t>";
    // Mixes a tag, a bare ampersand and U+202E, the right-to-left override, with the image tag.
    const std::string linkName = "<b>R&D</b>\u202E" + image;
    // The tag sits after 10,000 letters, so shortening the string before display would cut it off.
    const std::string longTitle = std::string(10000, 'T') + image;
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    TemporaryDirectory libraryFolder;
    TessalWorkspaceTabsPresentation presentation{
        std::make_unique<TessalWorkspaceLibraryModel>(libraryFolder / "WorkspaceLibrary"), [] { return nullptr; }};
};

TEST_F(WorkspaceTabsHostileText, TheStripMenusEditorsToolsAndRecentsShowPlainText) {
    auto& library = presentation.library();
    ASSERT_TRUE(library.addLink(linkName, "https://site.example.test/"));
    // The NUL is written before saving, so the library has to accept a body with an embedded NUL.
    TessalWorkspacePage page{Uuid::random(), image, std::string(100'000, 'x'), Date::now()};
    page.body[10] = '\0';
    ASSERT_TRUE(library.savePage(page));
    // A draft no library holds: a 10,000-character title, and 2 MB with NUL and invalid UTF-8.
    TessalWorkspacePage damaged{Uuid::random(), longTitle, std::string(2 << 20, 'x'), Date::now()};
    // Breaks the body into lines of 4,095 letters: newlines land at 1000, 5096, 9192 and so on,
    // 512 in total, clear of the bytes damaged below.
    for (std::size_t at = 1000; at < damaged.body.size(); at += 4096) damaged.body[at] = '\n';
    damaged.body[10] = '\0';
    // The bytes 0xFF and 0xFE cannot occur in valid UTF-8.
    damaged.body[20] = '\xff';
    damaged.body[21] = '\xfe';
    // Twenty recents: files, then the markup-named link and page opened below.
    for (int i = 0; i < 20; ++i) {
        const auto file = libraryFolder / ("recent-" + std::to_string(i) + ".txt");
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before it is recorded.
        std::ofstream(file) << "notes";
        ASSERT_TRUE(
            library.recordFile(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString()))
            << library.errorMessage().value_or("");
    }
    for (int i = 0; i < 19; ++i) {
        const auto tab = presentation.openWebsite("https://site.example.test/" + std::to_string(i));
        ASSERT_TRUE(tab);
        // Even tabs get the long title and odd ones the bare image tag: ten and nine of the 19.
        presentation.tabs().updateWebsiteLocation({*tab, "https://site.example.test/", i % 2 ? image : longTitle});
    }
    presentation.openLinkByID(QString::fromStdString(library.links().front().id.text()));
    presentation.openPageByID(QString::fromStdString(page.id.text()));
    presentation.openPage(damaged);
    presentation.newTab();
    // 19 websites, the link, the saved page, the draft and the new tab make 23; the remaining one
    // was there from the start.
    EXPECT_EQ(presentation.tabs().tabs().size(), 24u);

    QQuickItem* root = load(
        QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / "WorkspaceTabsFixture.qml").string()))
            .toString(),
        {{"presentation", QVariant::fromValue<QObject*>(&presentation)}});
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(findVisibleNamed(root, QStringLiteral("tabChip")).empty());

    // The home tab's tools page with its pages and all its recents.
    press(shown(root, "toolsPagesDisclosure"));
    QMetaObject::invokeMethod(shown(root, "toolsShowAllRecents"), "clicked");
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    // The page editor, on the saved page and on the damaged draft.
    const auto editing = [&](const std::string& title) {
        QQuickItem* field = shown(root, "pageTitleField");
        return field && field->isVisible() && field->property("text").toString() == QString::fromStdString(title);
    };
    presentation.openPageByID(QString::fromStdString(page.id.text()));
    waitUntil([&] { return editing(page.title); }, "the saved page in the editor");
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    presentation.openPage(damaged);
    waitUntil([&] { return editing(damaged.title); }, "the damaged draft in the editor");
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    // The Tabs menu.
    auto* menu = findNamed(root, QStringLiteral("tabsMenu"));
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    waitUntil([menu] { return menu->property("opened").toBool(); }, "the Tabs menu open");
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QMetaObject::invokeMethod(menu, "close");
    // The link editor.
    root->setProperty("editorShown", true);
    waitUntil(
        [root] {
            auto* editor = root->property("editor").value<QObject*>();
            return editor && editor->property("visible").toBool();
        },
        "the link editor shown");
    root->setProperty("editorShown", false);
    // The property is read afresh on each poll, so no pointer to a destroyed editor is kept.
    waitUntil([root] { return !root->property("editor").value<QObject*>(); }, "the link editor gone");

    // The tools window with its More tools list open.
    root->setProperty("sheetShown", true);
    QQuickWindow* sheet = nullptr;
    // The predicate also stores the window, which may appear only after some events have run.
    ASSERT_TRUE(
        processEventsUntil([&] { return (sheet = root->property("sheet").value<QQuickWindow*>()) != nullptr; }));
    ASSERT_TRUE(ViewHarness::render(*sheet));
    press(shown(sheet, "toolMoreTools"));
    ASSERT_TRUE(ViewHarness::render(*sheet));
    QObject* popup = findNamed(sheet, QStringLiteral("moreToolsPopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->property("opened").toBool());
    // After this the sheet and popup pointers must not be used.
    root->setProperty("sheetShown", false);
    waitUntil([root] { return !root->property("sheet").value<QObject*>(); }, "the tools window gone");

    EXPECT_EQ(listener.connections(), 0) << "no image address was fetched";
}

TEST_F(WorkspaceTabsHostileText, TheAddressBarAndTheErrorPanelShowPlainText) {
    const auto tab = presentation.openWebsite("https://site.example.test/");
    ASSERT_TRUE(tab);
    auto* browser = presentation.browser(*tab);
    ASSERT_NE(browser, nullptr);
    // Updates carry the browser's own current generation ID. The failure is reported after the
    // page state, so the error is the latest thing the view has to show.
    browser->updated(browser->generationID(), {"https://site.example.test/" + image, longTitle, true, false});
    browser->failed(browser->generationID(), "Could not load this website: " + linkName);

    QQuickItem* panel = load(QStringLiteral("qrc:/Tessal/qml/Browser/WorkspaceBrowserView.qml"),
                             {{"browser", QVariant::fromValue<QObject*>(browser)}, {"tabID", "hostile"}});
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(shown(panel, "browserErrorPanel")->isVisible());
    // The text property returns its source string however it is drawn, so this proves the message
    // arrives unaltered; the connection count covers the image.
    EXPECT_EQ(shown(panel, "browserErrorMessage")->property("text").toString().toStdString(),
              "Could not load this website: " + linkName);

    QQuickItem* bar = load(QStringLiteral("qrc:/Tessal/qml/Workspace/WorkspaceAddressBar.qml"),
                           {{"presentation", QVariant::fromValue<QObject*>(&presentation)},
                            {"browser", QVariant::fromValue<QObject*>(browser)}});
    ASSERT_NE(bar, nullptr);
    // Key events go to the window's focused item, so the window is activated and the field focused
    // before Return is sent. The long text is set in one step instead of being typed.
    bar->window()->requestActivate();
    QQuickItem* field = shown(bar, "browserAddressField");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    field->setProperty("text", QString::fromStdString("javascript:" + linkName + longTitle));
    QTest::keyClick(bar->window(), Qt::Key_Return);
    waitUntil([&] { return shown(bar, "browserAddressError")->isVisible(); }, "the refused address answered");
    EXPECT_TRUE(shown(bar, "browserAddressError")->isVisible()) << "the refused address is answered";
    ASSERT_TRUE(ViewHarness::render(*bar->window()));

    EXPECT_EQ(listener.connections(), 0) << "no image address was fetched";
}

}  // namespace
}  // namespace tessal::test
