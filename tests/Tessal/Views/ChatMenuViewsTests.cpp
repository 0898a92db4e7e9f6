/*
 * Exercises the chat menu in the sidebar and in the workspace header, together with what can be
 * reached from there: the Markdown save dialog, the scheduled task editor, the name sheet, the
 * archive window and the project card. Each test runs real QML or view state against a model built
 * from a list of chats, finds items by object name, and acts on them with invoked methods, set
 * properties or key presses. Results are then read from the shown properties, from the model, or
 * from a file on disk. Since windows and bindings may settle a few event turns later, most steps
 * wait for a condition before they go on.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <functional>
#include <map>
#include <set>

#include "Platform/BidiIsolation.h"
#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "support/HostileTitles.h"

namespace tessal::test {
namespace {

// Builds a chat with a fresh id. The one path given serves as both workspace and project folder;
// without it both stay unset, which is how a chat with no working directory is made.
Conversation menuChat(const std::string& title, std::optional<std::string> workspace = std::nullopt) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.workspacePath = workspace;
    chat.projectPath = workspace;
    chat.updatedAt = Date::now();
    return chat;
}

// Hidden windows are skipped, so a closed sheet counts as gone even if its object still exists.
// The tests rely on this when they wait for null after closing a window.
QQuickWindow* topWindow(const char* name) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QLatin1String(name) && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

// Gives each test two chats, a model over them and a harness for the views. A test that needs
// other chats changes the list and builds the shell and the views again.
class ChatMenuViews : public ::testing::Test {
protected:
    void SetUp() override {
        // Alpha gets a folder that really exists and Beta gets none, so the two chats differ in
        // the menu entries that depend on a directory.
        std::filesystem::create_directories(folder / "work");
        chats = {menuChat("Alpha", (folder / "work").string()), menuChat("Beta")};
        shell = std::make_unique<ShellModel>(chats);
        views = std::make_unique<ViewHarness>(*shell->model, localization.get());
    }
    QObject* named(QObject* root, const char* name) { return findNamed(root, QString::fromLatin1(name)); }
    // A missing item is recorded as a failure. Without that, an EXPECT_FALSE on this result would
    // pass when the name is misspelt or the entry was never made.
    bool enabled(QObject* root, const char* name) {
        QObject* found = named(root, name);
        EXPECT_NE(found, nullptr) << name;
        return found && found->property("enabled").toBool();
    }
    // Unlike enabled(), this records nothing for a missing item and returns an empty string, so it
    // can be polled while a view is still being built.
    QString text(QObject* root, const char* name) {
        QObject* found = named(root, name);
        return found ? found->property("text").toString() : QString();
    }
    QString id(int index) { return QString::fromStdString(chats[static_cast<std::size_t>(index)].id.text()); }
    // The sidebar's menu, opened on chat `index` and read; null (and a failure) otherwise.
    QObject* openSidebarMenu(QQuickItem* sidebar, int index) {
        // Functions written in QML with untyped parameters are invoked with QVariant arguments,
        // hence the wrapping of the id and of the empty second argument.
        QMetaObject::invokeMethod(sidebar, "openChatMenu", Q_ARG(QVariant, id(index)), Q_ARG(QVariant, QVariant()));
        QObject* menu = named(sidebar, "chatMenuActions");
        EXPECT_NE(menu, nullptr);
        if (!menu || !processEventsUntil([&] { return menu->property("available").toBool(); })) {
            ADD_FAILURE() << "the menu of chat " << index << " did not open";
            return nullptr;
        }
        return menu;
    }

    TemporaryDirectory folder;
    std::vector<Conversation> chats;
    ScopedLocalization localization;
    std::unique_ptr<ShellModel> shell;
    // Declared after shell, whose model it is built on, so it is destroyed first.
    std::unique_ptr<ViewHarness> views;
};

TEST_F(ChatMenuViews, TheSidebarMenuShowsTheChatsStateWithoutShortcuts) {
    Uuid clients;
    ASSERT_TRUE(shell->model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
        // The inner call runs first and its result is the parent, so Clients lies inside Work and
        // its path reads "Work / Clients". The id is kept outside the callback for the move that
        // follows.
        clients = o.createFolder("Clients", o.createFolder("Work"));
        o.move(SidebarItem::conversation(chats[0].id), clients);
    }));
    QQuickItem* sidebar = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
    ASSERT_NE(sidebar, nullptr);
    QObject* menu = openSidebarMenu(sidebar, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(text(menu, "chatMenuPin"), "Pin");
    EXPECT_EQ(named(menu, "chatMenuRename")->property("shortcutText").toString(), "");
    EXPECT_TRUE(enabled(menu, "chatMenuDelete"));
    // No model is connected here: no side chat; any saved chat opens in a window.
    EXPECT_FALSE(enabled(menu, "chatMenuSideChat"));
    EXPECT_TRUE(enabled(menu, "chatMenuNewWindow"));
    EXPECT_TRUE(enabled(menu, "chatMenuCopyDirectory"));
    EXPECT_TRUE(enabled(menu, "chatMenuOpenIn"));
    EXPECT_FALSE(enabled(menu, "chatMenuEditor"));
    const auto sections = menu->property("sections").toList();
    // The three sections are the top level, Work and Work / Clients, in that order. Only the
    // chat's own folder may carry the check mark, so entry 2 has it and entry 0 has not.
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[2].toMap().value("title").toString(), "Work / Clients");
    EXPECT_TRUE(sections[2].toMap().value("checked").toBool());
    EXPECT_FALSE(sections[0].toMap().value("checked").toBool());
    // The submenu holds the top level, a divider and each folder by its path, Clients checked.
    QObject* sectionMenu = named(menu, "chatMenuSection");
    ASSERT_NE(sectionMenu, nullptr);
    ASSERT_EQ(sectionMenu->property("count").toInt(), 4);
    QQuickItem* clientsItem = nullptr;
    // The divider takes position 1, so from there on a section sits one place later in the submenu
    // than in the list: Clients is section 2 but item 3, and Work is section 1 but item 2.
    QMetaObject::invokeMethod(sectionMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, clientsItem), Q_ARG(int, 3));
    ASSERT_NE(clientsItem, nullptr);
    EXPECT_EQ(clientsItem->property("text").toString(), "Work / Clients");
    EXPECT_TRUE(clientsItem->property("checked").toBool());
    QQuickItem* workItem = nullptr;
    QMetaObject::invokeMethod(sectionMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, workItem), Q_ARG(int, 2));
    // Emitting the entry's signal stands for a click. The chat must leave Clients for Work, which
    // comes first among the section folders.
    QMetaObject::invokeMethod(workItem, "triggered");
    EXPECT_EQ(shell->model->sidebar()->state()->sidebarOrganization().folderID(SidebarItem::conversation(chats[0].id)),
              shell->model->conversations()->actions()->chatSectionFolders().front().id);

    // Ctrl+Alt+R renames only from the header.
    ASSERT_TRUE(ViewHarness::render(*sidebar->window()));
    QTest::keyClick(sidebar->window(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    // Nothing marks a rename that must not start: a turn gives a queued one its chance.
    processEventsFor(30);
    auto* state = qobject_cast<TessalSidebarViewState*>(sidebar->property("viewState").value<QObject*>());
    EXPECT_TRUE(state->nameRequest().isEmpty());

    // A chat without a folder on disk, at the top level, pinned.
    QMetaObject::invokeMethod(menu, "close");
    shell->model->conversations()->actions()->toggleChatPin(chats[1].id);
    QMetaObject::invokeMethod(sidebar, "openChatMenu", Q_ARG(QVariant, id(1)), Q_ARG(QVariant, QVariant()));
    // The menu object is the one already opened for chat 0, whose values it may still hold.
    // Waiting for "Unpin", which only the pinned chat 1 gives, makes sure the checks below read
    // the new chat's state.
    ASSERT_TRUE(processEventsUntil([&] { return text(menu, "chatMenuPin") == "Unpin"; }));
    EXPECT_FALSE(enabled(menu, "chatMenuOpenIn"));
    EXPECT_FALSE(enabled(menu, "chatMenuCopyDirectory"));
    EXPECT_TRUE(menu->property("sections").toList().at(0).toMap().value("checked").toBool());
}

// "Save as Markdown…" makes its dialog on first use, proposes the chat's file, and saves the
// chat it was opened for.
TEST_F(ChatMenuViews, SaveAsMarkdownMakesItsDialogOnFirstUse) {
    QQuickItem* sidebar = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
    ASSERT_NE(sidebar, nullptr);
    QObject* menu = openSidebarMenu(sidebar, 1);
    ASSERT_NE(menu, nullptr);
    QObject* maker = named(menu, "chatMenuSaveDialog");
    ASSERT_NE(maker, nullptr);
    // Nothing is made by opening the menu alone; the dialog appears under this property once
    // saveAsMarkdown has run.
    EXPECT_EQ(maker->property("made").value<QObject*>(), nullptr);

    QMetaObject::invokeMethod(menu, "saveAsMarkdown");
    QObject* dialog = maker->property("made").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Save as Markdown…"));
    EXPECT_EQ(dialog->property("acceptLabel").toString(), QStringLiteral("Save"));
    EXPECT_TRUE(dialog->property("selectedFile").toUrl().fileName().endsWith(QStringLiteral(".md")));

    const auto file = folder / "saved.md";
    // The dialog keeps its save step as a script function. Calling it with a URL goes through the
    // same step without having to press anything in a file dialog.
    QJSValue save = dialog->property("save").value<QJSValue>();
    ASSERT_TRUE(save.isCallable());
    save.call({QJSValue(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString())});
    // Beta is the title of chat 1, the chat the menu was opened for; finding it shows that the
    // right chat was written.
    EXPECT_NE(readFile(file).find("Beta"), std::string::npos);
}

// A failed save says so in the error line, in the language of the moment it is read: a
// change of language while it shows turns it into the new language's sentence.
TEST_F(ChatMenuViews, AFailedSaveAsMarkdownFollowsAChangeOfLanguage) {
    // Connected here so that a change of language is passed on as the model's own signal, which
    // the checks on the error line below depend on.
    QObject::connect(&localization.get(), &TessalAppLocalization::languageChanged, shell->model.get(),
                     &AppModel::interfaceLanguageChanged);
    QQuickItem* sidebar = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
    ASSERT_NE(sidebar, nullptr);
    QObject* menu = openSidebarMenu(sidebar, 1);
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "saveAsMarkdown");
    QObject* dialog = named(menu, "chatMenuSaveDialog")->property("made").value<QObject*>();
    ASSERT_NE(dialog, nullptr);
    QJSValue save = dialog->property("save").value<QJSValue>();
    ASSERT_TRUE(save.isCallable());
    // The folder "missing" was never created, so the save is refused for a reason that has its own
    // sentence.
    save.call(
        {QJSValue(QUrl::fromLocalFile(QString::fromStdString((folder / "missing" / "saved.md").string())).toString())});
    TessalStatusLines* lines = shell->model->statusLines();
    EXPECT_EQ(lines->errorMessage(), QStringLiteral("The folder to save in does not exist. Choose another folder."));

    // The line the composer shows reads the sentence again once told of the change.
    QSignalSpy errors(lines, &TessalStatusLines::errorChanged);
    // The numbers select English (1), Turkish (2) and Ukrainian (3). The round ends on 1, so the
    // last check can compare with the English sentence seen before the loop.
    for (const int language : {2, 3, 1}) {
        SCOPED_TRACE(language);
        // Counted anew before each switch, so that a signal left over from the previous language
        // cannot end the wait early.
        const int before = errors.count();
        localization.get().setLanguage(language);
        ASSERT_TRUE(processEventsUntil([&] { return errors.count() > before; }));
        // Looked up after the switch, so the expected sentence is in the language just chosen.
        const QString expected = QString::fromStdString(TessalAppText::string("taskSaveFolderMissing", ""));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(lines->errorMessage(), expected);
    }
    EXPECT_EQ(lines->errorMessage(), QStringLiteral("The folder to save in does not exist. Choose another folder."));
}

TEST_F(ChatMenuViews, SchedulingAChatOpensAnAddEditorFilledFromTheChatThatSaysWhyItRefusesAndSaves) {
    auto& beta = chats[1];
    beta.mode = "Chat";
    beta.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Summarise the news"),
                     ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "Here it is.")};
    // The shell made in SetUp was built before Beta had a mode and messages, so a new one is built
    // from the changed list, and new views over its model.
    shell = std::make_unique<ShellModel>(chats);
    views = std::make_unique<ViewHarness>(*shell->model, localization.get());
    ASSERT_TRUE(views->windows().showMainWindow());
    ASSERT_TRUE(ViewHarness::render(*views->windows().mainWindow()));
    ASSERT_TRUE(shell->model->schedules()->canScheduleChat(beta.id));

    shell->model->schedules()->scheduleChat(id(1));
    QQuickWindow* editor = nullptr;
    // The condition also stores the window it finds, so editor is set once the wait succeeds.
    ASSERT_TRUE(processEventsUntil([&] { return (editor = topWindow("scheduledTaskEditorWindow")) != nullptr; }));
    EXPECT_EQ(editor->title(), QStringLiteral("Add scheduled task"));
    EXPECT_EQ(text(editor, "scheduledTaskEditorTitle"), QStringLiteral("Beta"));
    // The prompt comes from the user's message, not from the assistant's reply that follows it.
    EXPECT_EQ(text(editor, "scheduledTaskEditorPrompt"), QStringLiteral("Summarise the news"));
    // Collected garbage must not take the editor from the open window.
    views->engine().collectGarbage();
    QCoreApplication::processEvents();
    ASSERT_NE(editor->property("editor").value<QObject*>(), nullptr);

    // A refused save shows its sentence in sight, beside the buttons.
    QObject* working = editor->property("editor").value<QObject*>();
    // A title of spaces alone counts as no title, so this save must be refused and leave the
    // window open.
    working->setProperty("title", QStringLiteral("   "));
    QMetaObject::invokeMethod(editor, "save");
    auto* error = qobject_cast<QQuickItem*>(named(editor, "scheduledTaskEditorError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return error->property("text").toString().startsWith("Enter a title"); }));
    ASSERT_TRUE(ViewHarness::render(*editor));
    EXPECT_TRUE(error->isVisible());
    EXPECT_GT(error->opacity(), 0.9);
    // Visibility alone would also hold for text scrolled or pushed out of the window. The
    // sentence's rectangle is therefore taken in scene coordinates and must lie between the
    // window's top and bottom edges.
    const QRectF drawn = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
    EXPECT_GE(drawn.top(), 0);
    EXPECT_LE(drawn.bottom(), editor->height());
    auto* save = qobject_cast<QQuickItem*>(named(editor, "scheduledTaskEditorSave"));
    ASSERT_NE(save, nullptr);
    // Beside the buttons means that the vertical centres of the sentence and of Save differ by at
    // most 24 pixels.
    EXPECT_NEAR(drawn.center().y(), save->mapToScene({0, save->height() / 2}).y(), 24);

    // The same editor object is used again after the refusal, so a refused save must not have
    // ended it.
    working->setProperty("title", QStringLiteral("Beta"));
    QMetaObject::invokeMethod(editor, "save");
    ASSERT_TRUE(processEventsUntil([&] { return topWindow("scheduledTaskEditorWindow") == nullptr; }));
    const auto& tasks = shell->model->schedules()->tasks()->tasks();
    // Exactly one task also shows that the refused attempt stored nothing.
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].definition.title, "Beta");
    EXPECT_EQ(tasks[0].definition.prompt, "Summarise the news");
    EXPECT_EQ(tasks[0].definition.context.mode, TessalScheduledTaskMode::chat);
}

TEST_F(ChatMenuViews, ScheduledTasksThatDoNotLoadShowTheirErrorOfferNoAddAndKeepTheirFile) {
    auto& beta = chats[1];
    beta.mode = "Chat";
    beta.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Summarise the news"),
                     ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "Here it is.")};
    // Valid JSON whose one task has an unusable id, so it is the content that fails to load and
    // not the syntax.
    const std::string damaged = R"({"tasks":[{"id":"not a task"}],"version":1})";
    shell = std::make_unique<ShellModel>(chats, damaged);
    views = std::make_unique<ViewHarness>(*shell->model, localization.get());
    ASSERT_FALSE(shell->model->schedules()->tasks()->isWritable());
    EXPECT_FALSE(shell->model->schedules()->canScheduleChat(beta.id));
    // Called although canScheduleChat has just said no: the call itself must refuse as well, and
    // not rely on its callers having asked first.
    shell->model->schedules()->scheduleChat(id(1));
    // Nothing marks an editor that must not open: a turn gives a queued one its chance.
    processEventsFor(50);
    EXPECT_EQ(topWindow("scheduledTaskEditorWindow"), nullptr);

    ASSERT_TRUE(views->windows().showMainWindow());
    QQuickWindow* main = views->windows().mainWindow();
    ASSERT_TRUE(ViewHarness::render(*main));
    shell->model->navigation()->setShowScheduledTasks(true);
    QObject* error = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (error = named(main, "scheduledTasksError")) != nullptr; }));
    ASSERT_TRUE(ViewHarness::render(*main));
    EXPECT_TRUE(error->property("text").toString().startsWith(
        QStringLiteral("Scheduled tasks could not be loaded. The original file has been preserved.")));
    // An item that does not exist counts as not shown, so the two checks below accept both an
    // absent and a hidden item.
    auto shown = [&](const char* name) {
        auto* item = qobject_cast<QQuickItem*>(named(main, name));
        return item && item->isVisible();
    };
    EXPECT_TRUE(processEventsUntil([&] { return qobject_cast<QQuickItem*>(error)->isVisible(); }));
    EXPECT_FALSE(shown("scheduledTasksAdd"));
    EXPECT_FALSE(shown("scheduledTasksEmpty"));
    // The file must hold the very text it started with. Saving an empty list over tasks that could
    // not be read would lose them.
    EXPECT_EQ(readFile(shell->folder / "scheduled-tasks.json"), damaged);
}

// The header menu works on the selected chat, so selecting Beta is what makes it available. The
// sidebar's menu is told its chat when it is opened.
TEST_F(ChatMenuViews, TheHeaderMenuCarriesShortcutsThatFollowTheirEntries) {
    shell->model->selectChatID(chats[1].id, false);
    QQuickItem* header = views->load(QStringLiteral("qrc:/Tessal/qml/Workspace/WorkspaceHeaderActions.qml"));
    ASSERT_NE(header, nullptr);
    QObject* menu = named(header, "headerChatMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return menu->property("available").toBool(); }));
    EXPECT_TRUE(enabled(header, "headerChatActions"));
    // Its entries are made when it first opens.
    EXPECT_EQ(named(menu, "chatMenuRename"), nullptr);
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_NE(named(menu, "chatMenuRename"), nullptr);
    EXPECT_EQ(named(menu, "chatMenuRename")->property("shortcutText").toString(), "Ctrl+Alt+R");
    // The header offers no Delete: the entry exists but is folded to no height, so a lookup by
    // name still finds it.
    EXPECT_EQ(named(menu, "chatMenuDelete")->property("height").toReal(), 0);
    // Closed before the keys are sent, so the shortcuts have to work without the menu being open.
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(ViewHarness::render(*header->window()));
    // Qt matches shortcuts against the active window, so the header's window asks for activation
    // first.
    header->window()->requestActivate();

    // A disabled entry's shortcut does nothing: Beta has no working directory.
    QTest::keyClick(header->window(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(header->window(), Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(processEventsUntil([&] {
        // Ctrl+Alt+P pins the selected chat, and the wait reads that from the sidebar's
        // organisation, not from the menu's label.
        return shell->model->sidebar()->state()->sidebarOrganization().isPinned(SidebarItem::conversation(chats[1].id));
    }));
    QTest::keyClick(header->window(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(processEventsUntil([] { return topWindow("sidebarNameEditor") != nullptr; }));
    QQuickWindow* sheet = topWindow("sidebarNameEditor");
    EXPECT_EQ(findNamed(sheet, QStringLiteral("sidebarNameField"))->property("text").toString(), "Beta");
    QMetaObject::invokeMethod(sheet, "close");

    // No chat selected: dimmed and disabled.
    shell->model->conversations()->newConversation();
    // A new conversation leaves no saved chat selected, so the menu must become unavailable by
    // itself, without being opened again.
    ASSERT_TRUE(processEventsUntil([&] { return !menu->property("available").toBool(); }));
    EXPECT_FALSE(enabled(header, "headerChatActions"));
    EXPECT_EQ(named(header, "headerChatActions")->property("opacity").toReal(), 0.4);
}

// A name sheet open while the language changes takes the heading a fresh one would have.
TEST_F(ChatMenuViews, AnOpenNameSheetFollowsAChangeOfLanguage) {
    QQuickItem* host = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
    ASSERT_NE(host, nullptr);
    auto* state = qobject_cast<TessalSidebarViewState*>(host->property("viewState").value<QObject*>());
    ASSERT_NE(state, nullptr);
    // One way to open the name sheet, with the heading expected in each of the three languages.
    struct Row {
        std::function<void()> open;
        QString english;
        QString turkish;
        QString ukrainian;
    };
    const Row rows[] = {
        {[&] { state->requestRenameChat(id(0)); }, "Rename chat", "Sohbeti yeniden adlandır", "Перейменувати чат"},
        {[&] { state->requestNewFolder(QString()); }, "New sidebar folder", "Yeni kenar çubuğu klasörü",
         "Нова папка бічної панелі"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.english.toStdString());
        // Each row starts in English again, as the row before it ended in Ukrainian.
        localization.get().setLanguage(1);
        row.open();
        ASSERT_TRUE(processEventsUntil([] { return topWindow("sidebarNameEditor") != nullptr; }));
        // Looks the window up on each call and does not keep a pointer, so a sheet closed or
        // replaced in between gives an empty title and no access to a destroyed window.
        const auto title = [] {
            QQuickWindow* sheet = topWindow("sidebarNameEditor");
            return sheet ? sheet->title() : QString();
        };
        EXPECT_EQ(title(), row.english);
        localization.get().setLanguage(2);
        EXPECT_TRUE(processEventsUntil([&] { return title() == row.turkish; })) << title().toStdString();
        localization.get().setLanguage(3);
        EXPECT_TRUE(processEventsUntil([&] { return title() == row.ukrainian; })) << title().toStdString();
        QMetaObject::invokeMethod(topWindow("sidebarNameEditor"), "close");
        // The next row waits for a window of the same name, and would find this one if it were
        // still open.
        ASSERT_TRUE(processEventsUntil([] { return topWindow("sidebarNameEditor") == nullptr; }));
    }
    localization.get().setLanguage(1);
}

TEST_F(ChatMenuViews, TheNameSheetSavesOnceForTwoTriggers) {
    int saves = 0;
    QQuickItem* host = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
    ASSERT_NE(host, nullptr);
    auto* state = qobject_cast<TessalSidebarViewState*>(host->property("viewState").value<QObject*>());
    state->requestRenameChat(id(0));
    ASSERT_TRUE(processEventsUntil([] { return topWindow("sidebarNameEditor") != nullptr; }));
    QQuickWindow* sheet = topWindow("sidebarNameEditor");
    // Connected after the sheet is open, so only changes made from here on are counted.
    QObject::connect(shell->model.get(), &AppModel::conversationsChanged, [&] { ++saves; });
    auto* field = qobject_cast<QQuickItem*>(findNamed(sheet, QStringLiteral("sidebarNameField")));
    field->setProperty("text", QStringLiteral("Gamma"));
    // Two calls with no event turn between them, as when a key and a click both trigger the save.
    // The second must find the save already done, or the count would be 2.
    QMetaObject::invokeMethod(sheet, "runSave");
    QMetaObject::invokeMethod(sheet, "runSave");
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(processEventsUntil([] { return topWindow("sidebarNameEditor") == nullptr; }));
    // The order of the list after a rename is left open. With two chats, looking at the first and
    // the last covers both places.
    EXPECT_EQ(shell->model->chatList()->chats().front().title == "Gamma" ||
                  shell->model->chatList()->chats().back().title == "Gamma",
              true);

    // A refused name keeps it open with the model's sentence; an empty field still saves.
    state->requestRenameChat(id(1));
    ASSERT_TRUE(processEventsUntil([] { return topWindow("sidebarNameEditor") != nullptr; }));
    sheet = topWindow("sidebarNameEditor");
    findNamed(sheet, QStringLiteral("sidebarNameField"))->setProperty("text", QString());
    EXPECT_FALSE(findNamed(sheet, QStringLiteral("sidebarNameSave"))->property("enabled").toBool());
    // Invoked directly because the button is disabled. The refusal must come from the save itself,
    // with its sentence in the sheet.
    QMetaObject::invokeMethod(sheet, "runSave");
    EXPECT_EQ(findNamed(sheet, QStringLiteral("sidebarNameError"))->property("text").toString(),
              "Use a chat name between 1 and 120 characters without line breaks.");
    EXPECT_TRUE(sheet->isVisible());
    QMetaObject::invokeMethod(sheet, "close");
}

// The archive draws each stored title on one line with the controls dropped, in its
// cards, their project lines and both Restore buttons' names.
TEST_F(ChatMenuViews, TheArchivedSheetDrawsStoredTitlesOnOneLine) {
    // The views are dropped before the chats and the model under them are replaced.
    views.reset();
    std::filesystem::create_directories(folder / "Old\u202Eevil\u202C\u2028ship");
    chats.clear();
    for (const auto& row : hostileTitles())
        chats.push_back(menuChat(row.stored, (folder / "Old\u202Eevil\u202C\u2028ship").string()));
    shell = std::make_unique<ShellModel>(chats);
    views = std::make_unique<ViewHarness>(*shell->model, localization.get());
    for (const auto& chat : chats) ASSERT_TRUE(shell->model->conversations()->actions()->archiveChat(chat.id));
    QQuickItem* host = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
    ASSERT_NE(host, nullptr);
    auto* state = qobject_cast<TessalSidebarViewState*>(host->property("viewState").value<QObject*>());

    // Keyed by chat id, so the order of the archive's cards does not matter. The chats were added
    // in the order of hostileTitles(), so the same index gives a chat and the title it should
    // show.
    std::map<QString, std::string> expected;
    for (std::size_t index = 0; index < chats.size(); ++index)
        expected[QString::fromStdString(chats[index].id.text())] = hostileTitles()[index].shown;
    const auto cards = state->archivedChats(QString());
    ASSERT_EQ(cards.size(), static_cast<qsizetype>(chats.size()));
    for (const auto& card : cards) {
        const auto map = card.toMap();
        EXPECT_EQ(map.value("title").toString().toStdString(), expected[map.value("id").toString()]);
        // The two direction marks vanish and the line separator turns into a space, which makes
        // "Oldevil ship" of the stored name.
        EXPECT_EQ(map.value("projectName").toString(), QStringLiteral("Oldevil ship"));
    }

    state->setShowsArchivedChats(true);
    ASSERT_TRUE(processEventsUntil([] { return topWindow("archivedChatsWindow") != nullptr; }));
    QQuickWindow* sheet = topWindow("archivedChatsWindow");
    std::vector<QQuickItem*> titles;
    ASSERT_TRUE(processEventsUntil([&] {
        titles = findVisibleNamed(sheet->contentItem(), QStringLiteral("archivedChatTitle"));
        return !titles.empty();
    }));
    // A label keeps right-to-left text inside its own isolate.
    std::set<std::string> shown;
    for (const auto& row : hostileTitles()) shown.insert(text::isolated(row.shown));
    // Only titles visible at the moment are looked at, so each is tested for being one of the
    // expected texts, not for its position or number.
    for (QQuickItem* title : titles) {
        const std::string text = title->property("text").toString().toStdString();
        EXPECT_TRUE(shown.count(text)) << text;
        EXPECT_EQ(title->property("lineCount").toInt(), 1) << text;
    }
    for (const char* name : {"archivedChatRestore", "archivedChatRestoreAndOpen"}) {
        const auto buttons = findVisibleNamed(sheet->contentItem(), QString::fromLatin1(name));
        // Without this check the loop below would pass when no button is found.
        EXPECT_FALSE(buttons.empty()) << name;
        for (QQuickItem* button : buttons) {
            const QString spoken = accessibleText(button, QAccessible::Name);
            // The name is the title inside the sentence's own isolate, where it needs one.
            bool matches = false;
            for (const auto& row : hostileTitles())
                matches = matches || spoken.endsWith(QString::fromStdString(text::isolated(row.shown)));
            EXPECT_TRUE(matches) << spoken.toStdString();
            QString bare = spoken;
            // U+2068 and U+2069 are the isolate marks that the sentence itself puts around a
            // title. They are taken out first, so that a control found afterwards must come from
            // the title.
            bare.remove(QChar(0x2068)).remove(QChar(0x2069));
            EXPECT_FALSE(holdsTitleControl(bare.toStdU16String())) << spoken.toStdString();
        }
    }
    QMetaObject::invokeMethod(sheet, "close");
}

TEST_F(ChatMenuViews, TheArchivedSheetSearchesAndSaysWhenNothingMatches) {
    QQuickItem* host = views->load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
    ASSERT_NE(host, nullptr);
    auto* state = qobject_cast<TessalSidebarViewState*>(host->property("viewState").value<QObject*>());
    state->setShowsArchivedChats(true);
    ASSERT_TRUE(processEventsUntil([] { return topWindow("archivedChatsWindow") != nullptr; }));
    QQuickWindow* sheet = topWindow("archivedChatsWindow");
    // Read before anything is archived, which is a different sentence from the one for a search
    // without matches.
    EXPECT_EQ(findNamed(sheet, QStringLiteral("archivedChatsEmpty"))->property("text").toString(), "No archived chats");
    ASSERT_TRUE(shell->model->conversations()->actions()->archiveChat(chats[0].id));
    ASSERT_TRUE(shell->model->conversations()->actions()->archiveChat(chats[1].id));
    // A query of spaces counts as no query and returns both chats. "ALP" finds Alpha regardless of
    // case, and "work" finds it through its folder, since no title contains that word.
    EXPECT_EQ(state->archivedChats(QStringLiteral("  ")).size(), 2);
    EXPECT_EQ(state->archivedChats(QStringLiteral("ALP")).size(), 1);
    EXPECT_EQ(state->archivedChats(QStringLiteral("work")).size(), 1);
    sheet->setProperty("search", QStringLiteral("zzz"));
    ASSERT_TRUE(processEventsUntil([&] {
        return findNamed(sheet, QStringLiteral("archivedChatsEmpty"))->property("text").toString() ==
               "No matching archived chats";
    }));
    sheet->setProperty("search", QStringLiteral("bet"));
    // Each card's buttons are named with its chat, so that the rows do not all sound alike.
    std::vector<QQuickItem*> restores;
    ASSERT_TRUE(processEventsUntil([&] {
        restores = findVisibleNamed(sheet->contentItem(), QStringLiteral("archivedChatRestore"));
        // Waits for exactly one row, because the list may take a turn to follow the new search.
        return restores.size() == 1;
    }));
    EXPECT_EQ(accessibleText(restores.front(), QAccessible::Name), QStringLiteral("Restore Beta"));
    const auto opens = findVisibleNamed(sheet->contentItem(), QStringLiteral("archivedChatRestoreAndOpen"));
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(accessibleText(opens.front(), QAccessible::Name), QStringLiteral("Restore and open Beta"));
    EXPECT_EQ(opens.front()->property("text").toString(), QStringLiteral("Restore and open"));
    // With true as the second argument the chat is restored and opened: the archive closes and
    // Beta becomes the selected chat.
    QMetaObject::invokeMethod(sheet, "restore", Q_ARG(QVariant, id(1)), Q_ARG(QVariant, true));
    ASSERT_TRUE(processEventsUntil([] { return topWindow("archivedChatsWindow") == nullptr; }));
    EXPECT_EQ(shell->model->selectedConversationID(), chats[1].id);
}

TEST_F(ChatMenuViews, ThePopoverListsTwentyTwoPixelsAFolderUpToOneHundredSeventySix) {
    TessalSidebarViewState state;
    state.setAppModel(shell->model.get());
    // One folder gives 22 pixels, eight give 176, exactly the limit, and twelve would need 264 but
    // stay at 176.
    for (const int count : {1, 8, 12}) {
        std::vector<std::string> folders;
        for (int i = 0; i < count; ++i) {
            const auto path = folder / ("f" + std::to_string(i));
            std::filesystem::create_directories(path);
            folders.push_back(path.string());
        }
        ASSERT_TRUE(shell->model->sidebar()->changeSidebar(
            [&](SidebarOrganization& o) { o.updateProject(folders.front(), "Demo", folders); }));
        QQuickItem* card = views->load(
            QStringLiteral("qrc:/Tessal/qml/Sidebar/ProjectInfoCard.qml"),
            {{"viewState", QVariant::fromValue<QObject*>(&state)}, {"path", QString::fromStdString(folders.front())}});
        ASSERT_NE(card, nullptr);
        auto* list = qobject_cast<QQuickItem*>(findNamed(card, QStringLiteral("projectInfoFolders")));
        ASSERT_TRUE(processEventsUntil([&] { return list->height() == std::min(22 * count, 176); })) << count;
        // Alpha belongs to the "work" folder and Beta to none, so this project counts no chats.
        EXPECT_EQ(findNamed(card, QStringLiteral("projectInfoCounts"))->property("text").toString(),
                  "0 chats · 0 active");
    }
}

// "2 sohbet · 0 active": the active count fell back to English in Turkish and Ukrainian.
TEST_F(ChatMenuViews, TheProjectCardCountsInTheInterfaceLanguage) {
    TessalSidebarViewState state;
    state.setAppModel(shell->model.get());
    const std::string project = (folder / "work").string();
    ASSERT_TRUE(shell->model->sidebar()->changeSidebar(
        [&](SidebarOrganization& o) { o.updateProject(project, "Work", {project}); }));
    const struct {
        int language;
        // The chat counted is Alpha, the only one whose project folder is "work". Both halves of
        // the line are compared, so a half left in another language fails.
        const char* counts;
    } rows[] = {{1, "1 chat · 0 active"}, {2, "1 sohbet · 0 etkin"}, {3, "1 чат · 0 активних"}};
    for (const auto& row : rows) {
        localization.get().setLanguage(row.language);
        // Read right after the switch without waiting, so the counts must be put into words at the
        // time of the call.
        EXPECT_EQ(state.projectInfo(QString::fromStdString(project))["counts"].toString().toStdString(), row.counts);
    }
}

}  // namespace
}  // namespace tessal::test
