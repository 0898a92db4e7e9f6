#pragma once

// The digest blocks of a live reply as list rows for one Repeater, each row keeping its
// place (and so its delegate) while its block lasts: an event changes the block it
// touches, adds the blocks that are new and drops the ones that left the log, rather than
// rebuilding every block view. TessalResponseActivityState fills it; the full trail is
// TessalActivityTrailModel.

#include <QAbstractListModel>
#include <QSet>
#include <QVariantList>

namespace tessal {

class TessalActivityBlocksModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        // "explanation" or "tools".
        KindRole = Qt::UserRole + 1,
        // The whole block: {kind, id, text} or {kind, id, summary, isCurrent, entries}.
        BlockRole,
    };

    explicit TessalActivityBlocksModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }

    // Takes the blocks in order, matched to the rows by their "id".
    void setBlocks(const QVariantList& blocks);

signals:
    void countChanged();

private:
    void keepTrimmedGroups(const QSet<QString>& wanted);

    QVariantList rows_;
};

}  // namespace tessal
