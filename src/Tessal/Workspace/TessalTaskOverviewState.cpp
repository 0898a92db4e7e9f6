/*
 * Keeps one snapshot of the task and derives the popover's properties from it. setAppModel()
 * connects the model's signals. Some lead straight to refresh(), while the frequent ones pass
 * through a filter that calls it only if something shown here has changed. refresh() replaces the
 * whole snapshot and then emits changed(), so the getters agree on one moment. Only isLive() asks
 * the model again at the time of reading.
 */
#include "Tessal/Workspace/TessalTaskOverviewState.h"

#include <filesystem>

#include "TessalApp/Activity/TessalTrackingPresentation.h"

namespace tessal::workspace {

TessalTaskOverviewState::TessalTaskOverviewState(QObject* parent) : QObject(parent) {}

// Drops the old model's connections, subscribes to the new one and takes a first snapshot. The
// same model again is ignored.
void TessalTaskOverviewState::setAppModel(AppModel* model) {
    if (model_ == model) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = model;
    if (model_) {
        // This message list is the one connected below. Selecting another chat is covered by its
        // own signal as well as by the list's resets and row changes.
        auto* rows = model_->conversations()->messages();
        const auto reread = &TessalTaskOverviewState::refresh;
        connections_ = {
            connect(model_, &AppModel::selectedConversationIDChanged, this, reread),
            connect(rows, &QAbstractItemModel::modelReset, this, reread),
            connect(rows, &QAbstractItemModel::rowsInserted, this, reread),
            connect(rows, &QAbstractItemModel::rowsRemoved, this, reread),
            connect(rows, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) { rowsChanged(roles); }),
            connect(model_->workspace()->state(), &TessalWorkspaceState::changed, this, reread),
            connect(model_->composer(), &TessalComposerModel::changed, this,
                    &TessalTaskOverviewState::modeMayHaveChanged),
            connect(model_->workspace()->inspector(), &TessalWorkspaceInspectorState::changed, this,
                    &TessalTaskOverviewState::inspectorChanged),
        };
    }
    emit appModelChanged();
    // Runs without a model too, which replaces the old model's snapshot with an empty one.
    refresh();
}

void TessalTaskOverviewState::refresh() {
    // Remembered so that modeMayHaveChanged() can tell a switch of mode from other composer
    // changes.
    if (model_) mode_ = model_->composer()->mode();
    snapshot_ = model_ ? model_->workspace()->taskOverview()->snapshot() : TessalTaskOverviewSnapshot();
    emit changed();
}

void TessalTaskOverviewState::modeMayHaveChanged() {
    // The composer also changes with every keystroke of the draft, which shows nowhere here.
    if (model_ && model_->composer()->mode() != mode_) refresh();
}

void TessalTaskOverviewState::inspectorChanged() {
    // The inspector changes with every event of an agent run; only its changes show here.
    if (model_ && snapshot_.project.path &&
        model_->workspace()->inspector()->developmentChanges != snapshot_.project.changes)
        refresh();
}

void TessalTaskOverviewState::rowsChanged(const QList<int>& roles) {
    // Streamed text shows nowhere here.
    if (!TessalConversationMessagesModel::onlyTextChanged(roles)) refresh();
}

QString TessalTaskOverviewState::conversationID() const {
    return snapshot_.conversationID ? QString::fromStdString(snapshot_.conversationID->text()) : QString();
}

QString TessalTaskOverviewState::projectName() const {
    if (!snapshot_.project.path) return {};
    const std::filesystem::path path(*snapshot_.project.path);
    // A trailing separator leaves no filename, so the parent supplies the name: "/work/site/"
    // gives "site". For the root the result is empty.
    return QString::fromStdString((path.has_filename() ? path : path.parent_path()).filename().string());
}

QStringList TessalTaskOverviewState::outputs() const {
    QStringList paths;
    for (const auto& output : snapshot_.project.outputs()) paths.push_back(QString::fromStdString(output.path));
    return paths;
}

bool TessalTaskOverviewState::isLive() const {
    // Asks about the conversation and reply in the snapshot, not the ones now selected, so the
    // answer belongs to what is shown.
    return model_ && snapshot_.conversationID && snapshot_.response &&
           model_->isResponseActivityLive(*snapshot_.conversationID, snapshot_.response->id);
}

QVariantList TessalTaskOverviewState::subagents() const {
    QVariantList rows;
    if (!snapshot_.response || !snapshot_.response->activity) return rows;
    // Asked once before the loop, so that all rows are judged by the same answer.
    const bool live = isLive();
    for (const auto& helper : snapshot_.response->activity->subagentActivities()) {
        auto state = helper.activity.state();
        // A reply that ended early can leave helpers recorded as working. Only the copy in `state`
        // is altered, and the snapshot keeps what was recorded.
        if (state == ResponseActivity::State::working && !live) state = ResponseActivity::State::stopped;
        rows.push_back(QVariantMap{{"id", QString::fromStdString(helper.identity.id.text())},
                                   {"name", QString::fromStdString(helper.identity.name)},
                                   {"status", QString::fromStdString(TessalTrackingPresentation::status(state))}});
    }
    return rows;
}

// Follows the same rule as subagents(): with helpers working, completed and working, it gives 2
// while the reply is live and 0 afterwards.
int TessalTaskOverviewState::workingCount() const {
    if (!snapshot_.response || !snapshot_.response->activity || !isLive()) return 0;
    int count = 0;
    for (const auto& helper : snapshot_.response->activity->subagentActivities())
        count += helper.activity.state() == ResponseActivity::State::working;
    return count;
}

// Does not depend on the reply being live, as a completed helper stays completed. The same three
// helpers give 1 in both cases.
int TessalTaskOverviewState::doneCount() const {
    if (!snapshot_.response || !snapshot_.response->activity) return 0;
    int count = 0;
    for (const auto& helper : snapshot_.response->activity->subagentActivities())
        count += helper.activity.state() == ResponseActivity::State::completed;
    return count;
}

QVariantList TessalTaskOverviewState::sources() const {
    QVariantList rows;
    // Reads the snapshot's list backwards: a, b, c is returned as c, b, a.
    for (auto it = snapshot_.sources.rbegin(); it != snapshot_.sources.rend(); ++it)
        rows.push_back(
            QVariantMap{{"id", QString::fromStdString(it->id.text())}, {"name", QString::fromStdString(it->name)}});
    return rows;
}

// Passes the snapshot the user was looking at, as the other open methods do, so the model can
// compare it with the present state.
void TessalTaskOverviewState::openChanges() {
    if (model_) model_->workspace()->taskOverview()->openInspector(ProjectInspectorTab::changes, snapshot_);
}

void TessalTaskOverviewState::openFiles() {
    if (model_) model_->workspace()->taskOverview()->openInspector(ProjectInspectorTab::files, snapshot_);
}

void TessalTaskOverviewState::openOutput(const QString& path) {
    if (model_) model_->workspace()->taskOverview()->openOutput(path.toStdString(), snapshot_);
}

void TessalTaskOverviewState::openActivity(const QString& subagentID) {
    if (!model_) return;
    // std::nullopt stands for the reply itself, and a parsed identifier for one helper. The
    // identifiers are those that subagents() gives out as "id".
    model_->workspace()->taskOverview()->openActivity(
        snapshot_, subagentID.isEmpty() ? std::nullopt : Uuid::parse(subagentID.toStdString()));
}

}  // namespace tessal::workspace
