/*
 * Turns each new file list into the row changes that lead to it from the old one. setFiles() first
 * drops vanished paths, then walks the new list from the top, so that after each step the rows up
 * to that point are final. data() then serves the stored files by role, deriving names and symbols
 * on request.
 */
#include "Tessal/Workspace/TessalProjectFileRows.h"

#include <string_view>
#include <unordered_set>

#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"

namespace tessal::workspace {

// The result points to a string literal, so it outlives the name passed in. Only the end of the
// name counts: "a.json.md" gets "doc.text".
const char* fileIcon(std::string_view name) {
    if (name.ends_with(".swift")) return "swift";
    for (std::string_view suffix : {".json", ".yaml", ".yml", ".toml"})
        if (name.ends_with(suffix)) return "curlybraces";
    if (name.ends_with(".md")) return "doc.text";
    return "chevron.left.forwardslash.chevron.right";
}

// For example, [a, b, c] becoming [c, a, d] first loses b. At row 0, c is taken from behind a and
// put in front. Row 1 already matches, and d is inserted at row 2. The count is 3 before and
// after, so countChanged() is not emitted.
void TessalProjectFileRows::setFiles(const std::vector<DevelopmentFile>& files) {
    const int before = count();
    // Removals first, from the end, of the paths the new list lacks.
    std::unordered_set<std::string_view> kept;
    // The set holds views into the paths of `files`, which must stay unchanged while it is used.
    kept.reserve(files.size());
    for (const auto& file : files) kept.insert(file.path);
    // Going backwards, an erased row doesn't shift those still to be checked.
    for (int row = count() - 1; row >= 0; --row) {
        if (kept.count(files_[static_cast<std::size_t>(row)].path)) continue;
        // Qt requires the begin call before the data changes and the end call after it, with the
        // row numbers as they were before the removal.
        beginRemoveRows({}, row, row);
        files_.erase(files_.begin() + row);
        endRemoveRows();
    }
    // Then insertions where the new list has a path the old one lacks; a file whose
    // place moved is taken out and put in again.
    for (std::size_t row = 0; row < files.size(); ++row) {
        if (row < files_.size() && files_[row].path == files[row].path) {
            // Same path but different contents: the row stays in place and only its data is
            // announced.
            if (!(files_[row] == files[row])) {
                files_[row] = files[row];
                emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
            }
            continue;
        }
        // Rows before this one are final and this one has just been compared, so the search starts
        // behind it.
        for (std::size_t later = row + 1; later < files_.size(); ++later) {
            if (files_[later].path != files[row].path) continue;
            beginRemoveRows({}, static_cast<int>(later), static_cast<int>(later));
            files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(later));
            endRemoveRows();
            break;
        }
        beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
        files_.insert(files_.begin() + static_cast<std::ptrdiff_t>(row), files[row]);
        endInsertRows();
    }
    // With unique paths nothing is left over here. A path held twice in the old list would leave
    // its extra row at the end.
    if (files_.size() > files.size()) {
        beginRemoveRows({}, static_cast<int>(files.size()), count() - 1);
        files_.resize(files.size());
        endRemoveRows();
    }
    if (count() != before) emit countChanged();
}

// A list has no child rows, so a valid parent gets 0.
int TessalProjectFileRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalProjectFileRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& file = files_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case PathRole:
            return QString::fromStdString(file.path);
        case NameRole:
            return QString::fromStdString(file.name());
        case ShownNameRole:
            return QString::fromStdString(TessalProjectApprovalPresentation::visibleName(file.name()));
        case ShownPathRole:
            return QString::fromStdString(TessalProjectApprovalPresentation::visibleName(file.path));
        case SymbolRole:
            return QString::fromLatin1(fileIcon(file.name()));
        case ShowsPathRole:
            return file.path != file.name();
        default:
            return {};
    }
}

// QML delegates read the roles by these names. A new role needs an entry here and a case in
// data().
QHash<int, QByteArray> TessalProjectFileRows::roleNames() const {
    return {{PathRole, "path"},           {NameRole, "name"},     {ShownNameRole, "shownName"},
            {ShownPathRole, "shownPath"}, {SymbolRole, "symbol"}, {ShowsPathRole, "showsPath"}};
}

}  // namespace tessal::workspace
