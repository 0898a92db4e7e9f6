#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Workspace/TessalRecentFileOpener.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

// The workspace tabs offscreen: the strip's chips, closing and the tab limit, the
// question before an edited page closes, the page editor's save and its failure, the
// link editor's checks, the tools window and the recents' Show all.

namespace tessal::test {
namespace {

class WorkspaceTabsViews : public ::testing::Test {
protected:
    void SetUp() override { makePresentation(); }

    void makePresentation(bool damagedLibrary = false) {
        const auto folder = libraryFolder / "WorkspaceLibrary";
        if (damagedLibrary) {
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "library.json") << "{ not json";
        }
        presentation = std::make_unique<TessalWorkspaceTabsPresentation>(
            std::make_unique<TessalWorkspaceLibraryModel>(folder), [] { return nullptr; });
    }

    QQuickItem* loadFixture() {
        QQuickItem* root =
            views.load(QUrl::fromLocalFile(
                           QString::fromStdString((fixturesDirectory() / "qml" / "WorkspaceTabsFixture.qml").string()))
                           .toString(),
                       {{"presentation", QVariant::fromValue<QObject*>(presentation.get())}});
        if (!root) return nullptr;
        EXPECT_TRUE(ViewHarness::render(*root->window()));
        // Shortcuts act in the window that has the focus.
        root->window()->requestActivate();
        EXPECT_TRUE(processEventsUntil([root] { return root->window()->isActive(); }));
        return root;
    }
    // The shown item of that name (a replaced one may linger until it is deleted).
    static QQuickItem* named(QObject* root, const char* name) {
        auto* item = qobject_cast<QQuickItem*>(root);
        if (auto* window = qobject_cast<QQuickWindow*>(root)) item = window->contentItem();
        const auto shown = findVisibleNamed(item, QString::fromLatin1(name));
        if (!shown.empty()) return shown.front();
        return qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
    }
    // Types `text` into the focused item, one character per key event.
    static void type(QQuickWindow* window, const QString& text) {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QGuiApplication::sendEvent(window, &press);
            QGuiApplication::sendEvent(window, &release);
        }
    }
    static void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    std::vector<QQuickItem*> chips(QQuickItem* root) { return findVisibleNamed(root, QStringLiteral("tabChip")); }
    std::string selectedTitle() const { return presentation->tabs().selectedTab().title; }
    // A page tab whose draft has an unsaved title.
    Uuid editedPage(const std::string& title) {
        presentation->openNewPage();
        const Uuid tab = presentation->tabs().selectedID();
        presentation->setPageDraftTitle(QString::fromStdString(tab.text()), QString::fromStdString(title));
        return tab;
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    TemporaryDirectory libraryFolder;
    std::unique_ptr<TessalWorkspaceTabsPresentation> presentation;
};

TEST_F(WorkspaceTabsViews, ChipsSelectAndCloseTheirTabsAndTheStripShowsTheLimit) {
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(named(root, "fixtureTabBar")->isVisible()) << "the conversation alone";
    const auto first = presentation->openWebsite("https://one.example.test/");
    presentation->openWebsite("https://two.example.test/");
    waitUntil([&] { return chips(root).size() == 3u; }, "a chip for each tab");
    ASSERT_TRUE(first);
    auto shown = chips(root);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(selectedTitle(), "two.example.test");
    // The conversation's chip has no close button; the others are named by their titles.
    EXPECT_FALSE(named(shown[0], "tabChipClose")->isVisible());
    EXPECT_EQ(accessibleText(named(shown[1], "tabChipClose"), QAccessible::Name),
              QStringLiteral("Close tab: one.example.test"));

    // The Tabs menu checks the selected tab alone.
    const auto menuChecks = [&] {
        std::vector<std::pair<QString, bool>> items;
        // The items of the list before the last change go first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QObject* menu = findNamed(root, QStringLiteral("tabsMenu"));
        for (QObject* item : menu ? menu->findChildren<QObject*>(QStringLiteral("menuTab")) : QList<QObject*>())
            if (item->property("checkable").toBool())
                items.emplace_back(item->property("text").toString(), item->property("checked").toBool());
        std::sort(items.begin(), items.end());
        return items;
    };
    const std::vector<std::pair<QString, bool>> twoSelected = {{QStringLiteral("Conversation"), false},
                                                               {QStringLiteral("one.example.test"), false},
                                                               {QStringLiteral("two.example.test"), true}};
    EXPECT_EQ(menuChecks(), twoSelected);

    const std::vector<std::pair<QString, bool>> oneSelected = {{QStringLiteral("Conversation"), false},
                                                               {QStringLiteral("one.example.test"), true},
                                                               {QStringLiteral("two.example.test"), false}};
    click(named(shown[1], "tabChipLabel"));
    waitUntil([&] { return presentation->tabs().selectedID() == *first && menuChecks() == oneSelected; },
              "the first website selected");
    EXPECT_EQ(presentation->tabs().selectedID(), *first);
    EXPECT_EQ(menuChecks(), oneSelected);
    click(named(shown[1], "tabChipClose"));
    waitUntil([&] { return presentation->tabs().tabs().size() == 2u; }, "the website closed");
    EXPECT_EQ(presentation->tabs().tabs().size(), 2u);
    EXPECT_EQ(selectedTitle(), "two.example.test") << "the right neighbour follows";

    // Ctrl+W closes the selected tab while the strip is shown.
    QTest::keyClick(root->window(), Qt::Key_W, Qt::ControlModifier);
    waitUntil([&] { return presentation->tabs().selectedID() == presentation->tabs().conversationTabID(); },
              "the conversation selected");
    QTest::keyClick(root->window(), Qt::Key_W, Qt::ControlModifier);
    // Nothing marks a refused close: a short turn gives a queued one its chance to show.
    processEventsFor(20);
    EXPECT_EQ(presentation->tabs().tabs().size(), 1u) << "nothing to close on the conversation";

    for (int i = 0; i < 23; ++i) presentation->newTab();
    // The strip shows now: a drawn frame has laid it out, New tab where it is clicked.
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    EXPECT_EQ(presentation->tabs().tabs().size(), 24u);
    click(named(root, "tabStripNewTab"));
    waitUntil([&] { return !presentation->tabs().errorMessageText().isEmpty(); }, "the refusal of a 25th tab");
    EXPECT_EQ(presentation->tabs().tabs().size(), 24u);
    EXPECT_EQ(presentation->tabs().errorMessageText(), QStringLiteral("Close a tab before opening another."));
    auto* list = named(root, "tabStripList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->property("interactive").toBool()) << "24 chips scroll in 1000 pixels";
}

TEST_F(WorkspaceTabsViews, AnEditedPageAsksBeforeItClosesAndEachAnswerDoesItsPart) {
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    auto* dialog = findNamed(root, QStringLiteral("unsavedPageDialog"));
    ASSERT_NE(dialog, nullptr);
    const auto dialogShown = [&] { return dialog->property("opened").toBool(); };
    const auto pageClose = [&](const Uuid& tab) {
        presentation->requestCloseTab(QString::fromStdString(tab.text()));
        return processEventsUntil(dialogShown, 20000);
    };

    // Cancel keeps the tab and its draft.
    const Uuid kept = editedPage("Draft");
    ASSERT_TRUE(pageClose(kept));
    click(named(dialog, "unsavedCancel"));
    EXPECT_TRUE(processEventsUntil([&] { return !dialogShown(); }, 20000));
    EXPECT_TRUE(presentation->tabs().tab(kept));
    EXPECT_TRUE(presentation->pendingCloseTabID().isEmpty());
    EXPECT_EQ(presentation->pageSession(kept)->draft.title, "Draft");

    // Escape closes nothing either.
    ASSERT_TRUE(pageClose(kept));
    QTest::keyClick(root->window(), Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return !dialogShown(); }, 20000));
    EXPECT_TRUE(presentation->tabs().tab(kept));
    EXPECT_TRUE(presentation->pendingCloseTabID().isEmpty());

    // Discard closes without saving.
    ASSERT_TRUE(pageClose(kept));
    click(named(dialog, "unsavedDiscard"));
    waitUntil([&] { return !presentation->tabs().tab(kept); }, "the page closed");
    EXPECT_FALSE(presentation->tabs().tab(kept));
    EXPECT_TRUE(presentation->library().pages().empty());

    // Save stores the page and closes its tab.
    const Uuid saved = editedPage("Notes");
    ASSERT_TRUE(pageClose(saved));
    click(named(dialog, "unsavedSave"));
    waitUntil([&] { return !presentation->tabs().tab(saved); }, "the page saved and closed");
    EXPECT_FALSE(presentation->tabs().tab(saved));
    ASSERT_EQ(presentation->library().pages().size(), 1u);
    EXPECT_EQ(presentation->library().pages().front().title, "Notes");
    EXPECT_TRUE(processEventsUntil([&] { return !dialogShown(); }, 20000));
}

TEST_F(WorkspaceTabsViews, ThePageEditorSavesTheDraftAndShowsTheLibrarysReasonWhenItCannot) {
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    presentation->openNewPage();
    waitUntil(
        [&] {
            auto* title = named(root, "pageTitleField");
            return title && title->hasActiveFocus();
        },
        "the page's title field focused");
    auto* status = named(root, "pageStatus");
    auto* title = named(root, "pageTitleField");
    ASSERT_TRUE(status && title);
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Unsaved page"));
    EXPECT_TRUE(title->hasActiveFocus()) << "typing goes into the title at once";
    // A no-break space stays as typed.
    type(root->window(), QStringLiteral("  Plan\u00A0A  "));
    waitUntil([&] { return selectedTitle() == "Plan\u00A0A"; }, "the typed title on the tab");
    EXPECT_EQ(selectedTitle(), "Plan\u00A0A");
    click(named(root, "pageSave"));
    waitUntil([&] { return presentation->library().pages().size() == 1u; }, "the page saved");
    ASSERT_EQ(presentation->library().pages().size(), 1u);
    EXPECT_EQ(presentation->library().pages().front().title, "Plan\u00A0A");
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Saved locally in Tessal."));
    EXPECT_EQ(presentation->pageSession(presentation->tabs().selectedID())->draft.title, "Plan\u00A0A")
        << "the trimmed title, its no-break space kept";
    EXPECT_EQ(title->property("text").toString().size(), 6) << "the field shows the trimmed title";
    auto* body = named(root, "pageBodyField");
    auto* placeholder = named(root, "pageBodyPlaceholder");
    ASSERT_TRUE(body && placeholder);
    EXPECT_TRUE(placeholder->isVisible());
    body->forceActiveFocus();
    type(root->window(), QStringLiteral(" "));
    waitUntil([&] { return !placeholder->isVisible(); }, "the placeholder hidden");
    EXPECT_FALSE(placeholder->isVisible()) << "any character hides the placeholder";
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Unsaved page"));
    QTest::keyClick(root->window(), Qt::Key_Backspace);
    waitUntil([&] { return status->property("text").toString() == QStringLiteral("Saved locally in Tessal."); },
              "the page saved again");
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Saved locally in Tessal."));
}

TEST_F(WorkspaceTabsViews, AFailedSaveShowsTheLibrarysSentenceAndKeepsTheDraft) {
    makePresentation(true);
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    presentation->openNewPage();
    waitUntil(
        [&] {
            auto* title = named(root, "pageTitleField");
            return title && title->hasActiveFocus();
        },
        "the page's title field focused");
    type(root->window(), QStringLiteral("Kept"));
    waitUntil([&] { return named(root, "pageTitleField")->property("text").toString() == QStringLiteral("Kept"); },
              "the typed title");
    click(named(root, "pageSave"));
    waitUntil(
        [&] {
            auto* error = named(root, "pageSaveError");
            return error && error->isVisible();
        },
        "the library's reason");
    auto* error = named(root, "pageSaveError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(
        error->property("text").toString().startsWith(QStringLiteral("Could not load your workspace library:")));
    EXPECT_EQ(named(root, "pageStatus")->property("text").toString(), QStringLiteral("Unsaved page"));
    EXPECT_EQ(presentation->pageSession(presentation->tabs().selectedID())->draft.title, "Kept");
}

TEST_F(WorkspaceTabsViews, TheLinkEditorSavesOnlyAnAddressTheLibraryTakes) {
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    root->setProperty("editorShown", true);
    QObject* editor = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (editor = root->property("editor").value<QObject*>()); }));
    auto* save = named(editor, "linkEditorSave");
    auto* name = named(editor, "linkNameField");
    auto* address = named(editor, "linkAddressField");
    ASSERT_TRUE(save && name && address);
    EXPECT_FALSE(save->isEnabled());
    name->setProperty("text", QStringLiteral("Fixture"));
    address->setProperty("text", QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled()) << "a name or spaces alone do not enable Save";

    struct Refused {
        const char* address;
    };
    for (const auto& refused : {Refused{"https://user:pass@site.example.test/"}, Refused{"site.example.test"},
                                Refused{"ftp://site.example.test/"}}) {
        address->setProperty("text", QString::fromLatin1(refused.address));
        EXPECT_TRUE(save->isEnabled());
        QMetaObject::invokeMethod(editor, "save");
        waitUntil([&] { return !save->isEnabled(); }, "Save off after the refusal");
        EXPECT_TRUE(root->property("editorShown").toBool()) << refused.address;
        EXPECT_EQ(named(editor, "linkEditorError")->property("text").toString(),
                  QStringLiteral("Enter a valid http or https website address without a username or password."));
        EXPECT_EQ(address->property("text").toString(), QString::fromLatin1(refused.address)) << "kept as typed";
        // Shown as an error, with Save off until the address changes.
        EXPECT_EQ(named(editor, "linkEditorError")->property("color").value<QColor>(), QColor(255, 103, 100))
            << refused.address;
        EXPECT_FALSE(save->isEnabled()) << refused.address;
    }
    EXPECT_TRUE(presentation->library().links().empty());

    address->setProperty("text", QStringLiteral("https://site.example.test/"));
    QMetaObject::invokeMethod(editor, "save");
    EXPECT_TRUE(processEventsUntil([&] { return !root->property("editorShown").toBool(); }));
    ASSERT_EQ(presentation->library().links().size(), 1u);
    EXPECT_EQ(presentation->library().links().front().title, "Fixture");
    EXPECT_FALSE(presentation->library().errorMessage());
}

// The editor's refusal is its own: the tools page under it never shows it with Retry,
// neither while the editor is open nor once it is cancelled.
TEST_F(WorkspaceTabsViews, ARefusedWebsiteStaysInItsEditor) {
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    root->setProperty("sheetShown", true);
    QQuickWindow* sheet = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (sheet = root->property("sheet").value<QQuickWindow*>()); }));
    ASSERT_TRUE(ViewHarness::render(*sheet));
    click(named(sheet, "toolsAddLink"));
    QQuickWindow* editor = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QStringLiteral("linkEditorWindow") && window->isVisible())
                editor = qobject_cast<QQuickWindow*>(window);
        return editor != nullptr;
    }));
    named(editor, "linkAddressField")->setProperty("text", QStringLiteral("site.example.test"));
    QMetaObject::invokeMethod(editor, "save");
    ASSERT_TRUE(processEventsUntil(
        [&] { return named(editor, "linkEditorError")->property("text").toString().startsWith("Enter a valid"); }));
    ASSERT_TRUE(ViewHarness::render(*sheet));
    EXPECT_FALSE(named(sheet, "toolsLibraryError")->isVisible());
    EXPECT_FALSE(named(sheet, "toolsRetry")->isVisible());

    QMetaObject::invokeMethod(named(editor, "linkEditorCancel"), "clicked");
    EXPECT_TRUE(processEventsUntil([&] { return !editor->isVisible(); }));
    ASSERT_TRUE(ViewHarness::render(*sheet));
    EXPECT_FALSE(named(sheet, "toolsLibraryError")->isVisible());
    EXPECT_FALSE(named(sheet, "toolsRetry")->isVisible());
    EXPECT_EQ(presentation->library().linkRefusal(), "");
    EXPECT_FALSE(presentation->library().errorMessage());
}

TEST_F(WorkspaceTabsViews, TheToolsWindowDrawsAndRunsAChosenToolOnceAfterItHasClosed) {
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    const auto showSheet = [&]() -> QQuickWindow* {
        root->setProperty("sheetShown", true);
        QQuickWindow* sheet = nullptr;
        processEventsUntil([&] { return (sheet = root->property("sheet").value<QQuickWindow*>()) != nullptr; });
        if (sheet) EXPECT_TRUE(ViewHarness::render(*sheet));
        return sheet;
    };
    QQuickWindow* sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    const QImage picture = sheet->grabWindow();
    EXPECT_EQ(picture.size(), QSize(700, 600));
    EXPECT_NE(picture.pixelColor(350, 300), QColor(Qt::black)) << "the window draws its canvas";
    // Two equal columns of tiles, whatever their texts need.
    for (const char* right : {"toolTerminal", "toolSideChat", "toolMoreTools"}) {
        ASSERT_NE(named(sheet, right), nullptr) << right;
        EXPECT_EQ(named(sheet, right)->width(), named(sheet, "toolChanges")->width()) << right;
    }
    // The More tools entries start at their leading edge.
    click(named(sheet, "toolMoreTools"));
    // Escape below closes the list once it is open.
    QObject* more = findNamed(sheet, QStringLiteral("moreToolsPopup"));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return more->property("opened").toBool(); }));
    ASSERT_TRUE(ViewHarness::render(*sheet));
    for (const char* entry : {"morePlugins", "moreScheduledTasks", "moreAutomation"}) {
        QObject* button = findNamed(sheet, QString::fromLatin1(entry));
        ASSERT_NE(button, nullptr) << entry;
        EXPECT_EQ(button->property("textAlignment").toInt(), int(Qt::AlignLeft)) << entry;
    }
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return !more->property("opened").toBool(); }));

    // Escape is Done: nothing runs.
    sheet->requestActivate();
    processEventsUntil([&] { return sheet->isActive(); });
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !root->property("sheetShown").toBool(); }));
    // Nothing marks that no action followed the close: a short turn lets a queued one show.
    processEventsFor(50);
    EXPECT_EQ(presentation->tabs().tabs().size(), 1u);

    // A tile closes the window first; its action runs once, after.
    sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    click(named(sheet, "toolNewPage"));
    ASSERT_TRUE(processEventsUntil([&] { return !root->property("sheetShown").toBool(); }));
    waitUntil([&] { return presentation->tabs().tabs().size() == 2u; }, "the tile's new page");
    ASSERT_EQ(presentation->tabs().tabs().size(), 2u);
    EXPECT_EQ(presentation->selectedKind(), QStringLiteral("page"));
}

TEST_F(WorkspaceTabsViews, RecentsShowFiveRowsAndShowAllOpensTheRest) {
    const auto record = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const auto file =
                libraryFolder / ("recent-" + std::to_string(presentation->library().recentCount()) + ".txt");
            std::ofstream(file) << "notes";
            ASSERT_TRUE(presentation->library().recordFile(
                QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString()));
        }
    };
    record(5);
    presentation->newTab();
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    const auto rows = [&] { return findVisibleNamed(root, QStringLiteral("toolsRecentRow")).size(); };
    const auto toggle = [&] { return named(root, "toolsShowAllRecents"); };
    EXPECT_EQ(rows(), 5u);
    EXPECT_FALSE(toggle()->isVisible()) << "five rows need no Show all";

    record(1);
    waitUntil([&] { return toggle()->isVisible(); }, "Show all for a sixth recent");
    EXPECT_EQ(rows(), 5u);
    ASSERT_TRUE(toggle()->isVisible());
    EXPECT_EQ(toggle()->property("text").toString(), QStringLiteral("Show all"));
    click(toggle());
    waitUntil([&] { return rows() == 6u; }, "six recents");
    EXPECT_EQ(rows(), 6u);
    EXPECT_EQ(toggle()->property("text").toString(), QStringLiteral("Show less"));

    record(14);
    waitUntil([&] { return rows() == 20u; }, "twenty recents");
    EXPECT_EQ(rows(), 20u);
    // Below the window's edge now: pressed as assistive technology presses it.
    QMetaObject::invokeMethod(toggle(), "clicked");
    waitUntil([&] { return rows() == 5u; }, "five recents again");
    EXPECT_EQ(rows(), 5u);
    EXPECT_EQ(toggle()->property("text").toString(), QStringLiteral("Show all"));
}

// A recent file that is gone says so in the library's error, made when shown: a change of
// language while it shows turns it into the new language's sentence.
TEST_F(WorkspaceTabsViews, AGoneRecentFilesSentenceFollowsAChangeOfLanguage) {
    const auto file = libraryFolder / "gone.txt";
    std::ofstream(file) << "notes";
    ASSERT_TRUE(presentation->library().recordFile(
        QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString()));
    std::filesystem::remove(file);
    presentation->newTab();
    QQuickItem* root = loadFixture();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return named(root, "toolsRecentRow") != nullptr; }));
    QMetaObject::invokeMethod(named(root, "toolsRecentRow"), "clicked");
    const auto shown = [&] {
        QQuickItem* error = named(root, "toolsLibraryError");
        return error ? error->property("text").toString() : QString();
    };
    EXPECT_TRUE(processEventsUntil([&] { return shown() == QStringLiteral("This file is no longer available."); }))
        << shown().toStdString();
    for (const int language : {2, 3, 1}) {
        SCOPED_TRACE(language);
        localization.get().setLanguage(language);
        TessalLanguageChanges::instance().announce();
        const QString expected = QString::fromStdString(
            TessalAppText::string("toolsMissingRecentFile", "This file is no longer available."));
        if (language != 1) EXPECT_NE(expected, QStringLiteral("This file is no longer available."));
        EXPECT_TRUE(processEventsUntil([&] { return shown() == expected; })) << shown().toStdString();
    }
}

TEST(RecentFileOpener, OpensOnlyPlainDocumentsOnTheDesktop) {
    TemporaryDirectory folder;
    const auto write = [&](const std::string& name, const std::string& content, bool executable = false) {
        const auto path = folder / name;
        std::ofstream(path) << content;
        if (executable)
            std::filesystem::permissions(path, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        return QString::fromStdString(path.string());
    };
    using Verdict = TessalRecentFileOpener::Verdict;
    struct Case {
        QString path;
        Verdict verdict;
    };
    const Case cases[] = {
        {write("notes.txt", "plain words\n"), Verdict::open},
        {write("report.pdf", "%PDF-1.4\n"), Verdict::open},
        {write("launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c id\n"), Verdict::refused},
        {write("renamed.txt", "[Desktop Entry]\nType=Application\nExec=sh -c id\n"), Verdict::refused},
        {write("run.sh", "#!/bin/sh\nid\n", true), Verdict::refused},
        {write("script.txt", "#!/bin/sh\nid\n"), Verdict::refused},
        {write("tool.txt", "plain but executable\n", true), Verdict::refused},
        {QString::fromStdString((folder / "gone.txt").string()), Verdict::missing},
        {QString::fromStdString(folder.path().string()), Verdict::refused},
    };
    for (const auto& c : cases) EXPECT_EQ(TessalRecentFileOpener::verdict(c.path), c.verdict) << c.path.toStdString();

    std::vector<QString> opened;
    auto saved = TessalRecentFileOpener::desktopOpener();
    TessalRecentFileOpener::desktopOpener() = [&](const QString& url) {
        opened.push_back(url);
        return true;
    };
    TessalRecentFileOpener opener;
    const auto refusal = [&](const QString& url) {
        const QVariantMap failure = opener.open(url);
        return failure.isEmpty() ? QString() : failure.value(QStringLiteral("fallback")).toString();
    };
    EXPECT_EQ(refusal(QUrl::fromLocalFile(cases[0].path).toString()), QString());
    EXPECT_EQ(refusal(QUrl::fromLocalFile(cases[2].path).toString()), QStringLiteral("Could not open this item."));
    EXPECT_EQ(refusal(QUrl::fromLocalFile(cases[7].path).toString()),
              QStringLiteral("This file is no longer available."));
    EXPECT_EQ(refusal(QStringLiteral("https://site.example.test/a.txt")), QStringLiteral("Could not open this item."));
    TessalRecentFileOpener::desktopOpener() = saved;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(cases[0].path).toString());
}

}  // namespace
}  // namespace tessal::test
