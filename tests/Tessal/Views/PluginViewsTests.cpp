/*
 * Builds the plug-ins QML pages over a real connections model whose files, secrets and executor
 * belong to the test, then drives them from C++. A test changes state through the presentation
 * element, the connections model or the shell model, lets the window render, and reads the result
 * from items found by object name. The page and the test share one presentation object, so a call
 * such as setFilter acts on the page already loaded. Saving and connecting finish through the
 * event loop, so the tests turn it until a condition holds before they check.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <set>

#include "Platform/SecretStore.h"
#include "Tessal/Shell/TessalPluginsElements.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalConversation/Submission/TessalConversationSubmission.h"
#include "TessalCore/MCP/MCPCredentialStore.h"

// The plug-ins screens offscreen over a connections model of their own: the catalogue's
// empty states, the tool access lines, the lock while a reply runs, the editor's save
// button while a connection connects, and names from outside.

namespace tessal::test {
namespace {

// A missing item and an item without text both give an empty string, so a comparison with a
// non-empty title also proves that the item exists.
QString textOf(QObject* root, const char* name) {
    QObject* found = findNamed(root, QString::fromLatin1(name));
    return found ? found->property("text").toString() : QString();
}

// QQuickItem::isVisible takes the ancestors into account, so an item inside a hidden group counts
// as not shown. A name that is not found gives false as well, which lets one check cover views
// that hide an item and views that never create it.
bool isShown(QObject* root, const char* name) {
    auto* item = qobject_cast<QQuickItem*>(findNamed(root, QString::fromLatin1(name)));
    return item && item->isVisible();
}

// Members are destroyed in reverse order of declaration, and the order here relies on that: the
// views go first, then the presentation, then the connections model, then the context object its
// executor was given. A new member that points at another belongs below it.
class PluginViews : public ::testing::Test {
protected:
    PluginViews() {
        MCPConnectionsModel::Dependencies dependencies;
        dependencies.store = MCPConnectionStore(folder / "mcp-connections.json");
        dependencies.credentials =
            std::make_shared<MCPCredentialStore>("tests.tessal.mcp", std::make_shared<InMemorySecretStore>());
        dependencies.executor = std::make_shared<QtMainExecutor>(&context);
        dependencies.keyWorker = std::make_shared<TessalKeyWorker>();
        connections = std::make_unique<MCPConnectionsModel>(std::move(dependencies));
        // The presentation receives a plain pointer, while the unique_ptr in the fixture keeps
        // ownership of the model.
        presentation.setConnections(connections.get());
        presentation.setWorkspace(shell.model->workspace()->state());
    }
    QQuickItem* page() {
        // The cast to QObject* gives the QVariant a pointer type that QML takes as an object, so
        // the page works on the fixture's presentation itself.
        QQuickItem* item = views.load(QStringLiteral("qrc:/Tessal/qml/Plugins/PluginsPage.qml"),
                                      {{"presentation", QVariant::fromValue(static_cast<QObject*>(&presentation))},
                                       {"width", 900},
                                       {"height", 900}});
        // A fatal assertion cannot be used in a function that returns a value, so this only
        // records the failure, and each caller asserts on the pointer before using it.
        EXPECT_NE(item, nullptr);
        return item;
    }
    // Each call draws a new random id, so two profiles stay distinct even under the same name. The
    // profile starts a fixture script over stdio, so a test that connects it needs an interpreter
    // at /usr/bin/python3.
    MCPConnectionProfile serverProfile(const std::string& name) {
        MCPConnectionProfile profile;
        profile.id = Uuid::random();
        profile.name = name;
        profile.transport = MCPTransport::stdio;
        profile.command = "/usr/bin/python3";
        profile.arguments = {(fixturesDirectory() / "mcp" / "integration_server.py").string(), "--calls",
                             (folder / "calls.jsonl").string()};
        profile.permission = MCPPermission::askForWrites;
        return profile;
    }
    bool save(const MCPConnectionProfile& profile) {
        // The optional tells "no answer yet" from "answered false": the wait ends on any answer,
        // and the result is true only when an answer came and it was true.
        std::optional<bool> saved;
        connections->save(profile, {}, [&](bool result) { saved = result; });
        return processEventsUntil([&] { return saved.has_value(); }) && *saved;
    }

    ShellModel shell;
    ScopedLocalization localization;
    TemporaryDirectory folder;
    QObject context;
    std::unique_ptr<MCPConnectionsModel> connections;
    TessalPluginsPresentationElement presentation;
    // Last: the views go before the objects they show.
    ViewHarness views{*shell.model, localization.get()};
};

TEST_F(PluginViews, TheCatalogueShowsItsCardsOrItsEmptyStates) {
    QQuickItem* item = page();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    for (const char* card : {"pluginsPenpotCard", "pluginsCustomCard", "pluginsCodexCard", "pluginsAgentCard"})
        EXPECT_TRUE(isShown(item, card)) << card;
    EXPECT_FALSE(isShown(item, "pluginsEmptyState"));

    // This test saves no connection, so the installed filter has nothing to list.
    presentation.setFilter(TessalPluginFilter::installed);
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    EXPECT_TRUE(isShown(item, "pluginsEmptyState"));
    EXPECT_EQ(textOf(item, "pluginsEmptyTitle"), QStringLiteral("Connect your first plugin"));
    EXPECT_FALSE(isShown(item, "pluginsPenpotCard"));

    // The installed filter is still on and the list is still empty. Only the query has changed,
    // and three blanks are enough to move the title from the first-connection text to the no-match
    // text.
    presentation.setSearchQuery("   ");
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    EXPECT_EQ(textOf(item, "pluginsEmptyTitle"), QStringLiteral("No matching plugins"));

    // A word only the Codex card holds shows that card alone.
    presentation.setFilter(TessalPluginFilter::all);
    presentation.setSearchQuery("compatible");
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    EXPECT_TRUE(isShown(item, "pluginsCodexCard"));
    EXPECT_FALSE(isShown(item, "pluginsDesignGroup"));
    EXPECT_FALSE(isShown(item, "pluginsCustomCard"));
}

TEST_F(PluginViews, TheInstalledConnectionsStandInEqualColumnsAndGoWithTheSearch) {
    for (const char* name : {"Alpha", "Beta records kept under a much longer name", "Gamma"})
        ASSERT_TRUE(save(serverProfile(name)));
    QQuickItem* item = page();
    ASSERT_NE(item, nullptr);
    // Rendering first brings the layout up to date with the last change. The name belongs to the
    // button inside a row, so the parent is collected, since its x and width are the ones the
    // columns are made of.
    const auto rows = [&] {
        EXPECT_TRUE(ViewHarness::render(*item->window()));
        std::vector<QQuickItem*> shown;
        for (QQuickItem* button : findVisibleNamed(item, QStringLiteral("pluginInstalledRow")))
            shown.push_back(button->parentItem());
        return shown;
    };
    auto installed = rows();
    // The size is asserted before installed[0] serves as the measure for the other rows.
    ASSERT_EQ(installed.size(), 3u);
    // Two columns at this width, as wide as each other whatever the names need.
    std::set<qreal> columns;
    for (QQuickItem* row : installed) {
        EXPECT_EQ(row->width(), installed[0]->width());
        EXPECT_GE(row->width(), 280);
        // The set drops equal values, so three rows leave two entries when two of them stand at
        // exactly the same x.
        columns.insert(row->x());
    }
    EXPECT_EQ(columns.size(), 2u);

    // The search takes rows away and gives them back while the list is shown.
    presentation.setSearchQuery("gamma");
    installed = rows();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(findVisibleNamed(item, QStringLiteral("pluginInstalledRow"))[0]->property("text").toString(),
              QStringLiteral("Gamma"));
    presentation.setSearchQuery("");
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(PluginViews, ToolsShowTheirAccessAndControlsLockWhileAReplyRuns) {
    auto profile = serverProfile("Records");
    ASSERT_TRUE(save(profile));
    connections->connect(profile);
    // The connection is made in the background, and the longer limit leaves the server process
    // time to start and answer.
    ASSERT_TRUE(processEventsUntil([&] { return connections->isConnected(profile.id); }, 20000));
    QQuickItem* item = page();
    ASSERT_NE(item, nullptr);
    presentation.select(profile.id);
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    EXPECT_EQ(textOf(item, "pluginDetailName"), QStringLiteral("Records"));
    // The lines are collected and searched by content, so neither the number nor the order of the
    // server's tools matters here.
    QStringList access;
    for (QQuickItem* line : findVisibleNamed(item, QStringLiteral("pluginToolAccess")))
        access.push_back(line->property("text").toString());
    EXPECT_TRUE(access.contains(QStringLiteral("Review required"))) << access.join(", ").toStdString();
    EXPECT_TRUE(access.contains(QStringLiteral("Server reports read-only"))) << access.join(", ").toStdString();
    // Checked before the reply starts, so that the same button being off further down can be put
    // down to the reply.
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(item, QStringLiteral("pluginDetailEdit")))->isEnabled());

    // A reply runs: the lock notice, and the changing controls are disabled.
    shell.model->composer()->setMode(ComposerMode::chat);
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = submission.draft.prompt = "running";
    ASSERT_TRUE(shell.model->sending()->beginConversationResponse(submission));
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    EXPECT_TRUE(isShown(item, "pluginsLockNotice"));
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(item, QStringLiteral("pluginDetailEdit")))->isEnabled());
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(item, QStringLiteral("pluginsRefresh")))->isEnabled());
    // A disabled text button is drawn dimmed, as the icon buttons beside it are.
    auto* add = qobject_cast<QQuickItem*>(findNamed(item, QStringLiteral("pluginsAddMenuButton")));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_LT(add->opacity(), 0.5);
    EXPECT_FALSE(qobject_cast<QQuickItem*>(findNamed(item, QStringLiteral("pluginEnabledSwitch")))->isEnabled());
    // The lock covers controls that change something; the way back to the list has to stay usable.
    EXPECT_TRUE(qobject_cast<QQuickItem*>(findNamed(item, QStringLiteral("pluginsBackToAll")))->isEnabled());
    connections->disconnect(profile.id);
}

TEST_F(PluginViews, SavingIsDisabledWhileTheConnectionConnects) {
    auto profile = serverProfile("Records");
    ASSERT_TRUE(save(profile));
    QQuickItem* item = page();
    ASSERT_NE(item, nullptr);
    presentation.editConnection(QString::fromStdString(profile.id.text()));
    QQuickWindow* editor = nullptr;
    // The editor is a top-level window of its own and not a child of the page, so it is looked for
    // among the application's windows until it turns up.
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String("mcpConnectionEditorWindow"))
                editor = qobject_cast<QQuickWindow*>(window);
        return editor != nullptr;
    }));
    auto* saveButton = qobject_cast<QQuickItem*>(findNamed(editor, QStringLiteral("mcpEditorSave")));
    ASSERT_NE(saveButton, nullptr);
    // Save has to be on before the connection starts, or finding it off afterwards would prove
    // nothing.
    ASSERT_TRUE(processEventsUntil([&] { return saveButton->isEnabled(); }));
    connections->connect(profile);
    waitUntil([&] { return !saveButton->isEnabled(); }, "Save off while connecting");
    EXPECT_FALSE(saveButton->isEnabled());
    // An empty busy list marks the end of the attempt, and Save has to come back with it.
    ASSERT_TRUE(processEventsUntil([&] { return connections->busy().empty(); }, 20000));
    EXPECT_TRUE(saveButton->isEnabled());
    presentation.closeEditor();
    processEventsFor(20);
    connections->disconnect(profile.id);
}

TEST_F(PluginViews, NamesFromOutsideStayPlainText) {
    LoopbackListener listener;
    // The name is an image tag that points at the listener's port. A view that took it for rich
    // text and fetched the image would show up as a connection there. The 10,000 letters add an
    // extreme length.
    const std::string hostile =
        "<img src=http://127.0.0.1:" + std::to_string(listener.port()) + "/p>" + std::string(10'000, 'n');
    auto profile = serverProfile(hostile);
    // The first 100 characters keep the image tag whole: with a five-digit port it takes 34 of
    // them and the letter n fills the other 66. The bold tag and the direction override then stand
    // at the end, where the detail title is checked.
    profile.name = hostile.substr(0, 100) + "<b>drop</b>\u202E";
    ASSERT_TRUE(save(profile));
    QQuickItem* item = page();
    ASSERT_NE(item, nullptr);
    QQuickItem* sidebar = views.load(
        QStringLiteral("qrc:/Tessal/qml/Plugins/CustomizeSidebar.qml"),
        {{"presentation", QVariant::fromValue(static_cast<QObject*>(&presentation))}, {"width", 250}, {"height", 600}});
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(ViewHarness::render(*sidebar->window()));
    presentation.select(profile.id);
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    EXPECT_TRUE(textOf(item, "pluginDetailName").endsWith(QStringLiteral("<b>drop</b>\\u{202E}")))
        << textOf(item, "pluginDetailName").toStdString();
    // The removal request and the editor are further places the name can reach, so both are opened
    // before the count is read.
    presentation.requestRemoval(QString::fromStdString(profile.id.text()));
    presentation.editConnection(QString::fromStdString(profile.id.text()));
    processEventsFor(50);
    presentation.setSearchQuery(QString::fromStdString(hostile));
    ASSERT_TRUE(ViewHarness::render(*item->window()));
    QQuickItem* card = views.load(QStringLiteral("qrc:/Tessal/qml/Plugins/ChromeConnectionCard.qml"), {{"width", 600}});
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(ViewHarness::render(*card->window()));
    presentation.pageClosed();
    // Nothing marks a connection that must not come: a turn gives a stray one its chance.
    processEventsFor(50);
    // The listener has counted since the start of the test, so this one check covers the views
    // loaded and the requests made above.
    EXPECT_EQ(listener.connections(), 0);
}

}  // namespace
}  // namespace tessal::test
