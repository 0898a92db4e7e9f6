// The chat menu as the views read it: one call gives every entry's text, check and
// enabled state; a chosen entry asks for the chat's availability again before it acts.

#include <QVariantList>

#include "TessalApp/Conversations/TessalChatDeepLink.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Projects/TessalSidebarState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The suggested name derives from the title alone, so no export has to be built just to show the
// menu.
QString exportFileName(const std::string& title) { return qt(TessalChatExport::fileName(title)); }

}  // namespace

// An id that does not parse and a chat without availability both give a map holding just
// "available" as false. A view must test that key before it reads another, as the rest are absent
// then.
QVariantMap AppModel::chatMenu(const QString& idText) const {
    const auto id = Uuid::parse(idText.toStdString());
    const auto availability = id ? chatActions(*id) : std::nullopt;
    if (!availability) return {{QStringLiteral("available"), false}};
    const auto& organization = sidebarState_->sidebarOrganization();
    const auto current = organization.folderID(SidebarItem::conversation(*id));
    QVariantList sections;
    // The first entry, with an empty id and title, stands for no section and is checked when the
    // chat lies in no folder. Choosing it sends back an empty argument, which chooseChatMenuEntry
    // turns into an unset folder.
    sections.append(QVariantMap{{QStringLiteral("id"), QString()},
                                {QStringLiteral("title"), QString()},
                                {QStringLiteral("checked"), !current.has_value()}});
    for (const auto& folder : chatSectionFolders())
        sections.append(QVariantMap{{QStringLiteral("id"), qt(folder.id.text())},
                                    {QStringLiteral("title"), qt(chatSectionName(folder.id))},
                                    {QStringLiteral("checked"), current == folder.id}});
    // Looks at the file system, so the result is kept for the two entries below; without a folder
    // the editor is not asked about at all.
    const bool hasFolder = chatProjectURL(*id).has_value();
    return {
        {QStringLiteral("available"), true},
        {QStringLiteral("title"), qt(availability->title)},
        {QStringLiteral("pinned"), availability->isPinned},
        {QStringLiteral("canContinue"), availability->navigation.canContinue},
        {QStringLiteral("canArchive"), availability->navigation.canArchive},
        {QStringLiteral("canCreateSideChat"), canCreateSideChat(*id)},
        {QStringLiteral("canContinueChat"), canContinueChat(*id)},
        {QStringLiteral("canSchedule"), canScheduleChat(*id)},
        // Every chat with actions has an export.
        {QStringLiteral("hasExport"), true},
        {QStringLiteral("exportName"), exportFileName(availability->title)},
        {QStringLiteral("hasWorkingDirectory"), chatWorkingDirectory(*id).has_value()},
        {QStringLiteral("hasProjectFolder"), hasFolder},
        {QStringLiteral("canOpenInEditor"), hasFolder && canOpenChatProjectInEditor(*id)},
        {QStringLiteral("canDelete"), !foregroundRun_->response(*id).has_value()},
        {QStringLiteral("sections"), sections},
    };
}

// Maps an entry's name to its action. The names are a contract with the views: one that matches
// nothing falls through without effect or message. What the actions return is dropped, so a
// refusal shows only where the action itself reports it.
void AppModel::chooseChatMenuEntry(const QString& idText, const QString& entry, const QString& argument) {
    const auto id = Uuid::parse(idText.toStdString());
    if (!id) return;
    // Has to stay ahead of the availability check below: an archived chat has no availability, yet
    // it can still be deleted from here. The live-response test matches the menu's "canDelete".
    if (entry == QLatin1String("delete")) {
        // Not behind the availability: a chat that left the history still leaves the sidebar.
        if (!foregroundRun_->response(*id)) deleteConversation(*id);
        return;
    }
    // The chat may have been archived or deleted while the menu was open; the choice then does
    // nothing.
    if (!chatActions(*id)) return;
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
        presentChatHandoff(*id);
    else if (entry == QLatin1String("continueChat"))
        continueChat(*id, ComposerMode::chat);
    else if (entry == QLatin1String("continueWork"))
        continueChat(*id, ComposerMode::agent);
}

// Gives the text to copy for one kind. A bad id, an unavailable chat and an unknown kind all come
// back as an empty string, so a caller cannot tell them apart.
QString AppModel::chatCopyText(const QString& idText, const QString& kind) const {
    const auto id = Uuid::parse(idText.toStdString());
    if (!id || !chatActions(*id)) return {};
    if (kind == QLatin1String("link")) return qt(TessalChatDeepLink{*id}.url());
    // Empty exactly when the menu's "hasWorkingDirectory" would be false, as both ask the same
    // method.
    if (kind == QLatin1String("workingDirectory")) return qt(chatWorkingDirectory(*id).value_or(""));
    // Built after the link and directory kinds have returned, so copying those does not render the
    // whole chat. An unknown kind still pays for the export before it ends in the empty result.
    const auto exported = chatExport(*id);
    if (!exported) return {};
    if (kind == QLatin1String("markdown")) return qt(exported->markdown);
    if (kind == QLatin1String("text")) return qt(exported->plainText);
    return {};
}

}  // namespace tessal
