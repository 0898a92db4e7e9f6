/*
 * Loads one QML fixture that exposes its controls, popups and dialogs as properties of its root,
 * and checks what Qt's accessibility interfaces report for them. Tests act by key events, by
 * property changes or through the accessible interfaces themselves, then compare the reported
 * name, role and state with the control or with counters on the root. Many effects arrive only
 * after events have run, so a wait usually stands between an action and its check. Key events go
 * to the window, so the control under test needs the active focus first.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <map>

#include "Tessal/Support/ShellTestSupport.h"

// The safe controls offscreen, as assistive technology and the keyboard reach them: a
// combo box's shown choice and its highlighted row, a list's current row, the first run's
// spin boxes set through the Value interface, and Return on a focused button.

namespace tessal::test {
namespace {

class SafeControlsAccessible : public ::testing::Test {
protected:
    // SetUp can use fatal assertions where a constructor cannot, and a failure here keeps the test
    // body from running on a null root.
    void SetUp() override {
        const QString url = QUrl::fromLocalFile(QString::fromStdString(
                                                    (fixturesDirectory() / "qml" / "SafeControlsFixture.qml").string()))
                                .toString();
        root = views.load(url);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(ViewHarness::render(*root->window()));
    }
    // Gives null when the property is missing or holds something other than an item, so callers
    // assert on the result before using it.
    QQuickItem* item(const char* property) { return root->property(property).value<QQuickItem*>(); }
    // A list view creates only the rows it needs, so a valid index can still give null until its
    // row exists.
    static QQuickItem* rowAt(QQuickItem* list, int index) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row;
    }
    // A row that does not exist yet reads as a state with no flag set, so a waiting condition can
    // call this before the list has built its rows.
    static QAccessible::State stateOf(QQuickItem* row) {
        QAccessibleInterface* accessible = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
        return accessible ? accessible->state() : QAccessible::State();
    }
    // The name of the combo box's text child: the shown choice.
    static QString shownChoice(QAccessibleInterface* combo) {
        for (int i = 0; i < combo->childCount(); ++i)
            if (QAccessibleInterface* child = combo->child(i); child && child->role() == QAccessible::StaticText)
                return child->text(QAccessible::Name);
        return QStringLiteral("(no text child)");
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    QQuickItem* root = nullptr;
};

TEST_F(SafeControlsAccessible, AComboBoxReadsItsChoiceAndItsHighlightedRowWhileArrowing) {
    QQuickItem* combo = item("combo");
    ASSERT_NE(combo, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(combo);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Mode"));
    EXPECT_EQ(shownChoice(accessible), QStringLiteral("Agent"));
    combo->setProperty("currentIndex", 2);
    // The markup in the choice has to reach the reader as written.
    EXPECT_EQ(shownChoice(accessible), QStringLiteral("<b>Plan</b>"));
    // Back to the first row, so that one Down leads to the second.
    combo->setProperty("currentIndex", 0);

    combo->forceActiveFocus();
    QTest::keyClick(root->window(), Qt::Key_Space);
    auto* popup = combo->property("popup").value<QObject*>();
    // The test for null comes first because the lambda reads from the popup at once.
    ASSERT_TRUE(popup && processEventsUntil([popup] { return popup->property("opened").toBool(); }));
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(root->window(), Qt::Key_Down);
    waitUntil(
        [list] {
            const QAccessible::State chat = stateOf(rowAt(list, 1));
            return chat.focused && chat.selected;
        },
        "the second row focused and selected");
    // Read again after the wait, so the checks below judge the state that the wait ended on.
    const QAccessible::State chat = stateOf(rowAt(list, 1));
    EXPECT_TRUE(chat.focused && chat.selected);
    const QAccessible::State agent = stateOf(rowAt(list, 0));
    EXPECT_FALSE(agent.focused || agent.selected);
    // Return takes the highlighted second row, so the choice goes from "Agent" to "Chat".
    QTest::keyClick(root->window(), Qt::Key_Return);
    EXPECT_EQ(shownChoice(accessible), QStringLiteral("Chat"));
}

TEST_F(SafeControlsAccessible, AListsCurrentRowIsOutlinedAndFocusedWhileTheListHasTheKeyboard) {
    QQuickItem* list = item("rows");
    ASSERT_NE(list, nullptr);
    list->forceActiveFocus();
    QTest::keyClick(root->window(), Qt::Key_Down);
    waitUntil(
        [list] {
            QQuickItem* second = rowAt(list, 1);
            return second && second->property("current").toBool();
        },
        "the second row current");
    QQuickItem* second = rowAt(list, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->property("current").toBool());
    EXPECT_TRUE(stateOf(second).focused);
    EXPECT_FALSE(stateOf(rowAt(list, 0)).focused);
    auto* outline = second->property("background").value<QQuickItem*>();
    ASSERT_NE(outline, nullptr);
    // The border is a grouped property, an object of its own, so its width takes a second read.
    EXPECT_EQ(outline->property("border").value<QObject*>()->property("width").toInt(), 2);
    // Without the keyboard the list shows no current row.
    root->forceActiveFocus();
    waitUntil(
        [list] {
            QQuickItem* second = rowAt(list, 1);
            return second && !second->property("current").toBool();
        },
        "no current row");
    second = rowAt(list, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->property("current").toBool());
    EXPECT_FALSE(stateOf(second).focused);
}

// The values go in through the accessible Value interface and are read back from the editor
// object, so both the box and its link to the editor have to work.
TEST_F(SafeControlsAccessible, TheFirstRunsSpinBoxesSetThroughTheirValueChangeTheEditor) {
    QObject* editor = root->property("editor").value<QObject*>();
    auto* hour = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("scheduledTaskEditorHour")));
    auto* minute = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("scheduledTaskEditorMinute")));
    ASSERT_TRUE(editor && hour && minute);
    // The third case returns the hour to 0, the low end of its range, and gives the key step below
    // a known start.
    const struct {
        QQuickItem* box;
        int set;
        const char* property;
    } cases[] = {{hour, 17, "hour"}, {minute, 5, "minute"}, {hour, 0, "hour"}};
    for (const auto& row : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row.box);
        ASSERT_TRUE(accessible && accessible->valueInterface()) << row.property;
        accessible->valueInterface()->setCurrentValue(row.set);
        waitUntil([&] { return editor->property(row.property).toInt() == row.set; }, row.property);
        EXPECT_EQ(editor->property(row.property).toInt(), row.set) << row.property;
    }
    // The keyboard still steps it, once a key.
    hour->forceActiveFocus();
    // From 0 one Up has to give 1; a key handled twice would give 2. The minute has to keep the 5
    // it was set to.
    QTest::keyClick(root->window(), Qt::Key_Up);
    waitUntil([editor] { return editor->property("hour").toInt() == 1; }, "the hour stepped");
    EXPECT_EQ(editor->property("hour").toInt(), 1);
    EXPECT_EQ(editor->property("minute").toInt(), 5);
}

TEST_F(SafeControlsAccessible, ReturnAndEnterPressTheFocusedButtonOnceAKey) {
    const struct {
        const char* button;
        const char* clicks;
    } buttons[] = {{"button", "buttonClicks"}, {"iconButton", "iconClicks"}};
    for (const auto& row : buttons) {
        QQuickItem* button = item(row.button);
        ASSERT_NE(button, nullptr) << row.button;
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(root->window(), Qt::Key_Return);
        // The keypad's Enter is a key code of its own, distinct from Return, and carries the
        // keypad modifier, which must not count as a shortcut's modifier.
        QTest::keyClick(root->window(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(root->window(), Qt::Key_Space);
        // Return, Enter and Space make three clicks. The fixture is loaded anew for each test, so
        // the counter starts from zero.
        EXPECT_EQ(root->property(row.clicks).toInt(), 3) << row.button;
        // Return with a modifier is a shortcut's, not the button's.
        QTest::keyClick(root->window(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(root->property(row.clicks).toInt(), 3) << row.button;
    }
    // An odd number of presses leaves a toggle that began unchecked in the checked state; the
    // press with Control would have made it even.
    EXPECT_TRUE(item("iconButton")->property("checked").toBool()) << "toggled three times";
}

// Qt 6.4 reports every item enabled: our buttons report being off while they are, and a
// reader's Press does nothing while one is off (that the bus is told of each change is
// the real window's walk: the offscreen platform has no bus).
TEST_F(SafeControlsAccessible, AButtonReportsBeingOffAndAPressWorksOnlyWhileItIsOn) {
    // The icon button toggles: a check box, as Qt has it.
    const struct {
        const char* button;
        const char* clicks;
        const char* name;
        QAccessible::Role role;
    } buttons[] = {{"button", "buttonClicks", "Add", QAccessible::Button},
                   {"iconButton", "iconClicks", "More", QAccessible::CheckBox}};
    for (const auto& row : buttons) {
        SCOPED_TRACE(row.button);
        QQuickItem* button = item(row.button);
        ASSERT_NE(button, nullptr);
        // The interface is fetched once and kept while the button is switched off and on, so it
        // has to report the current state and not the one it was created in.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), row.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(row.name));
        EXPECT_FALSE(accessible->state().disabled);
        EXPECT_TRUE(accessible->state().focusable);
        QAccessibleActionInterface* actions = accessible->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Counted from the present value, so the check holds whatever number of clicks came
        // before.
        const int before = root->property(row.clicks).toInt();
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(root->property(row.clicks).toInt(), before + 1);

        // Off comes first and on second, so the loop checks both changes: a press adds nothing
        // while the button is off and one click after it is back on.
        for (const bool enabled : {false, true}) {
            button->setEnabled(enabled);
            EXPECT_EQ(accessible->state().disabled, !enabled);
            EXPECT_EQ(accessible->state().focusable, enabled);
            const int clicks = root->property(row.clicks).toInt();
            actions->doAction(QAccessibleActionInterface::pressAction());
            EXPECT_EQ(root->property(row.clicks).toInt(), clicks + (enabled ? 1 : 0));
        }
    }
}

// Qt 6.4 carries no disabled state over the bus: an unavailable menu item, a submenu's
// item included, says so in its description.
TEST_F(SafeControlsAccessible, AnUnavailableMenuItemReadsUnavailable) {
    auto* menu = root->property("menu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    // Keyed by the entry's text, so the order in the menu does not matter, while an entry with an
    // unexpected text or a missing one makes the maps differ.
    std::map<QString, QString> descriptions;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_NE(entry, nullptr);
        descriptions[entry->property("text").toString()] = accessibleText(entry, QAccessible::Description);
    }
    // An available entry is described by its shortcut alone, an unavailable one by the word, and
    // one with both by the word followed by the shortcut, as in "Unavailable, Ctrl+E".
    const std::map<QString, QString> expected = {{QStringLiteral("Rename"), QStringLiteral("F2")},
                                                 {QStringLiteral("Editor"), QStringLiteral("Unavailable")},
                                                 {QStringLiteral("Export"), QStringLiteral("Unavailable, Ctrl+E")},
                                                 {QStringLiteral("Open project in"), QStringLiteral("Unavailable")}};
    EXPECT_EQ(descriptions, expected);
}

// A popup named from the tables is named on the bus in the language of the moment: as it
// opens, and again through a live switch while it stays open.
TEST_F(SafeControlsAccessible, APopupsNameFollowsALiveSwitchWhileItIsOpen) {
    struct Popup {
        const char* property;
        const char* names[3];  // English, Turkish, Ukrainian
    };
    const Popup popups[] = {
        {"titledMenu", {"Task overview", "Görev özeti", "Огляд завдання"}},
        {"scheduledTasks", {"Scheduled tasks", "Zamanlanmış görevler", "Заплановані завдання"}},
    };
    for (const Popup& row : popups) {
        SCOPED_TRACE(row.property);
        auto* popup = root->property(row.property).value<QObject*>();
        ASSERT_NE(popup, nullptr);
        // The name sits on the item that holds the popup's content, so it is reached through the
        // content's parent. Until that item exists the result is empty and the waits go on.
        const auto nameOnTheBus = [popup] {
            auto* content = popup->property("contentItem").value<QQuickItem*>();
            return content && content->parentItem() ? accessibleText(content->parentItem(), QAccessible::Name)
                                                    : QString();
        };
        localization.get().setLanguage(1);
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(processEventsUntil([popup] { return popup->property("opened").toBool(); }));
        EXPECT_TRUE(processEventsUntil([&] { return nameOnTheBus() == QString::fromUtf8(row.names[0]); }))
            << nameOnTheBus().toStdString();
        // The popup opened in language 1, so ending on 1 makes all three steps real changes, the
        // return to the first included. Languages count from 1 and the names from 0: language 3
        // reads names[2].
        for (const int language : {2, 3, 1}) {
            localization.get().setLanguage(language);
            EXPECT_TRUE(processEventsUntil([&] {
                return nameOnTheBus() == QString::fromUtf8(row.names[language - 1]);
            })) << nameOnTheBus().toStdString()
                << " after the switch to " << language;
        }
        QMetaObject::invokeMethod(popup, "close");
        // A popup can stay visible while it closes, so waiting for visible to go false makes the
        // next open start from a closed popup.
        ASSERT_TRUE(processEventsUntil([popup] { return !popup->property("visible").toBool(); }));
        // Opened again in another language, it is named in that one.
        localization.get().setLanguage(3);
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(processEventsUntil([popup] { return popup->property("opened").toBool(); }));
        EXPECT_TRUE(processEventsUntil([&] { return nameOnTheBus() == QString::fromUtf8(row.names[2]); }))
            << nameOnTheBus().toStdString();
        QMetaObject::invokeMethod(popup, "close");
        ASSERT_TRUE(processEventsUntil([popup] { return !popup->property("visible").toBool(); }));
        localization.get().setLanguage(1);
    }
}

// A dialog is named by its question; a chat title or connection name in it is isolated in
// the name as the header draws it, so a U+202E of the name cannot turn the question round.
TEST_F(SafeControlsAccessible, ADialogIsNamedByItsQuestionIsolatedAsItsHeaderShowsIt) {
    const QString hostile = QStringLiteral("Beta \u202Eevil");
    const struct {
        const char* dialog;
        const char* header;
        QString raw;
    } dialogs[] = {{"deleteDialog", "deleteChatQuestion", QStringLiteral("Delete “%1”?").arg(hostile)},
                   {"removeDialog", "removeConnectionQuestion", QStringLiteral("Remove %1?").arg(hostile)}};
    for (const auto& row : dialogs) {
        QObject* dialog = root->property(row.dialog).value<QObject*>();
        ASSERT_NE(dialog, nullptr) << row.dialog;
        // Both arguments are wrapped as QVariant, the type an untyped QML function parameter has
        // when called from C++.
        QMetaObject::invokeMethod(dialog, "ask", Q_ARG(QVariant, QStringLiteral("id")), Q_ARG(QVariant, hostile));
        ASSERT_TRUE(processEventsUntil([dialog] { return dialog->property("opened").toBool(); })) << row.dialog;
        const QString shown = findNamed(dialog, QString::fromLatin1(row.header))->property("text").toString();
        // The raw text is the question with the name put in unchanged, so a difference shows that
        // the header has treated the name.
        EXPECT_NE(shown, row.raw) << "the header isolates the name";
        // Qt names a dialog on the bus after its title (measured in the real-window walk).
        EXPECT_EQ(dialog->property("title").toString(), shown) << row.dialog;
        QMetaObject::invokeMethod(dialog, "close");
        // Each dialog is gone from view before the next one is asked to open.
        waitUntil([dialog] { return !dialog->property("visible").toBool(); }, row.dialog);
    }
}

}  // namespace
}  // namespace tessal::test
