#pragma once

// The sidebar's organisation of projects, folders and chats and every change to it: it
// loads (or migrates) the organisation at start, applies each change to a copy that is
// published at once and saved by the store writer (Platform/StoreWrites.h), never on the
// main thread; a change whose save fails is taken back (the sidebar shows what the file
// holds again) and reported once in the error line; and the
// listings, the archive and the operations on whole projects and their source folders
// that the sidebar's views call. The sidebar's organisation with its store is reached
// through it (`state`). Main thread only.

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalStoreSaves.h"
#include "TessalApp/Sidebar/TessalSidebarHost.h"
#include "TessalCore/Organisation/SidebarOrganization.h"

namespace tessal {

class TessalScheduledRunState;

struct Conversation;
class MainExecutor;
class TessalChatList;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalProjectsModel;
class TessalQuitState;
class TessalScheduledTasksModel;
class TessalSidebarState;
class TessalStatusLines;
class TessalWorkspaceState;

class TessalSidebarModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("TessalApp/Basics/TessalSidebarState.h")
    // The organisation and its store.
    Q_PROPERTY(tessal::TessalSidebarState* state READ state CONSTANT)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalSidebarState* state = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalStatusLines* statusLines = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalScheduledTasksModel* scheduledTasks = nullptr;
        TessalProjectsModel* projects = nullptr;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };

    // The desktop's side of the sidebar: showing folders in the file manager and the
    // folder chooser, whose answer goes to the given function (on the main thread).
    struct SidebarPorts {
        std::function<void(const std::vector<std::string>& folders)> revealFolders;
        std::function<void(const std::string& startFolder, std::function<void(std::vector<std::string>)> answer)>
            chooseFolders;
        // The editor for folders (the desktop entry `preferred` when it exists), whether
        // there is one, and its launch with one folder, whose failure text (empty on
        // success) comes back on the main thread.
        std::function<bool(const std::string& preferred)> hasEditor;
        std::function<void(const std::string& preferred, const std::string& folder,
                           std::function<void(std::string failure)> done)>
            openInEditor;
    };

    TessalSidebarModel(TessalSidebarHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalSidebarState* state() const { return state_; }

    // Reads the saved organisation, or migrates one from the recent projects and the
    // chats when there is none; a store that cannot be read shows a migrated one unsaved.
    void loadSidebarOrganization();
    // Applies `change` to a copy of the organisation and publishes a changed copy, which the
    // store writer then saves. A change the organisation refuses goes to the error line and
    // changes nothing (false); a save that fails goes there when it ends and, unless a later
    // change is still to be saved, takes the sidebar back to what the file holds. True when
    // applied.
    bool changeSidebar(const std::function<void(SidebarOrganization&)>& change);
    std::optional<Uuid> createSidebarFolder(const std::string& name, const std::optional<Uuid>& parentID);
    bool renameSidebarFolder(const Uuid& id, const std::string& name);
    bool removeSidebarFolder(const Uuid& id);
    bool moveSidebarFolder(const Uuid& id, const std::optional<Uuid>& parentID);
    bool moveSidebarItem(const SidebarItem& item, const std::optional<Uuid>& folderID);
    void toggleSidebarPin(const SidebarItem& item);
    void setSidebarFolderExpanded(const Uuid& id, bool expanded);
    void setSidebarProjectExpanded(const std::string& path, bool expanded);
    // A new chat joins the organisation; a project chat's project is shown expanded.
    void registerSidebarChat(const Uuid& id);
    void removeSidebarConversation(const Uuid& id);
    bool renameConversation(const Uuid& id, const std::string& title);
    // Expands every folder above `folderID`.
    static void expandSidebarAncestors(const std::optional<Uuid>& folderID, SidebarOrganization& organization);

    // The listings. Listed chats point into the chat list and last until their next change.
    std::vector<std::string> sidebarProjects(const std::optional<Uuid>& folderID) const;
    std::vector<const Conversation*> sidebarChats(const std::optional<Uuid>& folderID) const;
    std::vector<const Conversation*> sidebarProjectChats(const std::string& path) const;
    std::vector<SidebarFolder> sidebarFolderMoveTargets(const Uuid& excluding) const;
    // The archive, newest first.
    std::vector<const Conversation*> archivedSidebarConversations() const;
    bool restoreSidebarConversation(const Uuid& id);
    // Projects and their running work.
    std::vector<const Conversation*> allSidebarProjectChats(const std::string& path) const;
    int sidebarProjectActiveChatCount(const std::string& path) const;
    bool isSidebarConversationActive(const Uuid& id) const;
    bool canRemoveSidebarProject(const std::string& path) const;
    bool removeSidebarProject(const std::string& path);
    bool canArchiveSidebarProject(const std::string& path) const;
    bool archiveSidebarProject(const std::string& path);
    void revealSidebarProject(const std::string& path);

    // Source folders: the selected project restored at start, the project editor's save
    // and its folder chooser.
    void restoreSidebarProjectSelection();
    bool canEditSidebarProjectFolders(const std::string& path) const;
    bool saveSidebarProject(const std::string& path, const std::string& name,
                            const std::vector<std::string>& sourceFolders);
    // Asks the folder chooser; `done` gets the chosen folders (none when cancelled) on
    // the main thread, and only when no later question replaced this one.
    // The chooser opens in `startFolder` (the project's folder) where it can.
    void chooseSidebarProjectSourceFolders(const std::string& startFolder,
                                           std::function<void(std::vector<std::string>)> done);

    void setSidebarPorts(SidebarPorts ports) { ports_ = std::move(ports); }
    void revealFolders(const std::vector<std::string>& folders) const;
    bool hasFolderEditor(const std::string& preferred) const;
    void openFolderInEditor(const std::string& preferred, const std::string& folder,
                            std::function<void(std::string failure)> done) const;

signals:
    // Which chats work may read differently: the chats, the selection or whether a
    // scheduled task runs changed.
    void workChanged();

private:
    void saveInBackground(std::shared_ptr<const SidebarOrganization> organization);
    void savedInBackground(std::uint64_t revision, const std::exception_ptr& failure);
    void reportChangeFailure(const std::exception_ptr& failure);
    void reportSidebarError(TessalShownText message);
    void clearSidebarError();
    SidebarOrganization migratedSidebarOrganization();
    void placeSidebarConversation(const Uuid& id, SidebarOrganization& organization);
    const Conversation* chat(const Uuid& id) const;

    std::shared_ptr<MainExecutor> executor_;
    TessalSidebarState* state_;
    TessalWorkspaceState* workspace_;
    TessalStatusLines* statusLines_;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalAgentToolsModel* computerWork_;
    TessalScheduledTasksModel* scheduledTasks_;
    TessalProjectsModel* projects_;
    TessalChatList* chats_;
    TessalQuitState* quitState_;
    TessalSidebarHost& host_;
    const TessalScheduledRunState* scheduledRun_ = nullptr;
    // The last sidebar failure this model put into the error line, kept as shown.
    std::optional<TessalShownText> lastSidebarError_;
    SidebarPorts ports_;
    std::uint64_t folderQuestion_ = 0;
    TessalStoreSaves<std::shared_ptr<const SidebarOrganization>> saves_;
    // The organisations handed to the writer and not answered for yet, by number; the one
    // the file holds as far as this model knows (what it loaded, or wrote last).
    std::map<std::uint64_t, std::shared_ptr<const SidebarOrganization>> unanswered_;
    std::shared_ptr<const SidebarOrganization> onDisk_;
};

}  // namespace tessal
