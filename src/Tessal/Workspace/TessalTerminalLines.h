#pragma once

// The command output as rows of plain text, one per line, for the output panel's
// ListView: only the rows near the screen are built and drawn, so a 200 KB recording
// costs the same per chunk as a short one. A chunk continues the last line and adds
// rows; a trim edits the front rows; a reset replaces them all. Lines never wrap: the
// longest gives every row its width. Escape sequences and carriage returns stay as
// they came. Use TessalDiffLines for a diff, whose rows also carry a kind.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <deque>

namespace tessal::workspace {

class TessalTerminalLines : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(TerminalLines)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)
    Q_PROPERTY(int count READ count NOTIFY contentChanged)
    // The line with the most characters so far, for measuring the rows' width; a reset
    // measures afresh, a trim leaves it (at worst some room to scroll).
    Q_PROPERTY(QString longestLine READ longestLine NOTIFY longestLineChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    bool isEmpty() const { return lines_.empty(); }
    int count() const { return static_cast<int>(lines_.size()); }
    const QString& longestLine() const { return longest_; }
    // The rows joined with line feeds: the text they stand for.
    Q_INVOKABLE QString text() const;
    // The text from column `fromColumn` of row `fromRow` up to (not including) column
    // `toColumn` of row `toRow`, in either order; rows and columns are clamped to the
    // text, so a selection that outlived a trim still copies what is left of it.
    Q_INVOKABLE QString textBetween(int fromRow, int fromColumn, int toRow, int toColumn) const;

    // Adds `text` at the end.
    Q_INVOKABLE void append(const QString& text);
    // Replaces everything with `text`.
    Q_INVOKABLE void reset(const QString& text);
    // Replaces the first `characters` characters (UTF-16 code units, line feeds
    // included) with `text`.
    Q_INVOKABLE void replaceFront(int characters, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // After every change of the text.
    void contentChanged();
    void longestLineChanged();

private:
    void consider(const QString& line);

    std::deque<QString> lines_;
    QString longest_;
};

}  // namespace tessal::workspace
