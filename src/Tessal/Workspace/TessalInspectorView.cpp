/*
 * Connects the inspector's state to QML. Most getters read through model_ when asked, while the
 * change rows and file rows are held here. setAppModel() subscribes to the model. From then on a
 * change of the inspector or the workspace runs inspectorChanged(), which brings the held rows up
 * to date before it emits changed(). The setters of inspector state write into the model and emit
 * nothing themselves, so a view learns of the new value by that same path.
 */
#include "Tessal/Workspace/TessalInspectorView.h"

#include <filesystem>

#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal::workspace {
namespace {

using Tab = TessalWorkspaceInspectorState::Tab;

// The names must match those setTab() compares with. There is no default case, so a compiler's
// switch warning can point out a tab added later, which would otherwise read as "Files".
QString tabName(Tab tab) {
    switch (tab) {
        case Tab::changes:
            return QStringLiteral("Changes");
        case Tab::activity:
            return QStringLiteral("Activity");
        case Tab::files:
            break;
    }
    return QStringLiteral("Files");
}

}  // namespace

TessalInspectorView::TessalInspectorView(QObject* parent) : QObject(parent) {}

// Moves the view to another model, or to none. Setting the model it already has does nothing, so
// subscriptions are not doubled.
void TessalInspectorView::setAppModel(AppModel* model) {
    if (model_ == model) return;
    // The old model may live on, so its connections are cut before model_ changes. Otherwise its
    // signals would still refresh this view.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = model;
    if (model_) {
        auto* inspector = model_->workspace()->inspector();
        connections_ = {
            connect(inspector, &TessalWorkspaceInspectorState::changed, this, &TessalInspectorView::inspectorChanged),
            connect(model_->workspace()->state(), &TessalWorkspaceState::changed, this,
                    &TessalInspectorView::inspectorChanged),
            connect(model_->sending()->run(), &TessalForegroundRunState::changed, this,
                    [this] {
                        // The run may report many changes during one reply. Comparing with the
                        // last announced answer gives one signal when the gate closes and one when
                        // it opens again.
                        if (canRevert() != canRevert_) {
                            canRevert_ = canRevert();
                            emit revertGateChanged();
                        }
                    }),
            connect(inspector, &TessalWorkspaceInspectorState::terminalOutputAppended, this,
                    &TessalInspectorView::terminalOutputAppended),
            connect(inspector, &TessalWorkspaceInspectorState::terminalOutputTrimmed, this,
                    &TessalInspectorView::terminalOutputTrimmed),
            connect(inspector, &TessalWorkspaceInspectorState::terminalOutputReset, this,
                    &TessalInspectorView::terminalOutputReset),
            connect(inspector, &TessalWorkspaceInspectorState::developmentEventAppended, this,
                    &TessalInspectorView::developmentEventAppended),
            connect(inspector, &TessalWorkspaceInspectorState::developmentEventsDroppedFront, this,
                    &TessalInspectorView::developmentEventsDroppedFront),
            connect(inspector, &TessalWorkspaceInspectorState::developmentEventsReset, this,
                    &TessalInspectorView::developmentEventsReset),
        };
        // Starts the comparison above from the new model's present answer, not from what the
        // previous model left.
        canRevert_ = canRevert();
    }
    emit appModelChanged();
    inspectorChanged();
    emit revertGateChanged();
}

void TessalInspectorView::inspectorChanged() {
    // Also reached from setAppModel() with no model. The return here is what lets refilter() use
    // model_ unchecked.
    if (!model_) return;
    // The change list is rebuilt only when it changed: it holds whole file texts.
    const auto& changes = model_->workspace()->inspector()->developmentChanges;
    // Compares by value with the copy behind the current rows. An event that leaves the changes
    // alone costs a comparison but no string conversion. shownChanges_ and changes_ must be
    // updated together for this to hold.
    if (changes != shownChanges_ || (changes.empty() && !changes_.isEmpty())) {
        shownChanges_ = changes;
        changes_.clear();
        for (const auto& change : changes) {
            QVariantMap row{{"path", QString::fromStdString(change.path)},
                            {"after", QString::fromStdString(change.after)},
                            {"unifiedDiff", QString::fromStdString(change.unifiedDiff)}};
            // The key is left out, not set to an empty text, so that an added file can be told
            // from one that existed but was empty.
            if (change.before) row.insert("before", QString::fromStdString(*change.before));
            changes_.push_back(row);
        }
    }
    // Runs even when the changes are the same, because the search text or the file list may be
    // what changed. It comes before changed() so that listeners find the new rows.
    refilter();
    emit changed();
}

// Needs a model. The filtered list goes to files_, which reports its own row changes, so the files
// property itself can stay constant.
void TessalInspectorView::refilter() {
    const std::string query = model_->workspace()->state()->searchText().toStdString();
    files_.setFiles(model_->workspace()->inspector()->filteredDevelopmentFiles(query));
}

QString TessalInspectorView::tab() const {
    return model_ ? tabName(model_->workspace()->inspector()->inspectorTab()) : "Files";
}

// A name other than these three leaves the tab as it was.
void TessalInspectorView::setTab(const QString& tab) {
    if (!model_) return;
    if (tab == QLatin1String("Files"))
        model_->workspace()->inspector()->setInspectorTab(Tab::files);
    else if (tab == QLatin1String("Changes"))
        model_->workspace()->inspector()->setInspectorTab(Tab::changes);
    else if (tab == QLatin1String("Activity"))
        model_->workspace()->inspector()->setInspectorTab(Tab::activity);
}

int TessalInspectorView::changeCount() const {
    return model_ ? static_cast<int>(model_->workspace()->inspector()->developmentChanges.size()) : 0;
}

QString TessalInspectorView::selectedChangePath() const {
    if (!model_ || !model_->workspace()->inspector()->selectedChangePath) return {};
    return QString::fromStdString(*model_->workspace()->inspector()->selectedChangePath);
}

// An empty path is stored as an empty selection, not as none, though selectedChangePath() returns
// an empty string for both.
void TessalInspectorView::setSelectedChangePath(const QString& path) {
    if (!model_) return;
    model_->workspace()->inspector()->selectedChangePath = path.toStdString();
    // The assignment above goes straight into a field and announces nothing, so publish() has to
    // follow it.
    model_->workspace()->inspector()->publish();
}

// Computed afresh on each call. canRevert_ only remembers what was last announced and must not be
// used as the answer.
bool TessalInspectorView::canRevert() const {
    return model_ && !model_->isGenerating() && !model_->foregroundRun()->isStoppingDevelopment();
}

int TessalInspectorView::fileCount() const {
    return model_ ? static_cast<int>(model_->workspace()->inspector()->developmentFiles.size()) : 0;
}

QString TessalInspectorView::folderName() const {
    if (!model_) return {};
    const std::string path = model_->workspace()->state()->workspacePath().toStdString();
    if (path.empty()) return {};
    const std::filesystem::path folder(path);
    // A path ending in a separator has no filename, so its parent is used: "/work/app/" becomes
    // "/work/app" and gives "app", as "/work/app" does directly. The root "/" gives an empty name.
    return QString::fromStdString((folder.has_filename() ? folder : folder.parent_path()).filename().string());
}

QString TessalInspectorView::previewPath() const {
    if (!model_ || !model_->workspace()->inspector()->selectedProjectFilePath) return {};
    return QString::fromStdString(*model_->workspace()->inspector()->selectedProjectFilePath);
}

QString TessalInspectorView::previewText() const {
    return model_ ? QString::fromStdString(model_->workspace()->inspector()->projectFilePreview) : QString();
}

bool TessalInspectorView::showTerminal() const { return model_ && model_->workspace()->inspector()->showTerminal(); }

void TessalInspectorView::setShowTerminal(bool show) {
    if (model_) model_->workspace()->inspector()->setShowTerminal(show);
}

bool TessalInspectorView::showsDevelopmentOutput() const {
    return model_ && model_->workspace()->inspector()->showsDevelopmentOutput();
}

void TessalInspectorView::revert(const QString& path) {
    // The gate is checked again here, since a run may have started after the view last drew its
    // button.
    if (model_ && canRevert()) model_->workspace()->revertChange(path);
}

void TessalInspectorView::refresh() {
    if (model_) model_->workspace()->refreshProject();
}

void TessalInspectorView::openFile(const QString& path) {
    if (model_) model_->workspace()->projects()->openProjectFile(path.toStdString());
}

void TessalInspectorView::closePreview() {
    if (!model_) return;
    model_->workspace()->inspector()->selectedProjectFilePath.reset();
    model_->workspace()->inspector()->projectFilePreview.clear();
    // Published once, after both fields are cleared, so that listeners don't find the old text
    // under an empty path.
    model_->workspace()->inspector()->publish();
}

QString TessalInspectorView::terminalText() const {
    return model_ ? model_->workspace()->inspector()->terminalText() : QString();
}

void TessalInspectorView::clearTerminal() {
    // Does nothing while the development output is not the one shown, whatever the caller believes
    // is on screen.
    if (model_ && model_->workspace()->inspector()->showsDevelopmentOutput())
        model_->workspace()->inspector()->clearTerminal();
}

int TessalInspectorView::eventCount() const {
    return model_ ? model_->workspace()->inspector()->developmentEventCount() : 0;
}

// Events are fetched one by one from the inspector and not copied here. The forwarded append, drop
// and reset signals tell a view which indices to read again.
QVariantMap TessalInspectorView::eventAt(int index) const {
    return model_ ? model_->workspace()->inspector()->developmentEventAt(index) : QVariantMap();
}

}  // namespace tessal::workspace
