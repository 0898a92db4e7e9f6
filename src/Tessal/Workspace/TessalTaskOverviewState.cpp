#include "Tessal/Workspace/TessalTaskOverviewState.h"

#include <filesystem>

#include "TessalApp/Activity/TessalTrackingPresentation.h"

namespace tessal::workspace {

TessalTaskOverviewState::TessalTaskOverviewState(QObject* parent) : QObject(parent) {}

void TessalTaskOverviewState::setAppModel(AppModel* model) {
    if (model_ == model) return;
    disconnect(connection_);
    model_ = model;
    if (model_) connection_ = connect(model_, &AppModel::revisionChanged, this, &TessalTaskOverviewState::refresh);
    emit appModelChanged();
    refresh();
}

void TessalTaskOverviewState::refresh() {
    snapshot_ = model_ ? model_->taskOverview() : TessalTaskOverviewSnapshot();
    emit changed();
}

QString TessalTaskOverviewState::conversationID() const {
    return snapshot_.conversationID ? QString::fromStdString(snapshot_.conversationID->text()) : QString();
}

QString TessalTaskOverviewState::projectName() const {
    if (!snapshot_.project.path) return {};
    const std::filesystem::path path(*snapshot_.project.path);
    return QString::fromStdString((path.has_filename() ? path : path.parent_path()).filename().string());
}

QStringList TessalTaskOverviewState::outputs() const {
    QStringList paths;
    for (const auto& output : snapshot_.project.outputs()) paths.push_back(QString::fromStdString(output.path));
    return paths;
}

bool TessalTaskOverviewState::isLive() const {
    return model_ && snapshot_.conversationID && snapshot_.response &&
           model_->isResponseActivityLive(*snapshot_.conversationID, snapshot_.response->id);
}

QVariantList TessalTaskOverviewState::subagents() const {
    QVariantList rows;
    if (!snapshot_.response || !snapshot_.response->activity) return rows;
    const bool live = isLive();
    for (const auto& helper : snapshot_.response->activity->subagentActivities()) {
        auto state = helper.activity.state();
        if (state == ResponseActivity::State::working && !live) state = ResponseActivity::State::stopped;
        rows.push_back(QVariantMap{{"id", QString::fromStdString(helper.identity.id.text())},
                                   {"name", QString::fromStdString(helper.identity.name)},
                                   {"status", QString::fromStdString(TessalTrackingPresentation::status(state))}});
    }
    return rows;
}

int TessalTaskOverviewState::workingCount() const {
    if (!snapshot_.response || !snapshot_.response->activity || !isLive()) return 0;
    int count = 0;
    for (const auto& helper : snapshot_.response->activity->subagentActivities())
        count += helper.activity.state() == ResponseActivity::State::working;
    return count;
}

int TessalTaskOverviewState::doneCount() const {
    if (!snapshot_.response || !snapshot_.response->activity) return 0;
    int count = 0;
    for (const auto& helper : snapshot_.response->activity->subagentActivities())
        count += helper.activity.state() == ResponseActivity::State::completed;
    return count;
}

QVariantList TessalTaskOverviewState::sources() const {
    QVariantList rows;
    for (auto it = snapshot_.sources.rbegin(); it != snapshot_.sources.rend(); ++it)
        rows.push_back(
            QVariantMap{{"id", QString::fromStdString(it->id.text())}, {"name", QString::fromStdString(it->name)}});
    return rows;
}

void TessalTaskOverviewState::openChanges() {
    if (model_) model_->openOverviewInspector(ProjectInspectorTab::changes, snapshot_);
}

void TessalTaskOverviewState::openFiles() {
    if (model_) model_->openOverviewInspector(ProjectInspectorTab::files, snapshot_);
}

void TessalTaskOverviewState::openOutput(const QString& path) {
    if (model_) model_->openOverviewOutput(path.toStdString(), snapshot_);
}

void TessalTaskOverviewState::openActivity(const QString& subagentID) {
    if (!model_) return;
    model_->openOverviewActivity(snapshot_,
                                 subagentID.isEmpty() ? std::nullopt : Uuid::parse(subagentID.toStdString()));
}

}  // namespace tessal::workspace
