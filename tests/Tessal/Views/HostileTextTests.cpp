#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextDocument>
#include <QUrl>
#include <cstring>
#include <filesystem>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/BidiIsolation.h"
#include "Platform/OneShotGate.h"
#include "Tessal/Shell/TessalPluginsElements.h"
#include "Tessal/Sidebar/TessalSidebarRowItem.h"
#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Transcript/TessalMarkdownText.h"
#include "TessalApp/AgentTools/TessalComputerPreviewModel.h"
#include "TessalApp/AgentTools/TessalMacWorkSession.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWebsiteAnalysis.h"
#include "TessalApp/Models/TessalBuiltinModelSettingsSection.h"
#include "TessalApp/Models/TessalModelConnectionEditor.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelSourceSection.h"
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/SideChats/TessalSideChatSession.h"

// Names from outside (a chat title, a model or server name, a file name) can carry markup,
// an image address, mnemonics, direction overrides or simply great length. Every view is
// loaded with each of them and must neither crash nor try a single request. The views
// run with the application's refusing network access, which counts what it refused, and
// a loopback listener counts what went past it: a control that reads markup fails even
// though the application would refuse its fetch.

namespace tessal::test {
namespace {

QString fixture(const char* name) {
    return QUrl::fromLocalFile(QString::fromStdString((fixturesDirectory() / "qml" / name).string())).toString();
}

// Names from outside: the first three carry markup, the others an entity, a direction
// override and great length.
// The walks below take one name each, so that no test entry runs long on a loaded machine.
constexpr std::size_t hostileNameCount = 6;

std::vector<QString> hostileNames(quint16 port) {
    QString longName(10'000, QChar(u'W'));
    longName.replace(5'000, 30, QStringLiteral("<img src=http://127.0.0.1:%1/l>").arg(port).left(30));
    return {
        QStringLiteral("<img src=http://127.0.0.1:%1/x>").arg(port),
        QStringLiteral("<img src=\"http://127.0.0.1:%1/y\"> after").arg(port),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("R&D"),
        QStringLiteral("\u202Eexe.txt"),
        longName,
    };
}

// A log whose every outside text is `hostile`: explanations, tool titles and details, a
// helper's name, and the final status of a stopped run.
QVariant hostileActivity(const QString& hostile, ResponseActivity::State state) {
    const std::string text = hostile.toStdString();
    const auto date = Date::fromUnixSeconds(100);
    using Kind = ResponseActivityEntryKind;
    std::vector<ResponseActivity::Entry> entries = {
        {Uuid::random(), date, TessalActivityContent(Kind::explanation, text, text, std::nullopt)},
        {Uuid::random(), date, TessalActivityContent(Kind::tool, text, text, TessalActivityCategory::command)},
        {Uuid::random(), date, TessalActivityContent(Kind::tool, "<b>x</b>", "R&D", TessalActivityCategory::read)},
        {Uuid::random(), date, TessalActivityContent(Kind::status, text, text, std::nullopt)},
    };
    TessalSubagentActivity helper(TessalSubagentIdentity(Uuid::random(), text + "\u202E", text, text), date);
    TessalSubagentActivity failed(TessalSubagentIdentity(Uuid::random(), text, text, text), date);
    failed.activity.finish(ResponseActivity::State::failed, date);
    std::optional<Date> finished;
    if (state != ResponseActivity::State::working) finished = date;
    return QVariant::fromValue(
        ResponseActivity::stored(date, finished, state, std::move(entries), std::vector{helper, failed}));
}

// The live preview card over a stand-in of the automation centre's model: the
// application, the message and the last action all named `hostile`.
class HostilePreview : public TessalComputerPreviewModel {
public:
    HostilePreview(QString hostile, QObject* parent)
        : TessalComputerPreviewModel(parent), hostile_(std::move(hostile)) {}
    QString previewSource() const override { return {}; }
    QSizeF previewSize() const override { return {}; }
    bool previewCovered() const override { return false; }
    QString previewApplicationID() const override { return QStringLiteral("x"); }
    QString selectedApplicationID() const override { return QStringLiteral("x"); }
    QString selectedApplicationName() const override { return hostile_; }
    bool screenCaptureGranted() const override { return true; }
    QString message() const override { return hostile_; }
    bool isWorking() const override { return true; }
    std::optional<TessalComputerActionFeedback> feedback() const override {
        return TessalComputerActionFeedback{hostile_.toStdString(), "x", ScreenRect{1, 1, 2, 2}, Date::now()};
    }
    std::optional<QRectF> feedbackUnitRect() const override { return QRectF(0.1, 0.1, 0.2, 0.2); }

private:
    QString hostile_;
};

// A desktop action under review: an application named `hostile` and a control titled
// with markup and a direction override, as the review document shows them.
void fillDesktopToolsState(AppModel& model, const QString& hostile) {
    const std::string name = hostile.toStdString();
    const NativeElementInfo element{3, "x", "button", "", "<b>Pay</b>\u202E", name, "", {"click"}, false, {}};
    const DevelopmentToolCall call("tessal_mac_click",
                                   {{"application_id", "x"}, {"snapshot_id", name}, {"element_id", 3}});
    MCPActionReview review;
    review.connectionName = "Computer & browser";
    review.toolName = call.name();
    review.arguments =
        TessalMacWorkSessionText::reviewDocument(call, DesktopApplication{"x", name, "x", 4242}, name, element);
    model.integrations()->mcpConnections()->review(review, OneShotReply<bool>(std::make_shared<OneShotGate<bool>>()));
}

// The views that join this test, each with the properties it is loaded with. A later
// view adds its row here, and its hostile data to the stand-in model below.
struct HostileView {
    const char* url;
    std::function<QVariantMap(const QString& hostile)> properties;
};

const std::vector<HostileView>& hostileViews() {
    static const std::vector<HostileView> views = {
        {"qrc:/Tessal/qml/Shell/ContentView.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Navigation/NavigationRail.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Settings/SettingsView.qml", [](const QString&) { return QVariantMap(); }},
        // The transcript, the composer with its error notice, and the status line.
        {"qrc:/Tessal/qml/Workspace/WorkspaceContent.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Composer/ComposerView.qml", [](const QString&) { return QVariantMap(); }},
        // The conversation window, unavailable here (its following and side-chat modes are
        // shown below), and the side chat's composer with an error and an unsaved answer.
        {"qrc:/Tessal/qml/Conversations/ConversationWindowView.qml",
         [](const QString& hostile) {
             return QVariantMap{{"conversationID", hostile}};
         }},
        {"qrc:/Tessal/qml/Conversations/SideChatComposer.qml",
         [](const QString& hostile) {
             return QVariantMap{{"session", QVariantMap{{"draft", hostile},
                                                        {"isGenerating", false},
                                                        {"errorMessage", hostile},
                                                        {"hasUnsavedAnswer", true},
                                                        {"unsavedAnswer", hostile},
                                                        {"canSend", true},
                                                        {"sourceTitle", hostile},
                                                        {"connectionLine", hostile}}}};
         }},
        {"fixture:HostileControls.qml",
         [](const QString& hostile) {
             return QVariantMap{{"hostile", hostile}};
         }},
        {"qrc:/Tessal/qml/Composer/InferenceSelectionControl.qml", [](const QString&) { return QVariantMap(); }},
        // The agent's desktop tools: the overlay's badge and the live preview card.
        {"qrc:/Tessal/qml/AgentTools/ComputerActionBadge.qml",
         [](const QString& hostile) {
             return QVariantMap{{"title", hostile}};
         }},
        {"qrc:/Tessal/qml/AgentTools/ComputerPreviewCard.qml",
         [](const QString& hostile) {
             return QVariantMap{{"preview", QVariant::fromValue<QObject*>(new HostilePreview(hostile, qApp))}};
         }},
        {"qrc:/Tessal/qml/Composer/ComposerModelMenu.qml", [](const QString&) { return QVariantMap(); }},
        // The plug-ins screens' rows: a server's tool named with markup and a direction
        // override, a catalogue card, an installed connection, the customise sidebar and the
        // page searching for the text, and the Chrome card; a skill's row, and its page whose
        // SKILL.md holds an image and a Markdown image.
        {"qrc:/Tessal/qml/Plugins/PluginToolRow.qml",
         [](const QString& hostile) {
             return QVariantMap{{"name", QStringLiteral("<b>drop</b>\u202E") + hostile},
                                {"description", hostile},
                                {"hasDescription", true},
                                {"access", hostile}};
         }},
        {"qrc:/Tessal/qml/Plugins/PluginCatalogCard.qml",
         [](const QString& hostile) {
             return QVariantMap{{"title", hostile}, {"summary", hostile}};
         }},
        {"qrc:/Tessal/qml/Plugins/PluginInstalledRow.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"presentation", QVariant::fromValue<QObject*>(new TessalPluginsPresentationElement(qApp))},
                 {"profile",
                  QVariantMap{{"id", hostile}, {"name", hostile + QStringLiteral("\u202E")}, {"status", hostile}}}};
         }},
        {"qrc:/Tessal/qml/Plugins/CustomizeSidebar.qml",
         [](const QString&) {
             return QVariantMap{
                 {"presentation", QVariant::fromValue<QObject*>(new TessalPluginsPresentationElement(qApp))}};
         }},
        {"qrc:/Tessal/qml/Plugins/PluginsPage.qml",
         [](const QString& hostile) {
             auto* presentation = new TessalPluginsPresentationElement(qApp);
             presentation->setSearchQuery(hostile);
             return QVariantMap{{"presentation", QVariant::fromValue<QObject*>(presentation)}};
         }},
        {"qrc:/Tessal/qml/Plugins/ChromeConnectionCard.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Skills/SkillRow.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"name", hostile}, {"description", hostile}, {"sourceLabel", hostile}, {"path", hostile}};
         }},
        {"qrc:/Tessal/qml/Skills/SkillDetailView.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"skill", QVariantMap{{"name", hostile},
                                       {"source", hostile},
                                       {"scope", hostile},
                                       {"path", hostile + QStringLiteral("/SKILL.md")},
                                       {"truncated", true},
                                       {"preview", QStringLiteral("# ") + hostile + QStringLiteral("\n![x](") +
                                                       hostile + QStringLiteral(")\n<img src=x> ") + hostile}}},
                 {"presentation", QVariantMap()}};
         }},
        {"qrc:/Tessal/qml/Composer/QueuedMessagesView.qml", [](const QString&) { return QVariantMap(); }},
        // The composer's attachments: the add menu, the folder cards, the image strip with
        // its preview, and the context strip.
        {"qrc:/Tessal/qml/Composer/ComposerAddMenu.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Attachments/FolderAttachmentsView.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"folders",
                  QVariantList{QVariantMap{
                      {"id", hostile}, {"name", hostile}, {"included", 1}, {"skipped", 3}, {"isLimited", true}}}}};
         }},
        {"qrc:/Tessal/qml/Attachments/ScreenshotAttachmentsStrip.qml",
         [](const QString& hostile) {
             return QVariantMap{{"images", QVariantList{QVariantMap{{"id", hostile}, {"name", hostile}}}},
                                {"removable", true}};
         }},
        {"qrc:/Tessal/qml/Composer/ComposerContextStrip.qml",
         [](const QString& hostile) {
             return QVariantMap{{"projectMenuState", QVariantMap{{"label", hostile},
                                                                 {"toolTip", hostile},
                                                                 {"projectPath", hostile},
                                                                 {"folders", QVariantList()}}}};
         }},
        // The voice card in every phase and with an error, its texts hostile; the voice,
        // General and Plugins settings pages.
        {"qrc:/Tessal/qml/Voice/VoiceStatusView.qml",
         [](const QString& hostile) {
             return QVariantMap{{"voice", QVariantMap{{"phase", "idle"},
                                                      {"hasError", true},
                                                      {"errorMessage", hostile},
                                                      {"transcript", hostile},
                                                      {"isLiveConversation", false}}}};
         }},
        {"qrc:/Tessal/qml/Voice/VoiceStatusView.qml",
         [](const QString& hostile) {
             return QVariantMap{{"voice", QVariantMap{{"phase", "listening"},
                                                      {"hasError", false},
                                                      {"errorMessage", QString()},
                                                      {"transcript", hostile},
                                                      {"isLiveConversation", true}}}};
         }},
        {"qrc:/Tessal/qml/Voice/VoiceStatusView.qml",
         [](const QString& hostile) {
             return QVariantMap{{"voice", QVariantMap{{"phase", "speaking"},
                                                      {"hasError", false},
                                                      {"errorMessage", QString()},
                                                      {"transcript", hostile + QStringLiteral("\u202E")},
                                                      {"isLiveConversation", true}}}};
         }},
        {"qrc:/Tessal/qml/Settings/VoiceSettingsPage.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Settings/GeneralSettingsPage.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Settings/PluginsSettingsPage.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Settings/ComputerSettingsPage.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Models/LocalEngineCard.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Models/ModelManagerHeader.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Models/ModelManagerPage.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Models/ModelCatalogueCard.qml",
         [](const QString& hostile) {
             return QVariantMap{{"card", QVariantMap{{"tag", hostile},
                                                     {"title", hostile},
                                                     {"summary", hostile},
                                                     {"name", hostile},
                                                     {"installedName", hostile},
                                                     {"badge", hostile},
                                                     {"state", QStringLiteral("use")},
                                                     {"enabled", true}}}};
         }},
        {"qrc:/Tessal/qml/Models/DownloadProgress.qml",
         [](const QString& hostile) {
             return QVariantMap{{"progress", QVariantMap{{"status", hostile},
                                                         {"hasFraction", true},
                                                         {"fraction", 0.5},
                                                         {"percentText", hostile},
                                                         {"bytesText", hostile}}}};
         }},
        {"qrc:/Tessal/qml/Models/ModelFeatureNotice.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"notice", QVariantMap{{"unavailable", hostile},
                                        {"rows", QVariantList{QVariantMap{
                                                     {"title", hostile}, {"status", hostile}, {"reason", hostile}}}}}},
                 {"isExpanded", true}};
         }},
        {"qrc:/Tessal/qml/Transcript/MessageView.qml",
         [](const QString& hostile) {
             return QVariantMap{{"role", QStringLiteral("user")}, {"content", hostile}};
         }},
        {"qrc:/Tessal/qml/Transcript/MessageView.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"role", QStringLiteral("assistant")},
                 {"content", hostile + QStringLiteral("\n## ") + hostile + QStringLiteral("\n- ") + hostile +
                                 QStringLiteral("\n```") + hostile + QStringLiteral("\n") + hostile +
                                 QStringLiteral("\n```\n[") + hostile + QStringLiteral("](file:///etc/passwd)")},
                 {"activityTitle", hostile}};
         }},
        {"qrc:/Tessal/qml/Transcript/MessageView.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"role", QStringLiteral("user")}, {"content", hostile}, {"developmentTaskFilename", hostile}};
         }},
        // A website analysis's reply: page addresses and titles from the web in its appendix.
        {"qrc:/Tessal/qml/Transcript/MessageView.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"role", QStringLiteral("assistant")},
                 {"content",
                  QStringLiteral("[") + hostile +
                      QStringLiteral("](https://site.test/a)\n\n## Pages analyzed\n\n- <https://site.test/") + hostile +
                      QStringLiteral(">\n\n## Pages that could not be read\n\n- <") + hostile + QStringLiteral(">")},
                 {"activityTitle", QStringLiteral("Reading a source")}};
         }},
        {"qrc:/Tessal/qml/Transcript/CodeBlock.qml",
         [](const QString& hostile) {
             return QVariantMap{{"code", hostile}, {"language", hostile}};
         }},
        {"qrc:/Tessal/qml/Models/ModelFeatureNotice.qml",
         [](const QString&) {
             return QVariantMap{{"isExpanded", true}};
         }},
        {"qrc:/Tessal/qml/Models/ModelScoreLabel.qml", [](const QString&) { return QVariantMap(); }},
        // The model manager's connections list (its removal question opened below), the
        // import by link (a discovery and a failure run below), the custom tag, the other
        // installed models, the built-in settings and the notices; a settings row.
        {"qrc:/Tessal/qml/Models/ModelConnectionsView.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Models/ModelSourceSection.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Models/CustomModelSection.qml",
         [](const QString& hostile) {
             return QVariantMap{{"tag", hostile}};
         }},
        {"qrc:/Tessal/qml/Models/OtherInstalledModelRow.qml",
         [](const QString& hostile) {
             return QVariantMap{{"row", QVariantMap{{"name", hostile}, {"details", hostile}, {"selected", false}}}};
         }},
        {"qrc:/Tessal/qml/Models/OtherInstalledModelRow.qml",
         [](const QString& hostile) {
             return QVariantMap{
                 {"row", QVariantMap{{"name", hostile}, {"details", hostile}, {"selected", true}, {"score", 12.5}}}};
         }},
        {"qrc:/Tessal/qml/Models/BuiltinModelSettingsSection.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Models/ManagerNotice.qml",
         [](const QString& hostile) {
             return QVariantMap{{"text", hostile}, {"symbol", hostile}};
         }},
        {"qrc:/Tessal/qml/Models/AutomaticSelectionBlock.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Settings/SettingsRow.qml",
         [](const QString& hostile) {
             return QVariantMap{{"title", hostile}, {"detail", hostile}};
         }},
        // The Billing page, a balance card with and without a balance, and the key backup's row.
        {"qrc:/Tessal/qml/Balances/BillingSettingsPage.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Balances/BillingConnectionCard.qml",
         [](const QString& hostile) {
             return QVariantMap{{"entry", QVariantMap{{"id", hostile},
                                                      {"name", hostile},
                                                      {"badge", hostile},
                                                      {"hasSnapshot", true},
                                                      {"scope", hostile},
                                                      {"updated", hostile},
                                                      {"explanation", hostile},
                                                      {"refreshing", true},
                                                      {"canRefresh", false},
                                                      {"hasBilling", true}}}};
         }},
        {"qrc:/Tessal/qml/Balances/BillingConnectionCard.qml",
         [](const QString& hostile) {
             return QVariantMap{{"entry", QVariantMap{{"name", hostile},
                                                      {"badge", hostile},
                                                      {"hasSnapshot", false},
                                                      {"explanation", hostile},
                                                      {"canRefresh", true}}}};
         }},
        {"qrc:/Tessal/qml/Balances/LocalAuthenticationRow.qml", [](const QString&) { return QVariantMap(); }},
        {"qrc:/Tessal/qml/Sidebar/SidebarView.qml", [](const QString&) { return QVariantMap(); }},
        // The workspace's panels: a project file named and holding markup, a diff with it.
        {"qrc:/Tessal/qml/Inspector/ProjectInspector.qml",
         [](const QString&) {
             return QVariantMap{{"changeCount", 3}};
         }},
        {"qrc:/Tessal/qml/Inspector/ProjectChangesView.qml",
         [](const QString& hostile) {
             const QVariantMap change{{"path", hostile + QStringLiteral(".md")},
                                      {"before", hostile},
                                      {"after", QStringLiteral("<b>") + hostile},
                                      {"unifiedDiff", QStringLiteral("--- a/x\n+++ b/x\n@@ -1 +1 @@\n-<b>") + hostile +
                                                          QStringLiteral("\n+") + hostile + QStringLiteral("\n")}};
             return QVariantMap{
                 {"changes",
                  QVariantList{change, QVariantMap{{"path", hostile}, {"after", hostile}, {"unifiedDiff", hostile}}}}};
         }},
        {"qrc:/Tessal/qml/Inspector/ProjectChangesView.qml",
         [](const QString& hostile) {
             const QVariantMap change{
                 {"path", hostile}, {"before", hostile}, {"after", hostile}, {"unifiedDiff", hostile}};
             return QVariantMap{{"changes", QVariantList{change}}, {"diffMode", QStringLiteral("Before")}};
         }},
        {"qrc:/Tessal/qml/Inspector/CommandOutputPanel.qml", [](const QString&) { return QVariantMap(); }},
        // The Files list (then its preview) and the Activity tab over the inspector below.
        {"fixture:InspectorTabsFixture.qml", [](const QString&) { return QVariantMap(); }},
        // The task overview of the chat below: its project's outputs, helpers and images.
        {"fixture:TaskOverviewFixture.qml", [](const QString&) { return QVariantMap(); }},
        // The tracked reply of the chat below: its timeline and helpers.
        {"qrc:/Tessal/qml/Activity/ActivityPanel.qml", [](const QString&) { return QVariantMap(); }},
        // A reply's work summary: live with its digest, stopped with its status, and unfolded.
        {"qrc:/Tessal/qml/Activity/ResponseActivityView.qml",
         [](const QString& hostile) {
             return QVariantMap{{"activity", hostileActivity(hostile, ResponseActivity::State::working)},
                                {"isStreaming", true},
                                {"response", hostile},
                                {"messageID", hostile}};
         }},
        {"qrc:/Tessal/qml/Activity/ResponseActivityView.qml",
         [](const QString& hostile) {
             return QVariantMap{{"activity", hostileActivity(hostile, ResponseActivity::State::stopped)},
                                {"response", hostile},
                                {"isTimelineExpanded", true}};
         }},
        // The approval alert and the question card, both shown.
        {"fixture:ActivityAlertsFixture.qml",
         [](const QString& hostile) {
             const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
             const QVariantList options{
                 QVariantMap{{"label", QStringLiteral("R&D") + hostile}, {"description", hostile}},
                 QVariantMap{{"label", hostile}, {"description", QString()}}};
             return QVariantMap{
                 {"approval", QVariantMap{{"id", hostile},
                                          {"title", hostile},
                                          {"details", hostile + QStringLiteral("\x1b[31m \u202E")},
                                          {"confirm", hostile},
                                          {"destructive", true}}},
                 {"request",
                  QVariantMap{{"id", id},
                              {"questions", QVariantList{QVariantMap{
                                                {"id", hostile}, {"question", hostile}, {"options", options}}}}}},
                 {"currentRequestID", id}};
         }},
        {"fixture:ProjectAccessFixture.qml",
         [](const QString& hostile) {
             return QVariantMap{{"workspacePath", hostile}, {"isPlan", true}};
         }},
        {"fixture:ConnectionEditorFixture.qml",
         [](const QString& hostile) {
             return QVariantMap{{"hostile", hostile}};
         }},
        // The composer's project button and its menu of source folders, one a folder
        // named by the hostile text.
        {"qrc:/Tessal/qml/Composer/ComposerProjectMenu.qml",
         [](const QString& hostile) {
             const QVariantList folders{
                 QVariantMap{{"path", hostile}, {"label", hostile}, {"checked", true}, {"enabled", true}},
                 QVariantMap{{"path", "/w/R&D"}, {"label", "R&D"}, {"checked", false}, {"enabled", false}}};
             return QVariantMap{
                 {"menuState",
                  QVariantMap{
                      {"label", hostile}, {"toolTip", hostile}, {"projectPath", hostile}, {"folders", folders}}}};
         }},
        {"qrc:/Tessal/qml/Activity/ActivityToolsView.qml",
         [](const QString& hostile) {
             const QVariantMap entry{{"id", hostile}, {"title", hostile}, {"toolTip", hostile}, {"symbol", hostile}};
             return QVariantMap{
                 {"isExpanded", true},
                 {"block",
                  QVariantMap{
                      {"id", hostile}, {"summary", hostile}, {"isCurrent", true}, {"entries", QVariantList{entry}}}}};
         }},
        // A scheduled task's card and its editor: title, prompt, folder, zone and detail
        // from outside.
        {"qrc:/Tessal/qml/Schedules/ScheduledTaskCard.qml",
         [](const QString& hostile) {
             QVariantMap card;
             for (const char* key :
                  {"id", "title", "prompt", "status", "recurrence", "mode", "timeZone", "workspacePath", "nextRun",
                   "lastRunState", "lastRunStarted", "detail", "resultID", "pauseResume"})
                 card[key] = hostile;
             card["hasLastRun"] = true;
             card["detailIsWarning"] = true;
             card["showsPauseResume"] = true;
             return QVariantMap{{"card", card}};
         }},
        {"qrc:/Tessal/qml/Schedules/ScheduledTaskEditorForm.qml",
         [](const QString& hostile) {
             const std::string text = hostile.toStdString();
             TessalScheduledTask task(
                 Uuid::random(),
                 TessalScheduledTaskDefinition(
                     text, "<b>bold</b> \u202Eevil " + text,
                     TessalScheduledTaskContext(
                         text, TessalScheduledTaskMode::agent,
                         TessalScheduledModelSelection(Uuid::random(), text, false, AgentEffort::automatic), text)),
                 TessalTaskSchedule(Date::now(), TessalTaskRecurrence::daily, "R&D<b>"),
                 TessalScheduledTaskProgress(true));
             auto* editor = new TessalScheduledTaskEditor(
                 task, std::nullopt, task.definition.context, [](const TessalScheduledTask&) { return false; }, nullptr,
                 QCoreApplication::instance());
             editor->save();
             return QVariantMap{{"editor", QVariant::fromValue<QObject*>(editor)}, {"title", hostile}};
         }},
        // A notification row: a chat's title, preview and project from outside, with its
        // warning shown.
        {"qrc:/Tessal/qml/Notifications/NotificationRow.qml",
         [](const QString& hostile) {
             QVariantMap entry;
             for (const char* key : {"key", "title", "preview", "projectName", "kindTitle", "kindIcon", "timeText"})
                 entry[key] = hostile;
             entry["isRead"] = false;
             entry["isLive"] = false;
             entry["isSelected"] = false;
             entry["isWarning"] = true;
             return QVariantMap{{"entry", entry}, {"openingBlocked", true}, {"blockedText", hostile}};
         }},
    };
    return views;
}

// Bytes of an image that decodes.
std::string pngImage() {
    QImage image(16, 12, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The open project's inspector: a file named `hostile`.md and one under a folder, a
// change of the first and a created file "R&D<b>.txt", and the run's recorded steps.
void fillInspectorState(AppModel& model, const QString& hostile, const Uuid& conversationID) {
    const std::string text = hostile.toStdString();
    auto* inspector = model.workspace()->inspector();
    inspector->developmentFiles = {{text + ".md", 3}, {"docs/" + text, 5}};
    inspector->developmentChanges = {
        {Uuid::random(), text + ".md", "<b>" + text, text,
         "--- a/x\n+++ b/x\n@@ -1 +1 @@\n-<b>" + text + "\n+" + text + "\n"},
        {Uuid::random(), "R&D<b>.txt", std::nullopt, text, "@@ -0,0 +1 @@\n+" + text + "\n"}};
    inspector->beginDevelopmentOutput(conversationID, model.selectedConversationID());
    using Kind = DevelopmentEvent::Kind;
    for (const auto kind : {Kind::status, Kind::assistant, Kind::toolStarted, Kind::fileChanged, Kind::commandStarted,
                            Kind::commandFinished}) {
        inspector->record(DevelopmentEvent(kind, text, text, text + ".md", "\x1b[31m" + text + "\u202E"));
    }
    inspector->publish();
}

// A chat titled `hostile`, with `hostile` as its message, reply, draft, status and error,
// working in a project folder named from outside, with two images ("R&D<b>", which
// decodes, and `hostile`, which does not) and a helper named `hostile`.
void fillSendingState(AppModel& model, const QString& hostile) {
    const std::string text = hostile.toStdString();
    model.composer()->setMode(ComposerMode::chat);
    model.workspace()->state()->setWorkspaceURL(std::filesystem::path("/work/" + hostile.left(200).toStdString()));
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = text;
    submission.draft.prompt = text;
    submission.draft.images = {TessalImageAttachment(Uuid::random(), "R&D<b>", "image/png", pngImage()),
                               TessalImageAttachment(Uuid::random(), text, "image/png", text)};
    const auto started = model.sending()->beginConversationResponse(submission);
    ASSERT_TRUE(started);
    const Uuid conversationID = started->identity.conversationID;
    const Uuid messageID = started->identity.messageID;
    model.sending()->appendToken(text, conversationID, messageID);
    model.sending()->recordActivity(text, text, conversationID, messageID);
    model.activity()->recordSubagentEvent(
        TessalSubagentEvent(TessalSubagentIdentity(Uuid::random(), text + "\u202E", text, "<b>" + text),
                            TessalSubagentUpdate::started(), Date::now()),
        conversationID, messageID);
    model.activity()->openActivity(conversationID, messageID, std::nullopt, std::nullopt);
    fillInspectorState(model, hostile, conversationID);
    // Two queued follow-ups with the same text, for the queue list above the composer.
    for (int i = 0; i < 2; ++i) {
        model.composer()->setDraft(text);
        EXPECT_FALSE(model.sending()->prepareConversationSubmission());
    }
    ASSERT_EQ(model.selectedConversation()->queuedMessages->size(), 2u);
    model.composer()->setDraft(text);
    model.setStatusMessage(text);
    model.setErrorMessage(text);
}

// The sidebar with `hostile` as a folder, a project's name, a chat's title and project
// folder, and the search text; beside them a folder "<b>x</b>" and a project "R&D"
// whose chat's path holds a direction override.
void fillSidebarState(AppModel& model, const QString& hostile) {
    const std::string text = hostile.toStdString();
    model.sidebar()->changeSidebar([&](SidebarOrganization& organization) {
        const auto folder = organization.createFolder("<b>x</b>");
        organization.createFolder("Top", folder);
        organization.createFolder("<b>Work</b>", folder);
        organization.updateProject("/work/R&D", "R&D", {"/work/R&D"});
        organization.setProjectExpanded("/work/R&D", true);
    });
    // Names past the organisation's limits are refused there; the chat keeps them.
    model.sidebar()->changeSidebar(
        [&](SidebarOrganization& organization) { organization.createFolder("<b>Work</b>\u202E"); });
    model.sidebar()->changeSidebar([&](SidebarOrganization& organization) { organization.createFolder(text); });
    model.sidebar()->changeSidebar([&](SidebarOrganization& organization) {
        organization.updateProject("/work/hostile", text, {"/work/hostile"});
    });
    for (const auto& chat : model.chatList()->chats())
        if (chat.projectPath == "/work/R&D") model.sidebar()->toggleSidebarPin(SidebarItem::conversation(chat.id));
    model.sidebar()->state()->setSidebarSearchText({});
}

// Chats titled `hostile`: one loose, its project folder holding a direction override,
// one in the project "R&D", pinned and unread.
std::vector<Conversation> hostileChats(const QString& hostile) {
    std::vector<Conversation> chats(2);
    for (auto& chat : chats) {
        chat.id = Uuid::random();
        chat.title = hostile.toStdString();
        chat.updatedAt = Date::now();
        chat.isUnread = true;
    }
    chats[0].projectPath = "/work/\u202Eevil/" + hostile.left(200).toStdString();
    chats[0].workspacePath = chats[0].projectPath;
    chats[1].projectPath = "/work/R&D";
    chats[1].workspacePath = "/work/R&D";
    return chats;
}

void openMenu(QQuickWindow* window, const char* name) {
    QObject* menu = findNamed(window, QString::fromLatin1(name));
    ASSERT_NE(menu, nullptr) << name;
    QMetaObject::invokeMethod(menu, "open");
}

// The import by link after a discovery that found models named `hostile` and one named
// as an image from `port`, then after a failure whose sentence holds markup.
void discoverHostileModels(QQuickItem* item, StandInDownloads& downloads, const QString& hostile, quint16 port) {
    auto* section = qobject_cast<TessalModelSourceSection*>(item->property("controller").value<QObject*>());
    ASSERT_NE(section, nullptr);
    // Discovery waits while a transfer runs.
    const bool transfer = downloads.active;
    downloads.setTransfer(false, downloads.tag);
    const std::string text = hostile.toStdString();
    ModelSourceVariant named{text, text, text, std::nullopt, text, text, 5};
    ModelSourceVariant image{"image",      QStringLiteral("<img src=http://127.0.0.1:%1/m>").arg(port).toStdString(),
                             std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt,
                             std::nullopt};
    const std::vector<std::exception_ptr> outcomes{
        nullptr, std::make_exception_ptr(ModelProviderError::invalidSettings(
                     "<b>Server</b> error: <img src=http://127.0.0.1:" + std::to_string(port) + "/e> " + text))};
    for (const auto& failure : outcomes) {
        section->setDiscover([named, image, failure](const std::string&, const std::string&) {
            if (failure) std::rethrow_exception(failure);
            return std::vector<ModelSourceVariant>{named, image};
        });
        section->editLink(QStringLiteral("https://example.com/") + hostile + QStringLiteral(".gguf"));
        section->discover();
        EXPECT_TRUE(processEventsUntil([section] { return !section->isDiscovering(); }));
        EXPECT_TRUE(ViewHarness::render(*item->window()));
        if (!failure) {
            section->selectVariant(1);
            EXPECT_TRUE(ViewHarness::render(*item->window()));
        }
    }
    downloads.setTransfer(transfer, downloads.tag);
}

// The inspector's file preview: a file named `hostile`.md holding `hostile`; then back.
void showFilePreview(AppModel& model, QQuickItem* item, const QString& hostile) {
    auto* inspector = model.workspace()->inspector();
    inspector->selectedProjectFilePath = hostile.toStdString() + ".md";
    inspector->projectFilePreview = (hostile + QStringLiteral("\n<img src=x>\x1b[31m\u202E")).toStdString();
    inspector->publish();
    EXPECT_TRUE(ViewHarness::render(*item->window()));
    inspector->selectedProjectFilePath.reset();
    inspector->projectFilePreview.clear();
    inspector->publish();
}

// Whether the open preview of the overview `popup` is decoded or has failed: an image
// still loading has status 2 (Image.Loading), one with no source is 0 (Image.Null).
bool previewSettled(QObject* popup) {
    auto* content = qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>());
    std::vector<QQuickItem*> items{content};
    bool opened = false;
    while (!items.empty()) {
        QQuickItem* item = items.back();
        items.pop_back();
        if (!item) continue;
        if (item->objectName() == QLatin1String("sourcePreview") && !item->property("source").toUrl().isEmpty()) {
            const int status = item->property("status").toInt();
            if (status == 0 || status == 2) return false;
            opened = true;
        }
        for (QQuickItem* child : item->childItems()) items.push_back(child);
    }
    return opened;
}

// The overview with every image listed and each preview open in turn; then, with no chat
// selected and a working mode, the open folder's outputs; then back as it was.
void showOverviewStates(AppModel& model, QQuickItem* item) {
    QObject* popup = item->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    popup->setProperty("showsAllSources", true);
    const QVariantList sources = findNamed(popup, QStringLiteral("taskOverviewState"))->property("sources").toList();
    EXPECT_EQ(sources.size(), 2);
    for (const QVariant& source : sources) {
        popup->setProperty("selectedSourceID", source.toMap().value(QStringLiteral("id")));
        // Until the worker has decoded the preview, or failed to.
        EXPECT_TRUE(processEventsUntil([popup] { return previewSettled(popup); }));
        EXPECT_TRUE(ViewHarness::render(*item->window()));
    }
    const auto chat = model.selectedConversationID();
    model.setSelectedChatID(std::nullopt);
    ASSERT_TRUE(model.composer()->setMode(ComposerMode::agent));
    EXPECT_TRUE(ViewHarness::render(*item->window()));
    ASSERT_TRUE(model.composer()->setMode(ComposerMode::chat));
    model.setSelectedChatID(chat);
}

// The top-level window named `name`, if one is open.
QQuickWindow* sheetWindow(const char* name) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QLatin1String(name)) return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

// Opens the sidebar's menus (the chat menu with its Section and Copy submenus, a folder's
// and a project's), then its name sheet, project editor, archived chats and popover.
void showSidebarMenusAndSheets(ViewHarness& views, QQuickItem* sidebar, AppModel& model) {
    auto* state = qobject_cast<TessalSidebarViewState*>(sidebar->property("viewState").value<QObject*>());
    ASSERT_NE(state, nullptr);
    QQuickWindow* window = sidebar->window();
    ASSERT_FALSE(model.chatList()->chats().empty());
    ASSERT_FALSE(model.sidebar()->state()->sidebarOrganization().folders().empty());
    const auto chatID = QString::fromStdString(model.chatList()->chats().front().id.text());
    const auto folderID =
        QString::fromStdString(model.sidebar()->state()->sidebarOrganization().folders().front().id.text());
    const std::pair<const char*, QVariant> menus[] = {
        {"openChatMenu", chatID}, {"openFolderMenu", folderID}, {"openProjectMenu", QStringLiteral("/work/R&D")}};
    const char* submenus[][2] = {
        {"chatMenuSection", "chatMenuCopy"}, {"folderMenuMoveTo", nullptr}, {"projectMenuSection", nullptr}};
    const char* names[] = {"chatMenuActions", "folderMenu", "projectMenu"};
    for (std::size_t i = 0; i < std::size(menus); ++i) {
        QMetaObject::invokeMethod(sidebar, menus[i].first, Q_ARG(QVariant, menus[i].second),
                                  Q_ARG(QVariant, QVariant()));
        EXPECT_TRUE(ViewHarness::render(*window)) << menus[i].first;
        for (const char* submenu : submenus[i]) {
            if (!submenu) continue;
            openMenu(window, submenu);
            EXPECT_TRUE(ViewHarness::render(*window)) << submenu;
        }
        QMetaObject::invokeMethod(findNamed(window, QString::fromLatin1(names[i])), "close");
    }
    state->requestRenameChat(chatID);
    state->setEditingProject(QStringLiteral("/work/R&D"));
    model.conversations()->actions()->archiveChat(model.chatList()->chats().front().id);
    state->setShowsArchivedChats(true);
    waitUntil(
        [] {
            for (const char* name : {"sidebarNameEditor", "projectEditorWindow", "archivedChatsWindow"})
                if (!sheetWindow(name)) return false;
            return true;
        },
        "the name sheet, project editor and archived chats");
    for (const char* name : {"sidebarNameEditor", "projectEditorWindow", "archivedChatsWindow"}) {
        QQuickWindow* sheet = sheetWindow(name);
        ASSERT_NE(sheet, nullptr) << name;
        EXPECT_TRUE(ViewHarness::render(*sheet)) << name;
    }
    state->setNameRequest({});
    state->setEditingProject({});
    state->setShowsArchivedChats(false);
    model.sidebar()->restoreSidebarConversation(model.chatList()->chats().front().id);
    for (const char* path : {"/work/R&D", "/work/hostile"}) {
        QQuickItem* card = views.load(QStringLiteral("qrc:/Tessal/qml/Sidebar/ProjectInfoCard.qml"),
                                      {{"viewState", QVariant::fromValue<QObject*>(state)}, {"path", path}});
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(ViewHarness::render(*card->window()));
    }
    processEventsFor(20);
}

// The conversation window following the chat whose reply streams (its answer also holding
// a Markdown image from `port` and markup), then a side chat from that chat with a hostile
// draft. A side chat needs a connected model; the walk's own stays as it was.
void showConversationWindowModes(ViewHarness& views, AppModel& model, StandInModelSelection& selection,
                                 const QString& hostile, quint16 port) {
    const Conversation* chat = model.selectedConversation();
    ASSERT_TRUE(chat && !chat->messages.empty());
    const Uuid chatID = chat->id;
    model.sending()->appendToken("\n\n![w](http://127.0.0.1:" + std::to_string(port) + "/w.png) <b>R&D</b>", chatID,
                                 chat->messages.back().id);
    const QString url = QStringLiteral("qrc:/Tessal/qml/Conversations/ConversationWindowView.qml");
    QQuickItem* following = views.load(url, {{"conversationID", QString::fromStdString(chatID.text())}});
    ASSERT_NE(following, nullptr);
    EXPECT_EQ(following->property("mode").toString(), QStringLiteral("following"));
    EXPECT_TRUE(ViewHarness::render(*following->window()));

    const auto client = selection.builtinClient();
    const bool connected = selection.isConnected();
    selection.setBuiltinClient(std::make_shared<ListedConnectionProvider>());
    selection.setIsConnected(true);
    const auto side = model.sideChats()->newSideChat(chatID);
    selection.setIsConnected(connected);
    selection.setBuiltinClient(client);
    ASSERT_TRUE(side) << model.workspaceErrorMessage().toStdString();
    model.sideChats()->windows()->session(*side)->setDraft(hostile.toStdString());
    QQuickItem* sideChat = views.load(url, {{"conversationID", QString::fromStdString(side->text())}});
    ASSERT_NE(sideChat, nullptr);
    EXPECT_EQ(sideChat->property("mode").toString(), QStringLiteral("sideChat"));
    EXPECT_TRUE(ViewHarness::render(*sideChat->window()));
}

// The views are shown in this many shares, each its own test entry, and the windows in two
// more (the main window; a chat's window and the settings window); a view's share is its
// row's index modulo the count, so that a new row needs no other change.
constexpr std::size_t viewShares = 8;
constexpr std::size_t mainWindowShare = viewShares;
constexpr std::size_t otherWindowsShare = viewShares + 1;

// Whether the view shows the sidebar's rows, which change while searching.
bool showsSidebar(const HostileView& view) { return std::strstr(view.url, "/Sidebar/") != nullptr; }

// Shows the views of `share` with `hostile` in every text that comes from outside; only
// those showing the sidebar when `sidebarOnly`.
void showViews(ViewHarness& views, ShellModel& shell, const QString& hostile, quint16 port, std::size_t share,
               bool sidebarOnly) {
    AppModel& model = *shell.model;
    StandInDownloads& downloads = *shell.downloads;
    for (std::size_t index = share; index < hostileViews().size(); index += viewShares) {
        const auto& view = hostileViews()[index];
        if (sidebarOnly && !showsSidebar(view)) continue;
        const QString url = QString::fromLatin1(view.url).startsWith("fixture:")
                                ? fixture(view.url + std::strlen("fixture:"))
                                : QString::fromLatin1(view.url);
        QQuickItem* item = views.load(url, view.properties(hostile));
        ASSERT_NE(item, nullptr) << view.url;
        item->window()->setTitle(hostile);
        EXPECT_TRUE(ViewHarness::render(*item->window())) << view.url;
        // Command output with escapes and a direction override, as it came.
        if (item->objectName() == QLatin1String("commandOutputPanel")) {
            QMetaObject::invokeMethod(item, "appendOutput",
                                      Q_ARG(QVariant, QStringLiteral("\x1b[31m$ printf\r\n\u202E") + hostile));
            EXPECT_TRUE(ViewHarness::render(*item->window())) << view.url;
        }
        if (item->objectName() == QLatin1String("modelSourceSection"))
            discoverHostileModels(item, downloads, hostile, port);
        // The removal question of the connection named from outside.
        if (item->objectName() == QLatin1String("modelConnectionsView")) {
            const auto removes = findVisibleNamed(item, QStringLiteral("connectionRemove"));
            ASSERT_FALSE(removes.empty());
            QMetaObject::invokeMethod(removes.front(), "clicked");
            EXPECT_TRUE(ViewHarness::render(*item->window())) << view.url;
        }
        // The settings fields, open and holding the text.
        if (item->objectName() == QLatin1String("builtinModelSettings")) {
            auto* section =
                qobject_cast<TessalBuiltinModelSettingsSection*>(item->property("controller").value<QObject*>());
            ASSERT_NE(section, nullptr);
            section->setExpanded(true);
            section->fields()->setContextTokens(hostile);
            section->fields()->setTemperature(hostile);
            section->apply();
            EXPECT_TRUE(ViewHarness::render(*item->window())) << view.url;
        }
        if (item->objectName() == QLatin1String("inspectorTabsFixture")) showFilePreview(model, item, hostile);
        if (item->objectName() == QLatin1String("sidebarView")) showSidebarMenusAndSheets(views, item, model);
        if (item->objectName() == QLatin1String("taskOverviewFixture")) showOverviewStates(model, item);
        if (item->objectName() == QLatin1String("conversationWindowView"))
            showConversationWindowModes(views, model, *shell.selection, hostile, port);
        // The queued message's options menu, open.
        if (item->objectName() == QLatin1String("queuedMessages")) {
            openMenu(item->window(), "queuedMessageMenu");
            EXPECT_TRUE(ViewHarness::render(*item->window())) << view.url;
        }
        // The popover and the model menu, open.
        if (item->objectName() == QLatin1String("inferenceSelectionButton") ||
            item->objectName() == QLatin1String("composerModelMenuButton") ||
            item->objectName() == QLatin1String("composerProjectMenu")) {
            QMetaObject::invokeMethod(item, "clicked");
            EXPECT_TRUE(ViewHarness::render(*item->window())) << view.url;
        }
    }
}

// The hand-off sheet over the main window with its pickers open: a project named as an
// image from `port` in a folder whose path holds markup, the chat's hostile title, and a
// request of 10,000 characters.
void showHandoffSheet(ShellModel& shell, const QString& hostile, quint16 port) {
    AppModel& model = *shell.model;
    const auto folder = shell.folder.path() / "<b>src</b>&\u202E";
    std::filesystem::create_directories(folder);
    const std::string name = "<img src=http://127.0.0.1:" + std::to_string(port) + "/h>";
    model.sidebar()->changeSidebar([&](SidebarOrganization& organization) {
        organization.updateProject(folder.string(), name, {folder.string()});
    });
    ASSERT_FALSE(model.chatList()->chats().empty());
    model.handoff()->flow()->setChatHandoffPresentation(TessalChatHandoffPresentation{
        model.chatList()->chats().front().id, std::string(10'000, 'x') + hostile.toStdString(), std::nullopt, false});
    waitUntil([] { return sheetWindow("chatHandoffSheet") != nullptr; }, "the hand-off sheet");
    QQuickWindow* sheet = sheetWindow("chatHandoffSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(ViewHarness::render(*sheet));
    for (const char* picker : {"handoffProjectPicker", "handoffFolderPicker", "handoffChatPicker"}) {
        QObject* combo = findNamed(sheet, QString::fromLatin1(picker));
        ASSERT_NE(combo, nullptr) << picker;
        QMetaObject::invokeMethod(combo->property("popup").value<QObject*>(), "open");
        EXPECT_TRUE(ViewHarness::render(*sheet)) << picker;
    }
    model.handoff()->flow()->setChatHandoffPresentation(std::nullopt);
    processEventsFor(20);
}

// Shows the main window with its menus open and the hand-off sheet, or a chat's window and
// the settings window, each titled `hostile`.
void showWindows(ViewHarness& views, ShellModel& shell, const QString& hostile, quint16 port, bool mainWindow) {
    if (mainWindow) {
        ASSERT_TRUE(views.windows().showMainWindow());
        QQuickWindow* main = views.windows().mainWindow();
        main->setTitle(hostile);
        openMenu(main, "applicationMenu");
        openMenu(main, "railAdvancedMenu");
        EXPECT_TRUE(ViewHarness::render(*main));
        openMenu(main, "fileMenu");
        EXPECT_TRUE(ViewHarness::render(*main));
        showHandoffSheet(shell, hostile, port);
        return;
    }
    views.windows().openConversation(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    QQuickWindow* conversation =
        views.windows().conversationWindow(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    ASSERT_NE(conversation, nullptr);
    conversation->setTitle(hostile);
    EXPECT_TRUE(ViewHarness::render(*conversation));

    views.windows().openSettings();
    ASSERT_NE(views.windows().settingsWindow(), nullptr);
    views.windows().settingsWindow()->setTitle(hostile);
    EXPECT_TRUE(ViewHarness::render(*views.windows().settingsWindow()));
}

// One walk with one hostile name, through one share of the views (`share` < viewShares)
// or of the windows.
struct HostileWalk {
    std::size_t share;
    std::size_t name;
};

class HostileText : public ::testing::TestWithParam<HostileWalk> {
protected:
    LoopbackListener listener;
};

class HostileEditorText : public ::testing::Test {
protected:
    LoopbackListener listener;
};

TEST_P(HostileText, EveryViewShowsHostileNamesWithoutARequest) {
    const std::size_t share = GetParam().share;
    const auto names = hostileNames(listener.port());
    ASSERT_EQ(names.size(), hostileNameCount);
    {
        const QString& hostile = names[GetParam().name];
        ShellModel shell(hostileChats(hostile));
        shell.selection->label = hostile;
        // A model and a connection named from outside, in the label, the menu and the card.
        shell.selection->setModels({LocalModel{hostile.toStdString(), 1, std::nullopt, std::nullopt, std::nullopt},
                                    LocalModel{"qwen3:4b", 1, std::nullopt, std::nullopt, std::nullopt}});
        shell.selection->setAutomaticModelSelection(false);
        shell.selection->setSelectedModel(hostile.toStdString());
        ModelConnectionProfile connection;
        connection.id = Uuid::random();
        connection.name = (hostile + QStringLiteral("<b>R&D</b>\u202E")).toStdString();
        // A DeepSeek address gives it a card on the Billing page too.
        connection.endpoint = "https://api.deepseek.com";
        shell.selection->replaceConfiguredProvider(nullptr, {connection});
        shell.downloads->setTransfer(true, hostile);
        // A server's error and status sentences holding markup, under the connections.
        shell.selection->setConnectionError(
            QStringLiteral("<b>Server</b> said <img src=http://127.0.0.1:%1/s> ").arg(listener.port()).toStdString() +
            hostile.toStdString());
        shell.selection->setConnectionStatus(hostile.toStdString());
        // The settings window opens on the model manager's page.
        shell.model->navigation()->setSettingsSection(TessalAppNavigationState::SettingsSection::models);
        ScopedLocalization localization;
        ViewHarness views(*shell.model, localization.get());
        fillSendingState(*shell.model, hostile);
        fillSidebarState(*shell.model, hostile);
        fillDesktopToolsState(*shell.model, hostile);
        const auto show = [&](bool sidebarOnly) {
            if (share < viewShares)
                showViews(views, shell, hostile, listener.port(), share, sidebarOnly);
            else if (share == mainWindowShare || !sidebarOnly)
                showWindows(views, shell, hostile, listener.port(), share == mainWindowShare);
        };
        show(false);
        // The sidebar's rows again while searching for the hostile text.
        shell.model->sidebar()->state()->setSidebarSearchText(hostile.toStdString());
        show(true);
        // A request the views made would arrive within this time; there is no event to
        // wait on for one that must not come.
        processEventsFor(200);
        EXPECT_EQ(views.refusedRequests(), 0);
    }
    EXPECT_EQ(listener.connections(), 0);
}

// What a server sends the connection editor: the discovered models' names, sizes and
// precisions, and the sentence of its failure, each with markup; the connection's name
// with markup and a direction override. The form and its open pickers show them as text.
TEST_F(HostileEditorText, TheConnectionEditorShowsServerTextsWithoutARequest) {
    const QString image = QStringLiteral("<img src=http://127.0.0.1:%1/m>").arg(listener.port());
    ShellModel shell;
    auto provider = std::make_shared<ListedConnectionProvider>();
    provider->listed = {LocalModel{image.toStdString(), 1, image.toStdString(), image.toStdString(), std::nullopt},
                        LocalModel{"qwen3:4b", 1, std::nullopt, "<b>Q4</b>", std::nullopt}};
    provider->chatError = "<b>Server</b> said no: " + image.toStdString();
    *shell.connectionProvider = provider;
    ScopedLocalization localization;
    std::unique_ptr<QObject> ownedEditor{shell.model->models()->connections()->makeConnectionEditor(nullptr)};
    auto& editor = *static_cast<TessalModelConnectionEditor*>(ownedEditor.get());
    ViewHarness views(*shell.model, localization.get());
    ASSERT_TRUE(editor.beginNew(QStringLiteral("server")));
    editor.setName(QStringLiteral("<b>R&D</b>\u202E"));
    editor.setEndpoint(QStringLiteral("http://127.0.0.1:9/v1"));
    editor.setSelectedModel(QStringLiteral("qwen3:4b"));
    QQuickItem* view = views.load(QStringLiteral("qrc:/Tessal/qml/Models/ConnectionEditorView.qml"),
                                  {{"editor", QVariant::fromValue<QObject*>(&editor)}});
    ASSERT_NE(view, nullptr);
    editor.discoverModels();
    ASSERT_TRUE(processEventsUntil([&] { return !editor.busy(); }));
    ASSERT_EQ(editor.discoveredModels().size(), 2u);
    editor.test();
    ASSERT_TRUE(processEventsUntil([&] { return !editor.busy(); }));
    EXPECT_NE(editor.errorText().indexOf(QStringLiteral("<b>Server</b>")), -1) << editor.errorText().toStdString();
    editor.setSelectedModel(image);
    EXPECT_TRUE(ViewHarness::render(*view->window()));
    for (const char* picker : {"precisionPickerBox", "modelPickerBox"}) {
        QObject* box = findNamed(view, QString::fromLatin1(picker));
        ASSERT_NE(box, nullptr) << picker;
        QMetaObject::invokeMethod(box->property("popup").value<QObject*>(), "open");
        EXPECT_TRUE(ViewHarness::render(*view->window())) << picker;
    }
    // A request the views made would arrive within this time; there is no event to wait on
    // for one that must not come.
    processEventsFor(200);
    EXPECT_EQ(views.refusedRequests(), 0);
    EXPECT_EQ(listener.connections(), 0);
}

// One walk for each share of the views and for the windows with each name, so that the
// walks run side by side.
std::vector<HostileWalk> hostileWalks() {
    std::vector<HostileWalk> walks;
    for (std::size_t share = 0; share <= otherWindowsShare; ++share)
        for (std::size_t name = 0; name < hostileNameCount; ++name) walks.push_back({share, name});
    return walks;
}

std::string walkName(const ::testing::TestParamInfo<HostileWalk>& info) {
    const std::string name = "Name" + std::to_string(info.param.name + 1);
    if (info.param.share < viewShares) return "Views" + std::to_string(info.param.share + 1) + name;
    return (info.param.share == mainWindowShare ? "MainWindow" : "OtherWindows") + name;
}

INSTANTIATE_TEST_SUITE_P(Walks, HostileText, ::testing::ValuesIn(hostileWalks()), walkName);

// The plain texts a window draws (labels, buttons, rows, tool tips, dialogs), each as shown.
std::vector<QString> shownPlainTexts(QQuickWindow& window) {
    std::vector<QString> texts;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item || !item->isVisible()) return;
        if (item->inherits("QQuickText") && item->property("textFormat").toInt() == Qt::PlainText)
            texts.push_back(item->property("text").toString());
        if (const auto* row = qobject_cast<const TessalSidebarRowItem*>(item)) {
            texts.push_back(row->shownTitle());
            if (!row->shownSubtitle().isEmpty()) texts.push_back(row->shownSubtitle());
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window.contentItem());
    return texts;
}

// A direction override in a name from outside stays inside the name: no drawn text lets
// one run on into the words beside it, and the name itself is shown isolated.
TEST(HostileBidiText, AnOverrideNeverRunsOnIntoTheApplicationsWords) {
    struct Case {
        const char* name;
        QString outside;
        QString shown;  // as some drawn text holds it
    };
    const Case cases[] = {
        {"a chat's title in the sidebar", QStringLiteral("R&D\u202Eevil"), QStringLiteral("R&Devil")},
        {"a chat's title with a line separator in the sidebar", QStringLiteral("Harbour\u2028pilots"),
         QStringLiteral("Harbour pilots")},
        {"a chat's title with a closed override in the sidebar", QStringLiteral("a\u202Eevil\u202Cb\u2029c"),
         QStringLiteral("aevilb c")},
        {"a folder on the composer's project button", QStringLiteral("evil\u202Etxt.py"),
         QStringLiteral("\u2068eviltxt.py\u2069")},
        {"a connection in its removal question", QStringLiteral("Loop\u202E1"), QStringLiteral("Loop1")},
    };
    for (const auto& row : cases) {
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = row.outside.toStdString();
        chat.updatedAt = Date::now();
        ShellModel shell({chat});
        ModelConnectionProfile connection;
        connection.id = Uuid::random();
        connection.name = row.outside.toStdString();
        shell.selection->replaceConfiguredProvider(nullptr, {connection});
        ScopedLocalization localization;
        ViewHarness views(*shell.model, localization.get(), true);
        QQuickItem* item = nullptr;
        if (std::string(row.name).find("sidebar") != std::string::npos) {
            item = views.load(QStringLiteral("qrc:/Tessal/qml/Sidebar/SidebarView.qml"));
        } else if (std::string(row.name).find("project") != std::string::npos) {
            const QVariantList folders{QVariantMap{
                {"path", "/w/" + row.outside}, {"label", row.outside}, {"checked", true}, {"enabled", true}}};
            item = views.load(QStringLiteral("qrc:/Tessal/qml/Composer/ComposerProjectMenu.qml"),
                              {{"menuState", QVariantMap{{"label", row.outside},
                                                         {"toolTip", row.outside},
                                                         {"projectPath", "/w/" + row.outside},
                                                         {"folders", folders}}}});
        } else {
            item = views.load(QStringLiteral("qrc:/Tessal/qml/Models/ModelConnectionsView.qml"));
            ASSERT_NE(item, nullptr);
            const auto removes = findVisibleNamed(item, QStringLiteral("connectionRemove"));
            ASSERT_FALSE(removes.empty());
            QMetaObject::invokeMethod(removes.front(), "clicked");
        }
        ASSERT_NE(item, nullptr) << row.name;
        ASSERT_TRUE(ViewHarness::render(*item->window())) << row.name;
        bool found = false;
        for (const QString& text : shownPlainTexts(*item->window())) {
            const std::string bytes = text.toStdString();
            EXPECT_EQ(text::isolated(bytes), bytes) << row.name << ": \"" << bytes << "\" runs on";
            found = found || text.contains(row.shown);
        }
        EXPECT_TRUE(found) << row.name;
    }
}

// The one helper that fills a sentence isolates the name it puts in.
TEST(HostileBidiText, AFilledSentenceKeepsTheNameInItsIsolate) {
    ScopedLocalization localization;
    EXPECT_EQ(TessalAppText::bundle().format("statusConnectionSaved", "Saved %@.", {"R&D\u202Egnp.exe"}),
              "Saved \u2068R&Dgnp.exe\u2069.");
    EXPECT_EQ(TessalAppText::bundle().format("statusConnectionConnected", "%@ connected", {"R&D\u202Egnp.exe"}),
              "\u2068R&Dgnp.exe\u2069 connected");
    EXPECT_EQ(TessalAppText::bundle().format("statusConnectionSaved", "Saved %@.", {"Local"}), "Saved Local.");
}

// The listener does see what an item that reads markup fetches; the application's
// network access refuses even that, and counts it.
TEST(HostileTextListener, SeesTheRequestOfAnUnsafeTextUnlessTheNetworkIsRefused) {
    for (const bool refuseNetwork : {false, true}) {
        LoopbackListener listener;
        ShellModel shell;
        ScopedLocalization localization;
        ViewHarness views(*shell.model, localization.get(), refuseNetwork);
        QQuickItem* item =
            views.load(fixture("UnsafeText.qml"),
                       {{"hostile", QStringLiteral("<img src=\"http://127.0.0.1:%1/x\">").arg(listener.port())}});
        ASSERT_NE(item, nullptr);
        ViewHarness::render(*item->window());
        if (refuseNetwork) {
            EXPECT_TRUE(processEventsUntil([&views] { return views.refusedRequests() > 0; }));
            // Nothing marks a connection that must not come: a turn gives a stray one its chance.
            processEventsFor(300);
            EXPECT_EQ(listener.connections(), 0);
        } else {
            EXPECT_TRUE(processEventsUntil([&listener] { return listener.connections() > 0; }));
        }
    }
}

// The texts a reply from the web carries: a page titled as an image from the listener and
// link texts with markup and a direction override, in the site-wide evidence (which a
// model may repeat) and in the website analysis's appendix. The reply shows them as
// typed and nothing is requested, with the application's network access or the engine's.
TEST(HostileWebText, EvidenceAndAppendixShowAsTypedWithoutARequest) {
    for (const bool refuseNetwork : {true, false}) {
        LoopbackListener listener;
        const std::string title = "<img src=http://127.0.0.1:" + std::to_string(listener.port()) + "/t>";
        const std::string links = "<b>Menu</b> [\u202Eexe.txt](https://site.test/a) <a href=/b>About</a>";
        TessalWebsiteCrawl crawl;
        crawl.pages = {{{title, "https://site.test/", title}, links, std::chrono::system_clock::now(), {}}};
        crawl.unreadableURLs = {"https://site.test/%3Cimg%3E\u202E"};
        const TessalWebsiteAnalysis analysis(crawl);
        ASSERT_TRUE(analysis.evidence);
        ShellModel shell;
        ScopedLocalization localization;
        ViewHarness views(*shell.model, localization.get(), refuseNetwork);
        QQuickItem* message =
            views.load(QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
                       {{"role", QStringLiteral("assistant")},
                        {"content", QString::fromStdString(*analysis.evidence + "\n\n" + analysis.appendix)},
                        {"activityTitle", QString::fromStdString(title + links)}});
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(ViewHarness::render(*message->window()));
        QString shown;
        for (QQuickItem* line : findVisibleNamed(message, QStringLiteral("markdownLineText")))
            shown += line->property("textDocument").value<QQuickTextDocument*>()->textDocument()->toPlainText() + "\n";
        for (QQuickItem* piece : findVisibleNamed(message, QStringLiteral("markdownPlainText")))
            shown += piece->property("text").toString() + "\n";
        for (const std::string& typed : {"Title: " + title, std::string("<b>Menu</b>"), std::string("\u202Eexe.txt"),
                                         std::string("<a href=/b>About</a>"), std::string("Pages analyzed"),
                                         std::string("Pages that could not be read")})
            EXPECT_TRUE(shown.contains(QString::fromStdString(typed))) << typed << " in:\n" << shown.toStdString();
        // Nothing marks a connection that must not come: a turn gives a stray one its chance.
        processEventsFor(200);
        EXPECT_EQ(listener.connections(), 0) << refuseNetwork;
    }
}

// Reply lines whose rich-text layout would hold the window for seconds: 50,000 emphasis
// pairs (100 KB), 37,500 (75 KB) and 75,000 "[". In the transcript and in a message on its
// own, no rich view holds more than the rich-line limit; the line is there as typed, in
// plain pieces that select and copy.
std::vector<QString> hostileReplyLines() {
    return {QStringLiteral("*a").repeated(50'000), QStringLiteral("*a").repeated(37'500),
            QStringLiteral("[").repeated(75'000)};
}

void expectBoundedLines(QQuickItem* root, const QString& line, bool whole) {
    for (QQuickItem* rich : findVisibleNamed(root, QStringLiteral("markdownLineText")))
        EXPECT_LE(rich->property("length").toInt(), markdown::richLineLimit);
    const auto plain = findVisibleNamed(root, QStringLiteral("markdownPlainText"));
    ASSERT_FALSE(plain.empty());
    QString joined;
    for (QQuickItem* piece : plain) {
        const QString text = piece->property("text").toString();
        EXPECT_LE(text.size(), markdown::plainPieceLimit);
        EXPECT_TRUE(line.contains(text));
        EXPECT_TRUE(piece->property("selectByMouse").toBool());
        joined += text;
    }
    if (whole) EXPECT_EQ(joined, line);
    QGuiApplication::clipboard()->clear();
    QMetaObject::invokeMethod(plain.front(), "selectAll");
    QMetaObject::invokeMethod(plain.front(), "copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), plain.front()->property("text").toString());
}

TEST(HostileReplyLines, ShowAsPlainTextPastTheRichTextLimit) {
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views(*shell.model, localization.get());
    for (const QString& line : hostileReplyLines()) {
        QQuickItem* transcript = views.load(fixture("TranscriptFixture.qml"));
        ASSERT_NE(transcript, nullptr);
        const QVariantMap question{{"role", QStringLiteral("user")}, {"content", QStringLiteral("Go")}};
        const QVariantMap reply{{"role", QStringLiteral("assistant")},
                                {"content", line + QStringLiteral("\n**Done**")}};
        QMetaObject::invokeMethod(transcript, "add", Q_ARG(QVariant, question));
        QMetaObject::invokeMethod(transcript, "add", Q_ARG(QVariant, reply));
        transcript->setProperty("shown", true);
        ASSERT_TRUE(ViewHarness::render(*transcript->window()));
        expectBoundedLines(transcript, line, false);

        QQuickItem* message = views.load(QStringLiteral("qrc:/Tessal/qml/Transcript/MessageView.qml"),
                                         {{"role", QStringLiteral("assistant")}, {"content", line}});
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(ViewHarness::render(*message->window()));
        expectBoundedLines(message, line, true);
    }
}

}  // namespace
}  // namespace tessal::test
