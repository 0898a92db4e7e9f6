#include "Tessal/Transcript/TessalTranscriptRows.h"

#include <algorithm>
#include <iterator>

#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalApp/Transcript/TessalConversationTimeline.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

TessalTranscriptRows::TessalTranscriptRows(QObject* parent) : QIdentityProxyModel(parent) {
    connect(this, &QAbstractItemModel::modelReset, this, [this] {
        rebuildTimeline();
        updateLatestResponseLive();
    });
    connect(this, &QAbstractItemModel::rowsInserted, this, [this] {
        rebuildTimeline();
        updateLatestResponseLive();
    });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] {
        rebuildTimeline();
        updateLatestResponseLive();
    });
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex& bottomRight, const QList<int>& roles) {
                // Streamed text and new log entries (what a flush reports) move no date: the
                // dates follow the messages' order and when their logs began. Anything else may,
                // but the dates this proxy reports itself.
                if (!TessalConversationMessagesModel::onlyFlushedRolesChanged(roles) &&
                    roles != QList<int>{taskStartDateRole_})
                    rebuildTimeline();
                if (bottomRight.row() >= rowCount() - 1) updateLatestResponseLive();
            });
}

QObject* TessalTranscriptRows::appModel() const { return model_; }

void TessalTranscriptRows::setAppModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    // The reset that follows rebuilds the timeline and the live flag.
    setSourceModel(appModel ? appModel->conversations()->messages() : nullptr);
    emit appModelChanged();
}

QHash<int, QByteArray> TessalTranscriptRows::roleNames() const {
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(taskStartDateRole_, "taskStartDate");
    return names;
}

QVariant TessalTranscriptRows::data(const QModelIndex& index, int role) const {
    if (role != taskStartDateRole_) return QIdentityProxyModel::data(index, role);
    const auto id = Uuid::parse(
        QIdentityProxyModel::data(index, TessalConversationMessagesModel::MessageIDRole).toString().toStdString());
    if (!id) return {};
    const auto found = taskStartDates_.find(*id);
    return found == taskStartDates_.end() ? QVariant() : QVariant(found->second);
}

void TessalTranscriptRows::rebuildTimeline() {
    std::map<Uuid, QDateTime> dates;
    if (const Conversation* conversation = model_ ? model_->selectedConversation() : nullptr) {
        for (const auto& [id, date] : TessalConversationTimeline(conversation->messages).taskStartDates)
            // A moment, shown in local time by the view: in UTC here, so that the thousand
            // dates of a long chat are not each converted through the time zone.
            dates.emplace(id,
                          QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0), Qt::UTC));
    }
    if (dates == taskStartDates_) return;
    // Only the rows whose date came, went or moved report it: a send that opens a task
    // changes one row, and a chat of a thousand messages relays out only that one.
    std::map<Uuid, QDateTime> changed;
    std::set_symmetric_difference(dates.begin(), dates.end(), taskStartDates_.begin(), taskStartDates_.end(),
                                  std::inserter(changed, changed.end()));
    taskStartDates_ = std::move(dates);
    // From the end, where a send or a reply changes them.
    for (int row = rowCount() - 1; row >= 0 && !changed.empty(); --row) {
        const QModelIndex at = index(row, 0);
        const auto id = Uuid::parse(
            QIdentityProxyModel::data(at, TessalConversationMessagesModel::MessageIDRole).toString().toStdString());
        if (id && changed.erase(*id) > 0) emit dataChanged(at, at, {taskStartDateRole_});
    }
}

void TessalTranscriptRows::updateLatestResponseLive() {
    const int rows = rowCount();
    const bool live =
        rows > 0 && data(index(rows - 1, 0), TessalConversationMessagesModel::IsResponseActivityLiveRole).toBool();
    if (live == latestResponseLive_) return;
    latestResponseLive_ = live;
    emit latestResponseLiveChanged();
}

}  // namespace tessal
