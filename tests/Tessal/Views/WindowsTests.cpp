#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Tessal/Shell/TessalIconFont.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"

namespace tessal::test {
namespace {

// What a screen reader reads as the item's description.
QString accessibleDescription(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Description) : QString();
}

class Windows : public ::testing::Test {
protected:
    // The engine answers with `model` installed and chosen by hand: a chat can be sent.
    void connect(const std::string& model = "qwen3-coder:30b") {
        shell.selection->setBuiltinClient(std::make_shared<ListedConnectionProvider>());
        shell.selection->setAutomaticModelSelection(false);
        shell.selection->setModels({LocalModel{model, 1, std::nullopt, std::nullopt, std::nullopt}});
        shell.selection->setSelectedModel(model);
        shell.selection->setIsConnected(true);
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
};

// First in its process, before any window. The icon font is added before any view:
// showing the main window, icons and all, leaves the font database as it was, so that no
// window lays out its text again at its first frame.
TEST_F(Windows, ShowingTheMainWindowAddsNoFont) {
    QSignalSpy fontsChanged(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    ASSERT_TRUE(views.windows().showMainWindow());
    ASSERT_TRUE(ViewHarness::render(*views.windows().mainWindow()));
    EXPECT_EQ(fontsChanged.count(), 0);

    QQmlComponent icons(&views.engine());
    icons.setData("import QtQuick\nimport Tessal\nQtObject { readonly property string family: Icons.family }",
                  QUrl(QStringLiteral("qrc:/IconsFamily.qml")));
    std::unique_ptr<QObject> object(icons.create());
    ASSERT_NE(object, nullptr) << icons.errorString().toStdString();
    EXPECT_EQ(object->property("family").toString(), icon_font::load());
    if (QFile::exists(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")))
        EXPECT_EQ(icon_font::load(), QStringLiteral("Material Icons"));
}

TEST_F(Windows, OpenAtTheirSizesWithTheirMinimums) {
    ASSERT_TRUE(views.windows().showMainWindow());
    QQuickWindow* main = views.windows().mainWindow();
    EXPECT_EQ(main->title(), QStringLiteral("Tessal"));
    EXPECT_EQ(main->size(), QSize(1280, 840));
    EXPECT_EQ(main->minimumHeight(), 600);

    views.windows().openSettings();
    QQuickWindow* settings = views.windows().settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->size(), QSize(1080, 780));
    EXPECT_EQ(settings->minimumSize(), QSize(901, 700));

    views.windows().openConversation(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    QQuickWindow* conversation =
        views.windows().conversationWindow(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->title(), QStringLiteral("Tessal"));
    EXPECT_EQ(conversation->size(), QSize(1000, 760));
    EXPECT_EQ(conversation->minimumSize(), QSize(700, 500));
}

// The folder chooser is made on the first request, not with the window, and carries each
// request's token.
TEST_F(Windows, TheFolderChooserIsMadeOnTheFirstRequest) {
    ASSERT_TRUE(views.windows().showMainWindow());
    QObject* maker = findNamed(views.windows().mainWindow(), QStringLiteral("workspaceChooserMaker"));
    ASSERT_NE(maker, nullptr);
    EXPECT_EQ(maker->property("made").value<QObject*>(), nullptr);

    QSignalSpy asked(shell.model->workspace()->projects(), &TessalProjectsModel::folderChooserRequested);
    shell.model->workspace()->projects()->chooseWorkspace();
    ASSERT_EQ(asked.count(), 1);
    QObject* chooser = maker->property("made").value<QObject*>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->property("token").toString(), asked.at(0).at(0).toString());
    EXPECT_TRUE(chooser->property("visible").toBool());
    QMetaObject::invokeMethod(chooser, "reject");
    EXPECT_FALSE(chooser->property("visible").toBool());

    shell.model->workspace()->projects()->chooseWorkspace();
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(maker->property("made").value<QObject*>(), chooser);
    EXPECT_EQ(chooser->property("token").toString(), asked.at(1).at(0).toString());
    EXPECT_TRUE(chooser->property("visible").toBool());
}

TEST_F(Windows, OneWindowPerConversationAndAnEmptyOneWithoutIdentifier) {
    const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    views.windows().openConversation(id);
    views.windows().openConversation(id.toLower());
    views.windows().openConversation(QStringLiteral("7A9619FF-8B86-D011-B42D-00C04FC964FF"));
    views.windows().openConversation(QStringLiteral("not an identifier"));
    EXPECT_EQ(views.windows().conversationWindowIDs().size(), 3);
    QQuickWindow* empty = views.windows().conversationWindow(QString());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("conversationID").toString(), QString());
    EXPECT_EQ(views.windows().conversationWindow(id)->property("conversationID").toString(), id.toLower());

    QPointer<QQuickWindow> closed = views.windows().conversationWindow(id);
    closed->close();
    EXPECT_TRUE(processEventsUntil([&closed] { return closed.isNull(); }));
    EXPECT_EQ(views.windows().conversationWindow(id), nullptr);
    views.windows().openConversation(id);
    EXPECT_NE(views.windows().conversationWindow(id), nullptr);
}

TEST_F(Windows, SettingsIsOneWindowGoneWhenClosed) {
    views.windows().openSettings();
    QPointer<QQuickWindow> settings = views.windows().settingsWindow();
    views.windows().openSettings();
    EXPECT_EQ(views.windows().settingsWindow(), settings.data());
    settings->close();
    EXPECT_TRUE(processEventsUntil([&settings] { return settings.isNull(); }));
    EXPECT_EQ(views.windows().settingsWindow(), nullptr);
}

TEST_F(Windows, TheMainWindowReportsShowingAndHiding) {
    QSignalSpy shown(&views.windows(), &TessalWindowManager::mainWindowShown);
    QSignalSpy hidden(&views.windows(), &TessalWindowManager::mainWindowHidden);
    ASSERT_TRUE(views.windows().showMainWindow());
    views.windows().mainWindow()->close();
    ASSERT_TRUE(views.windows().showMainWindow());
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(hidden.count(), 1);
}

// The window's types may have begun to load before it is made (as the application starts
// them while it builds its model): it is made once they are done, the same window.
TEST_F(Windows, AMainWindowWhoseTypesBeganLoadingEarlierShows) {
    TessalWindowManager::startLoadingMainWindow(views.engine());
    ASSERT_TRUE(views.windows().showMainWindow());
    QQuickWindow* main = views.windows().mainWindow();
    EXPECT_EQ(main->title(), QStringLiteral("Tessal"));
    EXPECT_TRUE(ViewHarness::render(*main));
}

// The commands' shortcuts, in any window: Ctrl+, opens the settings, Ctrl+Q asks to quit,
// Ctrl+N starts a new task on the workspace page.
TEST_F(Windows, TheShortcutsRunTheCommands) {
    QSignalSpy quit(&views.windows(), &TessalWindowManager::quitRequested);
    ASSERT_TRUE(views.windows().showMainWindow());
    QQuickWindow* main = views.windows().mainWindow();
    ASSERT_TRUE(ViewHarness::render(*main));
    main->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));

    QTest::keySequence(main, QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_TRUE(processEventsUntil([this] { return views.windows().settingsWindow() != nullptr; }));

    shell.model->navigation()->setDestination(TessalAppNavigationState::Destination::plugins);
    main->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QTest::keySequence(main, QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(shell.model->navigation()->destination(), TessalAppNavigationState::Destination::workspace);

    QTest::keySequence(main, QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(quit.count(), 1);
}

// The error notice and the status line read the model's lines, and the notice's button
// dismisses the error through them.
TEST_F(Windows, TheErrorNoticeAndTheStatusLineShowTheModelsLines) {
    ASSERT_TRUE(views.windows().showMainWindow());
    QQuickWindow* main = views.windows().mainWindow();
    shell.model->setErrorMessage("The history could not be saved.");
    shell.model->setStatusMessage("Opening project…");
    ASSERT_TRUE(ViewHarness::render(*main));
    QObject* message = findNamed(main, QStringLiteral("errorNoticeMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("The history could not be saved."));
    QObject* status = findNamed(main, QStringLiteral("statusLine"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Opening project…"));
    QObject* dismiss = findNamed(main, QStringLiteral("dismissError"));
    ASSERT_NE(dismiss, nullptr);
    QMetaObject::invokeMethod(dismiss, "clicked");
    EXPECT_FALSE(shell.model->workspaceError().has_value());
}

// Why nothing can be sent is the first screen's only hint: at the window's size the
// sentence wraps and is read whole, beside "Manage Models…"; another status stays one line
// while it fits and wraps when it does not.
TEST_F(Windows, TheStatusLineShowsWhyNothingCanBeSentWhole) {
    shell.model->composer()->setMode(ComposerMode::agent);
    connect();
    shell.selection->setAutomaticModelSelection(true);
    shell.selection->setModels({});
    ASSERT_TRUE(views.windows().showMainWindow());
    QQuickWindow* main = views.windows().mainWindow();
    ASSERT_TRUE(ViewHarness::render(*main));
    QObject* status = findNamed(main, QStringLiteral("statusLine"));
    QObject* text = findNamed(main, QStringLiteral("statusLineText"));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(status->property("text").toString(), shell.selection->automaticModelProblemText());
    EXPECT_FALSE(text->property("truncated").toBool());
    EXPECT_GT(text->property("lineCount").toInt(), 1);
    EXPECT_NE(findNamed(main, QStringLiteral("statusManageModels")), nullptr);

    shell.model->setStatusMessage("Opening project…");
    ASSERT_TRUE(ViewHarness::render(*main));
    EXPECT_EQ(text->property("lineCount").toInt(), 1);

    // Any other status too is read whole: a sentence longer than the line wraps.
    shell.model->setStatusMessage(
        "Görsel eklendi. İncelenecek, karşılaştırılacak, açıklanacak veya oluşturulacak şeyi tarif edin, sonra "
        "gönderin. Görsel eklendi. İncelenecek, karşılaştırılacak, açıklanacak veya oluşturulacak şeyi tarif edin.");
    ASSERT_TRUE(ViewHarness::render(*main));
    EXPECT_FALSE(text->property("truncated").toBool());
    EXPECT_GT(text->property("lineCount").toInt(), 1);

    // A waiting goal's next step is read whole too, however long.
    const std::string waiting =
        "Waiting for computer control permission. Your goal is ready to start. Allow Tessal in Settings › "
        "Accessibility › Screen reader, refresh permissions, then choose Start goal. Allow Tessal in Settings › "
        "Accessibility, refresh permissions, then choose Start goal.";
    shell.model->setStatusMessage(waiting);
    ASSERT_TRUE(ViewHarness::render(*main));
    EXPECT_FALSE(text->property("truncated").toBool());
    EXPECT_GT(text->property("lineCount").toInt(), 1);

    // With no engine and no connection the status is what to do in Manage Models….
    shell.model->statusLines()->setStatus(TessalShownText::key("statusNoEngineOrConnection", "No engine."), true);
    ASSERT_TRUE(ViewHarness::render(*main));
    EXPECT_NE(findNamed(main, QStringLiteral("statusManageModels")), nullptr);
}

// Work without a project takes no message: with a draft that covers the placeholder, the
// status line and the disabled send button still say why, in the interface language, and
// the field's description names it too, also once a screen reader has come. Chat and Plan
// take a message there and say nothing of it; with no model installed, every mode says so.
TEST_F(Windows, WorkWithoutAProjectSaysWhyNothingIsSent) {
    connect();
    shell.model->composer()->setMode(ComposerMode::agent);
    ASSERT_TRUE(views.windows().showMainWindow());
    QQuickWindow* main = views.windows().mainWindow();
    ASSERT_TRUE(ViewHarness::render(*main));
    // A screen reader comes after the window was made, as at a start with one running.
    QAccessible::setActive(true);
    const struct {
        int language;
        const char* sentence;
    } languages[] = {{1, "Open a project to start working…"},
                     {2, "Çalışmaya başlamak için bir proje açın…"},
                     {3, "Відкрийте проєкт, щоб почати роботу…"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        localization.get().setLanguage(language.language);
        // As the shell tells the model of a change of language.
        shell.model->interfaceLanguageChanged();
        const QString sentence = QString::fromUtf8(language.sentence);
        for (const char* draft : {"", "Hello"}) {
            SCOPED_TRACE(draft);
            shell.model->composer()->setDraftText(QString::fromLatin1(draft));
            ASSERT_TRUE(ViewHarness::render(*main));
            QObject* status = findNamed(main, QStringLiteral("statusLine"));
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->property("text").toString(), sentence);
            EXPECT_EQ(findNamed(main, QStringLiteral("statusManageModels")), nullptr);
            auto* send = qobject_cast<QQuickItem*>(findNamed(main, QStringLiteral("composerSend")));
            if (*draft) {
                ASSERT_NE(send, nullptr);
                EXPECT_FALSE(send->isEnabled());
                EXPECT_EQ(accessibleDescription(send), sentence);
            }
            auto* field = qobject_cast<QQuickItem*>(findNamed(main, QStringLiteral("composerField")));
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(accessibleDescription(field).startsWith(sentence + QLatin1Char('\n')))
                << accessibleDescription(field).toStdString();
        }
    }
    localization.get().setLanguage(1);
    for (const ComposerMode mode : {ComposerMode::chat, ComposerMode::plan}) {
        SCOPED_TRACE(int(mode));
        shell.model->composer()->setMode(mode);
        ASSERT_TRUE(ViewHarness::render(*main));
        EXPECT_EQ(findNamed(main, QStringLiteral("statusLine"))->property("text").toString(), QString());
    }
    // With no model installed every mode says so, with Manage Models…, also after a new chat
    // has cleared the status the refresh wrote; a model installed ends it.
    shell.selection->setModels({});
    shell.model->conversations()->newConversation();
    for (const ComposerMode mode : {ComposerMode::chat, ComposerMode::agent}) {
        SCOPED_TRACE(int(mode));
        shell.model->composer()->setMode(mode);
        shell.model->composer()->setDraftText(QStringLiteral("Hello"));
        ASSERT_TRUE(ViewHarness::render(*main));
        EXPECT_EQ(findNamed(main, QStringLiteral("statusLine"))->property("text").toString(),
                  QStringLiteral("Download a model to begin."));
        EXPECT_NE(findNamed(main, QStringLiteral("statusManageModels")), nullptr);
        auto* send = qobject_cast<QQuickItem*>(findNamed(main, QStringLiteral("composerSend")));
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(accessibleDescription(send), QStringLiteral("Download a model to begin."));
    }
    shell.selection->setModels({LocalModel{"qwen3-coder:30b", 1, std::nullopt, std::nullopt, std::nullopt}});
    shell.model->composer()->setMode(ComposerMode::chat);
    ASSERT_TRUE(ViewHarness::render(*main));
    EXPECT_EQ(findNamed(main, QStringLiteral("statusLine"))->property("text").toString(), QString());
    QAccessible::setActive(false);
}

// Pointing at the send button while nothing can be sent shows one tip, the reason's, never
// the button's own over it.
TEST_F(Windows, TheDisabledSendButtonShowsOneToolTip) {
    connect();
    shell.selection->setAutomaticModelSelection(true);
    shell.selection->setModels({});
    shell.model->composer()->setMode(ComposerMode::agent);
    shell.model->composer()->setDraftText(QStringLiteral("Fix the build"));
    ASSERT_TRUE(views.windows().showMainWindow());
    QQuickWindow* main = views.windows().mainWindow();
    ASSERT_TRUE(ViewHarness::render(*main));
    auto* send = qobject_cast<QQuickItem*>(findNamed(main, QStringLiteral("composerSend")));
    ASSERT_NE(send, nullptr);
    ASSERT_FALSE(send->isEnabled());
    const auto shownTips = [main] {
        QStringList texts;
        for (QObject* tip : main->findChildren<QObject*>())
            if (tip->inherits("QQuickToolTip") && tip->property("visible").toBool())
                texts << tip->property("text").toString();
        return texts;
    };
    QTest::mouseMove(main, send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint());
    EXPECT_TRUE(processEventsUntil([&] { return !shownTips().isEmpty(); }));
    // Nothing marks a second tip that must not show: a turn gives it its chance.
    processEventsFor(100);
    EXPECT_EQ(shownTips(), QStringList{shell.selection->automaticModelProblemText()});
}

}  // namespace
}  // namespace tessal::test
