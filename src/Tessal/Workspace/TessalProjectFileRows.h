#pragma once

// The rows of the inspector's file list, keyed by path: a new list is applied as row
// removals and insertions, never as a reset, so that the list keeps its place and builds
// only the rows near the screen. `fileIcon` names each row's symbol.

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

#include "Development/Workspace/DevelopmentFile.h"

namespace tessal::workspace {

// The symbol of a file by its name's suffix, compared case-sensitively: ".swift" swift;
// ".json", ".yaml", ".yml", ".toml" curlybraces; ".md" doc.text; anything else
// chevron.left.forwardslash.chevron.right.
const char* fileIcon(std::string_view name);

class TessalProjectFileRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // `shownName` and `shownPath` are the name and path with control and format
    // characters written as escapes ("\u{202E}"), as the approval alert writes them.
    enum Role { PathRole = Qt::UserRole + 1, NameRole, ShownNameRole, ShownPathRole, SymbolRole, ShowsPathRole };

    using QAbstractListModel::QAbstractListModel;

    // Applies `files` (paths unique, in their order) as removals and insertions.
    void setFiles(const std::vector<DevelopmentFile>& files);
    const std::vector<DevelopmentFile>& files() const { return files_; }
    int count() const { return static_cast<int>(files_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<DevelopmentFile> files_;
};

}  // namespace tessal::workspace
