#include "TessalApp/Integrations/TessalKeyedRowsModel.h"

#include <QSet>
#include <algorithm>

namespace tessal {

namespace {

QString idOf(const QVariantMap& row) { return row.value(QStringLiteral("id")).toString(); }

}  // namespace

TessalKeyedRowsModel::TessalKeyedRowsModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {}

int TessalKeyedRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TessalKeyedRowsModel::data(const QModelIndex& index, int role) const {
    const int key = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || key < 0 || key >= roles_.size()) return {};
    return rows_[static_cast<std::size_t>(index.row())].value(QString::fromUtf8(roles_[key]));
}

QHash<int, QByteArray> TessalKeyedRowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int key = 0; key < roles_.size(); ++key) names.insert(Qt::UserRole + 1 + key, roles_[key]);
    return names;
}

QVariantMap TessalKeyedRowsModel::get(int row) const {
    if (row < 0 || row >= count()) return {};
    return rows_[static_cast<std::size_t>(row)];
}

void TessalKeyedRowsModel::synchronize(const std::vector<QVariantMap>& wanted) {
    const int before = count();
    QSet<QString> wantedIDs;
    for (const auto& row : wanted) wantedIDs.insert(idOf(row));
    for (auto row = rows_.size(); row > 0; --row) {
        if (wantedIDs.contains(idOf(rows_[row - 1]))) continue;
        const int index = static_cast<int>(row - 1);
        beginRemoveRows(QModelIndex(), index, index);
        rows_.erase(rows_.begin() + index);
        endRemoveRows();
    }
    for (std::size_t position = 0; position < wanted.size(); ++position) {
        const QVariantMap& row = wanted[position];
        const int target = static_cast<int>(position);
        const QString id = idOf(row);
        if (position < rows_.size() && idOf(rows_[position]) == id) {
            if (rows_[position] != row) {
                rows_[position] = row;
                emit dataChanged(index(target), index(target));
            }
            continue;
        }
        const auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(position), rows_.end(),
                                        [&id](const QVariantMap& shown) { return idOf(shown) == id; });
        if (found == rows_.end()) {
            beginInsertRows(QModelIndex(), target, target);
            rows_.insert(rows_.begin() + target, row);
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - rows_.begin());
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), target);
        rows_.erase(found);
        rows_.insert(rows_.begin() + target, row);
        endMoveRows();
        emit dataChanged(index(target), index(target));
    }
    if (count() != before) emit countChanged();
}

void TessalKeyedRowsModel::reset(std::vector<QVariantMap> rows) {
    const int before = count();
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    if (count() != before) emit countChanged();
}

}  // namespace tessal
