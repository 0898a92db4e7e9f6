/*
 * Copies a project's display name and folders into a draft, lets the view change it, and hands
 * both back together on save. The model and the path have to be set before load, which does
 * nothing without a model and fills the draft once. Later edits pass through setName and
 * setSourceFolders, which drop the shown error and signal the gates. The gates are computed at
 * each read from the draft and the model's state, so gatesChanged only tells the view to read them
 * again.
 */
#include "Tessal/Sidebar/TessalSidebarProjectEditor.h"

#include <filesystem>

#include "Platform/Text.h"
#include "Tessal/Sidebar/TessalSheetRefusal.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalSidebarState.h"

namespace tessal {

TessalSidebarProjectEditor::TessalSidebarProjectEditor(QObject* parent) : QObject(parent) {
    // The error's text is made at each read, so a new language needs only the signal, and only
    // while an error shows.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (error_) emit errorChanged();
    });
}

void TessalSidebarProjectEditor::setAppModel(AppModel* model) {
    if (model == model_) return;
    // The old model's connections are cut before the pointer changes, so that only the current
    // model moves the gates.
    disconnect(sidebarConnection_);
    disconnect(workspaceConnection_);
    disconnect(actionsConnection_);
    model_ = model;
    if (model_) {
        sidebarConnection_ = connect(model_->sidebar()->state(), &TessalSidebarState::changed, this,
                                     &TessalSidebarProjectEditor::gatesChanged);
        workspaceConnection_ = connect(model_->workspace()->state(), &TessalWorkspaceState::changed, this,
                                       &TessalSidebarProjectEditor::gatesChanged);
        // Running work, the shut-down and the chats.
        actionsConnection_ = connect(model_->conversations()->actions(), &TessalChatActionsState::menuChanged, this,
                                     &TessalSidebarProjectEditor::gatesChanged);
    }
    emit gatesChanged();
}

void TessalSidebarProjectEditor::setProjectPath(const QString& path) {
    projectPath_ = path;
    emit gatesChanged();
}

void TessalSidebarProjectEditor::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    // The error was about the draft as it stood, so an edit clears it.
    setError(std::nullopt);
    emit nameChanged();
    emit gatesChanged();
}

void TessalSidebarProjectEditor::setSourceFolders(QStringList folders) {
    if (folders == sourceFolders_) return;
    sourceFolders_ = std::move(folders);
    setError(std::nullopt);
    emit sourceFoldersChanged();
    emit gatesChanged();
}

void TessalSidebarProjectEditor::setError(std::optional<TessalShownText> error) {
    if (!error && !error_) return;
    error_ = std::move(error);
    emit errorChanged();
}

bool TessalSidebarProjectEditor::foldersAvailable() const {
    return model_ && model_->sidebar()->canEditSidebarProjectFolders(projectPath_.toStdString());
}

bool TessalSidebarProjectEditor::canEditFolders() const {
    if (!model_ || isSaving_ || !model_->sidebar()->canRemoveSidebarProject(projectPath_.toStdString())) return false;
    // Loading locks the folders only when the active project is the edited one; another project's
    // loading does not matter here.
    const auto active = model_->workspace()->state()->activeProjectPath();
    return !(active && *active == projectPath_.toStdString() && model_->workspace()->state()->isLoadingWorkspace());
}

bool TessalSidebarProjectEditor::canSave() const {
    if (isSaving_ || text::isWhitespaceOrEmpty(name_.toStdString()) || sourceFolders_.isEmpty()) return false;
    // With unchanged folders a new name can be saved even while the folders are locked. The
    // comparison counts order: from /a, /b to /b, /a is a change and needs canEditFolders.
    return sourceFolders_ == originalSourceFolders_ || canEditFolders();
}

bool TessalSidebarProjectEditor::canRemoveProject() const {
    return model_ && model_->sidebar()->canRemoveSidebarProject(projectPath_.toStdString());
}

QStringList TessalSidebarProjectEditor::uniqueFolders(const QStringList& folders) {
    QStringList result;
    for (const QString& folder : folders) {
        // Works on the text alone, without reading the disk or resolving links: "/a/./b/../c/"
        // becomes "/a/c/", then "/a/c". The size check keeps the root "/" from becoming empty.
        std::string path = std::filesystem::path(folder.toStdString()).lexically_normal().string();
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const QString standardized = QString::fromStdString(path);
        if (!result.contains(standardized)) result.append(standardized);
    }
    return result;
}

void TessalSidebarProjectEditor::load() {
    if (hasLoadedProject_ || !model_) return;
    const auto& organization = model_->sidebar()->state()->sidebarOrganization();
    const std::string path = projectPath_.toStdString();
    QStringList folders;
    for (const auto& folder : organization.projectSourceFolders(path)) folders.append(QString::fromStdString(folder));
    name_ = QString::fromStdString(organization.projectDisplayName(path));
    sourceFolders_ = uniqueFolders(folders);
    // The baseline is the standardised list, so a stored duplicate or trailing slash does not
    // count as an edit in canSave.
    originalSourceFolders_ = sourceFolders_;
    hasLoadedProject_ = true;
    emit nameChanged();
    emit sourceFoldersChanged();
    emit gatesChanged();
}

void TessalSidebarProjectEditor::addFolders() {
    if (!canEditFolders()) return;
    // The sheet may be gone by the time the chooser answers, so the callback holds no plain
    // pointer to it.
    QPointer<TessalSidebarProjectEditor> weak(this);
    const std::string start =
        sourceFolders_.isEmpty() ? projectPath_.toStdString() : sourceFolders_.front().toStdString();
    model_->sidebar()->chooseSidebarProjectSourceFolders(start, [weak](std::vector<std::string> chosen) {
        // The project may have become busy while the chooser was open.
        if (!weak || !weak->canEditFolders()) return;
        // Read now, not when the chooser opened, so that folders removed or added meanwhile stay
        // so. Choosing only folders already listed leaves the list equal, and nothing is
        // signalled.
        QStringList folders = weak->sourceFolders_;
        for (const auto& folder : chosen) folders.append(QString::fromStdString(folder));
        weak->setSourceFolders(uniqueFolders(folders));
    });
}

// Matches the exact string, so the path has to come from sourceFolders; an unknown one changes
// nothing. Removing the last folder is allowed, but canSave then stays false.
void TessalSidebarProjectEditor::removeFolder(const QString& path) {
    QStringList folders = sourceFolders_;
    folders.removeAll(path);
    setSourceFolders(std::move(folders));
}

TessalShownText TessalSidebarProjectEditor::failureText(const char* key, const char* fallback,
                                                        const std::optional<TessalWorkspaceError>& before) const {
    if (model_)
        if (auto refusal = takeShownSheetRefusal(*model_, before)) return *refusal;
    return TessalShownText::key(key, fallback);
}

bool TessalSidebarProjectEditor::save() {
    if (!canSave() || !model_) return false;
    // Set before the model is called, so that the gates are closed during the save and a second
    // save is turned away. It stays set after a success and is reset only on failure, for another
    // try.
    isSaving_ = true;
    emit gatesChanged();
    std::vector<std::string> folders;
    for (const QString& folder : sourceFolders_) folders.push_back(folder.toStdString());
    // Taken before the call, so that failureText can tell a refusal set by this save from an error
    // that was already there.
    const auto before = model_->workspaceError();
    if (model_->sidebar()->saveSidebarProject(projectPath_.toStdString(), name_.toStdString(), folders)) return true;
    setError(failureText("sidebarSaveFailure", "The name could not be saved.", before));
    isSaving_ = false;
    emit gatesChanged();
    return false;
}

bool TessalSidebarProjectEditor::removeProject() {
    if (isSaving_ || !model_) return false;
    const auto before = model_->workspaceError();
    // The model's answer decides, whatever canRemoveProject said earlier; a refusal leaves the
    // draft as it was and shows as the error.
    if (model_->sidebar()->removeSidebarProject(projectPath_.toStdString())) return true;
    setError(failureText("sidebarRemoveProjectUnavailable", "This project cannot be removed while its work is running.",
                         before));
    return false;
}

}  // namespace tessal
