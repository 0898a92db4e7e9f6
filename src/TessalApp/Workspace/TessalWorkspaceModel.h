#pragma once

// The open project: opening chosen folders with their project setup off the main thread
// (reported in the banner), the approval mode's gate, a folder the agent created or
// opened becoming its chat's project, the development events of agent runs (the
// inspector, the status line of the selected chat, the activity log, in that order) and
// reverting one recorded change, the refresh of the open project's development
// listing (one per workspace at a time, latest wins), and loading and clearing a folder.
// The workspace feature's other objects are reached through it: the open folder's state,
// the inspector's data, the side panel, the task overview and the projects' operations.
// Main thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Development/Basics/DevelopmentChange.h"
#include "Development/Workspace/DevelopmentFile.h"
#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "Platform/OneShotGate.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"
#include "TessalApp/Basics/TessalAgentQuestionPort.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Workspace/TessalWorkspaceHost.h"
#include "TessalConversation/Interactions/TessalConversationInteractions.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"

namespace tessal {

class TessalScheduledRunState;

class MainExecutor;
class TessalActivityModel;
class TessalAgentRequestsModel;
class TessalChatList;
class TessalComposerAttachmentState;
class TessalComposerModel;
class TessalForegroundRun;
class TessalProjectsModel;
class TessalQuitState;
class TessalSidebarState;
class TessalStatusLines;
class TessalTaskOverviewModel;
class TessalWorkspaceInspectorState;
class TessalWorkspacePanelModel;
class TessalWorkspaceState;

class TessalWorkspaceModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("TessalApp/Workspace/TessalProjectsModel.h")
    Q_MOC_INCLUDE("TessalApp/Workspace/TessalTaskOverviewModel.h")
    Q_MOC_INCLUDE("TessalApp/Workspace/TessalWorkspaceInspectorState.h")
    Q_MOC_INCLUDE("TessalApp/Workspace/TessalWorkspacePanelModel.h")
    Q_MOC_INCLUDE("TessalApp/Workspace/TessalWorkspaceState.h")
    // The open folder, the selected project, the recents and the project services.
    Q_PROPERTY(tessal::TessalWorkspaceState* state READ state CONSTANT)
    // The inspector's data and its recording of agent runs.
    Q_PROPERTY(tessal::TessalWorkspaceInspectorState* inspector READ inspector CONSTANT)
    // The side panel's visibility and toggle, and the workspace tools' offers.
    Q_PROPERTY(tessal::TessalWorkspacePanelModel* panel READ panel CONSTANT)
    Q_PROPERTY(tessal::TessalTaskOverviewModel* taskOverview READ taskOverview CONSTANT)
    // The folder chooser, opening projects and their folders, the approval mode, the preview.
    Q_PROPERTY(tessal::TessalProjectsModel* projects READ projects CONSTANT)
public:
    using Interactions = TessalConversationInteractions<TessalAgentQuestionPort>;

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalWorkspaceState* state = nullptr;
        TessalWorkspaceInspectorState* inspector = nullptr;
        TessalWorkspacePanelModel* panel = nullptr;
        TessalTaskOverviewModel* taskOverview = nullptr;
        TessalProjectsModel* projects = nullptr;
        TessalActivityModel* activity = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalComposerAttachmentState* attachments = nullptr;
        std::shared_ptr<Interactions> interactions;
        TessalAgentRequestsModel* agentRequests = nullptr;
        TessalSidebarState* sidebar = nullptr;
        // Whether a scheduled task's run executes; always the application's one value.
        const TessalScheduledRunState& scheduledRun;
    };

    TessalWorkspaceModel(TessalWorkspaceHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalWorkspaceState* state() const { return workspace_; }
    TessalWorkspaceInspectorState* inspector() const { return inspector_; }
    TessalWorkspacePanelModel* panel() const { return panel_; }
    TessalTaskOverviewModel* taskOverview() const { return taskOverview_; }
    TessalProjectsModel* projects() const { return projects_; }

    // Opens a chosen folder as its own project in a new chat, unless it is loaded already.
    void openChosenWorkspace(const std::filesystem::path& folder);
    // Prepares the folder's starter files on a worker, reports a failure in the banner,
    // then loads it; a newer selection ends it quietly.
    void loadAddedWorkspace(const std::filesystem::path& folder, const Uuid& expectedSelectionID);
    // Writes the starter files into folders just added to a project, on a worker.
    void initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders);
    // Replaces the banner of an earlier setup failure with these, or clears it.
    void reportProjectSetupFailures(const std::vector<std::string>& failures);
    bool canChangeProjectApprovalMode() const;
    QString projectApprovalModeName() const;
    // Gives the inspector the project gates (the tools, the approval mode and whether it
    // may change) again. It follows the composer, the quit, the interactions, the
    // workspace's loading and the attachment imports itself; the application adds
    // whether the model may change, which is built after this model.
    void refreshProjectGates();
    // Makes the folder of `workspace`, which the agent created or chose, the project of
    // the chat whose response runs as `generationID`; answers through `reply` (main thread).
    void adoptCreatedProject(std::shared_ptr<DevelopmentWorkspace> workspace, const Uuid& generationID,
                             const Uuid& conversationID, OneShotReply<std::monostate> reply);

    void handleDevelopmentEvent(const DevelopmentEvent& event, const Uuid& conversationID, const Uuid& messageID);
    // One drained batch of a run, in order: adjacent command output is one terminal append.
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                const Uuid& messageID);
    // Lists the open project's development files and changes again.
    void refreshProject();
    // Lists `project` on a worker and publishes it while it is still open at
    // `expectedURL`; `done` runs on the main thread when this refresh has ended.
    void refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>& project,
                                 const std::optional<std::filesystem::path>& expectedURL,
                                 std::function<void()> done = nullptr);
    // Makes a folder the agent created the open project, making any load in flight stale.
    void setCreatedProjectWorkspace(std::shared_ptr<ProjectWorkspace> workspace,
                                    std::shared_ptr<DevelopmentWorkspace> development);
    // Publishes refresh `sequence` unless a later one was published or another
    // workspace is loaded now.
    void publishDevelopmentState(std::uint64_t sequence, const std::shared_ptr<DevelopmentWorkspace>& project,
                                 const std::optional<std::filesystem::path>& expectedURL,
                                 const std::vector<DevelopmentFile>& files,
                                 const std::vector<DevelopmentChange>& changes, const std::exception_ptr& failure);
    // Reverts one recorded change unless work runs; the result goes to the status or
    // error line.
    Q_INVOKABLE void revertChange(const QString& path) { revertChange(path.toStdString()); }
    void revertChange(const std::string& path);

    // Loading a folder (TessalWorkspaceModelLoading.cpp): the listings on a worker,
    // published in one main-thread slice while the load's selection token is current.
    void clearWorkspace();
    // Shows `folder` as loading and returns the selection's token.
    Uuid prepareWorkspaceSelection(const std::filesystem::path& folder, const std::optional<std::string>& projectPath);
    // Opens `folder` unless a newer selection, another chat or the shut-down got there
    // first; `done` runs on the main thread when the load has ended.
    void loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid> expectedConversationID,
                             std::optional<Uuid> expectedSelectionID, std::optional<std::string> projectPath,
                             std::function<void()> done);
    // The project checks of sending (the open project is the state's `activeProjectPath`).
    bool selectedProjectSourceFolderIsAttached() const;
    bool selectedProjectBindingMatches() const;
    // The selected chat's project becomes the open one, loaded when `loadProject`.
    void selectConversationProject(const Uuid& id, bool loadProject);

private:
    struct WorkspaceLoad {
        std::shared_ptr<ProjectWorkspace> workspace;
        std::string rootPath;
        std::vector<WorkspaceFile> files;
        std::shared_ptr<DevelopmentWorkspace> development;
        std::vector<DevelopmentFile> developmentFiles;
        std::vector<DevelopmentChange> changes;
    };
    void stopForegroundOnlyResponse();
    void resetInspector(bool keepSelectedChange);
    void failWorkspaceLoad(const Uuid& token, const TessalShownText& reason);
    // Drops the failed open's flag, and its banner if that still shows.
    void forgetFailedOpen();
    void commitWorkspaceLoad(const Uuid& token, const WorkspaceLoad& load, const std::filesystem::path& folder,
                             const std::optional<std::string>& projectPath, const std::string& resolved,
                             const std::optional<Uuid>& expectedConversationID);
    bool workRuns() const;
    void publishAdoptedProject(const std::shared_ptr<DevelopmentWorkspace>& workspace,
                               const std::filesystem::path& folder, const TessalResponseIdentity& owner,
                               const std::shared_ptr<ProjectWorkspace>& listed, const std::vector<WorkspaceFile>& files,
                               const std::vector<DevelopmentFile>& developmentFiles,
                               const std::vector<DevelopmentChange>& changes);

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalWorkspaceState* workspace_;
    TessalWorkspaceInspectorState* inspector_;
    TessalWorkspacePanelModel* panel_;
    TessalTaskOverviewModel* taskOverview_;
    TessalProjectsModel* projects_;
    TessalActivityModel* activity_;
    TessalStatusLines* statusLines_;
    TessalChatList* chats_;
    TessalQuitState* quitState_;
    TessalComposerModel* composer_;
    TessalComposerAttachmentState* attachments_;
    std::shared_ptr<Interactions> interactions_;
    TessalAgentRequestsModel* agentRequests_;
    TessalSidebarState* sidebar_;
    TessalWorkspaceHost& host_;
    const TessalScheduledRunState& scheduledRun_;
    std::uint64_t refreshSequence_ = 0;
    std::uint64_t publishedRefreshSequence_ = 0;
    // Development refreshes per workspace: one in flight, at most one pending behind it.
    struct DevelopmentRefreshSlot {
        bool pending = false;
        std::optional<std::filesystem::path> expectedURL;
        std::vector<std::function<void()>> done;
    };
    std::map<const DevelopmentWorkspace*, DevelopmentRefreshSlot> developmentRefreshes_;
};

}  // namespace tessal
