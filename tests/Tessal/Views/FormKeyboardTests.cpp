#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <set>
#include <string>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Views/AutomationCentreFixture.h"

// The keyboard in the scrolled forms: Tab and Shift+Tab leave every multi-line field, and
// the control that takes the focus is scrolled into sight.

namespace tessal::test {
namespace {

QQuickWindow* shownWindow(const char* name) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QLatin1String(name) && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

// The nearest name of the focused item or of an item around it.
std::string focusedName(QQuickWindow& window) {
    for (QQuickItem* item = window.activeFocusItem(); item; item = item->parentItem())
        if (!item->objectName().isEmpty()) return item->objectName().toStdString();
    return {};
}

struct Walk {
    std::set<std::string> reached;
    // The controls that had the focus while they lay outside the scrolled area's sight.
    std::set<std::string> outOfSight;
};

// Presses Tab `steps` times from the focus `window` has, and notes each control reached and
// whether it stood inside `scroll`'s visible part.
Walk tabThrough(QQuickWindow& window, QQuickItem& scroll, int steps) {
    Walk walk;
    for (int step = 0; step < steps; ++step) {
        QTest::keyClick(&window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QQuickItem* focused = window.activeFocusItem();
        if (!focused) continue;
        const std::string name = focusedName(window);
        walk.reached.insert(name);
        if (!scroll.isAncestorOf(focused)) continue;
        const QRectF shown = scroll.mapRectToScene(QRectF(0, 0, scroll.width(), scroll.height()));
        const QRectF drawn = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        if (!shown.adjusted(-1, -1, 1, 1).contains(drawn)) walk.outOfSight.insert(name);
    }
    return walk;
}

// Only the shared field and the composer's own, which may take a suggestion with Tab, are
// multi-line fields of their own; every view uses PlainTextArea.
TEST(MultiLineFields, EveryViewUsesTheFieldThatTabLeaves) {
    const QRegularExpression bare(QStringLiteral("(^|\\s)TextArea\\s*\\{"));
    const std::set<QString> own{QStringLiteral(":/Tessal/qml/Controls/PlainTextArea.qml"),
                                QStringLiteral(":/Tessal/qml/Composer/ComposerTextInput.qml")};
    for (const auto& view : viewSources()) {
        if (own.count(view.path)) continue;
        EXPECT_FALSE(bare.match(QString::fromUtf8(view.text)).hasMatch()) << view.path.toStdString();
    }
}

class ScheduleEditorKeyboard : public ::testing::Test {
protected:
    void SetUp() override {
        chat.id = Uuid::random();
        chat.title = "Beta";
        chat.mode = "Chat";
        chat.updatedAt = Date::now();
        chat.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Summarise the news"),
                         ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "Here it is.")};
        shell = std::make_unique<ShellModel>(std::vector<Conversation>{chat});
        views = std::make_unique<ViewHarness>(*shell->model, localization.get());
    }
    QQuickWindow* openEditor() {
        if (!views->windows().showMainWindow() || !ViewHarness::render(*views->windows().mainWindow())) return nullptr;
        shell->model->schedules()->scheduleChat(QString::fromStdString(chat.id.text()));
        QQuickWindow* editor = nullptr;
        processEventsUntil([&] { return (editor = shownWindow("scheduledTaskEditorWindow")) != nullptr; });
        if (editor) ViewHarness::render(*editor);
        return editor;
    }

    Conversation chat;
    ScopedLocalization localization;
    std::unique_ptr<ShellModel> shell;
    std::unique_ptr<ViewHarness> views;
};

TEST_F(ScheduleEditorKeyboard, TabLeavesThePromptAndEveryControlItReachesIsInSight) {
    QQuickWindow* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto* scroll = qobject_cast<QQuickItem*>(findNamed(editor, QStringLiteral("scheduledTaskEditorScroll")));
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return focusedName(*editor) == "scheduledTaskEditorTitle"; }));

    const Walk walk = tabThrough(*editor, *scroll, 30);
    for (const char* control :
         {"scheduledTaskEditorPrompt", "scheduledTaskEditorMode", "scheduledTaskEditorRepeat",
          "scheduledTaskEditorEnabled", "scheduledTaskEditorUseContext", "scheduledTaskEditorSave"})
        EXPECT_TRUE(walk.reached.count(control)) << control << " is never reached by Tab";
    for (const auto& hidden : walk.outOfSight) ADD_FAILURE() << hidden << " took the focus out of sight";
    QObject* prompt = findNamed(editor, QStringLiteral("scheduledTaskEditorPrompt"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->property("text").toString(), QStringLiteral("Summarise the news")) << "no tab was typed";

    // Shift+Tab (Backtab, and Tab with Shift as a test sends it) goes back out of the prompt.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Backtab, Qt::NoModifier}, std::pair{Qt::Key_Tab, Qt::ShiftModifier}}) {
        qobject_cast<QQuickItem*>(prompt)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(editor, key, modifiers);
        EXPECT_EQ(focusedName(*editor), "scheduledTaskEditorTitle") << key;
        EXPECT_EQ(prompt->property("text").toString(), QStringLiteral("Summarise the news"));
    }
    editor->close();
}

class AutomationCentreKeyboard : public ::testing::Test {
protected:
    AutomationCentreHarness centre;
};

TEST_F(AutomationCentreKeyboard, TheMainColumnFollowsTheFocusBelowTheFold) {
    centre.allowControl();
    QQuickItem* root = centre.loadCentre();
    ASSERT_NE(root, nullptr);
    // Short enough that the snapshot section and the advanced controls lie below the fold.
    root->window()->resize(1020, 520);
    root->setHeight(520);
    ASSERT_TRUE(ViewHarness::render(*root->window()));
    auto* scroll = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("automationMainColumn")));
    ASSERT_NE(scroll, nullptr);
    auto* instruction = qobject_cast<QQuickItem*>(findNamed(root, QStringLiteral("plannerInstruction")));
    ASSERT_NE(instruction, nullptr);
    instruction->forceActiveFocus(Qt::TabFocusReason);

    const Walk walk = tabThrough(*root->window(), *scroll, 40);
    for (const char* control : {"automationActivate", "automationInspect", "automationAdvancedToggle"})
        EXPECT_TRUE(walk.reached.count(control)) << control << " is never reached by Tab";
    for (const auto& hidden : walk.outOfSight) ADD_FAILURE() << hidden << " took the focus out of sight";
}

class SettingsPageKeyboard : public ::testing::Test {
protected:
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

// Each settings page, shorter than its content, scrolls the control Tab reaches into sight.
TEST_F(SettingsPageKeyboard, EachPageFollowsTheFocusBelowTheFold) {
    for (const char* page :
         {"GeneralSettingsPage", "VoiceSettingsPage", "ComputerSettingsPage", "PluginsSettingsPage"}) {
        SCOPED_TRACE(page);
        QQuickItem* root = views.load(QStringLiteral("qrc:/Tessal/qml/Settings/%1.qml").arg(QLatin1String(page)),
                                      {{"width", 760}, {"height", 160}});
        ASSERT_NE(root, nullptr);
        root->window()->resize(760, 160);
        root->setSize({760, 160});
        ASSERT_TRUE(ViewHarness::render(*root->window()));
        ASSERT_GT(root->property("contentHeight").toReal(), root->height()) << "the page is not below the fold";
        root->forceActiveFocus();
        const Walk walk = tabThrough(*root->window(), *root, 12);
        EXPECT_FALSE(walk.reached.empty());
        for (const auto& hidden : walk.outOfSight) ADD_FAILURE() << hidden << " took the focus out of sight";
    }
}

}  // namespace
}  // namespace tessal::test
