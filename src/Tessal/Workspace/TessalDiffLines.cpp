/*
 * Splits a diff into lines, gives each a kind and offers them to a view as list rows. setDiff()
 * does all the work once: it stores the text, takes views into it, classifies them and finds the
 * longest line. The rows are then read by index. Since lines_ points into diff_, the two must
 * change together, inside one model reset.
 */
#include "Tessal/Workspace/TessalDiffLines.h"

namespace tessal::workspace {

std::vector<QStringView> diffLineViews(const QString& diff) {
    std::vector<QStringView> lines;
    // One more line than line feeds: "a\nb\n" has two feeds and gives "a", "b" and an empty line.
    lines.reserve(static_cast<std::size_t>(diff.count(QLatin1Char('\n'))) + 1);
    const QStringView text(diff);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            lines.push_back(text.mid(start));
            return lines;
        }
        lines.push_back(text.mid(start, end - start));
        start = end + 1;
    }
}

std::vector<QString> splitDiffLines(const QString& diff) {
    std::vector<QString> lines;
    for (const auto line : diffLineViews(diff)) lines.push_back(line.toString());
    return lines;
}

std::vector<DiffLineKind> diffLineKinds(const std::vector<QStringView>& lines) {
    std::vector<DiffLineKind> kinds;
    kinds.reserve(lines.size());
    // Set by the first "@@" line and never cleared, so "--- a/x" is a header before it and a
    // removed line after it.
    bool inHunk = false;
    for (const QStringView line : lines) {
        if (line.startsWith(QLatin1String("@@"))) {
            inHunk = true;
            kinds.push_back(DiffLineKind::hunk);
        } else if (!inHunk && (line.startsWith(QLatin1String("+++")) || line.startsWith(QLatin1String("---")))) {
            kinds.push_back(DiffLineKind::header);
        } else if (line.startsWith(QLatin1Char('+'))) {
            kinds.push_back(DiffLineKind::added);
        } else if (line.startsWith(QLatin1Char('-'))) {
            kinds.push_back(DiffLineKind::removed);
        } else {
            kinds.push_back(DiffLineKind::context);
        }
    }
    return kinds;
}

std::vector<DiffLineKind> diffLineKinds(const std::vector<QString>& lines) {
    // The temporary views last until the call returns, and the result holds only kinds, so nothing
    // points into them afterwards.
    return diffLineKinds(std::vector<QStringView>(lines.begin(), lines.end()));
}

QString toRaw(DiffLineKind kind) {
    switch (kind) {
        case DiffLineKind::header:
            return QStringLiteral("header");
        case DiffLineKind::added:
            return QStringLiteral("added");
        case DiffLineKind::removed:
            return QStringLiteral("removed");
        case DiffLineKind::hunk:
            return QStringLiteral("hunk");
        case DiffLineKind::context:
            break;
    }
    return QStringLiteral("context");
}

void TessalDiffLines::setDiff(const QString& diff) {
    // A new model has an empty diff and no rows, so a first empty diff must still pass to get its
    // one empty row.
    if (diff == diff_ && !lines_.empty()) return;
    beginResetModel();
    diff_ = diff;
    // The views are taken from the member, not the argument, whose text may not outlive this call.
    lines_ = diffLineViews(diff_);
    kinds_ = diffLineKinds(lines_);
    longest_ = 0;
    // Row 0 is the starting candidate, and on a tie the earlier row stays.
    for (std::size_t row = 1; row < lines_.size(); ++row)
        if (lines_[row].size() > lines_[longest_].size()) longest_ = row;
    endResetModel();
    emit diffChanged();
}

QString TessalDiffLines::longestLine() const { return lines_.empty() ? QString() : lines_[longest_].toString(); }

int TessalDiffLines::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TessalDiffLines::data(const QModelIndex& index, int role) const {
    // Negative rows are rejected before the cast, which would turn them into huge indexes.
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= lines_.size()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case TextRole:
            // An empty line keeps its height.
            return lines_[row].isEmpty() ? QStringLiteral(" ") : lines_[row].toString();
        case KindRole:
            return toRaw(kinds_[row]);
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalDiffLines::roleNames() const { return {{TextRole, "line"}, {KindRole, "kind"}}; }

}  // namespace tessal::workspace
