#pragma once

// The projects' view operations: the folder chooser's question and answer, opening a
// recent project or one of its source folders, the composer's project menu, the project
// approval mode with the alert of a waiting approval, and the inspector's file preview.
// Main thread only.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <string>

#include "Platform/MainExecutor.h"
#include "Platform/Uuid.h"
#include "TessalApp/Workspace/TessalProjectsHost.h"

namespace tessal {

class TessalScheduledRunState;

class TessalChatList;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalQuitState;
class TessalSidebarState;
class TessalWorkspaceInspectorState;
class TessalWorkspaceState;

class TessalProjectsModel : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalWorkspaceState* workspace = nullptr;
        TessalWorkspaceInspectorState* inspector = nullptr;
        TessalSidebarState* sidebar = nullptr;
        TessalQuitState* quitState = nullptr;
        // The composer whose project menu this gives, and what the menu's folders read
        // besides (whether the project's work runs), when there is one.
        TessalComposerModel* composer = nullptr;
        TessalChatList* chats = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalAgentToolsModel* computerWork = nullptr;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };

    TessalProjectsModel(TessalProjectsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // The folder chooser is a port: this asks the window with a token
    // (folderChooserRequested), and the window answers with the token and the folder, or
    // an empty address when cancelled. Only the latest question's answer counts, once.
    Q_INVOKABLE void chooseWorkspace();
    Q_INVOKABLE void answerFolderChooser(const QString& token, const QUrl& folder);
    // Where the chooser starts: the home folder.
    Q_INVOKABLE QUrl folderChooserStart() const;

    void selectProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode);
    Q_INVOKABLE void selectProjectApprovalMode(const QString& mode);

    // Shows the file's text (at most 40,000 bytes) in the inspector's preview.
    Q_INVOKABLE void openProjectFile(const QString& path) { openProjectFile(path.toStdString()); }
    void openProjectFile(const std::string& path);

    // Opens the project's open folder when it is active, else its first source folder.
    Q_INVOKABLE void openRecentProject(const QString& projectPath) { openRecentProject(projectPath.toStdString()); }
    void openRecentProject(const std::string& path);
    // Opens one of the project's source folders in a new chat, unless it is open already.
    void openSidebarProjectSourceFolder(const std::string& folder, const std::string& projectPath);
    Q_INVOKABLE void openSidebarProjectSourceFolder(const QString& folder, const QString& projectPath) {
        openSidebarProjectSourceFolder(folder.toStdString(), projectPath.toStdString());
    }

    // The composer's project button and menu: {label, toolTip, projectPath, folders:
    // [{path, label, checked, enabled}]}, the folders those of the active project, none
    // without one. The composer's view state re-reads it after each change of its inputs.
    Q_INVOKABLE QVariantMap composerProjectMenu() const;
    // Reads the composer's project menu again; it follows its collaborators itself.
    void refreshComposerProjectMenu();

signals:
    // The main window shows its folder chooser and answers with answerFolderChooser.
    void folderChooserRequested(const QString& token);

private:
    TessalProjectsHost& host_;
    std::shared_ptr<MainExecutor> executor_;
    TessalWorkspaceState* workspace_;
    TessalWorkspaceInspectorState* inspector_;
    TessalSidebarState* sidebar_;
    TessalQuitState* quitState_;
    TessalComposerModel* composer_;
    // The folder chooser's question that an answer must name.
    std::optional<Uuid> folderChooserToken_;
};

}  // namespace tessal
