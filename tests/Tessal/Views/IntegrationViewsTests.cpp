#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "Platform/OneShotGate.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalComposerSkillsModel.h"

// The skill picker above the composer and the integration review sheet, offscreen.

namespace tessal::test {
namespace {

// Both events are delivered synchronously, so their handlers have run when this returns, and
// sendEvent takes no ownership, so events on the stack are fine. They go to the window, which
// passes them to the item with active focus; give the right item the focus first.
void tapKey(QQuickWindow* window, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &press);
    QGuiApplication::sendEvent(window, &release);
}

// A missing item reads as an empty string, the same as an item without text. Comparing the result
// with a non-empty text therefore also proves that the item exists.
QString itemText(QObject* root, const char* name) {
    QObject* found = findNamed(root, QString::fromLatin1(name));
    return found ? found->property("text").toString() : QString();
}

// The order of the members matters: views is built from the shell's model and the localization, so
// both are declared before it, and it is destroyed before them.
class IntegrationViews : public ::testing::Test {
protected:
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(IntegrationViews, ThePickerShowsItsStatesAndStaysClosedAfterEscape) {
    QQuickItem* composer = views.load(QStringLiteral("qrc:/Tessal/qml/Composer/ComposerView.qml"), {{"width", 640}});
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(ViewHarness::render(*composer->window()));
    auto* skills = shell.model->integrations()->composerSkills();
    auto* picker = qobject_cast<QQuickItem*>(findNamed(composer, QStringLiteral("skillPicker")));
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isVisible());
    // Hidden alone is not enough: a closed picker must also take up no height above the composer.
    EXPECT_EQ(picker->height(), 0);

    // While the first load runs: the spinner row; then "/compact" alone, no empty text.
    shell.model->composer()->setDraft("/zz");
    ASSERT_TRUE(processEventsUntil([&] { return picker->isVisible(); }));
    // The first load has to finish before the test puts in its own inventory, so that the two do
    // not overlap.
    ASSERT_TRUE(processEventsUntil([&] { return !skills->isLoading(); }));
    skills->setInventory(TessalSkillInventory{});
    EXPECT_EQ(itemText(composer, "skillsEmptyText"), QStringLiteral("No local skills found"));
    TessalSkillRoot root("/skills", TessalSkillSource::agents, TessalSkillScope::personal);
    // The one skill has a name that looks like markup and a description of 10,000 characters.
    // Neither contains "zz", so the text changes from having no skills to having no match.
    skills->setInventory(TessalSkillInventory{{TessalLocalSkill(
        TessalSkillMetadata("<img src=x>", std::string(10'000, 'd')), root, "/skills/a/SKILL.md", {})}});
    waitUntil([&] { return itemText(composer, "skillsEmptyText") == QStringLiteral("No matching skills"); },
              "the empty text for a search");
    EXPECT_EQ(itemText(composer, "skillsEmptyText"), QStringLiteral("No matching skills"));
    // A bare slash has nothing after it to search for, so the built-in "/compact" and the one
    // skill both show, which makes two rows.
    shell.model->composer()->setDraft("/");
    waitUntil([&] { return skills->rowsView().size() == 2; }, "two skill rows");
    EXPECT_EQ(skills->rowsView().size(), 2);
    EXPECT_EQ(skills->rowsView().front().toMap().value("invocation").toString(), QStringLiteral("/compact"));
    EXPECT_TRUE(ViewHarness::render(*composer->window()));

    // Escape closes it; the same draft again keeps it closed; another character opens it.
    auto* input = qobject_cast<QQuickItem*>(findNamed(composer, QStringLiteral("composerInput")));
    ASSERT_NE(input, nullptr);
    // The composer input is a wrapper; its "field" is the item that takes the keys. Without the
    // focus there, the Escape sent to the window would not reach it.
    input->property("field").value<QQuickItem*>()->forceActiveFocus();
    tapKey(composer->window(), Qt::Key_Escape);
    EXPECT_FALSE(skills->isPresented());
    skills->updateDraft(QStringLiteral("/"));
    // Nothing marks a picker that stays closed: a short turn lets a queued opening show.
    processEventsFor(20);
    EXPECT_FALSE(picker->isVisible());
    shell.model->composer()->setDraft("/c");
    ASSERT_TRUE(processEventsUntil([&] { return picker->isVisible(); }));
}

TEST_F(IntegrationViews, TheReviewSheetIgnoresEscapeAndAnswersOnlyWhenItMay) {
    auto* connections = shell.model->integrations()->mcpConnections();
    // The test and the reply share the gate, so the answer can still be read here after the reply
    // has been handed to the model.
    auto gate = std::make_shared<OneShotGate<bool>>();
    // The first text holds markup and a right-to-left override character, and the arguments are
    // 1,048,576 characters long, to show how the sheet presents text that could mislead or flood
    // it.
    connections->review(
        MCPActionReview{Uuid::random(), "<b>x</b>\u202E", "update_record", std::string(1 << 20, 'a'), std::nullopt},
        OneShotReply<bool>(gate));
    QQmlComponent component(&views.engine(),
                            QUrl(QStringLiteral("qrc:/Tessal/qml/Integrations/MCPActionReviewSheet.qml")));
    // The function reads holder.allowed at each call. Changing that property later flips the
    // answer without giving the sheet a new function.
    auto canRespond =
        views.engine().evaluate(QStringLiteral("(function (holder) { return function () { return holder.allowed } })"));
    QJSValue holder = views.engine().newObject();
    holder.setProperty(QStringLiteral("allowed"), false);
    std::unique_ptr<QObject> created(
        component.createWithInitialProperties({{"connections", QVariant::fromValue(static_cast<QObject*>(connections))},
                                               {"canRespond", QVariant::fromValue(canRespond.call({holder}))}}));
    ASSERT_NE(created, nullptr) << component.errorString().toStdString();
    auto* sheet = qobject_cast<QQuickWindow*>(created.get());
    ASSERT_NE(sheet, nullptr);
    sheet->show();
    ASSERT_TRUE(ViewHarness::render(*sheet));
    EXPECT_EQ(sheet->width(), 650);
    EXPECT_EQ(sheet->height(), 480);
    EXPECT_EQ(itemText(sheet, "reviewIdentity"), QStringLiteral("<b>x</b>\\u{202E} \u00B7 update_record"));
    // Of the 1,048,576 characters the item keeps 65,536 and one more.
    EXPECT_EQ(itemText(sheet, "reviewArguments").size(), 65537);

    tapKey(sheet, Qt::Key_Escape);
    sheet->close();
    // Nothing marks a refused close: a short turn lets a queued one show.
    processEventsFor(20);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(connections->pendingReview());

    // While it may not answer, a press does nothing; a stale id does nothing either.
    auto* allow = findNamed(sheet, QStringLiteral("reviewAllow"));
    ASSERT_NE(allow, nullptr);
    // Invoking the signal bypasses the mouse and any disabled state of the button, so the refusal
    // has to come from what handles the press.
    QMetaObject::invokeMethod(allow, "clicked");
    EXPECT_TRUE(connections->pendingReview());
    holder.setProperty(QStringLiteral("allowed"), true);
    // Answering is allowed from here on, so only the id, a random one that is not the pending
    // review's, can make this call do nothing.
    QMetaObject::invokeMethod(sheet, "respond", Q_ARG(QVariant, true),
                              Q_ARG(QVariant, QString::fromStdString(Uuid::random().text())));
    EXPECT_TRUE(connections->pendingReview());
    QMetaObject::invokeMethod(allow, "clicked");
    EXPECT_FALSE(connections->pendingReview());
    // Asserted before the wait, so that wait is reached only once there is an answer to return.
    ASSERT_TRUE(gate->isResolved());
    EXPECT_TRUE(gate->wait({}));
}

TEST_F(IntegrationViews, EveryArgumentOfTheReviewSheetIsInSightAndALongValueOpensWhole) {
    auto* connections = shell.model->integrations()->mcpConnections();
    // The body is 20,000 + 1 + 20,000 = 40,001 characters, far more than a row can show; the other
    // three are short. The names are in alphabetical order, the order the rows are checked in
    // below.
    const DevelopmentJSONObject arguments = {
        {"body", DevelopmentJSONValue::string(std::string(20'000, 'y') + "\n" + std::string(20'000, 'z'))},
        {"options", DevelopmentJSONValue::object({{"cc", DevelopmentJSONValue::string("bob")}})},
        {"subject", DevelopmentJSONValue::string("Quarterly report")},
        {"to", DevelopmentJSONValue::string("alice@example.com")},
    };
    MCPActionReview review{Uuid::random(), "Mail", "send_message", MCPConnectionsModel::reviewArguments(arguments),
                           std::nullopt};
    review.argumentList = MCPConnectionsModel::reviewArgumentList(arguments);
    connections->review(review, OneShotReply<bool>(std::make_shared<OneShotGate<bool>>()));
    QQmlComponent component(&views.engine(),
                            QUrl(QStringLiteral("qrc:/Tessal/qml/Integrations/MCPActionReviewSheet.qml")));
    std::unique_ptr<QObject> created(component.createWithInitialProperties(
        {{"connections", QVariant::fromValue(static_cast<QObject*>(connections))}}));
    ASSERT_NE(created, nullptr) << component.errorString().toStdString();
    auto* sheet = qobject_cast<QQuickWindow*>(created.get());
    ASSERT_NE(sheet, nullptr);
    sheet->show();
    ASSERT_TRUE(ViewHarness::render(*sheet));

    auto* scroll = qobject_cast<QQuickItem*>(findNamed(sheet, QStringLiteral("reviewArgumentsScroll")));
    ASSERT_NE(scroll, nullptr);
    const auto rows = findVisibleNamed(sheet->contentItem(), QStringLiteral("reviewArgumentRow"));
    ASSERT_EQ(rows.size(), 4u);
    // Each name and the start of its value lie inside the box, without scrolling.
    const QStringList names = {"body:", "options:", "subject:", "to:"};
    // A long value is cut to 59 characters and an ellipsis, 60 between its quotes. The shorter
    // ones appear whole, the nested object as one line of JSON.
    const QStringList starts = {"\"" + QString(59, 'y') + "…\"", R"({"cc": "bob"})", "\"Quarterly report\"",
                                "\"alice@example.com\""};
    // The box and each value are mapped to scene coordinates, since they have different parents
    // and their own rectangles could not be compared.
    const QRectF box = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(itemText(rows[index], "reviewArgumentName"), names[index]);
        EXPECT_EQ(itemText(rows[index], "reviewArgumentStart"), starts[index]);
        auto* start = qobject_cast<QQuickItem*>(findNamed(rows[index], QStringLiteral("reviewArgumentStart")));
        ASSERT_NE(start, nullptr);
        const QRectF shown = start->mapRectToScene(QRectF(0, 0, start->width(), start->height()));
        EXPECT_TRUE(box.contains(shown)) << names[index].toStdString() << " lies outside the box";
    }
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(sheet, QStringLiteral("reviewArguments")))->isVisible());

    // The long value opens whole under its disclosure; "to" has none.
    // Parts of a row, checked after the event loop turns.
    const QPointer<QQuickItem> disclosure =
        qobject_cast<QQuickItem*>(findNamed(rows[0], QStringLiteral("reviewArgumentDisclosure")));
    ASSERT_TRUE(disclosure);
    EXPECT_TRUE(disclosure->isVisible());
    EXPECT_FALSE(
        qobject_cast<QQuickItem*>(findNamed(rows[3], QStringLiteral("reviewArgumentDisclosure")))->isVisible());
    const QPointer<QQuickItem> whole =
        qobject_cast<QQuickItem*>(findNamed(rows[0], QStringLiteral("reviewArgumentWhole")));
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->isVisible());
    QMetaObject::invokeMethod(disclosure, "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return whole && whole->isVisible(); }));
    ASSERT_TRUE(disclosure);
    // Even when opened, the value has a limit: 40,001 characters come out as 15,000 and two more.
    // Four arguments at 15,000 each make 60,000.
    EXPECT_EQ(whole->property("text").toString().size(), 15'000 + 2) << "the whole room four values share";
    EXPECT_EQ(disclosure->property("text").toString(), QStringLiteral("Hide value"));
    // Answers the review, so that it does not stay pending when the fixture is torn down.
    connections->respondToReview(false);
}

}  // namespace
}  // namespace tessal::test
