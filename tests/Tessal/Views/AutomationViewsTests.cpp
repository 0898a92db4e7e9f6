/*
 * Loads small QML fixture pages into a view harness and checks what they show: one test reads a
 * map of fonts, the others drive the action review dialog. The dialog is fed by one presentation
 * object that the test class owns. A test publishes a state to it, the QML side answers key
 * presses through three callbacks, and these record their names and publish the new state back.
 * The order of the recorded names is therefore part of what is checked.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Automation/TessalActionReviewPresentation.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "support/TestSupport.h"

// The automation centre's action review dialog over a review presentation: shown only
// with a review, the details whole and escaped, Return presses nothing, Escape cancels,
// and "Execute action" answers for the review shown.

namespace tessal::test {
namespace {

QString automationFixture(const char* name) {
    return QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / name).string())).toString();
}

// The compact scale: 8 to 13 pixels for every text and the close symbol, 23 for the empty
// snapshot's symbol and 28 for the heading; the monospaced styles name the monospace
// family and the heading the serif one.
TEST(AutomationTypography, EveryStyleKeepsTheCompactScale) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    QQuickItem* root = views.load(automationFixture("AutomationTypographyFixture.qml"));
    ASSERT_NE(root, nullptr);
    const QVariantMap fonts = root->property("fonts").toMap();
    // The exact count makes an added or dropped style fail here. It also keeps the loop below from
    // passing on an empty map.
    ASSERT_EQ(fonts.size(), 16);
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        const QFont font = it.value().value<QFont>();
        const QString& name = it.key();
        if (name == "title")
            EXPECT_EQ(font.pixelSize(), 28);
        else if (name == "emptySnapshotIcon")
            EXPECT_EQ(font.pixelSize(), 23);
        else
            EXPECT_TRUE(font.pixelSize() >= 8 && font.pixelSize() <= 13) << name.toStdString();
        // proposalHeading is monospaced although its name lacks the prefix. The comparison works
        // both ways: a style outside this rule that names the monospace family fails too.
        const bool monospaced = name.startsWith("monospaced") || name == "proposalHeading";
        EXPECT_EQ(font.family() == QStringLiteral("monospace"), monospaced) << name.toStdString();
    }
    EXPECT_EQ(fonts["title"].value<QFont>().family(), QStringLiteral("serif"));
}

// Holds the state the dialog is shown from: showing and pending are the test's own record, and
// presentation receives them on each update. The callbacks change that record first and then
// publish it, so the two stay in step.
class ActionReviewDialogView : public ::testing::Test {
protected:
    // Hands the presentation to the page as its review property and draws one frame. A failed load
    // is recorded but null is still returned, so callers must assert on the result before using
    // it.
    QQuickItem* load() {
        QQuickItem* root = views.load(automationFixture("ActionReviewFixture.qml"),
                                      {{"review", QVariant::fromValue<QObject*>(&presentation)}});
        EXPECT_NE(root, nullptr);
        if (root) EXPECT_TRUE(ViewHarness::render(*root->window()));
        return root;
    }
    // Takes the review by value, so a test may pass pending itself: the copy is made before
    // pending is assigned.
    void publish(bool show, std::optional<TessalActionReviewPresentation::Review> review) {
        showing = show;
        pending = std::move(review);
        presentation.update(showing, pending);
    }
    static bool visible(QQuickItem* root) {
        return root->property("dialog").value<QObject*>()->property("visible").toBool();
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    std::vector<std::string> calls;
    bool showing = false;
    std::optional<TessalActionReviewPresentation::Review> pending;
    // Declared last because its callbacks use calls, showing and pending, which must be
    // constructed before it.
    TessalActionReviewPresentation presentation{{
        [this] {
            calls.push_back("lower");
            // The assignment inside the argument lowers the fixture's flag and passes the new
            // value on in one step. The review stays in pending; the clear callback is what drops
            // it.
            presentation.update(showing = false, pending);
        },
        [this] { calls.push_back("execute"); },
        [this] {
            calls.push_back("clear");
            pending.reset();
            presentation.update(showing, pending);
        },
    }};
};

TEST_F(ActionReviewDialogView, ShowsOnlyWithAReviewAndAnswersThroughItsButtons) {
    publish(true, std::nullopt);
    QQuickItem* root = load();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(visible(root)) << "the confirmation up without a review shows nothing";

    const std::string long_(4000, 'x');
    publish(true, TessalActionReviewPresentation::Review{"R1", "Click <b>Delete</b>\u202E in Target " + long_});
    EXPECT_TRUE(processEventsUntil([&] { return visible(root); }));
    QObject* title = findNamed(root->window(), "actionReviewTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Review this action"));
    QObject* details = findNamed(root->window(), "actionReviewDetails");
    ASSERT_NE(details, nullptr);
    const QString shown = details->property("text").toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Click <b>Delete</b>\\u{202E} in Target ")));
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(long_))) << "never elided";
    QObject* cancel = findNamed(root->window(), "actionReviewCancel");
    ASSERT_NE(cancel, nullptr);
    // The keys below go to the review once Cancel has the focus.
    ASSERT_TRUE(processEventsUntil([cancel] { return cancel->property("activeFocus").toBool(); }));

    // Return and the keypad's Enter are separate key codes in Qt, so both are tried.
    QTest::keyClick(root->window(), Qt::Key_Return);
    QTest::keyClick(root->window(), Qt::Key_Enter);
    EXPECT_TRUE(calls.empty());
    QTest::keyClick(root->window(), Qt::Key_Escape);
    // Cancelling lowers the dialog first and drops the review second; a swapped order fails.
    EXPECT_EQ(calls, (std::vector<std::string>{"lower", "clear"}));
    EXPECT_TRUE(processEventsUntil([&] { return !visible(root); }));

    // A new review opens it again; Tab then Space executes it.
    calls.clear();
    publish(true, TessalActionReviewPresentation::Review{"R2", "Press Return"});
    EXPECT_TRUE(processEventsUntil([&] { return visible(root); }));
    ASSERT_TRUE(processEventsUntil([cancel] { return cancel->property("activeFocus").toBool(); }));
    QTest::keyClick(root->window(), Qt::Key_Tab);
    QObject* execute = findNamed(root->window(), "actionReviewExecute");
    ASSERT_NE(execute, nullptr);
    EXPECT_EQ(execute->property("text").toString(), QStringLiteral("Execute action"));
    EXPECT_TRUE(execute->property("activeFocus").toBool());
    QTest::keyClick(root->window(), Qt::Key_Space);
    // Executing lowers the dialog before it runs the action, and clear is not called, so pending
    // still holds R2 here.
    EXPECT_EQ(calls, (std::vector<std::string>{"lower", "execute"}));
    EXPECT_TRUE(processEventsUntil([&] { return !visible(root); }));
}

TEST_F(ActionReviewDialogView, AReviewKeptWaitingStaysClosedUntilRaisedAgain) {
    publish(false, TessalActionReviewPresentation::Review{"R1", "Click Save"});
    QQuickItem* root = load();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(visible(root));
    // The same review is published again with only the flag changed, which shows that the flag
    // alone kept the dialog closed.
    publish(true, pending);
    EXPECT_TRUE(processEventsUntil([&] { return visible(root); }));
}

}  // namespace
}  // namespace tessal::test
