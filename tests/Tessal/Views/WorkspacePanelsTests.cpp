/*
 * Loads the QML panels and their fixtures into a window through a ViewHarness, drives them with
 * mouse, keys, accessibility calls and property writes, and checks item properties, signals, the
 * clipboard and the shell's model. A test first loads its view, asserts that it exists and renders
 * it, and then finds items by object name. Input takes effect through the event loop, so tests
 * wait for a condition or settle the view before they read the result. The helpers shared by the
 * fixtures sit in one base class, and the derived fixtures add a shell model seeded with the chats
 * they need. What a view shows on loading depends on the model, so the model is prepared before
 * the view is loaded wherever that first state matters.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Transcript/TessalClipboard.h"

// The workspace's panels offscreen: the splits under the mouse and the keyboard, the
// command output's scrolling, the inspector's tabs, the changes view's buttons and the
// task overview's navigation and images.

namespace tessal::test {
namespace {

// Turns a file name in the fixtures' qml directory into a file URL string, because load() is given
// URLs here: fixture files come this way, the application's own views by their qrc: address.
QString fixture(const char* name) {
    return QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / name).string())).toString();
}

// What every fixture of the panels uses to find, press and drag.
class PanelViews : public ::testing::Test {
protected:
    // Gives null both when nothing has the name and when the object found is not a visual item,
    // and records a failure in either case. The failure is not fatal, since ASSERT macros need a
    // function returning void; tests that go on to use several items therefore assert the pointers
    // together. Hidden items are found too, which lets tests check that something is not visible.
    static QQuickItem* named(QObject* root, const char* name) {
        auto* item = qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    // Runs the event loop first and renders afterwards, so that queued changes and layout are in
    // the frame. The item must already be in a window, as its window is dereferenced. This is a
    // fixed wait for changes without a condition to wait on; where there is one, the tests use
    // waitUntil or processEventsUntil.
    static void settle(QQuickItem* item, int milliseconds = 20) {
        processEventsFor(milliseconds);
        EXPECT_TRUE(ViewHarness::render(*item->window()));
    }
    // Gives scene coordinates, which are the window coordinates QTest's mouse functions take. An
    // item 100 by 20 at scene position (10, 30) gives (60, 40). The point is computed once, so it
    // has to be taken again after the item has moved.
    static QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // `by` is an offset from the starting point, not the end point.
    static void drag(QQuickWindow* window, QPoint from, QPoint by) {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        // Moves in ten steps, so that the item under the press sees a gradual drag rather than one
        // jump. Multiplying before dividing keeps the last step exact: for -64 the tenth step is
        // -640 / 10 = -64, while dividing first would round -6.4 to -6 and end at -60. The last
        // move thus lands where the button is released.
        for (int step = 1; step <= 10; ++step) QTest::mouseMove(window, from + by * step / 10, 5);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + by);
    }
    // Every item drawn below `item` (popups and list rows included), in tree order.
    static std::vector<QQuickItem*> drawnBelow(QQuickItem* item) {
        // Follows childItems(), the visual parents, rather than QObject children, because a
        // popup's content and a view's rows hang in the visual tree. A parent comes before its
        // children: with B holding D, and C beside B, the result is B, D, C. The item itself is
        // left out and hidden items are kept, so callers filter.
        std::vector<QQuickItem*> items;
        for (QQuickItem* child : item->childItems()) {
            items.push_back(child);
            for (QQuickItem* below : drawnBelow(child)) items.push_back(below);
        }
        return items;
    }
    // Starts at the window's content item, so items in open popups are reached as well. Several
    // items may share a name, as list rows do, and they come in tree order, which need not be
    // their order on screen. isVisible() also takes the ancestors into account, so an item inside
    // a hidden parent is left out.
    static std::vector<QQuickItem*> drawnNamed(QQuickWindow* window, const char* name) {
        std::vector<QQuickItem*> items;
        for (QQuickItem* item : drawnBelow(window->contentItem()))
            if (item->objectName() == QLatin1String(name) && item->isVisible()) items.push_back(item);
        return items;
    }
    // Delivers press and release straight to the window and returns after both are handled. The
    // window passes them to its focused item, so the caller gives focus first. No modifiers are
    // sent; the copy test uses QTest::keyClick for Ctrl+C.
    static void key(QQuickWindow* window, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &press);
        QGuiApplication::sendEvent(window, &release);
    }
};

class WorkspacePanelViews : public PanelViews {
protected:
    // The order of these members matters: `views` is built from the shell's model and the
    // localization, so both must be constructed before it, and they are destroyed after it.
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

// A window's first frame shows a presented panel at its width: it widens from nothing only
// when it is shown later.
TEST_F(WorkspacePanelViews, APresentedPanelStandsAtItsWidthInTheFirstFrame) {
    // Made without room, as a window's layout makes its views, then given its width.
    QQuickItem* root = views.load(fixture("SplitFixture.qml"), {{QStringLiteral("width"), 0}});
    ASSERT_NE(root, nullptr);
    root->setWidth(1400);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* panel = named(root, "inspectorSplitPanel");
    ASSERT_TRUE(split && panel);
    // The panel item is one wider than the shown width: in the drag test below, a shown width of
    // 390 goes with an item of 391.
    EXPECT_EQ(panel->width(), split->property("shownPanelWidth").toReal() + 1);

    // The panel must be fully hidden before it is presented again; otherwise it could still have
    // some of its width and the check for widening would prove nothing.
    split->setProperty("isPresented", false);
    ASSERT_TRUE(processEventsUntil([panel] { return !panel->isVisible(); }));
    split->setProperty("isPresented", true);
    waitUntil([panel] { return panel->isVisible(); }, "the panel shown again");
    // The wait above ends as soon as the panel is visible, so the width is read while it still
    // grows. Settling the view before this line could let the panel reach its full width and fail
    // the check.
    EXPECT_LT(panel->width(), split->property("shownPanelWidth").toReal() + 1) << "shown again, it widens";
    EXPECT_TRUE(processEventsUntil(
        [split, panel] { return panel->width() == split->property("shownPanelWidth").toReal() + 1; }));
}

TEST_F(WorkspacePanelViews, ADragOnTheStripChangesTheWidthByTheDrag) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* strip = named(root, "inspectorDivider");
    ASSERT_TRUE(split && strip);
    // The widths expected below all count from this start: 330 + 60 = 390 after the first drag.
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 330);
    // Towards the content (left) widens a trailing panel, at once: a drag is not animated.
    drag(root->window(), centre(strip), QPoint(-60, 0));
    waitUntil([split] { return split->property("shownPanelWidth").toReal() == 390; }, "the panel widened");
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 390);
    EXPECT_EQ(named(root, "inspectorSplitPanel")->width(), 391);
    // The strip moved with the panel's edge, so its centre is computed anew. Dragging 500 to the
    // right would ask for 390 - 500 = -110, and the panel stops at 260.
    drag(root->window(), centre(strip), QPoint(500, 0));
    waitUntil([split] { return split->property("shownPanelWidth").toReal() == 260; }, "the panel at its least");
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 260) << "stops at the least width";
}

TEST_F(WorkspacePanelViews, TheFocusedDividerStepsTwentyPixelsWithinItsBounds) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* slider = named(root, "inspectorDividerSlider");
    ASSERT_TRUE(split && slider);
    // The keys go to the window's focused item, so without this the slider would not get them.
    slider->forceActiveFocus();
    // Right raises the slider's value and so widens the panel, although a drag to the right
    // narrows it: 330 + 20 = 350.
    key(root->window(), Qt::Key_Right);
    waitUntil([split] { return split->property("shownPanelWidth").toReal() == 350; }, "a step wider");
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 350);
    key(root->window(), Qt::Key_Left);
    // Two steps are sent before one wait, so the second has to build on the first: 350 - 20 - 20 =
    // 310.
    key(root->window(), Qt::Key_Left);
    waitUntil([split] { return split->property("shownPanelWidth").toReal() == 310; }, "two steps narrower");
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 310);
    // Puts the panel at its upper bound directly instead of by many key presses. One more step
    // would give 660, so staying at 640 shows that the step is clamped.
    split->setProperty("preferredPanelWidth", 640);
    key(root->window(), Qt::Key_Right);
    waitUntil([split] { return split->property("shownPanelWidth").toReal() == 640; }, "the greatest width");
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 640) << "at the greatest width";
    QAccessibleInterface* divider = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->role(), QAccessible::Slider);
    EXPECT_EQ(divider->text(QAccessible::Name), QStringLiteral("Show file inspector"));
    // An item whose role has no value gives a null value interface, so this is asserted before the
    // value is read.
    ASSERT_NE(divider->valueInterface(), nullptr);
    EXPECT_EQ(divider->valueInterface()->currentValue().toReal(), 640);
}

// A screen reader sets a divider's value through the Value interface: the panel takes it
// as the user's size, while the range's own clamp on a narrower window changes nothing kept.
TEST_F(WorkspacePanelViews, ADividerSetThroughItsAccessibleValueResizesItsPanel) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* terminal = named(root, "fixtureTerminal");
    QQuickItem* slider = named(root, "inspectorDividerSlider");
    QQuickItem* terminalSlider = named(root, "terminalDividerSlider");
    ASSERT_TRUE(split && terminal && slider && terminalSlider);
    QAccessibleInterface* divider = QAccessible::queryAccessibleInterface(slider);
    ASSERT_TRUE(divider && divider->valueInterface());
    // Starts from 330. Both the preferred and the shown width must become 450: the preferred one
    // is what the panel returns to after the window has been narrow.
    divider->valueInterface()->setCurrentValue(450);
    waitUntil([split] { return split->property("shownPanelWidth").toReal() == 450; }, "the panel 450 wide");
    EXPECT_EQ(split->property("preferredPanelWidth").toReal(), 450);
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 450);

    // At 700 the split can't show 450, so the shown width and the slider's value drop together.
    // The exact number is left open; what counts is that it is smaller and that both agree.
    root->setWidth(700);
    settle(root);
    const qreal narrow = split->property("shownPanelWidth").toReal();
    EXPECT_LT(narrow, 450);
    EXPECT_EQ(slider->property("value").toReal(), narrow);
    // The slider's value changed through the clamp here, not through the user. If that change were
    // written back as the preferred width, the panel would stay narrow once the window is 1400
    // wide again.
    EXPECT_EQ(split->property("preferredPanelWidth").toReal(), 450) << "the clamp is not the user's width";
    root->setWidth(1400);
    settle(root);
    EXPECT_EQ(split->property("shownPanelWidth").toReal(), 450);

    QAccessibleInterface* terminalDivider = QAccessible::queryAccessibleInterface(terminalSlider);
    ASSERT_TRUE(terminalDivider && terminalDivider->valueInterface());
    // The terminal's divider works the same way along the other axis, from its starting height to
    // 300.
    terminalDivider->valueInterface()->setCurrentValue(300);
    waitUntil([terminal] { return terminal->property("shownPanelHeight").toReal() == 300; }, "the terminal 300 high");
    EXPECT_EQ(terminal->property("shownPanelHeight").toReal(), 300);
}

TEST_F(WorkspacePanelViews, AHiddenPanelTakesNoClicksAndLeavesTheAccessibilityTree) {
    QQuickItem* root = views.load(fixture("SplitFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    QQuickItem* split = named(root, "fixtureSplit");
    QQuickItem* button = named(root, "panelButton");
    QQuickItem* container = named(root, "inspectorSplitPanel");
    ASSERT_TRUE(split && button && container);
    // Taken while the panel is shown, because the button's place changes once its panel has no
    // width. The same point is clicked before and after hiding.
    const QPoint inPanel = centre(button);
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, inPanel);
    waitUntil([root] { return root->property("panelClicks").toInt() == 1; }, "the click in the panel");
    EXPECT_EQ(root->property("panelClicks").toInt(), 1);

    split->setProperty("isPresented", false);
    // Waits for the width to reach 0, the end of closing, since a panel that is still closing may
    // cover the point. The long limit leaves room for a slow machine.
    ASSERT_TRUE(processEventsUntil([&] { return container->width() == 0; }, 20000));
    settle(root);
    EXPECT_FALSE(container->isVisible());
    EXPECT_FALSE(container->isEnabled());
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, inPanel);
    // Nothing marks a click that reached no item: a short turn lets a queued one count.
    processEventsFor(20);
    // The count stays at the 1 from the first click; 2 would mean that the hidden button still
    // took the mouse.
    EXPECT_EQ(root->property("panelClicks").toInt(), 1);
    // Invisible items are not in the tree the screen reader sees.
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(button);
    // Qt may give no interface for the hidden button or one whose state is invisible. Both pass,
    // and an interface that is not marked invisible fails.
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
    // A negative y goes up. The terminal lies below its divider, so it gains the distance: 195 +
    // 100 = 295.
    drag(root->window(), centre(strip), QPoint(0, -100));
    waitUntil([terminal] { return terminal->property("shownPanelHeight").toReal() == 295; }, "the terminal taller");
    EXPECT_EQ(terminal->property("shownPanelHeight").toReal(), 295);
    // The divider has moved up by 100, so its centre is taken again. Dragging 400 down would give
    // 295 - 400 = -105, and the terminal stops at 120.
    drag(root->window(), centre(named(root, "terminalDivider")), QPoint(0, 400));
    waitUntil([terminal] { return terminal->property("shownPanelHeight").toReal() == 120; },
              "the terminal at its least");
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
    // Eighty lines don't fit in a height of 200. That is needed here: if everything fitted, the
    // output would be at its beginning and its end at once, and the checks couldn't tell whether
    // it had scrolled.
    for (int line = 0; line < 80; ++line) lines += QStringLiteral("line %1\n").arg(line);
    // Functions in QML without declared types take QVariant parameters, so the text is passed as a
    // QVariant; with another argument type the method would not be found and the call would do
    // nothing but warn.
    QMetaObject::invokeMethod(panel, "showInitial", Q_ARG(QVariant, lines));
    settle(panel, 50);
    EXPECT_TRUE(panel->property("hasOutput").toBool());
    EXPECT_TRUE(output->property("atYBeginning").toBool()) << "no scroll on first show";
    EXPECT_FALSE(output->property("atYEnd").toBool());
    // The doubled backslash leaves a literal \n inside the shown command, so this adds two lines,
    // not three.
    QMetaObject::invokeMethod(panel, "appendOutput",
                              Q_ARG(QVariant, QStringLiteral("$ printf 'line one\\n'\nline one\n")));
    settle(panel, 50);
    EXPECT_TRUE(output->property("atYEnd").toBool());
    EXPECT_FALSE(output->property("atYBeginning").toBool());
    // A trim keeps the end in view.
    QMetaObject::invokeMethod(panel, "trimOutput", Q_ARG(QVariant, 16), Q_ARG(QVariant, QStringLiteral("[cut]\n")));
    settle(panel, 50);
    EXPECT_TRUE(output->property("atYEnd").toBool());
    // Resetting with an empty text returns the panel to its state without output, in which the
    // hint takes the place of the lines.
    QMetaObject::invokeMethod(panel, "resetOutput", Q_ARG(QVariant, QString()));
    settle(panel, 50);
    EXPECT_FALSE(panel->property("hasOutput").toBool());
    EXPECT_TRUE(named(panel, "terminalHint")->isVisible());
}

// A drag selects across rows, each row showing its part, and Ctrl+C copies the text.
TEST_F(WorkspacePanelViews, ADragSelectsAcrossRowsAndCopies) {
    QQuickItem* panel = views.load(QStringLiteral("qrc:/Tessal/qml/Inspector/CommandOutputPanel.qml"));
    ASSERT_NE(panel, nullptr);
    panel->setSize({500, 200});
    QMetaObject::invokeMethod(panel, "showInitial", Q_ARG(QVariant, QStringLiteral("alpha\nbravo\ncharlie\ndelta")));
    ASSERT_TRUE(ViewHarness::render(*panel->window()));
    settle(panel, 50);
    // The rows shown now, by their line: found again after each turn of the event loop.
    const auto shownRows = [&] {
        // Only the row items have a `line` property; for other items the variant is invalid and
        // they are skipped. The map is keyed by the text of the line, so the lines of this test
        // have to differ: of two equal ones, the later row would replace the earlier.
        std::map<QString, QQuickItem*> shown;
        for (QQuickItem* item : drawnBelow(panel))
            if (item->property("line").isValid()) shown[item->property("line").toString()] = item;
        return shown;
    };
    auto rows = shownRows();
    ASSERT_TRUE(rows.count("alpha") && rows.count("charlie"));
    // From the start of the first row to the end of the third, past its text.
    const QPoint from = rows["alpha"]->mapToScene(QPointF(1, rows["alpha"]->height() / 2)).toPoint();
    // 300 lies far to the right of the seven letters of "charlie" but still inside the panel's
    // 500, so the whole line is selected while the release stays in the panel.
    const QPoint to = rows["charlie"]->mapToScene(QPointF(300, rows["charlie"]->height() / 2)).toPoint();
    drag(panel->window(), from, to - from);
    // The third row is the last one the drag reaches, so its full selection marks the end. The
    // rows are looked up inside the condition because it runs again after events have been
    // processed.
    waitUntil(
        [&] {
            auto shown = shownRows();
            return shown.count("charlie") &&
                   shown["charlie"]->property("selectedText").toString() == QStringLiteral("charlie");
        },
        "three rows selected");
    rows = shownRows();
    ASSERT_TRUE(rows.count("alpha") && rows.count("bravo") && rows.count("charlie") && rows.count("delta"));
    EXPECT_EQ(rows["alpha"]->property("selectedText").toString(), QStringLiteral("alpha"));
    EXPECT_EQ(rows["bravo"]->property("selectedText").toString(), QStringLiteral("bravo"));
    EXPECT_EQ(rows["charlie"]->property("selectedText").toString(), QStringLiteral("charlie"));
    // The row below the end of the drag must stay unselected.
    EXPECT_EQ(rows["delta"]->property("selectedText").toString(), QString());
    // Emptied first, so that text left from an earlier copy can't pass for this one.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(panel->window(), Qt::Key_C, Qt::ControlModifier);
    // The rows are joined by line breaks, with none after the last, since the selection ends with
    // the text of the third row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbravo\ncharlie"));
    // New output clears the selection.
    QMetaObject::invokeMethod(panel, "resetOutput", Q_ARG(QVariant, QStringLiteral("alpha\nbravo")));
    settle(panel, 50);
    for (QQuickItem* item : drawnBelow(panel))
        if (item->property("line").isValid()) EXPECT_EQ(item->property("selectedText").toString(), QString());
}

TEST_F(WorkspacePanelViews, TheOutputIsAsWideAsItsLongestLineAndATrimEditsItsFront) {
    QQuickItem* panel = views.load(QStringLiteral("qrc:/Tessal/qml/Inspector/CommandOutputPanel.qml"));
    ASSERT_NE(panel, nullptr);
    panel->setSize({500, 200});
    ASSERT_TRUE(ViewHarness::render(*panel->window()));
    QQuickItem* output = named(panel, "terminalOutput");
    QObject* lines = findNamed(panel, QStringLiteral("terminalLines"));
    ASSERT_NE(lines, nullptr);
    // The text ends in a line break, so what is appended next starts a third line instead of
    // extending "second".
    QMetaObject::invokeMethod(panel, "showInitial", Q_ARG(QVariant, QStringLiteral("first\nsecond\n")));
    // A long line arrives in two pieces.
    const QString longLine(300, u'x');
    QMetaObject::invokeMethod(panel, "appendOutput", Q_ARG(QVariant, longLine.left(100)));
    // The first piece has 100 characters and this one the other 200, which continue the same line.
    // The width therefore has to follow a line that grows: measured from the first piece alone, it
    // would be about a third of what is expected.
    QMetaObject::invokeMethod(panel, "appendOutput", Q_ARG(QVariant, longLine.mid(100) + QStringLiteral("\nend")));
    settle(panel);
    // The expected width is measured here independently, which works only with the same font
    // family and pixel size as the panel uses for its lines.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(10);
    const qreal longest = QFontMetricsF(font).horizontalAdvance(longLine);
    EXPECT_GE(output->property("contentWidth").toReal(), longest + 28) << "scrolls sideways to its end";
    // The upper bound catches a width that is far too large, such as one that counts "end" or a
    // neighbouring line together with the long one.
    EXPECT_LT(output->property("contentWidth").toReal(), longest + 60);

    // Takes 6 characters off the front, which is exactly "first" and its line break, and puts the
    // marker line in their place. What follows must be unchanged.
    QMetaObject::invokeMethod(panel, "trimOutput", Q_ARG(QVariant, 6), Q_ARG(QVariant, QStringLiteral("[cut]\n")));
    settle(panel);
    QString shown;
    QMetaObject::invokeMethod(lines, "text", Q_RETURN_ARG(QString, shown));
    EXPECT_EQ(shown, QStringLiteral("[cut]\nsecond\n") + longLine + QStringLiteral("\nend"));
    // The longest line survived the trim, so the width must not shrink with the removed front.
    EXPECT_GE(output->property("contentWidth").toReal(), longest + 28);
}

// The three differ in their "before": notes.md has text, out.txt has no such key and b.txt has an
// empty string. The view reads a missing key as an added file and an empty string as a modified
// one, so the two must not be treated alike.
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
    // With a count of zero the number is dropped from the label, rather than shown as 0.
    inspector->setProperty("changeCount", 0);
    EXPECT_EQ(named(inspector, "inspectorTabChanges")->property("text").toString(), QStringLiteral("Changes"));
    EXPECT_NE(findNamed(inspector, QStringLiteral("inspectorInvitation")), nullptr);
    EXPECT_NE(findNamed(inspector, QStringLiteral("inspectorRefresh")), nullptr);
    // The signal is declared in QML and has no C++ member to point to, so the spy takes its
    // signature as a string.
    QSignalSpy chosen(inspector, SIGNAL(tabChosen(QString)));
    // Emits the button's signal directly, so no position or layout is involved. The inspector
    // reports the chosen tab and keeps its own `tab` as it was, because nobody here answers the
    // signal by setting it.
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
    // out.txt has no "before" text, so in this mode the view shows a sentence instead of an empty
    // area.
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
    // Different text goes in first, so the check below passes only if the button really wrote to
    // the clipboard.
    clipboard.setText(QStringLiteral("something else"));
    QMetaObject::invokeMethod(named(view, "copyDiff"), "clicked");
    // The mode is "After" at this point, where the file's text is "x". Copying still gives the
    // unified diff of the selected file, not the text of the mode.
    EXPECT_EQ(clipboard.text(), QStringLiteral("@@ -0,0 +1 @@\n+x\n"));

    QQuickItem* revert = named(view, "revertChange");
    view->setProperty("revertDisabled", true);
    EXPECT_FALSE(revert->isEnabled());
    view->setProperty("revertDisabled", false);
    EXPECT_TRUE(revert->isEnabled());
    QSignalSpy reverts(view, SIGNAL(revertRequested(QString)));
    // A real click goes through hit testing and the enabled state, which emitting `clicked`
    // directly would bypass.
    QTest::mouseClick(view->window(), Qt::LeftButton, Qt::NoModifier,
                      revert->mapToScene(QPointF(revert->width() / 2, revert->height() / 2)).toPoint());
    waitUntil([&] { return reverts.count() > 0; }, "the revert request");
    // The wait ends at the first request; the exact count then shows that one click did not ask
    // twice.
    ASSERT_EQ(reverts.count(), 1);
    EXPECT_EQ(reverts.at(0).at(0).toString(), QStringLiteral("b.txt"));
}

TEST_F(WorkspacePanelViews, TheChangesViewShowsItsEmptyStateWithoutChanges) {
    QQuickItem* view = views.load(QStringLiteral("qrc:/Tessal/qml/Inspector/ProjectChangesView.qml"));
    ASSERT_NE(view, nullptr);
    view->setSize({400, 600});
    ASSERT_TRUE(ViewHarness::render(*view->window()));
    // `changes` was left unset, so this is the view's default state. The revert button exists even
    // now, and what is checked is that it is hidden.
    EXPECT_TRUE(named(view, "changesEmpty")->isVisible());
    EXPECT_FALSE(named(view, "revertChange")->isVisible());
}

TEST_F(WorkspacePanelViews, TheFilePreviewCopiesWhatItShowsAndClearKeepsAnotherChatsRecording) {
    QQuickItem* root = views.load(fixture("InspectorTabsFixture.qml"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    auto* inspector = shell.model->workspace()->inspector();
    inspector->selectedProjectFilePath = "notes.md";
    inspector->projectFilePreview = "Loading…";
    // The inspector's fields are plain members, and writing them announces nothing. publish()
    // tells the view, so it has to follow the writes.
    inspector->publish();
    settle(root);
    TessalClipboard clipboard;
    clipboard.setText(QStringLiteral("something else"));
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, centre(named(root, "copyPreview")));
    EXPECT_EQ(clipboard.text(), QStringLiteral("Loading…")) << "whatever shows";
    inspector->projectFilePreview = "<b>Buy</b> milk.\n";
    inspector->publish();
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, centre(named(root, "copyPreview")));
    // The text is copied as it was written: the tags are neither interpreted nor removed.
    EXPECT_EQ(clipboard.text(), QStringLiteral("<b>Buy</b> milk.\n"));

    // The recording of a chat that is not shown stays when Clear comes.
    QObject* view = root->property("view").value<QObject*>();
    // Starts an output that belongs to a random conversation, which is not the one displayed.
    inspector->beginDevelopmentOutput(Uuid::random(), Uuid::random());
    inspector->recordCommandOutput("hidden\n");
    QMetaObject::invokeMethod(view, "clearTerminal");
    // "hidden" and its line break are 7 bytes. They remain after Clear because the output's
    // conversation is not displayed.
    EXPECT_EQ(inspector->recordedTerminalBytes(), 7u);
    // Displays the conversation that owns the output; the same Clear now empties the recording.
    inspector->setDisplayedConversationID(inspector->outputConversationID());
    QMetaObject::invokeMethod(view, "clearTerminal");
    EXPECT_EQ(inspector->recordedTerminalBytes(), 0u);
}

// Encodes a plain image of the given size in memory. The conversion to std::string goes by length,
// so the zero bytes inside a PNG do not cut it short.
std::string pngImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Chat A works in /srv/demo: four images in two messages (the last one attached is not an
// image) and a reply whose two helpers are working and done; chat B has neither.
class TaskOverviewView : public PanelViews {
protected:
    static std::vector<Conversation> chats() {
        Conversation a;
        a.id = Uuid::random();
        a.title = "A";
        a.mode = "Agent";
        a.updatedAt = Date::now();
        a.workspacePath = "/srv/demo";
        const std::vector<TessalImageAttachment> first = {{Uuid::random(), "one.png", "image/png", pngImage(40, 20)},
                                                          {Uuid::random(), "two.png", "image/png", pngImage(8, 8)}};
        const std::vector<TessalImageAttachment> second = {
            {Uuid::random(), "three.png", "image/png", pngImage(300, 600)},
            {Uuid::random(), "broken.png", "image/png", "not an image"}};
        const Date date = Date::now();
        // `working` is never finished, although the reply that holds it is stored as completed.
        // That mismatch is what the overview has to show as stopped.
        TessalSubagentActivity working(TessalSubagentIdentity(Uuid::random(), "Reader", "Read", "m"), date);
        TessalSubagentActivity done(TessalSubagentIdentity(Uuid::random(), "Finder", "Find", "m"), date);
        done.activity.finish(ResponseActivity::State::completed, date);
        ChatMessage reply(
            Uuid::random(), "assistant", "Done.",
            ResponseActivity::stored(date, date, ResponseActivity::State::completed, {}, std::vector{working, done}));
        // The order is used by the tests: newest first, the images are broken, three, two and one,
        // and the reply with the helpers is message 2.
        a.messages = {ChatMessage::make("user", "look", first), ChatMessage::make("user", "and these", second), reply};
        // B starts as a copy, so it has the same mode and workspace as A; its own message has
        // neither images nor helpers. Switching to it changes just the chat's content.
        Conversation b = a;
        b.id = Uuid::random();
        b.title = "B";
        b.messages = {ChatMessage::make("user", "hi")};
        return {a, b};
    }

    void SetUp() override {
        // The ids are random and made inside the static chats(), so the fixture learns them here
        // by title.
        for (const auto& chat : shell.model->chatList()->chats()) (chat.title == "A" ? a : b) = chat.id;
        shell.model->selectChatID(a, false);
        ASSERT_TRUE(shell.model->composer()->setMode(ComposerMode::agent));
        shell.model->workspace()->state()->setWorkspaceURL(std::filesystem::path("/srv/demo"));
        // The first change has an old text and the second has none, which makes it an added file.
        // Their number, 2, is what the overview's Changes entry is later expected to report.
        shell.model->workspace()->inspector()->developmentChanges = {
            {Uuid::random(), "notes.md", "old", "new", "@@ -1 +1 @@\n-old\n+new\n"},
            {Uuid::random(), "out.txt", std::nullopt, "hello", "@@ -0,0 +1 @@\n+hello\n"}};
        shell.model->workspace()->inspector()->developmentFiles = {{"notes.md", 3}, {"out.txt", 5}};
        shell.model->workspace()->inspector()->publish();
        // Loaded last, after the chat, mode, workspace and inspector are in place, so the overview
        // opens on complete data. A fatal failure in SetUp keeps the test body from running with
        // null pointers.
        root = views.load(fixture("TaskOverviewFixture.qml"));
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(ViewHarness::render(*root->window()));
        popup = root->property("popup").value<QObject*>();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->property("visible").toBool());
    }

    // Clicks the first visible item of that name, also where a list has several. A missing item
    // ends just this helper, not the test that called it.
    void click(const char* name) {
        const auto items = drawnNamed(root->window(), name);
        ASSERT_FALSE(items.empty()) << name;
        QQuickItem* item = items.front();
        QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, centre(item));
    }
    void reopen() {
        QMetaObject::invokeMethod(popup, "open");
        // `opened` becomes true after the popup's opening transition, later than `visible`.
        // Clicking before that could hit items that are still moving.
        ASSERT_TRUE(processEventsUntil([&] { return popup->property("opened").toBool(); }, 20000));
        settle(root);
    }
    // The source rows on screen, in order.
    std::vector<QQuickItem*> sourceRows() {
        std::vector<QQuickItem*> rows;
        for (auto* row : drawnNamed(root->window(), "overviewSource")) rows.push_back(row);
        // Sorts by the position in the window, because the visual tree may hold a list's rows in
        // another order than the one on screen.
        std::sort(rows.begin(), rows.end(), [](QQuickItem* x, QQuickItem* y) {
            return x->mapToScene({0, 0}).y() < y->mapToScene({0, 0}).y();
        });
        return rows;
    }
    // Searches from the row's parent, because the thumbnail, placeholder and preview need not lie
    // inside the row's button. The first match is returned, so that parent has to belong to one
    // source.
    QQuickItem* child(QQuickItem* row, const char* name) {
        for (QQuickItem* item : drawnBelow(row->parentItem()))
            if (item->objectName() == QLatin1String(name)) return item;
        ADD_FAILURE() << name;
        // Returning the row after recording the failure lets callers use the result without a null
        // check.
        return row;
    }

    // chats() is static so that it can be called here, while the fixture is still being
    // constructed. As above, `views` has to come after the shell and the localization it refers
    // to.
    ShellModel shell{chats()};
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    Uuid a;
    Uuid b;
    QQuickItem* root = nullptr;
    QObject* popup = nullptr;
};

TEST_F(TaskOverviewView, ListsTheChatsImagesNewestFirstWithTheirPreviews) {
    auto rows = sourceRows();
    // Of the four images, the oldest, one.png, is the one held back until "View all".
    ASSERT_EQ(rows.size(), 3u) << "three until View all";
    EXPECT_EQ(rows[0]->property("text").toString(), QStringLiteral("broken.png"));
    EXPECT_EQ(rows[2]->property("text").toString(), QStringLiteral("two.png"));
    click("overviewViewAll");
    waitUntil([&] { return sourceRows().size() == 4u; }, "every source");
    rows = sourceRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(named(root, "overviewViewAll")->isVisible());
    EXPECT_TRUE(popup->property("visible").toBool()) << "View all stays";

    // Thumbnails decode on a worker; one that cannot be read shows the photo symbol.
    // The rows are found again after each turn of the event loop.
    ASSERT_TRUE(processEventsUntil([&] {
        rows = sourceRows();
        // For a QML Image, status 1 is Ready and 3 is Error. The size is compared first, so the
        // indexes are not used while the list is being rebuilt with fewer rows.
        return rows.size() == 4 && child(rows[1], "sourceThumbnail")->property("status").toInt() == 1 &&
               child(rows[0], "sourceThumbnail")->property("status").toInt() == 3;
    }));
    settle(root);
    rows = sourceRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(child(rows[0], "sourcePlaceholder")->isVisible());
    EXPECT_FALSE(child(rows[1], "sourcePlaceholder")->isVisible());
    EXPECT_TRUE(child(rows[1], "sourceThumbnail")->isVisible());

    // A row opens its preview, at most 180 high; again closes it; another moves it.
    const QPointer<QQuickItem> preview = child(rows[1], "sourcePreview");
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, centre(rows[1]));
    ASSERT_TRUE(processEventsUntil([&] { return preview && preview->isVisible(); }));
    settle(root);
    ASSERT_TRUE(preview);
    // three.png is 300 by 600, taller than the limit at its own size, so the bound really has to
    // shrink it.
    EXPECT_LE(preview->height(), 180);
    EXPECT_GT(preview->height(), 0);
    // The source's button names the picture; the preview under it is not named again.
    rows = sourceRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(accessibleText(rows[1], QAccessible::Name), QStringLiteral("three.png"));
    // Qt's type for the attached Accessible object is private, so it is recognised by its class
    // name among the item's children. If there is none, the flag stays false and the check fails.
    bool previewIgnored = false;
    for (QObject* attached : preview->children())
        if (QString::fromLatin1(attached->metaObject()->className()).contains(QLatin1String("Accessible")))
            previewIgnored = attached->property("ignored").toBool();
    EXPECT_TRUE(previewIgnored) << "named once, by its button";
    // The scroll follows the layout, which a loaded machine may finish a few frames later.
    QQuickItem* scroll = drawnNamed(root->window(), "overviewScroll").front();
    EXPECT_TRUE(processEventsUntil([&] {
        return preview && preview->mapToItem(scroll, QPointF(0, preview->height())).y() <= scroll->height();
    })) << "scrolled into view";
    rows = sourceRows();
    ASSERT_EQ(rows.size(), 4u);
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, centre(rows[1]));
    settle(root);
    // A preview that was destroyed with its row counts as closed, as does one that is hidden; the
    // guarded pointer covers both.
    EXPECT_FALSE(preview && preview->isVisible());
    EXPECT_TRUE(popup->property("selectedSourceID").toString().isEmpty());
    rows = sourceRows();
    ASSERT_EQ(rows.size(), 4u);
    // Row 0 is broken.png, whose bytes are not an image. It can be selected like the others, but
    // it has no picture to open.
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, centre(rows[0]));
    waitUntil([&] { return !popup->property("selectedSourceID").toString().isEmpty(); }, "the source selected");
    settle(root);
    EXPECT_FALSE(popup->property("selectedSourceID").toString().isEmpty()) << "selected";
    rows = sourceRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_FALSE(child(rows[0], "sourcePreview")->isVisible()) << "but never previewed";
    EXPECT_TRUE(popup->property("visible").toBool());

    // Another chat folds the list back and closes the preview.
    shell.model->selectChatID(b, false);
    settle(root);
    EXPECT_FALSE(popup->property("showsAllSources").toBool());
    EXPECT_TRUE(popup->property("selectedSourceID").toString().isEmpty());
    // Chat B has no images, so nothing is listed, whether the list is folded or not.
    EXPECT_TRUE(sourceRows().empty());
}

TEST_F(TaskOverviewView, EachShortcutCallsOnceThenCloses) {
    auto& navigation = *shell.model->navigation();
    auto& inspector = *shell.model->workspace()->inspector();
    EXPECT_EQ(named(root, "overviewChanges")->property("text").toString(), QStringLiteral("Changes"));
    // The label stays plain "Changes", and the number of changes prepared in SetUp is read as its
    // description.
    EXPECT_EQ(accessibleText(named(root, "overviewChanges"), QAccessible::Description), QStringLiteral("2"));
    EXPECT_FALSE(named(root, "overviewAddSource")->isEnabled()) << "until images can be attached";

    // Sets a different tab first, so that arriving at the changes tab can only come from the
    // click.
    inspector.setInspectorTab(ProjectInspectorTab::activity);
    click("overviewChanges");
    waitUntil([&] { return !popup->property("visible").toBool(); }, "the overview closed");
    EXPECT_FALSE(popup->property("visible").toBool());
    EXPECT_EQ(inspector.inspectorTab(), ProjectInspectorTab::changes);
    EXPECT_TRUE(navigation.showWorkspace());

    reopen();
    // Each shortcut closes the overview, which is why it is reopened before the next one.
    click("overviewOutput");
    waitUntil([&] { return !popup->property("visible").toBool(); }, "the overview closed");
    EXPECT_FALSE(popup->property("visible").toBool());
    EXPECT_EQ(inspector.inspectorTab(), ProjectInspectorTab::files) << "a listed output opens in Files";

    reopen();
    click("overviewAddOutput");
    waitUntil([&] { return !popup->property("visible").toBool(); }, "the overview closed");
    EXPECT_FALSE(popup->property("visible").toBool());

    reopen();
    // Each call opens a selection of its own.
    std::set<std::string> opened;
    // Collects the distinct ids of the selections instead of counting signals: the signal may come
    // more than once for one selection, while a second call would bring a second id. Connected
    // before the click, so that the first selection is not missed.
    QObject::connect(&navigation, &TessalAppNavigationState::trackingSelectionChanged, root, [&] {
        if (navigation.trackingSelection()) opened.insert(navigation.trackingSelection()->revealID.text());
    });
    click("overviewActivity");
    waitUntil([&] { return !popup->property("visible").toBool(); }, "the overview closed");
    EXPECT_FALSE(popup->property("visible").toBool());
    ASSERT_TRUE(navigation.hasTrackingSelection());
    // The activity entry opens the reply as a whole, so no helper is chosen.
    EXPECT_FALSE(navigation.trackingSelection()->subagentID);
    EXPECT_EQ(opened.size(), 1u) << "one press, one call";

    reopen();
    // The helpers of a reply that is no longer live: none working, one done, and the
    // working one shown as stopped.
    QQuickItem* helper = nullptr;
    // Both helpers' rows have the same object name, so the right one is found by its text.
    for (auto* row : drawnNamed(root->window(), "overviewSubagent"))
        if (row->property("text").toString() == QLatin1String("Reader")) helper = row;
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(accessibleText(helper, QAccessible::Description), QStringLiteral("Stopped"));
    QTest::mouseClick(root->window(), Qt::LeftButton, Qt::NoModifier, centre(helper));
    waitUntil([&] { return !popup->property("visible").toBool(); }, "the overview closed");
    EXPECT_FALSE(popup->property("visible").toBool());
    ASSERT_TRUE(navigation.trackingSelection());
    const auto& chat = *shell.model->selectedConversation();
    // Message 2 is the reply, and its first helper is the one called Reader, so the click must
    // have opened that helper's own detail.
    EXPECT_EQ(navigation.trackingSelection()->subagentID,
              chat.messages[2].activity->subagentActivities()[0].identity.id);
}

// A chat whose reply has 60 steps and one helper with steps of its own.
class ActivityPanelView : public PanelViews {
protected:
    static std::vector<Conversation> chats() {
        const Date date = Date::fromUnixSeconds(1'000);
        using Kind = ResponseActivityEntryKind;
        // Makes `count` entries titled with a running number from 0, such as "Read 0" to "Read
        // 59". Each has its own random id, by which a test can look up its row.
        const auto steps = [&](const char* what, int count) {
            std::vector<ResponseActivity::Entry> entries;
            for (int i = 0; i < count; ++i)
                entries.push_back({Uuid::random(), date,
                                   TessalActivityContent(Kind::tool, what + std::to_string(i), "src/file.cpp",
                                                         TessalActivityCategory::read)});
            return entries;
        };
        TessalSubagentActivity helper(TessalSubagentIdentity(Uuid::random(), "Reader", "Read it all", "m"), date);
        helper.activity =
            ResponseActivity::stored(date, date, ResponseActivity::State::completed, steps("Looked ", 5), std::nullopt);
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = "A";
        chat.mode = "Agent";
        chat.updatedAt = Date::now();
        chat.messages = {ChatMessage::make("user", "go"),
                         ChatMessage(Uuid::random(), "assistant", "Done.",
                                     ResponseActivity::stored(date, date, ResponseActivity::State::completed,
                                                              steps("Read ", 60), std::vector{helper}))};
        return {chat};
    }
    void SetUp() override { shell.model->selectChatID(chat().id, false); }
    // Reads the chat from the model at each call instead of keeping the one built in chats(), so
    // the ids are those of the model the panel shows.
    const Conversation& chat() { return shell.model->chatList()->chats()[0]; }
    // Message 1 is the reply. It was stored with an activity, which the dereference relies on.
    const ResponseActivity& activity() { return *chat().messages[1].activity; }
    // Without a subagent the selection is the reply itself, and without an entry no particular row
    // is asked for.
    void open(const std::optional<Uuid>& subagent, const std::optional<Uuid>& entry) {
        shell.model->activity()->openActivity(chat().id, chat().messages[1].id, subagent, entry);
    }
    // The tests call open() first, so the panel already has a selection when it is made. A panel
    // that could not be loaded comes back as null for the test to assert, since a function that
    // returns a value cannot use ASSERT.
    QQuickItem* load() {
        QQuickItem* panel = views.load(QStringLiteral("qrc:/Tessal/qml/Activity/ActivityPanel.qml"));
        if (!panel) return nullptr;
        panel->setSize({420, 600});
        EXPECT_TRUE(ViewHarness::render(*panel->window()));
        settle(panel, 50);
        return panel;
    }
    // How far below the column's top the row of `entry` starts; none while it is not built.
    std::optional<qreal> offsetOf(QQuickItem* panel, const Uuid& entry) {
        // Measured in the column's coordinates: 0 is its top edge, and a negative value means that
        // the row starts above it.
        QQuickItem* column = named(panel, "activityColumn");
        for (auto* row : drawnBelow(column))
            if (row->property("entryID").toString() == QString::fromStdString(entry.text()) && row->isVisible())
                return row->mapToItem(column, QPointF(0, 0)).y();
        // An empty result is kept apart from an offset of 0, so a test can tell a row that is
        // missing from one that stands exactly at the top.
        return std::nullopt;
    }

    ShellModel shell{chats()};
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(ActivityPanelView, OpeningAnEntryBringsItToTheTop) {
    // Index 40 is the entry titled "Read 40". It lies far down among 60 steps, so it can't be near
    // the top of a panel 600 high unless the panel has scrolled.
    const Uuid fortieth = activity().entries()[40].id;
    open(std::nullopt, fortieth);
    QQuickItem* panel = load();
    ASSERT_NE(panel, nullptr);
    auto offset = offsetOf(panel, fortieth);
    ASSERT_TRUE(offset) << "on first show";
    // The range of 0 to 20 accepts a small gap above the row but not a row cut off at the top.
    EXPECT_GE(*offset, 0);
    EXPECT_LE(*offset, 20);

    const Uuid tenth = activity().entries()[10].id;
    // The panel is already shown now and the target lies above the current position, so this
    // covers scrolling back up for a changed selection, unlike the first part.
    open(std::nullopt, tenth);
    settle(panel, 50);
    offset = offsetOf(panel, tenth);
    ASSERT_TRUE(offset) << "on a later selection";
    EXPECT_GE(*offset, 0);
    EXPECT_LE(*offset, 20);
}

TEST_F(ActivityPanelView, BackReturnsToTheHelpersAndCloseEndsTheSelection) {
    // Opened on a helper, which is the state in which the panel offers the way back.
    open(activity().subagentActivities()[0].identity.id, std::nullopt);
    QQuickItem* panel = load();
    ASSERT_NE(panel, nullptr);
    QQuickItem* back = named(panel, "activityBack");
    ASSERT_TRUE(back->isVisible()) << "a helper's detail";
    QTest::mouseClick(panel->window(), Qt::LeftButton, Qt::NoModifier, centre(back));
    settle(panel);
    EXPECT_FALSE(back->isVisible());
    EXPECT_TRUE(named(panel, "subagentList")->isVisible()) << "back shows the helpers";
    // Going back clears just the helper. The selection itself must remain, or the panel would have
    // nothing to show.
    ASSERT_TRUE(shell.model->navigation()->trackingSelection());
    EXPECT_FALSE(shell.model->navigation()->trackingSelection()->subagentID);

    QTest::mouseClick(panel->window(), Qt::LeftButton, Qt::NoModifier, centre(named(panel, "activityClose")));
    // Closing, in contrast, removes the whole selection from the navigation state.
    waitUntil([&] { return !shell.model->navigation()->hasTrackingSelection(); }, "the activity closed");
    EXPECT_FALSE(shell.model->navigation()->hasTrackingSelection());
}

}  // namespace
}  // namespace tessal::test
