#pragma once

// The actions on one saved chat that its menus offer (pin, unread, sections, archive,
// export and copies, its link and folders, deletion) and the menu the views read.
// `menuChanged` says what a menu shows may have changed: the chats, the selection, the
// sidebar's organisation, the composer and its attachments, a workspace load, the runs;
// once per turn of the event loop however many inputs moved. A menu reads `chatMenu`
// again then, when it opens and when an entry is chosen; none of the actions acts on a
// chat without an availability record (quitting, unknown, archived).

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Conversations/TessalChatActionAvailability.h"
#include "TessalApp/Conversations/TessalChatActionsHost.h"
#include "TessalApp/Conversations/TessalChatExport.h"

namespace tessal {

class TessalScheduledRunState;

struct AutomationSnapshot;
class MainExecutor;
class TessalAppNavigationState;
class TessalChatList;
class TessalComposerAttachmentState;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalQuitState;
class TessalScheduledTaskActivity;
class TessalSidebarState;
class TessalStatusLines;
class TessalWorkspaceState;
class UserDefaults;

class TessalChatActionsState : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        std::shared_ptr<UserDefaults> preferences;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        // Refusals go to the error line, a prepared chat's note to the status line.
        TessalStatusLines* statusLines = nullptr;
        TessalSidebarState* sidebar = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalComposerAttachmentState* attachments = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalAgentToolsModel* computerWork = nullptr;
        const TessalScheduledTaskActivity* scheduledTasks = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };
    TessalChatActionsState(TessalChatActionsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // Schedules one `menuChanged` for this turn of the event loop.
    Q_SLOT void inputChanged();

    std::optional<TessalChatActionAvailability> availability(const Uuid& id) const;
    // Whether the user may leave or continue from chat `id` now (nine checks in order).
    bool canNavigateFromChat(const Uuid& id) const;
    bool toggleChatPin(const Uuid& id);
    std::optional<TessalChatExport> chatExport(const Uuid& id) const;
    bool archiveChat(const Uuid& id);
    // Every folder, sorted by its " / " path in the interface language's numeric order.
    std::vector<SidebarFolder> chatSectionFolders() const;
    std::string chatSectionName(const Uuid& folderID) const;
    bool moveChatToSection(const Uuid& id, const std::optional<Uuid>& folderID);
    bool markChatUnread(const Uuid& id);
    // Removes the chat for good; refusals go to the error line or are silent.
    void deleteConversation(const Uuid& id);
    // Prepares a read-only chat about `snapshot` in the composer; sends nothing.
    void discussSnapshot(const AutomationSnapshot& snapshot);
    // Selects the linked chat behind the navigation guard; true when it is selected.
    bool openChatDeepLink(std::string_view link);
    Q_INVOKABLE bool openChatDeepLink(const QString& link) { return openChatDeepLink(link.toStdString()); }
    std::optional<std::string> chatWorkingDirectory(const Uuid& id) const;
    // The chat's workspace folder, else its project folder, when it exists as a folder.
    std::optional<std::string> chatProjectURL(const Uuid& id) const;
    bool openChatProjectInFileManager(const Uuid& id);
    bool canOpenChatProjectInEditor(const Uuid& id) const;
    // Starts the editor; a failure shows in the error line only while the chat is selected.
    bool openChatProjectInEditor(const Uuid& id);

    // The chat menu of `id` for the views: {available, title, pinned, canContinue,
    // canArchive, canCreateSideChat, canContinueChat, canSchedule, hasExport, exportName,
    // hasWorkingDirectory, hasProjectFolder, canOpenInEditor, canDelete, sections: [{id
    // (empty: top level), title, checked}]}; only {available: false} without actions.
    Q_INVOKABLE QVariantMap chatMenu(const QString& id) const;
    // An entry chosen: "pin", "unread", "section" (argument: the folder, empty for the top
    // level), "archive", "fileManager", "editor", "delete", "continueChat", "continueWork",
    // "handoff"; the availability is asked again.
    Q_INVOKABLE void chooseChatMenuEntry(const QString& id, const QString& entry, const QString& argument = {});
    // The text a copy entry writes ("link", "markdown", "text", "workingDirectory"); empty
    // when the chat gives none, and then nothing is copied.
    Q_INVOKABLE QString chatCopyText(const QString& id, const QString& kind) const;

signals:
    void menuChanged();
    // A snapshot waits in the draft, to be discussed in a plain request.
    void snapshotOffered();

private:
    const Conversation* findChat(const Uuid& id) const;

    TessalChatActionsHost& host_;
    Collaborators with_;
    bool queued_ = false;
};

}  // namespace tessal
