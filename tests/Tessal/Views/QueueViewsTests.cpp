/*
 * Loads single composer views over the shell model and checks them against the state that model
 * holds. The queue helper starts a reply and puts drafts behind it, which fills the list and also
 * locks the effort slider. Changes are made on the model or by simulated input, and a render comes
 * before sizes and states are read.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>

#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Core/AppModelFeatures.h"

// The queue list above the composer and the effort slider over the stand-in model: how
// tall the list stands, what a pending row allows, where a click on the slider lands and
// what the slider does while the effort cannot change.

namespace tessal::test {
namespace {

class QueueViews : public ::testing::Test {
protected:
    QQuickItem* load(const char* url) {
        QQuickItem* item = views.load(QString::fromLatin1(url));
        EXPECT_NE(item, nullptr) << url;
        return item;
    }
    // A reply running in a new chat, with `count` follow-ups queued behind it.
    void queue(int count) {
        // The reply starts only once, so a later call adds to the queue: queue(3) followed by
        // queue(1) leaves four rows. queue(0) just makes sure that a reply is running.
        AppModel& model = *shell.model;
        model.composer()->setMode(ComposerMode::chat);
        if (!model.isGenerating()) {
            TessalConversationSubmission submission;
            submission.draft.enteredPrompt = submission.draft.prompt = "running";
            ASSERT_TRUE(model.sending()->beginConversationResponse(submission));
        }
        for (int i = 0; i < count; ++i) {
            model.composer()->setDraft("queued " + std::to_string(i));
            // While a reply runs the draft is queued, so there is no submission to send and the
            // result tests false.
            EXPECT_FALSE(model.sending()->prepareConversationSubmission());
        }
    }
    static QQuickItem* named(QObject* root, const char* name) {
        return qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
    }

    ShellModel shell;
    ScopedLocalization localization;
    // Declared last and so destroyed first, while the model and the localization its views use
    // still exist.
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(QueueViews, ThreeRowsStandAndFourScrollIn156Pixels) {
    QQuickItem* list = load("qrc:/Tessal/qml/Composer/QueuedMessagesView.qml");
    ASSERT_NE(list, nullptr);
    list->setWidth(600);
    ASSERT_TRUE(ViewHarness::render(*list->window()));
    EXPECT_EQ(list->implicitHeight(), 0) << "an empty queue takes no space";
    queue(3);
    ASSERT_TRUE(ViewHarness::render(*list->window()));
    const double three = list->implicitHeight();
    EXPECT_GT(three, 90);
    // Three rows stay below the 156 pixels at which the list stops growing, so no scroll bar is
    // needed; the fourth row reaches that height and brings the bar.
    EXPECT_LT(three, 156);
    EXPECT_FALSE(named(list, "queuedMessageScrollBar")->isVisible());
    queue(1);
    ASSERT_TRUE(ViewHarness::render(*list->window()));
    EXPECT_EQ(list->implicitHeight(), 156);
    EXPECT_TRUE(named(list, "queuedMessageScrollBar")->isVisible());
}

TEST_F(QueueViews, APendingRowIsDisabledAndNoRowMovesOntoIt) {
    QQuickItem* list = load("qrc:/Tessal/qml/Composer/QueuedMessagesView.qml");
    ASSERT_NE(list, nullptr);
    list->setWidth(600);
    queue(2);
    const auto& messages = *shell.model->selectedConversation()->queuedMessages;
    // The first message is marked as pending before the render, so the rows are read with that
    // state applied.
    shell.model->composer()->setPendingSteeringIDs({messages[0].id});
    ASSERT_TRUE(ViewHarness::render(*list->window()));
    auto* listView = named(list, "queuedMessageList");
    ASSERT_NE(listView, nullptr);
    std::vector<QQuickItem*> rows;
    // The rows lie somewhere below the list view in the item tree, so the walk goes through all
    // visual children and collects by object name.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("queuedMessageRow")) rows.push_back(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(listView);
    ASSERT_EQ(rows.size(), 2u);
    // Child order need not follow the order on screen, so sorting by y makes rows[0] the pending
    // first message.
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    EXPECT_EQ(rows[0]->property("applyTitle").toString(), "Applying…");
    EXPECT_FALSE(named(rows[0], "queuedMessageApply")->isEnabled());
    EXPECT_FALSE(named(rows[0], "queuedMessageDelete")->isEnabled());
    QObject* handler = findNamed(rows[0], QStringLiteral("queuedMessageDragHandler"));
    ASSERT_NE(handler, nullptr);
    EXPECT_FALSE(handler->property("enabled").toBool());
    const QVariantMap second = rows[1]->property("rowState").toMap();
    EXPECT_FALSE(second.value("canMoveUp").toBool()) << "the pending row is no target";
    EXPECT_EQ(rows[1]->property("applyTitle").toString(), "Steer");
}

TEST_F(QueueViews, TheSliderSelectsTheNearestPlaceAndPassesKeysWhileDisabled) {
    QQuickItem* slider = load("qrc:/Tessal/qml/Composer/EffortSlider.qml");
    ASSERT_NE(slider, nullptr);
    slider->setWidth(228);
    ASSERT_TRUE(ViewHarness::render(*slider->window()));
    EXPECT_EQ(slider->property("value").toDouble(), 1) << "Auto stands at Medium's place";
    // The numbers fit six places 40 pixels apart, from x 14 to x 214 at this width. Halfway
    // between the first two is 14 + 20 = 34, so 33.9 still picks the first and 34.0 the second.
    // The argument goes as a QVariant because a QML function with untyped parameters takes those.
    QMetaObject::invokeMethod(slider, "selectAt", Q_ARG(QVariant, 33.9));
    EXPECT_EQ(shell.model->composer()->effort(), AgentEffort::quick);
    QMetaObject::invokeMethod(slider, "selectAt", Q_ARG(QVariant, 34.0));
    EXPECT_EQ(shell.model->composer()->effort(), AgentEffort::balanced);
    QTest::mouseClick(slider->window(), Qt::LeftButton, {}, slider->mapToScene(QPointF(214, 14)).toPoint());
    EXPECT_EQ(shell.model->composer()->effort(), AgentEffort::ultra);
    // A click must not leave a fixed number in place of the binding: the value has to follow the
    // model to the last place.
    EXPECT_EQ(slider->property("value").toDouble(), 5) << "the binding is back";
    EXPECT_TRUE(slider->hasActiveFocus());
    QTest::keyClick(slider->window(), Qt::Key_Home);
    EXPECT_EQ(shell.model->composer()->effort(), AgentEffort::quick);
    EXPECT_EQ(slider->opacity(), 1);

    queue(0);  // a reply runs: the effort cannot change
    ASSERT_TRUE(ViewHarness::render(*slider->window()));
    EXPECT_DOUBLE_EQ(slider->opacity(), 0.45);
    // Home has left the effort at quick, so End or a selection at x 200 would show as a change if
    // either got through.
    QTest::keyClick(slider->window(), Qt::Key_End);
    EXPECT_EQ(shell.model->composer()->effort(), AgentEffort::quick);
    QMetaObject::invokeMethod(slider, "selectAt", Q_ARG(QVariant, 200.0));
    EXPECT_EQ(shell.model->composer()->effort(), AgentEffort::quick);
}

}  // namespace
}  // namespace tessal::test
