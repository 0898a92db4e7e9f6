#pragma once

// The project folder the workspace has open: its location, the project selected in
// the sidebar, its files, the recently opened projects, the project services over it
// and the last opening and setup failures. One per application, on the main thread;
// the application model's project operations keep it, and agent runs take their
// development workspace from it. Settings live in the user defaults it is given.

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalWorkspaceError.h"
#include "TessalCore/Organisation/WorkspaceFile.h"

namespace tessal {

class DevelopmentWorkspace;
class ProjectWorkspace;

class TessalWorkspaceState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString workspacePath READ workspacePath NOTIFY changed)
    Q_PROPERTY(QString selectedProjectPath READ selectedProjectPathText NOTIFY changed)
    Q_PROPERTY(bool isLoadingWorkspace READ isLoadingWorkspace NOTIFY changed)
    // A project is open or opening: a folder is chosen and its load did not fail. A folder
    // whose load failed stays chosen (`workspacePath`) but is not open.
    Q_PROPERTY(bool projectOpen READ projectOpen NOTIFY projectOpenChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QStringList recentWorkspacePaths READ recentWorkspacePathList NOTIFY changed)
public:
    static constexpr std::size_t maximumRecentWorkspaces = 8;

    // Reads the recents from `defaults` (a value that is not a list of texts reads as
    // none); reads neither the location nor the selection.
    explicit TessalWorkspaceState(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~TessalWorkspaceState() override;

    const std::optional<std::filesystem::path>& workspaceURL() const { return workspaceURL_; }
    void setWorkspaceURL(std::optional<std::filesystem::path> url);
    const std::optional<std::string>& selectedProjectPath() const { return selectedProjectPath_; }
    // Stores the value under "selectedSidebarProjectPath" (none removes it) on every
    // assignment, also of the value already held.
    void setSelectedProjectPath(std::optional<std::string> path);
    // The project the sidebar shows as open: the selected project, else the open folder
    // (standardized), else none.
    std::optional<std::string> activeProjectPath() const;
    const std::vector<WorkspaceFile>& workspaceFiles() const { return workspaceFiles_; }
    void setWorkspaceFiles(std::vector<WorkspaceFile> files);
    bool isLoadingWorkspace() const { return isLoadingWorkspace_; }
    void setLoadingWorkspace(bool loading);
    bool projectOpen() const { return workspaceURL_ && (developmentWorkspace || isLoadingWorkspace_); }
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    const std::vector<std::string>& recentWorkspacePaths() const { return recentWorkspacePaths_; }
    // The application model removes a project's path this way, then saves.
    void setRecentWorkspacePaths(std::vector<std::string> paths);

    // Not observed by the views. The development workspace is read here and written
    // through its setter, which the send and mode gates follow.
    std::shared_ptr<ProjectWorkspace> workspace;
    std::shared_ptr<DevelopmentWorkspace> developmentWorkspace;
    void setDevelopmentWorkspace(std::shared_ptr<DevelopmentWorkspace> development);
    // By the project root's path; entries are never removed.
    std::map<std::string, std::shared_ptr<DevelopmentWorkspace>> developmentWorkspaces;
    std::optional<std::string> workspaceOpeningError;
    std::optional<std::string> projectSetupError;
    const std::shared_ptr<UserDefaults>& defaults() const { return defaults_; }

    // Sets the location from "workspacePath" when one is stored; the folder need not
    // exist. A stored folder that could never be a project (the home folder, a system
    // folder, the storage root, a credential folder) is not restored.
    void restoreWorkspaceLocation();
    // Moves or adds `path` to the front (equal under canonical equivalence), keeps the
    // first eight and saves.
    void recordRecentWorkspace(const std::string& path);
    void saveRecentWorkspacePaths();

    QString workspacePath() const;
    QString selectedProjectPathText() const;
    QStringList recentWorkspacePathList() const;

signals:
    void changed();
    void developmentWorkspaceChanged();
    void projectOpenChanged();

private:
    // Announces `projectOpen` when it differs from what was last announced.
    void followProjectOpen();

    std::shared_ptr<UserDefaults> defaults_;
    std::optional<std::filesystem::path> workspaceURL_;
    std::optional<std::string> selectedProjectPath_;
    std::vector<WorkspaceFile> workspaceFiles_;
    bool isLoadingWorkspace_ = false;
    bool shownProjectOpen_ = false;
    QString searchText_;
    std::vector<std::string> recentWorkspacePaths_;
};

}  // namespace tessal
