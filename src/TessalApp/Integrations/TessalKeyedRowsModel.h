#pragma once

// A list of rows for a QML list, each a map of role name -> value keyed by its "id". The
// owner hands it the whole new list; rows are removed, inserted, moved and changed by
// comparing ids and values, never reset, so a status change of one row changes that row
// alone and every other delegate stays as it is. For rows of other kinds with their own
// roles write a model of their own (TessalQueuedMessagesModel).

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <vector>

namespace tessal {

class TessalKeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // `roles`: the keys of every row, "id" among them.
    explicit TessalKeyedRowsModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<QVariantMap>& rows() const { return rows_; }
    Q_INVOKABLE QVariantMap get(int row) const;

    void synchronize(const std::vector<QVariantMap>& rows);
    // A whole new list at once (a server's tool list, which changes only as a whole).
    void reset(std::vector<QVariantMap> rows);

signals:
    void countChanged();

private:
    QList<QByteArray> roles_;
    std::vector<QVariantMap> rows_;
};

}  // namespace tessal
