#pragma once

// The selected chat's message rows as the transcript reads them: the application
// model's message list with one more role, `taskStartDate` (when the work on the task
// that the row opens began, else no value), and whether the latest response is live.
// The dates are worked out again only when rows or activities change, not per piece of
// streamed text.

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QIdentityProxyModel>
#include <QPointer>
#include <map>

#include "Platform/Uuid.h"

namespace tessal {

class AppModel;

class TessalTranscriptRows : public QIdentityProxyModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(TranscriptRows)
    // The AppModel.
    Q_PROPERTY(QObject* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(bool latestResponseLive READ latestResponseLive NOTIFY latestResponseLiveChanged)
public:
    explicit TessalTranscriptRows(QObject* parent = nullptr);

    QObject* appModel() const;
    void setAppModel(QObject* model);
    bool latestResponseLive() const { return latestResponseLive_; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void appModelChanged();
    void latestResponseLiveChanged();

private:
    void rebuildTimeline();
    void updateLatestResponseLive();
    int roleNumber(const QByteArray& name) const;

    QPointer<AppModel> model_;
    std::map<Uuid, QDateTime> taskStartDates_;
    int taskStartDateRole_ = Qt::UserRole + 1000;
    bool latestResponseLive_ = false;
};

}  // namespace tessal
