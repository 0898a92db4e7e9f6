/*
 * Loads the sidebar's QML into a real window over a shell model filled with known chats and ten
 * nested folders, then drives it by mouse, keyboard, accessibility calls and direct state changes.
 * Tests change the shell model or the view state, let the event loop and the entries model catch
 * up through settle(), and then compare the model's rows, the list's delegates and sometimes
 * grabbed pixels. Test data goes in before the shell model is built, which is why derived fixtures
 * add their chats through a hook in SetUp. Rows are looked up by entry id, since their indexes
 * shift as searches, pins and replies rearrange the list.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "Tessal/Sidebar/TessalSidebarEntriesModel.h"
#include "Tessal/Sidebar/TessalSidebarRowItem.h"
#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"

namespace tessal::test {
namespace {

// A larger age gives an older chat: age 20 is updated 20 seconds before the base, and age -1 one
// second after it, so newer than a chat of age 0. With no project, both paths stay empty and the
// chat lies outside any project.
Conversation sidebarChat(const std::string& title, std::optional<std::string> project, int age) {
    // Taken once and shared by later calls, so the order of two chats depends on their ages alone
    // and not on how long the test took to create them.
    static const Date base = Date::now();
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.projectPath = project;
    chat.workspacePath = project;
    chat.updatedAt = base.addingSeconds(-age);
    return chat;
}

// The failure sits in the activity of the last message, an assistant reply with empty text. The
// activity is finished before the message is made from it, so the chat is already failed when the
// shell model is built.
Conversation failedChat(const std::string& title, int age) {
    auto chat = sidebarChat(title, std::nullopt, age);
    ResponseActivity activity(Date::now());
    activity.finish(ResponseActivity::State::failed, Date::now());
    chat.messages.emplace_back(Uuid::random(), "user", "question");
    chat.messages.emplace_back(Uuid::random(), "assistant", "", activity);
    return chat;
}

// Tests address chats by index: 0 to 6 are "App 1" to "App 7" in /work/app, 7 is the failed chat,
// 8 the pinned one, and 9 onwards come from addChats(). Folder n is "Level n", nested n deep.
// Changing this order shifts the meaning of the indexes used throughout the tests.
class SidebarView : public ::testing::Test {
protected:
    void SetUp() override {
        // Ages rise with the index, so chats[0], "App 1", is the newest of the project's chats and
        // the title's number is one more than the index.
        for (int i = 0; i < 7; ++i) chats.push_back(sidebarChat("App " + std::to_string(i + 1), "/work/app", i));
        chats.push_back(failedChat("Broken", 20));
        chats.push_back(sidebarChat("Pinned", std::nullopt, 30));
        // Runs after the fixture's own chats exist, so an override may alter those as well as
        // append, and before the shell model is built from the vector, so its changes reach the
        // view.
        addChats();
        shell = std::make_unique<ShellModel>(chats);
        views = std::make_unique<ViewHarness>(*shell->model, localization.get());
        // The ASSERTs in SetUp are fatal: when one fails, the test body does not run, so the
        // bodies can use root, state, entries and list without checking them again.
        ASSERT_TRUE(shell->model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
            o.registerProject("/work/app");
            o.setProjectExpanded("/work/app", true);
            std::optional<Uuid> parent;
            // Each folder is created inside the one before it; the first has no parent. The index
            // in folders is therefore also the depth, which folderRow() and the indent test rely
            // on.
            for (int depth = 0; depth < 10; ++depth) {
                folders.push_back(o.createFolder("Level " + std::to_string(depth), parent));
                parent = folders.back();
            }
            // The failed chat is pinned too, so one row qualifies for two marks and the tests can
            // tell which of them wins.
            o.togglePin(SidebarItem::conversation(chats[7].id));
            o.togglePin(SidebarItem::conversation(chats[8].id));
        }));
        root = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
        ASSERT_NE(root, nullptr);
        root->setSize({300, 2400});
        root->window()->resize(300, 2400);
        ASSERT_TRUE(ViewHarness::render(*root->window()));
        // The view creates these objects itself and exposes them as properties; the fixture
        // borrows the pointers and never deletes them. They are usable as long as the loaded view
        // lives.
        state = qobject_cast<TessalSidebarViewState*>(root->property("viewState").value<QObject*>());
        entries = qobject_cast<TessalSidebarEntriesModel*>(root->property("entries").value<QObject*>());
        list = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("sidebarList")));
        ASSERT_TRUE(state && entries && list);
        settle();
    }
    // Call this after a change and before reading rows. The first turn of the event loop delivers
    // what the change queued, the flush makes the entries model catch up without waiting for its
    // own moment, and the second turn lets the list react to the model's signals.
    void settle() {
        processEventsFor(30);
        entries->flush();
        processEventsFor(30);
    }
    // A list view creates items just for rows in or near its viewport, so the row is first
    // scrolled to the top (mode 0 is ListView.Beginning) and then fetched. The call therefore
    // moves the list: take scene coordinates after it, and don't use it to test whether a row was
    // already in view. An unknown id gives null.
    QQuickItem* delegate(const QString& id) {
        const int row = entries->indexOf(id);
        if (row < 0) return nullptr;
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 0));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
        return item;
    }
    // False both when the item was never created and when it exists but is hidden. isVisible()
    // also takes the parents into account, so a mark inside a hidden parent counts as not shown.
    bool visibleNamed(QQuickItem* in, const char* name) {
        auto* found = qobject_cast<QQuickItem*>(findNamed(in, QString::fromLatin1(name)));
        return found && found->isVisible();
    }
    // Hook for derived fixtures, called in the middle of SetUp. Virtual dispatch reaches the
    // override because SetUp runs after the whole object has been constructed.
    virtual void addChats() {}
    std::vector<std::string> shownIDs() const;
    std::vector<std::string> freshBuild(const std::string& query) const;
    // The prefix and the id's text must match what the entries model reports as its entry id;
    // otherwise indexOf() finds nothing and delegate() returns null.
    QString chatRow(int index) { return QStringLiteral("chat:") + QString::fromStdString(chats[index].id.text()); }
    QString folderRow(int depth) { return QStringLiteral("folder:") + QString::fromStdString(folders[depth].text()); }

    std::vector<Conversation> chats;
    std::vector<Uuid> folders;
    // Members are destroyed in reverse order of declaration, so views goes first, then the shell
    // model it shows, then the localization it reads. Moving views above either one would leave a
    // live view over destroyed objects.
    ScopedLocalization localization;
    std::unique_ptr<ShellModel> shell;
    std::unique_ptr<ViewHarness> views;
    QQuickItem* root = nullptr;
    QQuickItem* list = nullptr;
    TessalSidebarViewState* state = nullptr;
    TessalSidebarEntriesModel* entries = nullptr;
};

TEST_F(SidebarView, RowsAreIndentedTwentyPixelsADepthUpToOneHundredTwenty) {
    // Twenty pixels a level up to the cap: depth 3 gives 60, depth 6 gives 120, and depth 9 would
    // give 180 but stays at 120.
    const std::pair<int, qreal> rows[] = {{0, 0}, {3, 60}, {6, 120}, {9, 120}};
    for (const auto& [depth, indent] : rows) {
        QQuickItem* row = delegate(folderRow(depth));
        ASSERT_NE(row, nullptr) << depth;
        EXPECT_EQ(row->x(), indent) << depth;
    }
}

TEST_F(SidebarView, TheKeyboardOutlineCoversTheCurrentRowWhileTheListHasFocus) {
    list->forceActiveFocus();
    settle();
    auto* outline = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("sidebarKeyboardOutline")));
    ASSERT_NE(outline, nullptr);
    // Reads the current item afresh at each call, because key presses change it. Positions are
    // compared without mapping, so the outline and the rows have to share one coordinate system.
    auto covers = [&] {
        auto* row = list->property("currentItem").value<QQuickItem*>();
        return row && outline->isVisible() && outline->x() == row->x() && outline->y() == row->y() &&
               outline->width() == row->width() && outline->height() == row->height();
    };
    ASSERT_TRUE(covers());
    // Down to an indented folder, then on: the outline moves and takes each row's indent.
    for (int step = 0; step < 6; ++step) QTest::keyClick(root->window(), Qt::Key_Down);
    settle();
    EXPECT_TRUE(covers());
    // Guards the check above: on a row without indent, an outline stuck at x 0 would pass as well.
    EXPECT_GT(list->property("currentItem").value<QQuickItem*>()->x(), 0);
    // Moves the focus off the list while its current row stays, so the outline has to follow the
    // focus and not just the current row.
    root->forceActiveFocus();
    settle();
    EXPECT_FALSE(outline->isVisible());
}

// Each row lies on an opaque ground of the sidebar's colour; the selection fill, the keyboard
// outline and the gaps between rows must still show as they are drawn.
TEST_F(SidebarView, TheRowsGroundLeavesTheSelectionFillTheOutlineAndTheGapsInSight) {
    state->selectChat(QString::fromStdString(chats[0].id.text()));
    list->forceActiveFocus();
    settle();
    QQuickItem* selected = delegate(chatRow(0));
    auto* outline = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("sidebarKeyboardOutline")));
    ASSERT_TRUE(selected && outline && outline->isVisible());
    // One picture serves the four samples below, so they show the same frame. Scene coordinates
    // are used directly as image pixels, which holds at a device pixel ratio of 1.
    const QImage picture = root->window()->grabWindow();
    const auto at = [&](QQuickItem* item, qreal x, qreal y) {
        return picture.pixelColor(item->mapToScene(QPointF(x, y)).toPoint()).rgb();
    };
    const QRgb surface = qRgb(35, 35, 35);
    const QRgb raised = qRgb(54, 54, 54);
    const QRgb accent = qRgb(51, 156, 255);
    // The sample lies in the middle of the row but 3 pixels from its top, above the title's
    // glyphs, so it meets the fill and not text.
    EXPECT_EQ(at(selected, selected->width() / 2, 3), raised);
    // One pixel below the row's bottom edge falls into the gap before the next row, where the
    // selection fill must not spill over.
    EXPECT_EQ(at(selected, selected->width() / 2, selected->height() + 1), surface);
    // Samples the left and right strokes at half height. Coordinates are rounded: on an outline
    // 300 wide at a whole-pixel position, 0.5 becomes column 1 and 298.5 becomes column 299, the
    // last one.
    EXPECT_EQ(at(outline, 0.5, outline->height() / 2), accent);
    EXPECT_EQ(at(outline, outline->width() - 1.5, outline->height() / 2), accent);
}

TEST_F(SidebarView, AProjectsActionsAreMadeWhileTheyShowAndTabReachesTheNewChatButton) {
    const QString project = QStringLiteral("project:/work/app");
    QQuickItem* row = delegate(project);
    ASSERT_NE(row, nullptr);
    // Null here means that the buttons don't exist yet, which is stricter than being hidden: a row
    // without pointer or keyboard carries no action items.
    EXPECT_EQ(findNamed(row, QStringLiteral("newProjectChat")), nullptr);
    EXPECT_EQ(findNamed(row, QStringLiteral("projectActions")), nullptr);
    // The list under the keyboard, down to the project: both actions show.
    list->forceActiveFocus();
    settle();
    // Bounded at 20 presses so that a project the keyboard can't reach ends in the assertion below
    // and not in an endless loop.
    for (int step = 0; step < 20 && list->property("currentIndex").toInt() != entries->indexOf(project); ++step)
        QTest::keyClick(root->window(), Qt::Key_Down);
    settle();
    ASSERT_EQ(list->property("currentIndex").toInt(), entries->indexOf(project));
    row = delegate(project);
    // The QPointer turns null if the button is destroyed. Tab moves the focus off the list itself,
    // and a row that rebuilt its actions at that moment would lose the very button the focus is
    // going to.
    const QPointer<QQuickItem> newChat = qobject_cast<QQuickItem*>(findNamed(row, QStringLiteral("newProjectChat")));
    ASSERT_TRUE(newChat);
    EXPECT_TRUE(visibleNamed(row, "projectActions"));
    QTest::keyClick(root->window(), Qt::Key_Tab);
    settle();
    ASSERT_TRUE(newChat) << "the row was made anew";
    EXPECT_TRUE(newChat->hasActiveFocus());
    // Back on a chat row, the project's actions are gone again.
    list->forceActiveFocus();
    // One more step down takes the current row off the project, so the row has no reason left to
    // keep its actions and the button must be gone, not merely hidden.
    QTest::keyClick(root->window(), Qt::Key_Down);
    settle();
    EXPECT_EQ(findNamed(delegate(project), QStringLiteral("newProjectChat")), nullptr);
}

TEST_F(SidebarView, ChatAndFolderRowsAnswerClicksAndAChatRowItsPressActionAndRightClick) {
    QQuickItem* row = delegate(chatRow(2));
    ASSERT_NE(row, nullptr);
    // The same point serves the left and the right click, which works because selecting the chat
    // leaves its row in place.
    const QPoint centre = row->mapToScene({row->width() / 2, row->height() / 2}).toPoint();
    QTest::mouseClick(root->window(), Qt::LeftButton, {}, centre);
    settle();
    EXPECT_EQ(shell->model->selectedConversationID(), chats[2].id);

    QTest::mouseClick(root->window(), Qt::RightButton, {}, centre);
    settle();
    const QString id = QString::fromStdString(chats[2].id.text());
    bool menuShown = false;
    // Finds the menu by what it carries, not by its name. An object without these properties
    // yields an invalid variant, which reads as an empty string and false, so unrelated objects
    // drop out.
    for (QObject* object : root->findChildren<QObject*>())
        menuShown =
            menuShown || (object->property("conversationID").toString() == id && object->property("opened").toBool());
    EXPECT_TRUE(menuShown);
    // Closes this menu first, so that the next right click goes to a row and not to an open popup.
    QTest::keyClick(root->window(), Qt::Key_Escape);

    // The row a menu belongs to is marked while the menu shows, and only then.
    QQuickItem* unselected = delegate(chatRow(4));
    ASSERT_NE(unselected, nullptr);
    // Checked through a QPointer because opening the menu must mark the existing row; a
    // replacement row would be a different object, and a plain pointer to the old one would
    // dangle.
    const QPointer<TessalSidebarRowItem> drawn = unselected->findChild<TessalSidebarRowItem*>();
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(drawn->menuOpen());
    QTest::mouseClick(root->window(), Qt::RightButton, {},
                      unselected->mapToScene({unselected->width() / 2, unselected->height() / 2}).toPoint());
    settle();
    ASSERT_TRUE(drawn) << "the row was made anew";
    EXPECT_TRUE(drawn->menuOpen());
    QTest::keyClick(root->window(), Qt::Key_Escape);
    // Closing may take a few turns of the event loop, hence the wait. Testing drawn inside the
    // condition turns a destroyed row into a failed wait and not a crash.
    EXPECT_TRUE(processEventsUntil([&] { return drawn && !drawn->menuOpen(); }));

    // To assistive technology the row is a button named by the chat, and pressing it opens it.
    QQuickItem* other = delegate(chatRow(3));
    ASSERT_NE(other, nullptr);
    QAccessibleInterface* button = nullptr;
    // The accessible button is some item inside the delegate, so the children are searched by
    // role; should several be buttons, the last one found is used.
    for (QQuickItem* item : other->findChildren<QQuickItem*>()) {
        QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(item);
        if (candidate && candidate->role() == QAccessible::Button) button = candidate;
    }
    ASSERT_NE(button, nullptr);
    // chats[3] carries the title "App 4", as titles count from one.
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("App 4"));
    // Goes through the accessibility interface and not the mouse, so it covers the path a screen
    // reader takes to open a chat.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(shell->model->selectedConversationID(), chats[3].id);

    // A folder row the same way: a click folds or unfolds it.
    QQuickItem* folder = delegate(folderRow(9));
    ASSERT_NE(folder, nullptr);
    // Remembers the starting state and checks for a change below, so the test holds whether new
    // folders start folded or not. Folder 9 is the innermost, so toggling it hides no other
    // folder.
    const bool expanded = shell->model->sidebar()->state()->sidebarOrganization().isFolderExpanded(folders[9]);
    QTest::mouseClick(root->window(), Qt::LeftButton, {},
                      folder->mapToScene({folder->width() / 2, folder->height() / 2}).toPoint());
    settle();
    EXPECT_NE(shell->model->sidebar()->state()->sidebarOrganization().isFolderExpanded(folders[9]), expanded);
}

// A click makes its row the list's current row: it is outlined, reads as focused, and the
// Menu key and Shift+F10 open that row's menu beside it rather than the first row's.
TEST_F(SidebarView, AClickedRowIsTheCurrentRowWhoseMenuTheMenuKeyOpensBesideIt) {
    // The window has room beside the sidebar, as the main window's content gives it.
    root->window()->resize(900, 2400);
    settle();
    // The click changes selection, focus and current row at once; the QPointer shows whether the
    // delegate lived through all of that.
    const QPointer<QQuickItem> row = delegate(chatRow(4));
    ASSERT_TRUE(row);
    QTest::mouseClick(root->window(), Qt::LeftButton, {},
                      row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
    settle();
    ASSERT_TRUE(row) << "the row was made anew";
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_EQ(list->property("currentIndex").toInt(), entries->indexOf(chatRow(4)));
    EXPECT_TRUE(row->property("keyboardCurrent").toBool());
    QAccessibleInterface* button = nullptr;
    for (QQuickItem* item : row->findChildren<QQuickItem*>())
        if (QAccessibleInterface* candidate = QAccessible::queryAccessibleInterface(item);
            candidate && candidate->role() == QAccessible::Button)
            button = candidate;
    ASSERT_NE(button, nullptr);
    // Assistive technology must hear of the focus at the row's button, although the item that
    // holds the keyboard focus is the list.
    EXPECT_TRUE(button->state().focused);

    const QString id = QString::fromStdString(chats[4].id.text());
    // Both are customary ways to ask for a context menu by keyboard and must lead to the same menu
    // in the same place.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Menu, Qt::NoModifier},
                                                              {Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto& [key, modifiers] : keys) {
        QTest::keyClick(root->window(), key, modifiers);
        // Escape below closes the menu only once it is open.
        QObject* menu = nullptr;
        // Waits for the menu of exactly this chat. A menu for the first row would carry another
        // conversation id, so the wait would run out and the assertion fail.
        ASSERT_TRUE(processEventsUntil([&] {
            for (QObject* object : root->findChildren<QObject*>())
                if (object->property("conversationID").toString() == id && object->property("opened").toBool())
                    menu = object;
            return menu != nullptr;
        })) << key;
        // Placed in the row's coordinates, at its trailing edge.
        ASSERT_TRUE(row) << key;
        // With the row as its parent, the menu's x and y count from the row's top left corner: x
        // equal to the row's width is the trailing edge, and y 0 lines up with its top.
        EXPECT_EQ(menu->property("parent").value<QQuickItem*>(), row.data()) << key;
        EXPECT_EQ(menu->property("x").toReal(), row->width()) << key;
        EXPECT_EQ(menu->property("y").toReal(), 0) << key;
        QTest::keyClick(root->window(), Qt::Key_Escape);
        settle();
        // The second round depends on this: its key press must reach the list again to open the
        // menu.
        EXPECT_TRUE(list->hasActiveFocus()) << "the keyboard is back in the list";
    }
    EXPECT_EQ(list->property("currentIndex").toInt(), entries->indexOf(chatRow(4)));
}

TEST_F(SidebarView, TheScheduledTasksRowSitsAboveTheFooterOpensTheSheetAndShowsItOpen) {
    auto* row = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("scheduledTasksRow")));
    auto* footer = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("engineFooter")));
    ASSERT_TRUE(row && footer);
    EXPECT_EQ(accessibleText(row, QAccessible::Name), QStringLiteral("Scheduled tasks"));
    // Together these two place the row between the list's top and the footer's top. Both sides are
    // mapped to the scene because the items may have different parents.
    EXPECT_GT(row->mapToScene({0, 0}).y(), list->mapToScene({0, 0}).y());
    EXPECT_LT(row->mapToScene({0, row->height()}).y(), footer->mapToScene({0, 0}).y());
    EXPECT_EQ(row->height(), 32);
    auto& navigation = *shell->model->navigation();
    // The flag has to start out false, or finding it true after the click would prove nothing.
    ASSERT_FALSE(navigation.showScheduledTasks());
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(access, nullptr);
    EXPECT_FALSE(access->state().selected);

    // Emits the row's signal directly, so this covers what the click leads to and not the hit
    // testing of the pointer.
    QMetaObject::invokeMethod(row, "clicked");
    EXPECT_TRUE(navigation.showScheduledTasks());
    EXPECT_TRUE(processEventsUntil([&] { return access->state().selected; }));
    // Closes the sheet from the state's side, not through the row, so the row must follow the
    // state and not merely its own clicks.
    navigation.setShowScheduledTasks(false);
    EXPECT_TRUE(processEventsUntil([&] { return !access->state().selected; }));
}

// The footer's second line wraps as its first does: a translation wider than the sidebar
// is read whole, never cut («Без API-ключів · На вашому комп…»).
TEST_F(SidebarView, TheFootersSecondLineWrapsInsteadOfBeingCut) {
    localization.get().setLanguage(3);  // Ukrainian
    root->setWidth(170);
    root->window()->resize(170, 2400);
    settle();
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    auto* detail = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("engineFooterDetail")));
    ASSERT_NE(detail, nullptr);
    // Compared with the view state's own text, so the test doesn't depend on the wording of the
    // translation.
    EXPECT_EQ(detail->property("text").toString(), state->footerDetail());
    // Makes the case meaningful: if the text fitted on one line at this width, it would be neither
    // truncated nor wrapped and the checks would say nothing about overflow.
    ASSERT_GT(detail->implicitWidth(), detail->width()) << "the line is wider than the sidebar";
    EXPECT_FALSE(detail->property("truncated").toBool());
    EXPECT_GT(detail->property("lineCount").toInt(), 1);
    auto* footer = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("engineFooter")));
    ASSERT_NE(footer, nullptr);
    // The wrapped line's bottom edge, in the footer's coordinates, must lie within the footer, so
    // the footer has to grow with the extra lines.
    EXPECT_LE(detail->mapToItem(footer, {0, detail->height()}).y(), footer->height());
}

TEST_F(SidebarView, TheSearchFieldShowsWhileAskedOrSearchingAndEscapeEndsIt) {
    EXPECT_EQ(findNamed(root, QStringLiteral("sidebarSearchField")), nullptr);
    // Text made of blanks and line breaks alone doesn't count as a search, so the field stays
    // away.
    shell->model->sidebar()->state()->setSidebarSearchText(" \n ");
    settle();
    EXPECT_EQ(findNamed(root, QStringLiteral("sidebarSearchField")), nullptr);
    state->openSearch();
    QQuickItem* field = nullptr;
    // The keys below go to the field once it has the focus.
    ASSERT_TRUE(processEventsUntil([&] {
        field = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("sidebarSearchField")));
        return field && field->hasActiveFocus();
    }));
    // The keys arrive one by one, as from a keyboard, at the item that holds the window's focus.
    // The lower-case text also shows that matching ignores case, since the folder is "Level 9".
    for (const char key : std::string("level 9")) QTest::keyClick(root->window(), key);
    settle();
    // Typing appends to what the state already held: " \n " followed by "level 9". The blanks stay
    // in the stored text, yet the folder is still found.
    EXPECT_EQ(shell->model->sidebar()->state()->sidebarSearchText(), " \n level 9");
    EXPECT_GE(entries->indexOf(folderRow(9)), 0);
    EXPECT_LT(entries->indexOf(chatRow(0)), 0);
    // One Escape has to do both: remove the field and empty the stored text, which brings back the
    // chats that didn't match.
    QTest::keyClick(root->window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(findNamed(root, QStringLiteral("sidebarSearchField")), nullptr);
    EXPECT_EQ(shell->model->sidebar()->state()->sidebarSearchText(), "");
    EXPECT_GE(entries->indexOf(chatRow(0)), 0);
}

TEST_F(SidebarView, TheHiddenListLayerIsInertAndOutOfTheAccessibilityTree) {
    // The search is opened first so that it has focus to lose. A hidden field that kept the focus
    // would go on taking keys behind the notifications.
    state->openSearch();
    settle();
    state->setShowsNotifications(true);
    settle();
    EXPECT_FALSE(state->searchFocused());
    auto* layer = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("sidebarListLayer")));
    ASSERT_NE(layer, nullptr);
    // Opacity alone stops the painting but not the input, so the layer must be disabled as well.
    EXPECT_EQ(layer->opacity(), 0);
    EXPECT_FALSE(layer->isEnabled());
    bool ignored = false;
    // Attached Accessible properties live on a helper object that is a child of the item; it is
    // recognised here by its class name, as it has no name to look up.
    for (QObject* child : layer->children())
        if (QString::fromLatin1(child->metaObject()->className()).contains(QLatin1String("Accessible")))
            ignored = child->property("ignored").toBool();
    EXPECT_TRUE(ignored);
    // The layer's flag hides only the layer itself: its list and rows are hidden too.
    EXPECT_FALSE(list->isVisible());
    QAccessibleInterface* listed = QAccessible::queryAccessibleInterface(list);
    // Either answer keeps the list from assistive technology: no interface at all, or one that
    // reports itself invisible.
    EXPECT_TRUE(!listed || listed->state().invisible);
    state->setShowsNotifications(false);
    settle();
    EXPECT_TRUE(list->isVisible());
}

// The notifications panel keeps the sidebar's width in every language: a long "Mark all
// as read" wraps inside the header instead of widening the panel past the sidebar.
TEST_F(SidebarView, TheNotificationsPanelKeepsTheSidebarsWidthInEveryLanguage) {
    state->setShowsNotifications(true);
    settle();
    auto* panel = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("notificationsPanel")));
    auto* markAll = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("notificationMarkAllRead")));
    ASSERT_TRUE(panel && markAll);
    for (const int language : {1, 2, 3}) {
        localization.get().setLanguage(language);
        // Takes the expected words from the localization itself and waits until the button shows
        // them, so the measurements below never meet the previous language's layout.
        const QString words = localization.get().string(QStringLiteral("notificationMarkAllRead"), {});
        ASSERT_TRUE(processEventsUntil([&] { return markAll->property("text").toString() == words; })) << language;
        settle();
        EXPECT_EQ(panel->width(), root->width()) << language;
        const QRectF area = markAll->mapRectToItem(panel, {0, 0, markAll->width(), markAll->height()});
        // A margin of 16 pixels on both sides: in a panel 300 wide the button may reach from 16 to
        // 284. Its rectangle is mapped to the panel first, as its own coordinates start at the
        // button.
        EXPECT_LE(area.right(), panel->width() - 16) << language;
        EXPECT_GE(area.left(), 16) << language;
        EXPECT_GE(markAll->height(), 28) << language;
    }
}

// A folder's menu is named after that folder, also the first one opened and the one
// opened after another folder's.
TEST_F(SidebarView, AFoldersMenuIsNamedAfterItsOwnFolder) {
    // Covers three cases in turn: the first menu opened at all, one opened after another folder's,
    // and the same folder's menu once more.
    for (const int depth : {2, 5, 5}) {
        // QML functions with untyped parameters take their arguments as QVariant, so both are
        // wrapped; the empty second one arrives as undefined.
        QMetaObject::invokeMethod(root, "openFolderMenu", Q_ARG(QVariant, folders[depth].text().c_str()),
                                  Q_ARG(QVariant, QVariant()));
        settle();
        QObject* menu = findNamed(root, QStringLiteral("folderMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->property("opened").toBool()) << depth;
        // The name is read from the content's parent, the item of the popup that encloses it,
        // because the menu object itself isn't an item in the scene.
        auto* content = qvariant_cast<QQuickItem*>(menu->property("contentItem"));
        ASSERT_TRUE(content && content->parentItem());
        EXPECT_EQ(accessibleText(content->parentItem(), QAccessible::Name), QStringLiteral("Level %1").arg(depth))
            << depth;
        QMetaObject::invokeMethod(menu, "close");
        settle();
    }
}

// A chat opened from elsewhere (a chat link) in a short sidebar: its row scrolls into view
// and the keyboard's outline moves to it from the row clicked before.
TEST_F(SidebarView, AChatOpenedFromALinkComesIntoViewAsTheCurrentRow) {
    // Low enough that rows have to scroll; in the fixture's 2400 pixels a row could be in view
    // without the list doing anything.
    root->setSize({300, 260});
    root->window()->resize(300, 260);
    settle();
    // A list without a current row keeps none: the keyboard still starts at its top.
    ASSERT_TRUE(shell->model->conversations()->actions()->openChatDeepLink(TessalChatDeepLink{chats[7].id}.url()));
    settle();
    EXPECT_EQ(list->property("currentIndex").toInt(), -1);
    QQuickItem* row = delegate(chatRow(0));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(root->window(), Qt::LeftButton, {},
                      row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
    settle();
    ASSERT_EQ(list->property("currentIndex").toInt(), entries->indexOf(chatRow(0)));
    // The lookup and click above scrolled the list; going back to the top gives the link a fixed
    // starting position to scroll from.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    settle();

    const auto link = TessalChatDeepLink{chats[8].id}.url();
    ASSERT_TRUE(shell->model->conversations()->actions()->openChatDeepLink(link));
    settle();
    const int selected = entries->indexOf(chatRow(8));
    ASSERT_GE(selected, 0);
    EXPECT_EQ(list->property("currentIndex").toInt(), selected);
    QQuickItem* shown = nullptr;
    // Deliberately not delegate(), which would scroll the row into view itself and make the two
    // bounds below pass in any case.
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, shown), Q_ARG(int, selected));
    ASSERT_NE(shown, nullptr);
    // In the list's coordinates, a top of at least 0 and a bottom of at most the list's height
    // mean that the whole row is in view, not just part of it.
    const QRectF inList = shown->mapRectToItem(list, {0, 0, shown->width(), shown->height()});
    EXPECT_GE(inList.top(), 0);
    EXPECT_LE(inList.bottom(), list->height());
}

TEST_F(SidebarView, AFolderClickWhileSearchingChangesNothing) {
    shell->model->sidebar()->state()->setSidebarSearchText("Level 2");
    settle();
    QQuickItem* row = delegate(folderRow(2));
    ASSERT_NE(row, nullptr);
    const bool before = shell->model->sidebar()->state()->sidebarOrganization().isFolderExpanded(folders[2]);
    // Calls the row's own handler directly. A search decides by itself which folders show their
    // contents, so the stored expansion must stay as it was for when the search ends.
    QMetaObject::invokeMethod(row, "activate");
    settle();
    EXPECT_EQ(shell->model->sidebar()->state()->sidebarOrganization().isFolderExpanded(folders[2]), before);
    EXPECT_EQ(entries->data(entries->index(entries->indexOf(folderRow(2))), TessalSidebarEntriesModel::ToolTipRole),
              QStringLiteral("Clear search to change expansion."));
}

TEST_F(SidebarView, OneMarkShowsInOrderWorkingFailedPinned) {
    QQuickItem* failedPinned = delegate(chatRow(7));
    QQuickItem* pinned = delegate(chatRow(8));
    ASSERT_TRUE(failedPinned && pinned);
    // This chat is both failed and pinned and shows just the failure; the next one is pinned alone
    // and shows the pin.
    EXPECT_TRUE(visibleNamed(failedPinned, "failedMark"));
    EXPECT_FALSE(visibleNamed(failedPinned, "pinMark"));
    EXPECT_TRUE(visibleNamed(pinned, "pinMark"));
    EXPECT_FALSE(visibleNamed(pinned, "failedMark"));

    // A chat with a reply under way shows only "Working".
    shell->model->composer()->setMode(ComposerMode::chat);
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = "Stream";
    submission.draft.prompt = "Stream";
    QSignalSpy activity(state, &TessalSidebarViewState::activityChanged);
    const auto started = shell->model->sending()->beginConversationResponse(submission);
    ASSERT_TRUE(started);
    settle();
    // The start of the reply must announce itself through activityChanged, which sets off the
    // later check that further tokens announce nothing.
    EXPECT_GE(activity.count(), 1);
    QQuickItem* working =
        delegate(QStringLiteral("chat:") + QString::fromStdString(started->identity.conversationID.text()));
    ASSERT_NE(working, nullptr);
    EXPECT_TRUE(visibleNamed(working, "workingMark"));
    EXPECT_FALSE(visibleNamed(working, "failedMark"));

    // A streamed reply neither rebuilds the list nor replaces a row.
    std::vector<QQuickItem*> rows;
    for (int i = 0; i < entries->count(); ++i)
        rows.push_back(delegate(entries->data(entries->index(i), TessalSidebarEntriesModel::EntryIDRole).toString()));
    // Taken after the rows were collected, so the 50 tokens and what follows them account for any
    // difference in the count.
    const int builds = entries->buildCount();
    activity.clear();
    for (int i = 0; i < 50; ++i) {
        shell->model->sending()->appendToken("word ", started->identity.conversationID, started->identity.messageID);
        // Tokens arrive between turns of the loop, as a stream's do; nothing marks a rebuild
        // that must not happen.
        processEventsFor(1);
    }
    settle();
    EXPECT_EQ(entries->buildCount(), builds);
    EXPECT_EQ(activity.count(), 0);
    for (int i = 0; i < entries->count(); ++i)
        EXPECT_EQ(delegate(entries->data(entries->index(i), TessalSidebarEntriesModel::EntryIDRole).toString()),
                  rows[static_cast<std::size_t>(i)])
            << i;
}

TEST_F(SidebarView, AChatThatMovesUpKeepsItsRowAndTheOthersKeepTheirs) {
    // Checks the model's signals against its contents while it is in scope and aborts the process
    // at the first inconsistency, so a bad move can't pass unnoticed.
    QAbstractItemModelTester tester(entries, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The submission below names no chat, so the reply goes to the selected one. Starting on the
    // fifth chat leaves it four places to climb.
    shell->model->selectChatID(chats[4].id, false);
    settle();
    const QPointer<QQuickItem> moved = delegate(chatRow(4));
    const QPointer<QQuickItem> first = delegate(chatRow(0));
    ASSERT_TRUE(moved && first);
    shell->model->composer()->setMode(ComposerMode::chat);
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = "Again";
    submission.draft.prompt = "Again";
    const auto started = shell->model->sending()->beginConversationResponse(submission);
    ASSERT_TRUE(started);
    // Ending the reply gives the chat its final state; ending it as failed also gives its row a
    // new mark to show while the row itself is kept.
    shell->model->sending()->finishGeneration(started->identity.generationID, ResponseActivity::State::failed,
                                              std::nullopt);
    settle();
    const int project = entries->indexOf(QStringLiteral("project:/work/app"));
    // The chat with the latest reply leads its project, and the former first, chats[0], moves to
    // second place. Positions count from the project's row, so rows above it don't matter.
    EXPECT_EQ(entries->indexOf(chatRow(4)), project + 1);
    EXPECT_EQ(entries->indexOf(chatRow(0)), project + 2);
    ASSERT_TRUE(moved && first) << "a row was made anew";
    EXPECT_EQ(delegate(chatRow(4)), moved.data());
    EXPECT_EQ(delegate(chatRow(0)), first.data());
    // Its reply failed: the mark follows the chat's metadata.
    EXPECT_TRUE(visibleNamed(moved, "failedMark"));
}

// Each keystroke of a search, and its end, leaves the rows of a fresh build, reached by
// consistent removes, inserts, moves and changes (the tester checks every signal).
std::vector<std::string> SidebarView::shownIDs() const {
    // Reads the ids from the model's rows in order, not from the list's items, so rows outside the
    // viewport are included.
    std::vector<std::string> shown;
    for (int row = 0; row < entries->rowCount(); ++row)
        shown.push_back(
            entries->data(entries->index(row), TessalSidebarEntriesModel::EntryIDRole).toString().toStdString());
    return shown;
}

// Builds the entries from nothing out of the shell's and view's current state, as a reference for
// the model's step by step updates. Only the query comes from the caller, and it must equal the
// search text in force, or the two lists differ for that reason alone.
std::vector<std::string> SidebarView::freshBuild(const std::string& query) const {
    std::vector<TessalSidebarChatRecord> records;
    for (const auto& chat : shell->model->chatList()->chats()) records.push_back(sidebarChatRecord(chat));
    TessalSidebarEntriesBuilder builder;
    TessalSidebarSnapshot snapshot{shell->model->sidebar()->state()->sidebarOrganization(),
                                   records,
                                   shell->model->selectedConversationID(),
                                   query,
                                   state->expandedChatProjects(),
                                   "en"};
    std::vector<std::string> built;
    // The ids are worked out against the same records the snapshot was built from, so entry and
    // chat belong together.
    for (const auto& entry : builder.build(snapshot)) built.push_back(sidebarEntryID(entry, records));
    return built;
}

TEST_F(SidebarView, SearchKeystrokesLeaveTheRowsOfAFreshBuild) {
    QAbstractItemModelTester tester(entries, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Few changes each: the rows are kept and moved, never all made anew.
    QSignalSpy resets(entries, &QAbstractItemModel::modelReset);
    // The queries narrow, widen, switch from chats to a folder, match nothing and end the search
    // twice, so each result is reached from a different previous list.
    for (const std::string query : {"a", "ap", "app 3", "app", "level 4", "pinned", "nothing like it", "", "b", ""}) {
        shell->model->sidebar()->state()->setSidebarSearchText(query);
        settle();
        EXPECT_EQ(shownIDs(), freshBuild(query)) << query;
        // Each row in view shows its own entry and marks, whether the diff kept, moved or made it.
        for (int row = 0; row < entries->rowCount(); ++row) {
            QQuickItem* item = nullptr;
            // Asks for the item without scrolling, so the delegates are judged as the update left
            // them; rows without an item are skipped.
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, row));
            if (!item) continue;
            const auto index = entries->index(row);
            EXPECT_EQ(item->property("kind"), entries->data(index, TessalSidebarEntriesModel::KindRole)) << query;
            EXPECT_EQ(item->property("title"), entries->data(index, TessalSidebarEntriesModel::TitleRole)) << query;
            if (item->property("kind").toString() != QStringLiteral("chat")) continue;
            EXPECT_EQ(visibleNamed(item, "failedMark"),
                      entries->data(index, TessalSidebarEntriesModel::FailedRole).toBool())
                << query;
            // A pinned chat that also failed shows just the failure, as chats[7] does, so the
            // expected pin depends on the other mark.
            EXPECT_EQ(visibleNamed(item, "pinMark"),
                      entries->data(index, TessalSidebarEntriesModel::PinnedRole).toBool() &&
                          !visibleNamed(item, "failedMark"))
                << query;
        }
    }
    EXPECT_EQ(resets.count(), 0);
}

// A chat retitled while a search keeps the same rows: its row alone changes, and shows
// the new title; retitled out of the search, it leaves.
TEST_F(SidebarView, AChatRetitledDuringASearchChangesItsRowAlone) {
    QAbstractItemModelTester tester(entries, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // "App 3", the only match (the project's name holds no "p 3").
    shell->model->sidebar()->state()->setSidebarSearchText("p 3");
    settle();
    const int row = entries->indexOf(chatRow(2));
    ASSERT_GE(row, 0);
    // Attached after the search has settled, so the signals counted come from the rename alone.
    QSignalSpy changed(entries, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(shell->model->sidebar()->renameConversation(chats[2].id, "Map 3"));
    settle();
    EXPECT_EQ(shownIDs(), freshBuild("p 3"));
    ASSERT_EQ(changed.count(), 1);
    // The first two arguments of dataChanged are the first and last changed index; both naming
    // this row means that no neighbour was reported.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), row);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), row);
    EXPECT_EQ(entries->data(entries->index(row), TessalSidebarEntriesModel::TitleRole).toString(), "Map 3");
    QQuickItem* shown = delegate(chatRow(2));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->property("title").toString(), "Map 3");
    ASSERT_TRUE(shell->model->sidebar()->renameConversation(chats[2].id, "Notes"));
    settle();
    EXPECT_EQ(entries->indexOf(chatRow(2)), -1);
    EXPECT_EQ(shownIDs(), freshBuild("p 3"));
}

// A chat shown outside its project names the project under its title, and follows the
// project's new name.
TEST_F(SidebarView, AChatOutsideItsProjectNamesItAndFollowsARename) {
    // Pinning takes the chat out of its project's rows, where the project is no longer evident
    // from its place.
    ASSERT_TRUE(shell->model->sidebar()->changeSidebar(
        [&](SidebarOrganization& o) { o.togglePin(SidebarItem::conversation(chats[0].id)); }));
    settle();
    // Looks the row up afresh at each call, as its index may change between the pin and the
    // rename.
    const auto subtitle = [&] {
        return entries->data(entries->index(entries->indexOf(chatRow(0))), TessalSidebarEntriesModel::SubtitleRole)
            .toString();
    };
    // Without a name of its own, the project goes by the last part of its path, /work/app.
    EXPECT_EQ(subtitle(), "app");
    ASSERT_TRUE(shell->model->sidebar()->changeSidebar(
        [&](SidebarOrganization& o) { o.renameProject("/work/app", "Garden"); }));
    settle();
    EXPECT_EQ(subtitle(), "Garden");
    QQuickItem* row = delegate(chatRow(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("subtitle").toString(), "Garden");
}

// A project named after a folder that holds a direction override and a line separator
// is drawn on one line without the controls, in its row and its tooltip.
TEST_F(SidebarView, AStoredProjectNameIsDrawnOnOneLine) {
    // U+202E reverses the text direction, U+202C ends that, and U+2028 breaks the line. In the
    // expected title the first two are dropped and the line separator becomes a space: "Oldevil
    // ship".
    const std::string path = "/work/Old\u202Eevil\u202C\u2028ship";
    ASSERT_TRUE(shell->model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.registerProject(path); }));
    settle();
    // The entry id keeps the path as stored, controls included; only the drawn texts differ from
    // it.
    const QString project = QStringLiteral("project:") + QString::fromStdString(path);
    ASSERT_GE(entries->indexOf(project), 0);
    const auto role = [&](int which) {
        return entries->data(entries->index(entries->indexOf(project)), which).toString();
    };
    EXPECT_EQ(role(TessalSidebarEntriesModel::TitleRole), QStringLiteral("Oldevil ship"));
    EXPECT_FALSE(role(TessalSidebarEntriesModel::ToolTipRole).contains(QChar(0x2028)));
}

// Beside the fixture's chats, 200 more in the project, "Alpha" and "Beta" by turns.
class SidebarViewUnread : public SidebarView {
protected:
    // Marks two of the fixture's own chats: 0, which has no other mark, and 8, which is pinned as
    // well, so the dot can be measured alone and beside the pin.
    void addChats() override {
        chats[0].isUnread = true;
        chats[8].isUnread = true;
    }
    // `name`'s item in `row`, in the row's coordinates; empty when it is not shown.
    QRectF placeOf(QQuickItem* row, const char* name) {
        auto* item = qobject_cast<QQuickItem*>(findNamed(row, QString::fromLatin1(name)));
        if (!item || !item->isVisible()) return {};
        return item->mapRectToItem(row, QRectF(0, 0, item->width(), item->height()));
    }
    QRectF titleOf(QQuickItem* row, const QString& title) {
        // Picks the drawn item by its title and maps its title's rectangle to the row. No match
        // gives an empty rectangle.
        for (auto* drawn : row->findChildren<TessalSidebarRowItem*>())
            if (drawn->title() == title) return drawn->mapRectToItem(row, drawn->titleRect());
        return {};
    }
};

// The marks stand at the row's right, 8 pixels in: the unread dot alone there, or 8 pixels
// before the pin; the title ends 8 pixels before the first mark.
TEST_F(SidebarViewUnread, TheUnreadDotStandsBeforeThePinAndTheTitleEndsBeforeBoth) {
    QQuickItem* pinned = delegate(chatRow(8));
    ASSERT_NE(pinned, nullptr);
    const QRectF pin = placeOf(pinned, "pinMark");
    const QRectF dot = placeOf(pinned, "unreadDot");
    ASSERT_FALSE(pin.isEmpty());
    ASSERT_FALSE(dot.isEmpty());
    // In a row 300 wide the pin ends at 292. The dot then ends 8 pixels before the pin's left
    // edge, and the title 8 before the dot's.
    EXPECT_DOUBLE_EQ(pin.right(), pinned->width() - 8);
    EXPECT_DOUBLE_EQ(dot.right() + 8, pin.left());
    const QRectF pinnedTitle = titleOf(pinned, QStringLiteral("Pinned"));
    ASSERT_FALSE(pinnedTitle.isEmpty());
    EXPECT_DOUBLE_EQ(pinnedTitle.right() + 8, dot.left());

    QQuickItem* unread = delegate(chatRow(0));
    ASSERT_NE(unread, nullptr);
    const QRectF alone = placeOf(unread, "unreadDot");
    ASSERT_FALSE(alone.isEmpty());
    EXPECT_DOUBLE_EQ(alone.right(), unread->width() - 8);
    const QRectF title = titleOf(unread, QStringLiteral("App 1"));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_DOUBLE_EQ(title.right() + 8, alone.left());
    // Without marks the title runs to 8 pixels from the right.
    QQuickItem* plain = delegate(chatRow(1));
    ASSERT_NE(plain, nullptr);
    EXPECT_DOUBLE_EQ(titleOf(plain, QStringLiteral("App 2")).right(), plain->width() - 8);
}

// Adds chats[9] with a title of 80 wide letters and " end", too long for a 300-pixel sidebar. Its
// age of -1 makes it the newest, so it leads the project's chats.
class SidebarViewLongTitle : public SidebarView {
protected:
    void addChats() override { chats.push_back(sidebarChat(std::string(80, 'W') + " end", "/work/app", -1)); }
};

// A drawn row takes the hover fill under the pointer; a title too long for it is cut short
// and shown whole in the tool tip, and a title that fits shows none.
TEST_F(SidebarViewLongTitle, ADrawnRowFillsUnderThePointerAndACutTitleShowsWholeInItsToolTip) {
    // Looks through the row's children for a loader whose item is a tool tip. Null means that none
    // has been made, which is how the test tells "no tool tip" from one still waiting for its
    // delay.
    const auto toolTipOf = [](QQuickItem* row) -> QObject* {
        // Made by a loader in the row while the pointer rests there (it shows after its delay).
        for (QObject* loader : row->findChildren<QObject*>()) {
            auto* tip = loader->property("item").value<QObject*>();
            if (tip && tip->inherits("QQuickToolTip")) return tip;
        }
        return nullptr;
    };
    const struct {
        int chat;
        bool cut;
    } cases[] = {{9, true}, {1, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.chat);
        QQuickItem* entry = delegate(chatRow(row.chat));
        ASSERT_NE(entry, nullptr);
        const QPointer<TessalSidebarRowItem> drawn = entry->findChild<TessalSidebarRowItem*>();
        ASSERT_TRUE(drawn);
        const QString title = QString::fromStdString(chats[row.chat].title);
        EXPECT_EQ(drawn->titleTruncated(), row.cut);
        EXPECT_EQ(drawn->shownTitle() == title, !row.cut);
        // A cut title ends in U+2026, the single ellipsis character, while title() still holds the
        // full text.
        EXPECT_EQ(drawn->shownTitle().endsWith(QChar(0x2026)), row.cut);
        EXPECT_EQ(toolTipOf(drawn), nullptr);

        QTest::mouseMove(root->window(), drawn->mapToScene({drawn->width() / 2, drawn->height() / 2}).toPoint());
        // The condition also ends the wait when the row is destroyed, so the assertion after it
        // can report that instead of the lambda following a null pointer.
        waitUntil([&] { return !drawn || drawn->hovered(); }, "the row hovered");
        ASSERT_TRUE(drawn) << "the row was made anew";
        EXPECT_TRUE(drawn->hovered());
        QObject* tip = toolTipOf(drawn);
        EXPECT_EQ(tip != nullptr, row.cut);
        if (tip) EXPECT_EQ(tip->property("text").toString(), title);
        ASSERT_TRUE(ViewHarness::render(*root->window()));
        ASSERT_TRUE(drawn) << "the row was made anew";
        const QColor fill =
            root->window()->grabWindow().pixelColor(drawn->mapToScene({drawn->width() / 2, 2}).toPoint());
        // The white overlay adds 0.052 of the distance from 35 to 255: 35 + 0.052 * 220 = 46.4, so
        // 46, with a tolerance of 1 for rounding.
        EXPECT_NEAR(fill.red(), 46, 1);  // white at 5.2% over the surface's 35
        // Parks the pointer in the bottom left corner, away from the row, so that the next case
        // starts without hover and without a tool tip.
        QTest::mouseMove(root->window(), QPoint(1, root->window()->height() - 1));
        waitUntil([&] { return !drawn || !drawn->hovered(); }, "the row left");
        ASSERT_TRUE(drawn) << "the row was made anew";
        EXPECT_FALSE(drawn->hovered());
    }
}

// Adds chats 9 to 208, "Alpha" for even numbers and "Beta" for odd ones. Their ages start at 40,
// so they sort after the fixture's chats and the two names alternate down the list.
class SidebarViewManyChats : public SidebarView {
protected:
    void addChats() override {
        for (int i = 0; i < 200; ++i)
            chats.push_back(sidebarChat((i % 2 ? "Beta " : "Alpha ") + std::to_string(i), "/work/app", 40 + i));
    }
};

// A search that keeps every other row of hundreds reaches the fresh build through its
// signals (the tester checks each) in far fewer runs than rows, the rows in view that
// stay at the top keep their delegates, and a keystroke that changes no row sends none.
TEST_F(SidebarViewManyChats, AScatteredSearchKeepsItsRowsAndAnUnchangedOneSendsNothing) {
    QAbstractItemModelTester tester(entries, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(entries, &QAbstractItemModel::modelReset);
    QSignalSpy removed(entries, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(entries, &QAbstractItemModel::dataChanged);
    // Makes the project list all its chats; the row count asserted below confirms that the 200 are
    // really there before the search thins them out.
    state->toggleShowsAll(QStringLiteral("/work/app"));
    settle();
    ASSERT_GT(entries->rowCount(), 200);
    QString firstAlpha;
    for (int row = 0; row < entries->rowCount() && firstAlpha.isEmpty(); ++row)
        if (entries->data(entries->index(row), TessalSidebarEntriesModel::TitleRole).toString().startsWith("Alpha"))
            firstAlpha = entries->data(entries->index(row), TessalSidebarEntriesModel::EntryIDRole).toString();
    const QPointer<QQuickItem> shownBefore = delegate(firstAlpha);
    ASSERT_TRUE(shownBefore);
    // Discards what the expansion above sent, so the counts belong to the search.
    resets.clear();
    removed.clear();
    shell->model->sidebar()->state()->setSidebarSearchText("alpha");
    settle();
    EXPECT_EQ(shownIDs(), freshBuild("alpha"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(removed.count(), 0);
    // Counts signals, not rows, as one signal can cover a run of rows. The 100 "Beta" chats lie
    // singly between "Alpha" ones, so taking them out one at a time would need about 100.
    EXPECT_LT(removed.count(), 50);
    EXPECT_EQ(delegate(firstAlpha), shownBefore.data());
    removed.clear();
    changed.clear();
    // Every "alpha" chat also matches "alph".
    shell->model->sidebar()->state()->setSidebarSearchText("alph");
    settle();
    EXPECT_EQ(shownIDs(), freshBuild("alph"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    shell->model->sidebar()->state()->setSidebarSearchText("");
    settle();
    EXPECT_EQ(shownIDs(), freshBuild(""));
}

TEST_F(SidebarView, SelectionFillWinsOverHover) {
    // Loads the row background by itself, so its colour can be read as a property without a list,
    // a title or pixels in between.
    QQuickItem* background = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarRowBackground.qml"),
                                         {{"isSelected", true}, {"width", 200}, {"height", 32}});
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(ViewHarness::render(*background->window()));
    const QColor raised = QColor::fromRgbF(54 / 255.0, 54 / 255.0, 54 / 255.0);
    EXPECT_EQ(background->property("color").value<QColor>(), raised);
    QTest::mouseMove(background->window(), QPoint(20, 10));
    waitUntil([background] { return background->property("isHovered").toBool(); }, "the row hovered");
    // Read once the pointer is known to be over the row; otherwise the unchanged colour could
    // simply mean that the hover hadn't arrived.
    EXPECT_EQ(background->property("color").value<QColor>(), raised);
    // The selection gone, the pointer's hover fill shows at once.
    background->setProperty("isSelected", false);
    // The pointer doesn't move again, so the hover noticed under the selection must have been kept
    // all along for the colour to change now.
    waitUntil(
        [background] { return background->property("color").value<QColor>() == QColor::fromRgbF(1, 1, 1, 0.052); },
        "the hover fill");
    ASSERT_TRUE(background->property("isHovered").toBool());
    EXPECT_EQ(background->property("color").value<QColor>(), QColor::fromRgbF(1, 1, 1, 0.052));
    EXPECT_EQ(background->property("radius").toReal(), 8);
}

}  // namespace
}  // namespace tessal::test
