/*
 * Serves a list of queued messages to a Qt view and updates it in place from a newer list. Reads
 * go through data, which derives each value from the stored id or text on request. Writes go
 * through synchronize, which first drops the rows the new list lacks, then walks the new list from
 * the front, so that everything before the current position is already final.
 */
#include "TessalApp/Queue/TessalQueuedMessagesModel.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

namespace tessal {

TessalQueuedMessagesModel::TessalQueuedMessagesModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat: a valid parent is itself a row and has no children.
int TessalQueuedMessagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalQueuedMessagesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& message = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case MessageIDRole:
            return QString::fromStdString(message.id.text());
        case Qt::DisplayRole:
        case ContentRole:
            return QString::fromStdString(message.content);
        case IsCompactionRole:
            return TessalConversationCompactionCommand::parse(message.content).has_value();
        case ToolTipRole:
            return toolTip(QString::fromStdString(message.content));
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalQueuedMessagesModel::roleNames() const {
    return {{MessageIDRole, "messageID"},
            {ContentRole, "content"},
            {IsCompactionRole, "isCompaction"},
            {ToolTipRole, "toolTip"}};
}

// Walks the text by grapheme, so a cut never splits a combined character; end marks the text
// accepted so far.
QString TessalQueuedMessagesModel::toolTip(const QString& content) {
    constexpr int kLines = 40;
    constexpr int kGraphemes = 2'000;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, content);
    int count = 0;
    int lines = 1;
    qsizetype end = 0;
    while (end < content.size()) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0) break;
        // Tested before the character is accepted: the 40th newline raises lines to 41, and the
        // cut falls just before it, leaving 40 lines.
        if (content.at(end) == u'\n' && ++lines > kLines) return content.left(end) + QStringLiteral("…");
        // Exactly 2,000 graphemes pass whole; the 2,001st causes the cut.
        if (++count > kGraphemes) return content.left(end) + QStringLiteral("…");
        end = next;
    }
    return content;
}

// Relies on ids being unique within the queue. Showing A B C and given C A D, it removes B, moves
// C from 1 to 0, finds A in place and inserts D at 2.
void TessalQueuedMessagesModel::synchronize(const std::vector<TessalQueuedMessage>& queue) {
    if (queue == rows_) return;
    const int before = count();
    const auto holds = [](const std::vector<TessalQueuedMessage>& list, const Uuid& id) {
        return std::any_of(list.begin(), list.end(), [&id](const TessalQueuedMessage& m) { return m.id == id; });
    };
    // Removals, from the end.
    for (auto row = rows_.size(); row > 0; --row) {
        if (holds(queue, rows_[row - 1].id)) continue;
        const int index = static_cast<int>(row - 1);
        beginRemoveRows(QModelIndex(), index, index);
        rows_.erase(rows_.begin() + index);
        endRemoveRows();
    }
    // Then each position in turn: a row that exists elsewhere moves here, a new one is
    // inserted here, a changed text is a data change.
    for (std::size_t position = 0; position < queue.size(); ++position) {
        const auto& wanted = queue[position];
        const int target = static_cast<int>(position);
        if (position < rows_.size() && rows_[position].id == wanted.id) {
            if (rows_[position].content != wanted.content) {
                rows_[position].content = wanted.content;
                emit dataChanged(index(target), index(target), {ContentRole, IsCompactionRole, Qt::DisplayRole});
            }
            continue;
        }
        // Earlier positions are settled, so the search starts here. A hit lies beyond target,
        // because the row at target has just failed to match; beginMoveRows therefore gets a valid
        // upward move.
        const auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(position), rows_.end(),
                                        [&wanted](const TessalQueuedMessage& m) { return m.id == wanted.id; });
        if (found == rows_.end()) {
            beginInsertRows(QModelIndex(), target, target);
            rows_.insert(rows_.begin() + target, wanted);
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - rows_.begin());
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), target);
        // Copied first, since erase invalidates the iterator.
        TessalQueuedMessage moved = *found;
        rows_.erase(found);
        rows_.insert(rows_.begin() + target, moved);
        endMoveRows();
        if (rows_[position].content != wanted.content) {
            rows_[position].content = wanted.content;
            emit dataChanged(index(target), index(target), {ContentRole, IsCompactionRole, Qt::DisplayRole});
        }
    }
    // Sent once the rows are final; one removal balanced by one insertion sends nothing.
    if (count() != before) emit countChanged();
}

}  // namespace tessal
