#pragma once

// The rows of a unified diff for the changes view: one plain-text row per line, with the
// kind that colours it, so that a ListView builds only the rows near the screen of a diff
// of any length. The longest line gives the width of every row (lines never wrap).
//
// A line's kind: the workspace writes one file header ("--- a/x", "+++ b/x") before its
// hunks, so "---" and "+++" mark headers only before the first "@@" line; after it the
// first character decides, and a removed "--x" (shown "---x") stays a removed line.

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace tessal::workspace {

enum class DiffLineKind { header, added, removed, hunk, context };

// The diff split at every line feed (a carriage return stays on its line; a final line
// feed gives a last empty line; an empty diff is one empty line).
std::vector<QString> splitDiffLines(const QString& diff);
// The same lines as views into `diff`, which must outlive them.
std::vector<QStringView> diffLineViews(const QString& diff);
// The kind of every line of `lines`, in order.
std::vector<DiffLineKind> diffLineKinds(const std::vector<QString>& lines);
std::vector<DiffLineKind> diffLineKinds(const std::vector<QStringView>& lines);
// "header", "added", "removed", "hunk", "context".
QString toRaw(DiffLineKind kind);

class TessalDiffLines : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(DiffLines)
    Q_PROPERTY(QString diff READ diff WRITE setDiff NOTIFY diffChanged)
    Q_PROPERTY(int count READ count NOTIFY diffChanged)
    // The line with the most characters, for measuring the rows' width.
    Q_PROPERTY(QString longestLine READ longestLine NOTIFY diffChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1, KindRole };

    using QAbstractListModel::QAbstractListModel;

    const QString& diff() const { return diff_; }
    void setDiff(const QString& diff);
    int count() const { return static_cast<int>(lines_.size()); }
    QString longestLine() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void diffChanged();

private:
    QString diff_;
    // Views into `diff_`: a row's text is made only when a view asks for it.
    std::vector<QStringView> lines_;
    std::vector<DiffLineKind> kinds_;
    std::size_t longest_ = 0;
};

}  // namespace tessal::workspace
