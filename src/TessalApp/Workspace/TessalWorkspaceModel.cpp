/*
 * Keeps the open project in step with the selected chat and the agent's runs: it opens chosen
 * folders, adopts a folder the agent created, forwards run events to the inspector, status line
 * and activity, refreshes the file and change lists, and reverts files. Disk work runs detached
 * and its result is posted back to the main thread, where the model's state is used. The selection
 * may change meanwhile, so posted steps check again what they depend on, such as the selection
 * token, the owning response or the workspace pointer. Refreshes are numbered and queued per
 * workspace.
 */
#include "TessalApp/Workspace/TessalWorkspaceModel.h"

#include <QPointer>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/FileOperations/TessalFolderCreation.h"
#include "Development/Guidance/TessalProjectSetup.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalActivityModel.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalApp/Workspace/TessalWorkspacePanelModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Counted in graphemes, not bytes, so cutting a status line does not split a visible character.
constexpr std::size_t kStatusGraphemes = 150;
constexpr std::int64_t kRefreshedDevelopmentFiles = 500;

// "<folder name>: <reason>", or none when the setup succeeded.
std::optional<std::string> prepareProjectFolder(const std::filesystem::path& folder) {
    // Runs on a worker, also over several folders in a row, so a failure becomes text here: it
    // neither leaves the worker as an exception nor stops the folders that follow.
    try {
        TessalProjectSetup::prepare(folder);
        return std::nullopt;
    } catch (...) {
        return folder.filename().string() + ": " + errorSentence(std::current_exception());
    }
}

constexpr int kAdoptedProjectFiles = 300;
constexpr std::int64_t kAdoptedDevelopmentFiles = 500;

DevelopmentError adoptedProjectUnavailable() {
    return DevelopmentError(
        TessalAppText::string("handoffUnavailable", "The selected project or chat is no longer available."));
}

DevelopmentError adoptedProjectSaveFailed() {
    return DevelopmentError(TessalAppText::string(
        "folderSaveFailed", "Could not save the new project selection. The current project is unchanged."));
}

// The chat's project from now on: the project that lists the folder as a source folder
// (the chat's current one first), else the folder itself.
std::string adoptedProjectPath(const SidebarOrganization& organization, const std::string& folder,
                               const std::optional<std::string>& current) {
    // A folder that is itself a project wins over any project that lists it. Otherwise, with
    // projects P and Q both listing it, a chat now in Q stays in Q; a chat in neither gets the
    // folder itself, because two candidates leave no clear choice, while a single one would be
    // taken.
    if (organization.contains(SidebarItem::project(folder))) return folder;
    std::vector<std::string> listing;
    for (const auto& project : organization.allProjects()) {
        const auto sources = organization.projectSourceFolders(project);
        if (std::find(sources.begin(), sources.end(), folder) != sources.end()) listing.push_back(project);
    }
    if (current && std::find(listing.begin(), listing.end(), *current) != listing.end()) return *current;
    if (listing.size() == 1) return listing.front();
    return folder;
}

struct AdoptedListing {
    std::shared_ptr<ProjectWorkspace> project;
    std::vector<WorkspaceFile> files;
    std::vector<DevelopmentFile> developmentFiles;
    std::vector<DevelopmentChange> changes;
};

}  // namespace

TessalWorkspaceModel::TessalWorkspaceModel(TessalWorkspaceHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      foregroundRun_(std::move(collaborators.foregroundRun)),
      workspace_(collaborators.state),
      inspector_(collaborators.inspector),
      panel_(collaborators.panel),
      taskOverview_(collaborators.taskOverview),
      projects_(collaborators.projects),
      activity_(collaborators.activity),
      statusLines_(collaborators.statusLines),
      chats_(collaborators.chats),
      quitState_(collaborators.quitState),
      composer_(collaborators.composer),
      attachments_(collaborators.attachments),
      interactions_(std::move(collaborators.interactions)),
      agentRequests_(collaborators.agentRequests),
      sidebar_(collaborators.sidebar),
      host_(host),
      scheduledRun_(collaborators.scheduledRun) {
    // The gates depend on state held by several objects, so a change in one of these sources
    // computes all three gates again; the inspector signals only real differences.
    connect(composer_, &TessalComposerModel::modeChanged, this, &TessalWorkspaceModel::refreshProjectGates);
    connect(composer_, &TessalComposerModel::editingQueuedMessageChanged, this,
            &TessalWorkspaceModel::refreshProjectGates);
    connect(quitState_, &TessalQuitState::quitStarted, this, &TessalWorkspaceModel::refreshProjectGates);
    connect(workspace_, &TessalWorkspaceState::changed, this, &TessalWorkspaceModel::refreshProjectGates);
    connect(attachments_, &TessalComposerAttachmentState::importingChanged, this,
            &TessalWorkspaceModel::refreshProjectGates);
    // The approval mode is an interactions event.
    interactions_->subscribe([weak = QPointer(this)](auto) {
        // Nothing here ends this subscription with the model, as Qt does for the connections
        // above, so the callback checks that the model still exists.
        if (weak) weak->refreshProjectGates();
    });
}

void TessalWorkspaceModel::refreshProjectGates() {
    if (!panel_) return;
    inspector_->setProjectGates(panel_->projectToolsEnabled(), projectApprovalModeName(),
                                canChangeProjectApprovalMode());
}

void TessalWorkspaceModel::openChosenWorkspace(const std::filesystem::path& folder) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto& current = workspace_->workspaceURL();
    // Choosing the folder that is already open does nothing, but only once its development
    // workspace exists; after a load that did not get that far, the same choice starts over.
    if (current &&
        sidebar_text::standardizedPath(current->string()) == sidebar_text::standardizedPath(folder.string()) &&
        workspace_->developmentWorkspace)
        return;
    host_.startNewChat();
    // Taken after the new chat is started: this token stands for the selection, and the later
    // steps drop out once it is no longer the current one.
    const Uuid token = host_.prepareWorkspaceSelection(folder, std::nullopt);
    loadAddedWorkspace(folder, token);
}

void TessalWorkspaceModel::loadAddedWorkspace(const std::filesystem::path& folder, const Uuid& expectedSelectionID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (attachments_->selectionToken != expectedSelectionID) return;
    QPointer<TessalWorkspaceModel> weak(this);
    auto executor = executor_;
    startDetachedWork({}, [weak, executor, folder, expectedSelectionID] {
        const auto failure = prepareProjectFolder(folder);
        executor->post([weak, folder, expectedSelectionID, failure] {
            // A newer selection: the starter files stay, nothing is reported or loaded.
            if (!weak || weak->quitState_->isQuitting() || weak->attachments_->selectionToken != expectedSelectionID)
                return;
            // An empty list is reported too, since that clears the setup error of an earlier
            // attempt. The folder is loaded even when its setup failed.
            weak->reportProjectSetupFailures(failure ? std::vector<std::string>{*failure} : std::vector<std::string>{});
            weak->host_.loadWorkspaceFolder(folder, std::nullopt, expectedSelectionID, std::nullopt, nullptr);
        });
    });
}

void TessalWorkspaceModel::initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (folders.empty()) return;
    QPointer<TessalWorkspaceModel> weak(this);
    auto executor = executor_;
    startDetachedWork({}, [weak, executor, folders] {
        // Collected in folder order and reported once, so that one folder's message does not
        // replace another's. No token is checked, as nothing is loaded here.
        std::vector<std::string> failures;
        for (const auto& folder : folders)
            if (auto failure = prepareProjectFolder(folder)) failures.push_back(std::move(*failure));
        executor->post([weak, failures] {
            if (weak && !weak->quitState_->isQuitting()) weak->reportProjectSetupFailures(failures);
        });
    });
}

void TessalWorkspaceModel::reportProjectSetupFailures(const std::vector<std::string>& failures) {
    auto& raised = workspace_->projectSetupError;
    // The error line is shared, so it is cleared only while it still shows the message raised here
    // last; an error set since by other work stays.
    if (raised && statusLines_->error() && statusLines_->error()->message == *raised)
        statusLines_->setError(std::nullopt);
    if (failures.empty()) {
        raised.reset();
        return;
    }
    std::string lines;
    for (const auto& failure : failures) lines += (lines.empty() ? "" : "\n") + failure;
    const std::string message = TessalAppText::bundle().format(
        "workspaceProjectSetupFailure", "Project added, but some setup files could not be created: %@", {lines});
    // Must be the very text shown, as the next call compares the two to recognise its own error.
    raised = message;
    statusLines_->setErrorMessage(message);
}

bool TessalWorkspaceModel::canChangeProjectApprovalMode() const {
    return host_.canManageModelSelection() && !composer_->isEditingQueuedMessage() &&
           !workspace_->isLoadingWorkspace() && !attachments_->isImporting();
}

void TessalWorkspaceModel::adoptCreatedProject(std::shared_ptr<DevelopmentWorkspace> workspace,
                                               const Uuid& generationID, const Uuid& conversationID,
                                               OneShotReply<std::monostate> reply) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto cancelled = [reply] { reply.fail(std::make_exception_ptr(CancellationError())); };
    // The request comes from a run, so it holds only while that generation is still a foreground
    // response of the same chat and owns the interactive work, with no scheduled run active.
    const auto owner = foregroundRun_->responseForGeneration(generationID);
    if (scheduledRun_.isRunning() || !owner || owner->conversationID != conversationID ||
        !agentRequests_->ownsInteractiveWorkResponse(*owner))
        return cancelled();
    const std::filesystem::path folder = workspace->rootURL();
    // The model chose this folder: refuse what may never be a project root, here and not
    // only in the workspace's constructor.
    std::error_code ignored;
    // Symbolic links are resolved first, so that a link to a refused root is refused as well. On
    // failure this overload gives an empty path, and the folder is then checked as it stands.
    const auto canonical = std::filesystem::weakly_canonical(folder, ignored);
    if (ProjectPathPolicy::refusesProjectRoot(canonical.empty() ? folder : canonical))
        return (void)reply.fail(std::make_exception_ptr(adoptedProjectUnavailable()));

    QPointer<TessalWorkspaceModel> weak(this);
    auto executor = executor_;
    const TessalResponseIdentity identity = *owner;
    startDetachedWork({}, [weak, executor, workspace, folder, identity, reply, cancelled] {
        auto listing = std::make_shared<AdoptedListing>();
        try {
            listing->project = std::make_shared<ProjectWorkspace>(folder);
            listing->files = listing->project->files(kAdoptedProjectFiles);
            listing->developmentFiles = workspace->listFiles(kAdoptedDevelopmentFiles, ListedNames::shown);
            listing->changes = workspace->changes();
        } catch (...) {
            reply.fail(std::current_exception());
            return;
        }
        executor->post([weak, workspace, folder, identity, reply, cancelled, listing] {
            // The reply is answered even when the model is gone, so the requester is not left
            // waiting for a result.
            if (!weak) return cancelled();
            try {
                weak->publishAdoptedProject(workspace, folder, identity, listing->project, listing->files,
                                            listing->developmentFiles, listing->changes);
                reply(std::monostate{});
            } catch (...) {
                reply.fail(std::current_exception());
            }
        });
    });
}

void TessalWorkspaceModel::publishAdoptedProject(const std::shared_ptr<DevelopmentWorkspace>& workspace,
                                                 const std::filesystem::path& folder,
                                                 const TessalResponseIdentity& owner,
                                                 const std::shared_ptr<ProjectWorkspace>& listed,
                                                 const std::vector<WorkspaceFile>& files,
                                                 const std::vector<DevelopmentFile>& developmentFiles,
                                                 const std::vector<DevelopmentChange>& changes) {
    // Asked again because the response may have ended, or a scheduled run begun, while the folder
    // was being listed. Failures in this method are thrown, and the posted step that calls it
    // hands them to the reply.
    if (!agentRequests_->ownsInteractiveWorkResponse(owner) || scheduledRun_.isRunning()) throw CancellationError();
    const auto& chats = chats_->chats();
    const auto index = std::find_if(chats.begin(), chats.end(),
                                    [&owner](const Conversation& chat) { return chat.id == owner.conversationID; });
    if (index == chats.end()) throw CancellationError();
    const std::string path = folder.string();
    // The folder may have been moved or replaced since; a missing answer, or one other than the
    // workspace's root, stops the adoption before anything is saved.
    const auto existing = TessalFolderCreation::existingDestination(TessalFolderCreationRequest(path, folder));
    if (!existing || *existing != workspace->rootURL()) throw adoptedProjectUnavailable();
    // A copy, not a reference: this and the organisation below are what a failed save is rolled
    // back to.
    const Conversation saved = *index;
    const auto current = saved.projectPath ? saved.projectPath : saved.workspacePath;
    const SidebarOrganization organization = sidebar_->sidebarOrganization();
    const std::string projectPath = adoptedProjectPath(organization, path, current);
    // The organisation is touched only when the folder is to be its own project. If /w/app is
    // already a source of the chosen project /w, the left side is false and no change is made.
    if (projectPath == path && !host_.changeSidebarOrganization([&](SidebarOrganization& changed) {
            if (changed.contains(SidebarItem::project(path))) {
                // An existing project keeps its name and other sources; the folder is put first
                // unless it is listed already.
                auto sources = changed.projectSourceFolders(path);
                if (std::find(sources.begin(), sources.end(), path) != sources.end()) return;
                sources.insert(sources.begin(), path);
                changed.updateProject(path, changed.projectDisplayName(path), sources);
            } else {
                changed.updateProject(path, sidebar_text::nameFromFolder(folder.filename().string()), {path});
            }
        }))
        throw adoptedProjectSaveFailed();
    auto* chat = chats_->edit(owner.conversationID);
    chat->workspacePath = path;
    chat->projectPath = projectPath;
    // The organisation was saved first, so a failed chat save must undo both: the chat gets its
    // copy back and the organisation is replaced by the earlier one.
    if (!chats_->save()) {
        *chats_->edit(owner.conversationID) = saved;
        host_.changeSidebarOrganization([&organization](SidebarOrganization& changed) { changed = organization; });
        throw adoptedProjectSaveFailed();
    }
    chats_->announce(owner.conversationID);
    workspace_->developmentWorkspaces[workspace->rootURL().string()] = workspace;
    // With another chat selected the adoption still succeeds, but the workspace, inspector and
    // attachments on screen belong to that chat and are left alone.
    if (chats_->selectedID() != owner.conversationID) return;
    setCreatedProjectWorkspace(listed, workspace);
    workspace_->setWorkspaceURL(folder);
    workspace_->setSelectedProjectPath(projectPath);
    workspace_->setWorkspaceFiles(files);
    inspector_->developmentFiles = developmentFiles;
    inspector_->developmentChanges = changes;
    inspector_->selectedProjectFilePath.reset();
    inspector_->projectFilePreview.clear();
    inspector_->selectedChangePath = changes.empty() ? std::nullopt : std::optional<std::string>(changes.front().path);
    inspector_->publish();
    attachments_->setAttachedFiles({});
    // The two records can differ: for folder /w/app in project /w, the default keeps /w/app and
    // the recent list gets /w.
    workspace_->defaults()->setString("workspacePath", path);
    workspace_->recordRecentWorkspace(projectPath);
}

QString TessalWorkspaceModel::projectApprovalModeName() const {
    const auto raw = TessalProjectApprovalModeSetting::toRaw(interactions_->projectApprovalMode());
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void TessalWorkspaceModel::handleDevelopmentEvent(const DevelopmentEvent& event, const Uuid& conversationID,
                                                  const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Recorded whichever chat is on screen, as the inspector decides what is shown. Trimming
    // follows at once, so the text is over its limit only within this turn.
    inspector_->record(event);
    inspector_->trimTerminalOutput();
    if (event.kind == DevelopmentEvent::Kind::commandOutput) return;
    // Only the status line and the project lists depend on the selected chat; the activity below
    // is recorded for the run's own chat either way.
    if (chats_->selectedID() == conversationID) {
        if (event.kind == DevelopmentEvent::Kind::fileChanged) refreshProject();
        // Kept as what names the line (never a diff or an output), so that it follows a
        // change of language.
        const DevelopmentEvent named(event.kind, event.message, event.tool, std::nullopt, std::nullopt, std::nullopt,
                                     event.failure);
        // The closure makes the text when it is needed, from its own copy of the event, so it does
        // not depend on the lifetime of the one passed in.
        statusLines_->setStatus(
            TessalShownText::made([named] { return text::graphemePrefix(localizedMessage(named), kStatusGraphemes); }));
    }
    activity_->recordDevelopmentActivity(event, conversationID, messageID);
}

void TessalWorkspaceModel::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events,
                                                  const Uuid& conversationID, const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Adjacent output chunks are joined into one append and one trim. Chunks "a" and "b" followed
    // by a finished command give one append of "ab", then the command's result line.
    std::string output;
    const auto flushOutput = [&] {
        if (output.empty()) return;
        inspector_->recordCommandOutput(output);
        inspector_->trimTerminalOutput();
        output.clear();
    };
    for (const auto& tracked : events) {
        if (const auto* event = std::get_if<DevelopmentEvent>(&tracked)) {
            if (event->kind == DevelopmentEvent::Kind::commandOutput) {
                if (event->content) output += *event->content;
                continue;
            }
            // Flushed before the event is handled, or the result line would land above output that
            // came before it.
            flushOutput();
            handleDevelopmentEvent(*event, conversationID, messageID);
        } else {
            flushOutput();
            activity_->recordSubagentEvent(std::get<TessalSubagentEvent>(tracked), conversationID, messageID);
        }
    }
    flushOutput();
}

void TessalWorkspaceModel::setCreatedProjectWorkspace(std::shared_ptr<ProjectWorkspace> workspace,
                                                      std::shared_ptr<DevelopmentWorkspace> development) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    workspace_->workspace = std::move(workspace);
    workspace_->setDevelopmentWorkspace(std::move(development));
    // New identifiers make work begun for the previous project recognisable as stale;
    // loadAddedWorkspace, for one, gives up when the token it holds no longer matches.
    inspector_->projectPreviewID = Uuid::random();
    attachments_->selectionToken = Uuid::random();
    attachments_->setPendingAttachments({});
    // The load this makes stale would have cleared the loading flag; without this the
    // send gate stays closed until another chat is selected.
    workspace_->setLoadingWorkspace(false);
    // Only the opening message is removed, recognised by its text; another status stays.
    if (statusLines_->status() == TessalAppText::string("statusOpeningProject", "Opening project…"))
        statusLines_->setStatus(std::nullopt);
}

void TessalWorkspaceModel::refreshProject() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (const auto development = workspace_->developmentWorkspace)
        refreshDevelopmentState(development, workspace_->workspaceURL());
}

void TessalWorkspaceModel::refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>& project,
                                                   const std::optional<std::filesystem::path>& expectedURL,
                                                   std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // One listing per workspace at a time: a request while one runs waits behind it,
    // and later requests join the waiting one (latest URL, every `done`).
    const auto key = project.get();
    // Example: while one listing runs, requests for URLs u1 and then u2 share a single slot that
    // ends with u2 and both callbacks, so two listings serve three requests.
    if (auto slot = developmentRefreshes_.find(key); slot != developmentRefreshes_.end()) {
        slot->second.pending = true;
        slot->second.expectedURL = expectedURL;
        if (done) slot->second.done.push_back(std::move(done));
        return;
    }
    // The empty slot marks a listing as running. Its raw pointer key stays valid because the work
    // below holds the shared pointer until the slot is taken out.
    developmentRefreshes_[key];
    // Latest wins: a refresh that ends after a newer one has published is dropped.
    const std::uint64_t sequence = ++refreshSequence_;
    QPointer<TessalWorkspaceModel> weak(this);
    auto executor = executor_;
    startDetachedWork({}, [=, done = std::move(done)] {
        std::vector<DevelopmentFile> files;
        std::vector<DevelopmentChange> changes;
        std::exception_ptr failure;
        try {
            files = project->listFiles(kRefreshedDevelopmentFiles, ListedNames::shown);
            changes = project->changes();
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([=, files = std::move(files), changes = std::move(changes)] {
            if (weak) {
                weak->publishDevelopmentState(sequence, project, expectedURL, files, changes, failure);
                // The slot is taken out before the waiting request starts; left in place, it would
                // make that request queue behind itself and not run.
                auto slot = weak->developmentRefreshes_.extract(key);
                if (!slot.empty() && slot.mapped().pending) {
                    auto waiting = std::move(slot.mapped());
                    weak->refreshDevelopmentState(project, waiting.expectedURL, [waiting] {
                        for (const auto& then : waiting.done) then();
                    });
                }
            }
            // Runs whether the result was published, dropped or failed, so a callback must check
            // for itself that its project is still open.
            if (done) done();
        });
    });
}

void TessalWorkspaceModel::publishDevelopmentState(std::uint64_t sequence,
                                                   const std::shared_ptr<DevelopmentWorkspace>& project,
                                                   const std::optional<std::filesystem::path>& expectedURL,
                                                   const std::vector<DevelopmentFile>& files,
                                                   const std::vector<DevelopmentChange>& changes,
                                                   const std::exception_ptr& failure) {
    // An older result, or one for a project that is no longer open, is dropped without a message,
    // errors included.
    if (sequence <= publishedRefreshSequence_ || workspace_->developmentWorkspace != project) return;
    if (failure) {
        // A failure counts as published too, so an older listing cannot replace what is shown
        // after it. The lists keep their last contents.
        publishedRefreshSequence_ = sequence;
        statusLines_->setError(TessalWorkspaceError{errorSentence(failure), false});
        return;
    }
    if (workspace_->workspaceURL() != expectedURL) return;
    publishedRefreshSequence_ = sequence;
    inspector_->developmentFiles = files;
    inspector_->developmentChanges = changes;
    // The selection survives a refresh while its file is still changed; once that file has left
    // the list, the first remaining change is selected, or none.
    const auto& selected = inspector_->selectedChangePath;
    const bool stillChanged = selected && std::any_of(changes.begin(), changes.end(), [&selected](const auto& change) {
                                  return change.path == *selected;
                              });
    if (!stillChanged)
        inspector_->selectedChangePath = changes.empty() ? std::nullopt : std::optional(changes.front().path);
    inspector_->publish();
}

bool TessalWorkspaceModel::workRuns() const {
    // Covers a run that is still stopping as well as a running one, in the foreground or
    // scheduled, since such work may still touch the project's files.
    return foregroundRun_->isGenerating() || foregroundRun_->developmentResponse() ||
           foregroundRun_->isStoppingDevelopment() || scheduledRun_.isRunning() || host_.isScheduledTaskExecuting();
}

void TessalWorkspaceModel::revertChange(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (workRuns() || !workspace_->developmentWorkspace) return;
    // The workspace and URL are held by value, and stillCaptured compares both with the open
    // project, so a switch between the steps is noticed.
    const auto development = workspace_->developmentWorkspace;
    const auto url = workspace_->workspaceURL();
    QPointer<TessalWorkspaceModel> weak(this);
    const auto stillCaptured = [weak, development, url] {
        return weak && weak->workspace_->developmentWorkspace == development && weak->workspace_->workspaceURL() == url;
    };
    // The checks again in a later main-thread turn, right before the file is touched.
    executor_->post([weak, development, url, path, stillCaptured] {
        if (!weak || weak->quitState_->isQuitting() || weak->workRuns() || !stillCaptured()) return;
        auto executor = weak->executor_;
        startDetachedWork({}, [weak, executor, development, url, path, stillCaptured] {
            std::exception_ptr failure;
            try {
                development->revert(path);
            } catch (...) {
                failure = std::current_exception();
            }
            executor->post([weak, development, url, path, failure, stillCaptured] {
                if (!weak) return;
                if (failure) {
                    if (stillCaptured())
                        weak->statusLines_->setError(TessalWorkspaceError{errorSentence(failure), false});
                    return;
                }
                // The message waits for the refresh to end, so the lists are brought up to date
                // before the status names the reverted file.
                weak->refreshDevelopmentState(development, url, [weak, path, stillCaptured] {
                    if (!weak || !stillCaptured()) return;
                    weak->statusLines_->setStatus(
                        TessalShownText::format("statusRevertedFile", "Reverted %@.", {path}));
                });
            });
        });
    });
}

}  // namespace tessal
