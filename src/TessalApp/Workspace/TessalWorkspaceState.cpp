/*
 * Setters replace a value in memory and emit a signal; the settings are touched only for the
 * sidebar selection and the recents. Whether a project is open is derived from three values that
 * change separately, so both change signals lead to one slot that announces the result only when
 * it flips. Restoring the location is a separate call that the constructor does not make, and it
 * goes through the ordinary setter, so views and the derived state follow it like any other
 * change.
 */
#include "TessalApp/Workspace/TessalWorkspaceState.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

constexpr const char* kWorkspacePathKey = "workspacePath";
constexpr const char* kRecentWorkspacePathsKey = "recentWorkspacePaths";
constexpr const char* kSelectedSidebarProjectPathKey = "selectedSidebarProjectPath";

std::vector<std::string> storedRecents(const UserDefaults& defaults) {
    const auto text = defaults.jsonForKey(kRecentWorkspacePathsKey);
    if (!text) return {};
    try {
        return json::asStringArray(json::parse(*text));
    } catch (const DecodingError&) {
        return {};
    }
}

}  // namespace

// The recents are read through defaults_, not the moved-from parameter; this works because
// defaults_ is declared before recentWorkspacePaths_ and so is initialised first. The pointer must
// not be null, as it is dereferenced here.
TessalWorkspaceState::TessalWorkspaceState(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), recentWorkspacePaths_(storedRecents(*defaults_)) {
    // projectOpen depends on the folder and the loading flag, announced by changed, and on the
    // development workspace, which has its own signal; with either connection missing, some flips
    // would go unnoticed.
    connect(this, &TessalWorkspaceState::changed, this, &TessalWorkspaceState::followProjectOpen);
    connect(this, &TessalWorkspaceState::developmentWorkspaceChanged, this, &TessalWorkspaceState::followProjectOpen);
}

TessalWorkspaceState::~TessalWorkspaceState() = default;

void TessalWorkspaceState::setWorkspaceURL(std::optional<std::filesystem::path> url) {
    workspaceURL_ = std::move(url);
    emit changed();
}

void TessalWorkspaceState::followProjectOpen() {
    // With a folder chosen, starting a load flips this to true and announces it; setting the
    // development workspace and then ending the load keep it true, with no further signal. If the
    // load ends without a development workspace, it flips back to false.
    if (projectOpen() == shownProjectOpen_) return;
    shownProjectOpen_ = projectOpen();
    emit projectOpenChanged();
}

void TessalWorkspaceState::setSelectedProjectPath(std::optional<std::string> path) {
    selectedProjectPath_ = std::move(path);
    emit changed();
    if (selectedProjectPath_)
        defaults_->setString(kSelectedSidebarProjectPathKey, *selectedProjectPath_);
    else
        defaults_->removeObject(kSelectedSidebarProjectPathKey);
}

void TessalWorkspaceState::setWorkspaceFiles(std::vector<WorkspaceFile> files) {
    workspaceFiles_ = std::move(files);
    emit changed();
}

void TessalWorkspaceState::setLoadingWorkspace(bool loading) {
    isLoadingWorkspace_ = loading;
    emit changed();
}

void TessalWorkspaceState::setDevelopmentWorkspace(std::shared_ptr<DevelopmentWorkspace> development) {
    // Compares the pointers, not the contents: assigning the same object again is silent.
    if (development == developmentWorkspace) return;
    developmentWorkspace = std::move(development);
    emit developmentWorkspaceChanged();
}

void TessalWorkspaceState::setSearchText(const QString& text) {
    searchText_ = text;
    emit changed();
}

void TessalWorkspaceState::setRecentWorkspacePaths(std::vector<std::string> paths) {
    recentWorkspacePaths_ = std::move(paths);
    emit changed();
}

void TessalWorkspaceState::restoreWorkspaceLocation() {
    const auto stored = defaults_->stringForKey(kWorkspacePathKey);
    // A relative path would be resolved against the process's current directory, so only an
    // absolute one is accepted.
    if (!stored || stored->empty() || stored->front() != '/') return;
    std::error_code error;
    // Resolving symbolic links lets the policy judge the real folder behind a link. A missing
    // folder makes this fail, which skips the check and still restores the path; the stored
    // spelling is what gets set, not the resolved one.
    const auto canonical = std::filesystem::canonical(*stored, error);
    if (!error && ProjectPathPolicy::refusesProjectRoot(canonical)) return;
    setWorkspaceURL(std::filesystem::path(*stored));
}

void TessalWorkspaceState::recordRecentWorkspace(const std::string& path) {
    const auto key = text::nfc(path);
    auto paths = recentWorkspacePaths_;
    // Removing the old entry before inserting keeps the list free of duplicates and avoids pushing
    // out another project needlessly. With eight entries, recording the third again leaves seven,
    // then eight; a new path makes nine and the last is dropped.
    std::erase_if(paths, [&](const std::string& entry) { return text::nfc(entry) == key; });
    paths.insert(paths.begin(), path);
    if (paths.size() > maximumRecentWorkspaces) paths.resize(maximumRecentWorkspaces);
    setRecentWorkspacePaths(std::move(paths));
    saveRecentWorkspacePaths();
}

void TessalWorkspaceState::saveRecentWorkspacePaths() {
    // The settings file holds JSON text: a path that is not UTF-8 is stored repaired.
    Json paths = Json::array();
    // Only the stored copy is repaired; the list in memory keeps the original bytes until it is
    // read from the settings again.
    for (const auto& path : recentWorkspacePaths_) paths.push_back(text::sanitizeUtf8(path));
    defaults_->setJson(kRecentWorkspacePathsKey, json::writeCompact(paths));
}

QString TessalWorkspaceState::workspacePath() const {
    return workspaceURL_ ? QString::fromStdString(workspaceURL_->string()) : QString();
}

std::optional<std::string> TessalWorkspaceState::activeProjectPath() const {
    if (selectedProjectPath_) return selectedProjectPath_;
    if (workspaceURL_) return sidebar_text::standardizedPath(workspaceURL_->string());
    return std::nullopt;
}

QString TessalWorkspaceState::selectedProjectPathText() const {
    return selectedProjectPath_ ? QString::fromStdString(*selectedProjectPath_) : QString();
}

QStringList TessalWorkspaceState::recentWorkspacePathList() const {
    QStringList list;
    for (const auto& path : recentWorkspacePaths_) list.push_back(QString::fromStdString(path));
    return list;
}

}  // namespace tessal
