// The chat menu as the views read it: one call gives every entry's text, check and
// enabled state; a chosen entry asks for the chat's availability again before it acts.

#include <QVariantList>

#include "Platform/BidiIsolation.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Gathers the availability record and the host's answers into one map that a view can draw, and
// routes a chosen entry back to the action methods. Chat ids arrive as text, so each entry point
// parses them first and treats a malformed one as a chat without actions. The map shows one moment
// only, so choosing and copying ask for the availability again, deletion excepted.
QString qt(const std::string& text) { return QString::fromStdString(text); }

QString exportFileName(const std::string& title) { return qt(TessalChatExport::fileName(title)); }

}  // namespace

// A bad id and a missing record both give the one-key map, so a reader must look at "available"
// before any other key.
QVariantMap TessalChatActionsState::chatMenu(const QString& idText) const {
    const auto id = Uuid::parse(idText.toStdString());
    const auto available = id ? availability(*id) : std::nullopt;
    if (!available) return {{QStringLiteral("available"), false}};
    const auto& organization = with_.sidebar->sidebarOrganization();
    // Empty for a chat at the top level. An empty optional equals no folder id, so in that case
    // the top-level row below is the checked one.
    const auto current = organization.folderID(SidebarItem::conversation(*id));
    QVariantList sections;
    // The top level is a row of its own, placed before the folders; its empty id is what
    // chooseChatMenuEntry reads as "no folder".
    sections.append(QVariantMap{{QStringLiteral("id"), QString()},
                                {QStringLiteral("title"), QString()},
                                {QStringLiteral("checked"), !current.has_value()}});
    // Rows show the full path, so folders named Notes under Work and under Home stay distinct as
    // "Work / Notes" and "Home / Notes".
    for (const auto& folder : chatSectionFolders())
        sections.append(QVariantMap{{QStringLiteral("id"), qt(folder.id.text())},
                                    {QStringLiteral("title"), qt(text::oneLine(chatSectionName(folder.id)))},
                                    {QStringLiteral("checked"), current == folder.id}});
    // Kept in a variable because it examines the disk; the && further down then skips the editor
    // check, which would examine it again, when there is no folder.
    const bool hasFolder = chatProjectURL(*id).has_value();
    return {
        {QStringLiteral("available"), true},
        {QStringLiteral("title"), qt(text::oneLine(available->title))},
        {QStringLiteral("pinned"), available->isPinned},
        {QStringLiteral("canContinue"), available->navigation.canContinue},
        {QStringLiteral("canArchive"), available->navigation.canArchive},
        {QStringLiteral("canCreateSideChat"), host_.canOpenSideChatFrom(*id)},
        {QStringLiteral("canContinueChat"), host_.canContinueChatElsewhere(*id)},
        {QStringLiteral("canSchedule"), host_.canScheduleChatNow(*id)},
        // Every chat with actions has an export.
        {QStringLiteral("hasExport"), true},
        {QStringLiteral("exportName"), exportFileName(available->title)},
        {QStringLiteral("hasWorkingDirectory"), chatWorkingDirectory(*id).has_value()},
        {QStringLiteral("hasProjectFolder"), hasFolder},
        {QStringLiteral("canOpenInEditor"), hasFolder && canOpenChatProjectInEditor(*id)},
        {QStringLiteral("canDelete"), !with_.foregroundRun->response(*id).has_value()},
        {QStringLiteral("sections"), sections},
    };
}

// An entry name that matches no branch does nothing. The results of the actions are not passed on,
// so a view learns of changes through menuChanged and the status lines.
void TessalChatActionsState::chooseChatMenuEntry(const QString& idText, const QString& entry, const QString& argument) {
    const auto id = Uuid::parse(idText.toStdString());
    if (!id) return;
    if (entry == QLatin1String("delete")) {
        // Not behind the availability: a chat that left the history still leaves the sidebar.
        if (!with_.foregroundRun->response(*id)) deleteConversation(*id);
        return;
    }
    // The menu may have been drawn before the chat was archived or the application began to quit,
    // so the record is required anew for every entry below.
    if (!availability(*id)) return;
    if (entry == QLatin1String("pin"))
        toggleChatPin(*id);
    else if (entry == QLatin1String("unread"))
        markChatUnread(*id);
    else if (entry == QLatin1String("section"))
        moveChatToSection(*id, argument.isEmpty() ? std::nullopt : Uuid::parse(argument.toStdString()));
    else if (entry == QLatin1String("archive"))
        archiveChat(*id);
    else if (entry == QLatin1String("fileManager"))
        openChatProjectInFileManager(*id);
    else if (entry == QLatin1String("editor"))
        openChatProjectInEditor(*id);
    else if (entry == QLatin1String("handoff"))
        host_.openChatHandoff(*id);
    else if (entry == QLatin1String("continueChat"))
        host_.continueChatIn(*id, ComposerMode::chat);
    else if (entry == QLatin1String("continueWork"))
        host_.continueChatIn(*id, ComposerMode::agent);
}

// The link and the working directory are answered before chatExport is called, so neither builds a
// transcript. An unknown kind gives an empty string, as does a chat without a record.
QString TessalChatActionsState::chatCopyText(const QString& idText, const QString& kind) const {
    const auto id = Uuid::parse(idText.toStdString());
    if (!id || !availability(*id)) return {};
    if (kind == QLatin1String("link")) return qt(TessalChatDeepLink{*id}.url());
    if (kind == QLatin1String("workingDirectory")) return qt(chatWorkingDirectory(*id).value_or(""));
    const auto exported = chatExport(*id);
    if (!exported) return {};
    if (kind == QLatin1String("markdown")) return qt(exported->markdown);
    if (kind == QLatin1String("text")) return qt(exported->plainText);
    return {};
}

}  // namespace tessal
