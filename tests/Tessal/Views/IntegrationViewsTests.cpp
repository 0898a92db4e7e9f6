#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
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

void tapKey(QQuickWindow* window, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &press);
    QGuiApplication::sendEvent(window, &release);
}

QString itemText(QObject* root, const char* name) {
    QObject* found = findNamed(root, QString::fromLatin1(name));
    return found ? found->property("text").toString() : QString();
}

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
    auto* skills = shell.model->composerSkills();
    auto* picker = qobject_cast<QQuickItem*>(findNamed(composer, QStringLiteral("skillPicker")));
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->height(), 0);

    // While the first load runs: the spinner row; then "/compact" alone, no empty text.
    shell.model->composer()->setDraft("/zz");
    ASSERT_TRUE(processEventsUntil([&] { return picker->isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !skills->isLoading(); }));
    skills->setInventory(TessalSkillInventory{});
    EXPECT_EQ(itemText(composer, "skillsEmptyText"), QStringLiteral("No local skills found"));
    TessalSkillRoot root("/skills", TessalSkillSource::agents, TessalSkillScope::personal);
    skills->setInventory(TessalSkillInventory{{TessalLocalSkill(
        TessalSkillMetadata("<img src=x>", std::string(10'000, 'd')), root, "/skills/a/SKILL.md", {})}});
    processEventsFor(20);
    EXPECT_EQ(itemText(composer, "skillsEmptyText"), QStringLiteral("No matching skills"));
    shell.model->composer()->setDraft("/");
    processEventsFor(20);
    EXPECT_EQ(skills->rowsView().size(), 2);
    EXPECT_EQ(skills->rowsView().front().toMap().value("invocation").toString(), QStringLiteral("/compact"));
    EXPECT_TRUE(ViewHarness::render(*composer->window()));

    // Escape closes it; the same draft again keeps it closed; another character opens it.
    auto* input = qobject_cast<QQuickItem*>(findNamed(composer, QStringLiteral("composerInput")));
    ASSERT_NE(input, nullptr);
    input->property("field").value<QQuickItem*>()->forceActiveFocus();
    tapKey(composer->window(), Qt::Key_Escape);
    EXPECT_FALSE(skills->isPresented());
    skills->updateDraft(QStringLiteral("/"));
    processEventsFor(20);
    EXPECT_FALSE(picker->isVisible());
    shell.model->composer()->setDraft("/c");
    ASSERT_TRUE(processEventsUntil([&] { return picker->isVisible(); }));
}

TEST_F(IntegrationViews, TheReviewSheetIgnoresEscapeAndAnswersOnlyWhenItMay) {
    auto* connections = shell.model->mcpConnections();
    auto gate = std::make_shared<OneShotGate<bool>>();
    connections->review(
        MCPActionReview{Uuid::random(), "<b>x</b>\u202E", "update_record", std::string(1 << 20, 'a'), std::nullopt},
        OneShotReply<bool>(gate));
    QQmlComponent component(&views.engine(),
                            QUrl(QStringLiteral("qrc:/Tessal/qml/Integrations/MCPActionReviewSheet.qml")));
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
    EXPECT_EQ(itemText(sheet, "reviewIdentity"), QStringLiteral("<b>x</b>\uFFFD \u00B7 update_record"));
    EXPECT_EQ(itemText(sheet, "reviewArguments").size(), 65537);

    tapKey(sheet, Qt::Key_Escape);
    sheet->close();
    processEventsFor(20);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(connections->pendingReview());

    // While it may not answer, a press does nothing; a stale id does nothing either.
    auto* allow = findNamed(sheet, QStringLiteral("reviewAllow"));
    ASSERT_NE(allow, nullptr);
    QMetaObject::invokeMethod(allow, "clicked");
    EXPECT_TRUE(connections->pendingReview());
    holder.setProperty(QStringLiteral("allowed"), true);
    QMetaObject::invokeMethod(sheet, "respond", Q_ARG(QVariant, true),
                              Q_ARG(QVariant, QString::fromStdString(Uuid::random().text())));
    EXPECT_TRUE(connections->pendingReview());
    QMetaObject::invokeMethod(allow, "clicked");
    EXPECT_FALSE(connections->pendingReview());
    ASSERT_TRUE(gate->isResolved());
    EXPECT_TRUE(gate->wait({}));
}

}  // namespace
}  // namespace tessal::test
