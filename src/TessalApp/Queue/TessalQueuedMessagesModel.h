#pragma once

// The selected chat's queued follow-ups as rows for the queue list, keyed by id. The
// queue model hands it the queue after every change; rows are inserted, removed, moved
// and changed by comparing with what it shows, never reset, so a row keeps its delegate
// (and its focus) through a reorder. The rows' state (pending, enabled actions) is
// TessalQueueModel::queuedMessageState, not here.

#include <QAbstractListModel>
#include <vector>

#include "TessalConversation/History/TessalQueuedMessage.h"

namespace tessal {

class TessalQueuedMessagesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { MessageIDRole = Qt::UserRole + 1, ContentRole, IsCompactionRole, ToolTipRole };

    explicit TessalQueuedMessagesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<TessalQueuedMessage>& rows() const { return rows_; }

    // A tool tip of at most 40 lines or 2,000 graphemes, then "…": a long task text would
    // cover the window, and editing shows it whole.
    static QString toolTip(const QString& content);

    // Brings the rows to `queue` with the fewest row signals it can find.
    void synchronize(const std::vector<TessalQueuedMessage>& queue);

signals:
    void countChanged();

private:
    std::vector<TessalQueuedMessage> rows_;
};

}  // namespace tessal
