#include "TessalApp/Activity/TessalActivityBlocksModel.h"

#include <QSet>
#include <QVariantMap>

namespace tessal {
namespace {

QString blockID(const QVariant& block) { return block.toMap().value(QStringLiteral("id")).toString(); }

}  // namespace

void TessalActivityBlocksModel::keepTrimmedGroups(const QSet<QString>& wanted) {
    // A full log drops its oldest entries, and a tool group that loses its first entries
    // is named by the next one: its row takes the new name and keeps its view.
    for (QVariant& row : rows_) {
        QVariantMap block = row.toMap();
        if (wanted.contains(block.value(QStringLiteral("id")).toString())) continue;
        const QVariantList entries = block.value(QStringLiteral("entries")).toList();
        for (const QVariant& entry : entries) {
            const QString id = entry.toMap().value(QStringLiteral("id")).toString();
            if (!wanted.contains(id)) continue;
            block.insert(QStringLiteral("id"), id);
            row = block;
            break;
        }
    }
}

TessalActivityBlocksModel::TessalActivityBlocksModel(QObject* parent) : QAbstractListModel(parent) {}

int TessalActivityBlocksModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalActivityBlocksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const QVariant& block = rows_[index.row()];
    switch (role) {
        case KindRole:
            return block.toMap().value(QStringLiteral("kind"));
        case BlockRole:
            return block;
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalActivityBlocksModel::roleNames() const {
    return {{KindRole, "kind"}, {BlockRole, "block"}};
}

void TessalActivityBlocksModel::setBlocks(const QVariantList& blocks) {
    const int before = count();
    QSet<QString> wanted;
    for (const QVariant& block : blocks) wanted.insert(blockID(block));
    keepTrimmedGroups(wanted);

    // Rows whose block left the log go first, a run at a time.
    for (int row = count() - 1; row >= 0;) {
        if (wanted.contains(blockID(rows_[row]))) {
            --row;
            continue;
        }
        const int last = row;
        while (row >= 0 && !wanted.contains(blockID(rows_[row]))) --row;
        beginRemoveRows({}, row + 1, last);
        rows_.remove(row + 1, last - row);
        endRemoveRows();
    }

    // The rest keep their order in a log: each block updates its row or is inserted.
    int row = 0;
    for (const QVariant& block : blocks) {
        const QString id = blockID(block);
        if (row < count() && blockID(rows_[row]) == id) {
            if (rows_[row] != block) {
                rows_[row] = block;
                emit dataChanged(index(row), index(row));
            }
            ++row;
            continue;
        }
        bool later = false;
        for (int next = row + 1; next < count() && !later; ++next) later = blockID(rows_[next]) == id;
        if (later) {
            // Blocks out of their order: start over.
            beginResetModel();
            rows_ = blocks;
            endResetModel();
            row = count();
            break;
        }
        beginInsertRows({}, row, row);
        rows_.insert(row, block);
        endInsertRows();
        ++row;
    }
    if (count() != before) emit countChanged();
}

}  // namespace tessal
