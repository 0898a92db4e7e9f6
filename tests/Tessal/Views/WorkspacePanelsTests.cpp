#include <gtest/gtest.h>

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Transcript/TessalClipboard.h"

// The workspace's panels offscreen: the splits under the mouse and the keyboard, the
// command output's scrolling, the inspector's tabs and the changes view's buttons.

namespace tessal::test {
namespace {

QString fixture(const char* name) {
    return QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / name).string())).toString();
}

class WorkspacePanelViews : public ::testing::Test {
protected:
    QQuickItem* named(QObject* root, const char* name) {
        auto* item = qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    static void settle(QQuickItem* item, int milliseconds = 20) {
        processEventsFor(milliseconds);
        item->window()->grabWindow();
    }
    static QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    static void drag(QQuickWindow* window, QPoint from, QPoint by) {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, from + by * step / 10, 5);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + by);
        processEventsFor(20);
    }
    static void key(QQuickWindow* window, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &press);
        QGuiApplication::sendEvent(window, &release);
        processEventsFor(20);
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(WorkspacePanelViews, ADragOnTheStripChangesTheWidthByTheDrag) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* strip = named(root, "inspectorDivider");
    ASSERT_TRUE(split && strip);
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 330);
    // Towards the content (left) widens a trailing panel.
    drag(root->window(), centre(strip), QPoint(-60, 0));
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 390);
    drag(root->window(), centre(strip), QPoint(500, 0));
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 260) << "stops at the least width";
}

TEST_F(WorkspacePanelViews, TheFocusedDividerStepsTwentyPixelsWithinItsBounds) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* slider = named(root, "inspectorDividerSlider");
    ASSERT_TRUE(split && slider);
    slider->forceActiveFocus();
    key(root->window(), Qt::Key_Right);
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 350);
    key(root->window(), Qt::Key_Left);
    key(root->window(), Qt::Key_Left);
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 310);
    split->setProperty("preferredPanelWidth", 640);
    key(root->window(), Qt::Key_Right);
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 640) << "at the greatest width";
    QAccessibleInterface* divider = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->role(), QAccessible::Slider);
    EXPECT_EQ(divider->text(QAccessible::Name), QStringLiteral("Show file inspector"));
    ASSERT_NE(divider->valueInterface(), nullptr);
    EXPECT_EQ(divider->valueInterface()->currentValue().toReal(), 640);
}

TEST_F(WorkspacePanelViews, AHiddenPanelTakesNoClicksAndLeavesTheAccessibilityTree) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* button = named(root, "panelButton");
    QQuickItem* container = named(root, "inspectorSplitPanel");
    ASSERT_TRUE(split && button && container);
    const QPoint inPanel = centre(button);
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, inPanel);
    processEventsFor(20);
    EXPECT_EQ(root->property("panelClicks").toInt(), 1);

    split->setProperty("isPresented", false);
    ASSERT_TRUE(processEventsUntil([&] { return container->width() == 0; }, 2000));
    settle(root);
    EXPECT_FALSE(container->isVisible());
    EXPECT_FALSE(container->isEnabled());
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, inPanel);
    processEventsFor(20);
    EXPECT_EQ(root->property("panelClicks").toInt(), 1);
    // Invisible items are not in the tree the screen reader sees.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(button);
    EXPECT_TRUE(!panel || panel->state().invisible);
}

TEST_F(WorkspacePanelViews, TheTerminalDividerDragsUpToEnlarge) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* terminal = named(root, "fixtureTerminal");
    QQuickItem* strip = named(root, "terminalDivider");
    ASSERT_TRUE(terminal && strip);
    EXPECT_EQ(terminal->property("shownPanelHeight").toReal(), 195);
    drag(root->window(), centre(strip), QPoint(0, -100));
    EXPECT_EQ(terminal->property("shownPanelHeight").toReal(), 295);
    drag(root->window(), centre(named(root, "terminalDivider")), QPoint(0, 400));
    EXPECT_EQ(terminal->property("shownPanelHeight").toReal(), 120);
}

TEST_F(WorkspacePanelViews, TheOutputScrollsToItsEndAfterEachChangeButNotWhenFirstShown) {
    QQuickItem* panel = views.load(QStringLiteral("qrc:/Tessal/qml/Inspector/CommandOutputPanel.qml"),
                                   {{"width", 500}, {"height", 200}});
    ASSERT_NE(panel, nullptr);
    panel->setSize({500, 200});
    ASSERT_TRUE(ViewHarness::render(*panel->window()));
    QQuickItem* output = named(panel, "terminalOutput");
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(panel->property("hasOutput").toBool());
    QString lines;
    for (int line = 0; line < 80; ++line) lines += QStringLiteral("line %1\n").arg(line);
    QMetaObject::invokeMethod(panel, "showInitial", Q_ARG(QVariant, lines));
    settle(panel, 50);
    EXPECT_TRUE(panel->property("hasOutput").toBool());
    EXPECT_EQ(output->property("contentY").toReal(), 0) << "no scroll on first show";
    QMetaObject::invokeMethod(panel, "appendOutput",
                              Q_ARG(QVariant, QStringLiteral("$ printf 'line one\\n'\nline one\n")));
    settle(panel, 50);
    const qreal end = output->property("contentHeight").toReal() - output->height();
    EXPECT_GT(end, 0);
    EXPECT_EQ(output->property("contentY").toReal(), end);
    QMetaObject::invokeMethod(panel, "resetOutput", Q_ARG(QVariant, QString()));
    settle(panel, 50);
    EXPECT_FALSE(panel->property("hasOutput").toBool());
    EXPECT_EQ(output->property("contentY").toReal(), 0);
}

QVariantList threeChanges() {
    QVariantMap modified{{"path", "notes.md"},
                         {"before", "old\n"},
                         {"after", "new\n"},
                         {"unifiedDiff", "--- a/notes.md\n+++ b/notes.md\n@@ -1 +1 @@\n-old\n+new\n"}};
    QVariantMap added{{"path", "out.txt"}, {"after", "hello\n"}, {"unifiedDiff", "@@ -0,0 +1 @@\n+hello\n"}};
    QVariantMap other{{"path", "b.txt"}, {"before", ""}, {"after", "x"}, {"unifiedDiff", "@@ -0,0 +1 @@\n+x\n"}};
    return {modified, added, other};
}

TEST_F(WorkspacePanelViews, TheInspectorCountsChangesAndOffersAProjectWithoutOne) {
    QQuickItem* inspector =
        views.load(QStringLiteral("qrc:/Tessal/qml/Inspector/ProjectInspector.qml"), {{"changeCount", 3}});
    ASSERT_NE(inspector, nullptr);
    inspector->setSize({360, 600});
    ASSERT_TRUE(ViewHarness::render(*inspector->window()));
    EXPECT_EQ(named(inspector, "inspectorTabChanges")->property("text").toString(), QStringLiteral("Changes 3"));
    inspector->setProperty("changeCount", 0);
    EXPECT_EQ(named(inspector, "inspectorTabChanges")->property("text").toString(), QStringLiteral("Changes"));
    EXPECT_NE(findNamed(inspector, QStringLiteral("inspectorInvitation")), nullptr);
    EXPECT_NE(findNamed(inspector, QStringLiteral("inspectorRefresh")), nullptr);
    QSignalSpy chosen(inspector, SIGNAL(tabChosen(QString)));
    QMetaObject::invokeMethod(named(inspector, "inspectorTabActivity"), "clicked");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("Activity"));
    EXPECT_EQ(inspector->property("tab").toString(), QStringLiteral("Files")) << "the owner decides";
}

TEST_F(WorkspacePanelViews, TheChangesViewCopiesTheDiffAndRevertsOnce) {
    QQuickItem* view = views.load(QStringLiteral("qrc:/Tessal/qml/Inspector/ProjectChangesView.qml"),
                                  {{"changes", threeChanges()}, {"selectedChangePath", "out.txt"}});
    ASSERT_NE(view, nullptr);
    view->setSize({400, 600});
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    EXPECT_EQ(named(view, "changeKind")->property("text").toString(), QStringLiteral("Added file"));
    QMetaObject::invokeMethod(named(view, "diffModeBefore"), "clicked");
    settle(view);
    EXPECT_EQ(named(view, "changeTextContent")->property("text").toString(),
              QStringLiteral("This file did not exist before the task."));
    // Another file keeps the mode; an empty "before" is a modified file.
    view->setProperty("selectedChangePath", QStringLiteral("b.txt"));
    settle(view);
    EXPECT_EQ(view->property("diffMode").toString(), QStringLiteral("Before"));
    EXPECT_EQ(named(view, "changeKind")->property("text").toString(), QStringLiteral("Modified file"));
    QMetaObject::invokeMethod(named(view, "diffModeAfter"), "clicked");
    TessalClipboard clipboard;
    clipboard.setText(QStringLiteral("something else"));
    QMetaObject::invokeMethod(named(view, "copyDiff"), "clicked");
    EXPECT_EQ(clipboard.text(), QStringLiteral("@@ -0,0 +1 @@\n+x\n"));

    QQuickItem* revert = named(view, "revertChange");
    view->setProperty("revertDisabled", true);
    EXPECT_FALSE(revert->isEnabled());
    view->setProperty("revertDisabled", false);
    EXPECT_TRUE(revert->isEnabled());
    QSignalSpy reverts(view, SIGNAL(revertRequested(QString)));
    QTest::mouseClick(view->window(), Qt::LeftButton, Qt::NoModifier,
                      revert->mapToScene(QPointF(revert->width() / 2, revert->height() / 2)).toPoint());
    processEventsFor(20);
    ASSERT_EQ(reverts.count(), 1);
    EXPECT_EQ(reverts.at(0).at(0).toString(), QStringLiteral("b.txt"));
}

TEST_F(WorkspacePanelViews, TheChangesViewShowsItsEmptyStateWithoutChanges) {
    QQuickItem* view = views.load(QStringLiteral("qrc:/Tessal/qml/Inspector/ProjectChangesView.qml"));
    ASSERT_NE(view, nullptr);
    view->setSize({400, 600});
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    EXPECT_TRUE(named(view, "changesEmpty")->isVisible());
    EXPECT_FALSE(named(view, "revertChange")->isVisible());
}

}  // namespace
}  // namespace tessal::test
