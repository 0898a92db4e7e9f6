/*
 * Keeps text as a deque of lines and turns edits at either end into the matching row signals, so
 * that a view rebuilds only the rows touched. Line feeds are not stored: they are implied between
 * neighbouring rows, and both joining and character counting put them back. New lines pass through
 * one length check that only lets the longest line grow; a reset starts it again from nothing.
 */
#include "Tessal/Workspace/TessalTerminalLines.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <utility>

namespace tessal::workspace {

QString TessalTerminalLines::text() const {
    QString joined;
    for (std::size_t row = 0; row < lines_.size(); ++row) {
        if (row > 0) joined += u'\n';
        joined += lines_[row];
    }
    return joined;
}

QString TessalTerminalLines::textBetween(int fromRow, int fromColumn, int toRow, int toColumn) const {
    if (lines_.empty()) return {};
    // Pairs compare by row first and column second, so a selection dragged upwards is turned round
    // before the clamping.
    if (std::pair(toRow, toColumn) < std::pair(fromRow, fromColumn)) {
        std::swap(fromRow, toRow);
        std::swap(fromColumn, toColumn);
    }
    // A row before the first starts at its start; one past the last ends at its end.
    const int last = count() - 1;
    if (fromRow < 0) fromRow = fromColumn = 0;
    if (toRow > last) toRow = last, toColumn = std::numeric_limits<int>::max();
    fromRow = std::min(fromRow, last);
    toRow = std::max(toRow, 0);
    QString joined;
    for (int row = fromRow; row <= toRow; ++row) {
        const QString& line = lines_[static_cast<std::size_t>(row)];
        const int start = row == fromRow ? std::clamp(fromColumn, 0, static_cast<int>(line.size())) : 0;
        // The lower bound is `start`, not 0, so that on a single row the length passed to mid()
        // cannot be negative.
        const int end =
            row == toRow ? std::clamp(toColumn, start, static_cast<int>(line.size())) : static_cast<int>(line.size());
        if (row > fromRow) joined += u'\n';
        joined += line.mid(start, end - start);
    }
    return joined;
}

// Splitting on line feeds gives one piece more than there are feeds: "a\nb\n" after a last line
// "x" leaves the rows "xa", "b" and "". The trailing empty row is kept because the next chunk
// continues it.
void TessalTerminalLines::append(const QString& text) {
    if (text.isEmpty()) return;
    const QStringList pieces = text.split(u'\n');
    // With no rows there is no last line to continue, so an empty one is announced and added
    // first.
    if (lines_.empty()) {
        beginInsertRows({}, 0, 0);
        lines_.emplace_back();
        endInsertRows();
    }
    // The first piece continues the last line.
    const int last = count() - 1;
    lines_.back() += pieces.front();
    consider(lines_.back());
    const QModelIndex changed = index(last);
    emit dataChanged(changed, changed, {TextRole});
    if (pieces.size() > 1) {
        // The first piece went into an existing row, so with 1 row and 3 pieces the new rows are 1
        // to 2.
        beginInsertRows({}, count(), count() + static_cast<int>(pieces.size()) - 2);
        for (qsizetype piece = 1; piece < pieces.size(); ++piece) {
            lines_.push_back(pieces[piece]);
            consider(lines_.back());
        }
        endInsertRows();
    }
    emit contentChanged();
}

void TessalTerminalLines::reset(const QString& text) {
    beginResetModel();
    lines_.clear();
    longest_.clear();
    // Splitting an empty string would still give one empty piece, and with it a row; without this
    // test isEmpty() would be false after a reset to nothing.
    if (!text.isEmpty())
        for (const QString& line : text.split(u'\n')) {
            lines_.push_back(line);
            if (line.size() > longest_.size()) longest_ = line;
        }
    endResetModel();
    emit longestLineChanged();
    emit contentChanged();
}

void TessalTerminalLines::replaceFront(int characters, const QString& text) {
    if (characters <= 0 && text.isEmpty()) return;
    // The row where the cut falls and how much of it goes.
    std::size_t row = 0;
    qsizetype offset = std::max(characters, 0);
    // Each row passed costs its length plus 1 for its line feed. With the rows "ab" and "cd", 4
    // characters end in row 1 at offset 1 and leave "d"; 2 characters stay in row 0 and keep its
    // line feed.
    while (row < lines_.size() && offset > lines_[row].size()) {
        offset -= lines_[row].size() + 1;
        ++row;
    }
    if (row >= lines_.size()) return reset(text);
    const QString rest = lines_[row].mid(offset);
    // The row with the cut is removed as well; what is left of it returns joined to the last piece
    // of `text`, which exists even when `text` is empty.
    beginRemoveRows({}, 0, static_cast<int>(row));
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(row) + 1);
    endRemoveRows();
    QStringList front = text.split(u'\n');
    front.back() += rest;
    beginInsertRows({}, 0, static_cast<int>(front.size()) - 1);
    lines_.insert(lines_.begin(), front.begin(), front.end());
    endInsertRows();
    for (const QString& line : front) consider(line);
    emit contentChanged();
}

void TessalTerminalLines::consider(const QString& line) {
    if (line.size() <= longest_.size()) return;
    longest_ = line;
    emit longestLineChanged();
}

int TessalTerminalLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TessalTerminalLines::data(const QModelIndex& index, int role) const {
    if (role != TextRole || !index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= lines_.size())
        return {};
    return lines_[static_cast<std::size_t>(index.row())];
}

QHash<int, QByteArray> TessalTerminalLines::roleNames() const { return {{TextRole, "line"}}; }

}  // namespace tessal::workspace
