/*
 * Carries out the project actions of the window and supplies the data of the composer's menu.
 * Opening a folder or changing the approval mode is checked here against shared state and then
 * handed to the host. The folder chooser and the file preview finish later, so each request is
 * stamped with a random token and an answer that no longer matches is dropped. The menu is pulled:
 * a change in a collaborator only asks the composer's view to refresh, and the view reads
 * composerProjectMenu through the source set in the constructor.
 */
#include "TessalApp/Workspace/TessalProjectsModel.h"

#include <QDir>
#include <QPointer>
#include <QVariantList>
#include <algorithm>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Workspace/TessalComposerProjectMenuPresentation.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

constexpr std::int64_t kProjectFilePreviewBytes = 40'000;

// Compares plain text, so "/a/" does not match a listed "/a"; callers must bring the path in its
// stored form.
bool listsSourceFolder(const std::vector<std::string>& folders, const std::string& folder) {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

}  // namespace

TessalProjectsModel::TessalProjectsModel(TessalProjectsHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      host_(host),
      executor_(std::move(collaborators.executor)),
      workspace_(collaborators.workspace),
      inspector_(collaborators.inspector),
      sidebar_(collaborators.sidebar),
      quitState_(collaborators.quitState),
      composer_(collaborators.composer) {
    // Without a composer there is no menu to keep current, and the collaborators used only below
    // may stay null. With one, foregroundRun is dereferenced untested and must be set.
    if (!composer_) return;
    auto* view = composer_->view();
    // The view may ask after the model is gone; the QPointer then gives an empty map instead of a
    // dangling pointer.
    view->setSource(TessalComposerViewState::projectMenuValue,
                    [projects = QPointer(this)] { return projects ? projects->composerProjectMenu() : QVariantMap(); });
    // The menu reads the open folder and the sidebar's projects, and its texts the
    // language; whether its folders may change reads the quit, the project's chats and
    // whether their work runs.
    const auto refresh = [this] { refreshComposerProjectMenu(); };
    // Passing this as the context object makes Qt drop these connections with the model, which is
    // why the refresh lambda can hold a bare this.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, refresh);
    connect(workspace_, &TessalWorkspaceState::changed, this, refresh);
    connect(workspace_, &TessalWorkspaceState::developmentWorkspaceChanged, this, refresh);
    connect(sidebar_, &TessalSidebarState::changed, this, refresh);
    connect(quitState_, &TessalQuitState::quitStarted, this, refresh);
    connect(collaborators.chats, &TessalChatList::changed, this, refresh);
    connect(collaborators.chats, &TessalChatList::selectionChanged, this, refresh);
    connect(collaborators.computerWork, &TessalAgentToolsModel::changed, this, refresh);
    if (collaborators.scheduledRun)
        connect(collaborators.scheduledRun, &TessalScheduledRunState::changed, this, refresh);
    // This is no Qt connection with a context object, so the callback guards itself with a weak
    // pointer. The event is ignored because the menu is read anew whatever happened.
    collaborators.foregroundRun->subscribe([weak = QPointer(this)](auto) {
        if (weak) weak->refreshComposerProjectMenu();
    });
}

void TessalProjectsModel::refreshComposerProjectMenu() {
    if (composer_) composer_->view()->refresh(TessalComposerViewState::projectMenuValue);
}

void TessalProjectsModel::chooseWorkspace() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (quitState_->isQuitting()) return;
    // A new question replaces the token: after A and then B, an answer to A is dropped and B's
    // still counts. It is stored before the signal because a directly connected receiver may
    // answer during the emit.
    folderChooserToken_ = Uuid::random();
    emit folderChooserRequested(QString::fromStdString(folderChooserToken_->text()));
}

void TessalProjectsModel::answerFolderChooser(const QString& token, const QUrl& folder) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!folderChooserToken_ || token.toStdString() != folderChooserToken_->text()) return;
    // Cleared before the folder is examined, so a cancelled chooser uses up its question too.
    folderChooserToken_.reset();
    // Quitting is tested again because it may have begun while the chooser was open.
    if (quitState_->isQuitting() || !folder.isValid() || !folder.isLocalFile()) return;
    host_.openChosenProjectFolder(folder.toLocalFile().toStdString());
}

QUrl TessalProjectsModel::folderChooserStart() const { return QUrl::fromLocalFile(QDir::homePath()); }

void TessalProjectsModel::selectProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The gate is asked at the moment of the change, so a choice made from an outdated view does
    // nothing.
    if (host_.canChangeProjectApprovalMode()) host_.applyProjectApprovalMode(mode);
}

void TessalProjectsModel::selectProjectApprovalMode(const QString& mode) {
    if (const auto parsed = TessalProjectApprovalModeSetting::fromRaw(mode.toStdString()))
        selectProjectApprovalMode(*parsed);
}

void TessalProjectsModel::openProjectFile(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Taken once, so that the read and the later comparison concern the same workspace even if
    // another folder opens meanwhile.
    const auto development = workspace_->developmentWorkspace;
    if (!development) return;
    inspector_->selectedProjectFilePath = path;
    inspector_->projectFilePreview = TessalAppText::string("statusLoading", "Loading…");
    // Even the same file gets a fresh token, so of two quick openings only the later may fill the
    // preview, whichever read finishes first.
    const Uuid token = Uuid::random();
    inspector_->projectPreviewID = token;
    inspector_->publish();
    QPointer<TessalProjectsModel> weak(this);
    auto executor = executor_;
    // The work uses only its captured copies. The weak pointer is merely carried along and tested
    // back on the main thread.
    startDetachedWork({}, [weak, executor, development, path, token] {
        std::string text;
        try {
            text = development->readFile(path, kProjectFilePreviewBytes, false);
        } catch (...) {
            // A failure becomes the preview's text, so the loading line is replaced, subject to
            // the same test as a good result.
            text = errorSentence(std::current_exception());
        }
        executor->post([weak, development, token, text] {
            // The model must be tested first because the other two conditions read through it. A
            // newer preview or another workspace makes this result stale.
            if (!weak || weak->inspector_->projectPreviewID != token ||
                weak->workspace_->developmentWorkspace != development)
                return;
            weak->inspector_->projectFilePreview = text;
            weak->inspector_->publish();
        });
    });
}

void TessalProjectsModel::openRecentProject(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto folders = sidebar_->sidebarOrganization().projectSourceFolders(path);
    const auto active = workspace_->activeProjectPath();
    const auto& url = workspace_->workspaceURL();
    const std::string current = url ? url->string() : std::string();
    // With sources "/a" and "/b" and "/b" open, this stays with "/b" instead of moving to "/a";
    // the call then returns without loading if its workspace is there.
    if (active && *active == path && listsSourceFolder(folders, current)) {
        openSidebarProjectSourceFolder(current, path);
        return;
    }
    if (!folders.empty()) openSidebarProjectSourceFolder(folders.front(), path);
}

void TessalProjectsModel::openSidebarProjectSourceFolder(const std::string& folder, const std::string& projectPath) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (quitState_->isQuitting() || folder.empty() || folder.front() != '/') return;
    // The host receives the same standardized form that is looked up in the list, so the spelling
    // tested is the one loaded.
    const auto standardized = sidebar_text::standardizedPath(folder);
    if (!listsSourceFolder(sidebar_->sidebarOrganization().projectSourceFolders(projectPath), standardized)) return;
    // Being the open folder is not enough to skip the load: without a developmentWorkspace the
    // folder is loaded again.
    const auto active = workspace_->activeProjectPath();
    const auto& url = workspace_->workspaceURL();
    if (active && *active == projectPath && url && sidebar_text::standardizedPath(url->string()) == standardized &&
        workspace_->developmentWorkspace)
        return;
    host_.loadProjectSourceFolder(standardized, projectPath);
}

QVariantMap TessalProjectsModel::composerProjectMenu() const {
    namespace presentation = TessalComposerProjectMenuPresentation;
    presentation::Input input;
    input.projectPath = workspace_->activeProjectPath();
    const auto& organization = sidebar_->sidebarOrganization();
    if (input.projectPath) {
        input.projectDisplayName = organization.projectDisplayName(*input.projectPath);
        input.sourceFolders = organization.projectSourceFolders(*input.projectPath);
    }
    if (const auto& url = workspace_->workspaceURL()) input.workspacePath = url->string();
    // Standardized to compare with the listed folders as text. With no open folder it is empty,
    // and the has_value test below keeps entries unchecked.
    const std::string open = input.workspacePath ? sidebar_text::standardizedPath(*input.workspacePath) : std::string();
    const std::string home = StoragePaths::homeDirectory().string();
    // The host is asked only when there is a project, and its one answer enables or disables all
    // the folders together.
    const bool editable = input.projectPath && host_.canEditProjectSourceFolders(*input.projectPath);

    QVariantList folders;
    for (const auto& folder : input.sourceFolders)
        folders.append(QVariantMap{{"path", QString::fromStdString(folder)},
                                   {"label", QString::fromStdString(presentation::folderLabel(input, folder, home))},
                                   {"checked", input.workspacePath.has_value() && open == folder},
                                   {"enabled", editable}});
    return {{"label", QString::fromStdString(presentation::label(input))},
            {"toolTip", QString::fromStdString(presentation::toolTip(input))},
            {"projectPath", input.projectPath ? QString::fromStdString(*input.projectPath) : QString()},
            {"folders", folders}};
}

}  // namespace tessal
