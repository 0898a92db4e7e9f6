/*
 * Turns a list of tabs into rows that a Qt view reads by role. synchronize takes the wanted list,
 * drops rows whose tab is gone, then walks the positions in order, inserting, moving or updating
 * one row at each. Tabs are matched by identifier, so a renamed or navigated tab keeps its row.
 * Texts are converted to QString when a row is made or changed, and data only hands out the stored
 * values.
 */
#include "TessalApp/Browser/TessalWorkspaceTabRows.h"

#include <algorithm>

namespace tessal {

TessalWorkspaceTabRows::TessalWorkspaceTabRows(QObject* parent) : QAbstractListModel(parent) {}

// A flat list: Qt asks for the children of a valid index too, and these rows have none.
int TessalWorkspaceTabRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalWorkspaceTabRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case TabIDRole:
            return row.id;
        case KindRole:
            return row.kind;
        case Qt::DisplayRole:
        case TitleRole:
            return row.title;
        case URLRole:
            return row.url;
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalWorkspaceTabRows::roleNames() const {
    return {{TabIDRole, "tabID"}, {KindRole, "kind"}, {TitleRole, "title"}, {URLRole, "url"}};
}

int TessalWorkspaceTabRows::indexOf(const QString& tabID) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == tabID; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

QString TessalWorkspaceTabRows::kindName(TessalWorkspaceTabLocation::Kind kind) {
    switch (kind) {
        case TessalWorkspaceTabLocation::Kind::website:
            return QStringLiteral("website");
        case TessalWorkspaceTabLocation::Kind::page:
            return QStringLiteral("page");
        case TessalWorkspaceTabLocation::Kind::conversation:
            return QStringLiteral("conversation");
        case TessalWorkspaceTabLocation::Kind::home:
            break;
    }
    // Reached for home and for a value outside the enum, so each row has a kind name.
    return QStringLiteral("home");
}

TessalWorkspaceTabRows::Row TessalWorkspaceTabRows::rowOf(const TessalWorkspaceTab& tab) {
    return {tab, QString::fromStdString(tab.id.text()), kindName(tab.location.kind),
            QString::fromStdString(tab.shownTitle()), QString::fromStdString(tab.location.url)};
}

void TessalWorkspaceTabRows::update(int position, const TessalWorkspaceTab& tab, bool languageChanged) {
    Row& row = rows_[static_cast<std::size_t>(position)];
    // A keyed title can read differently although the tab is equal, so a language change alone is
    // enough to read it again; a tab's own title does not depend on the language.
    const bool retitled =
        row.tab.title != tab.title || row.tab.titleKey != tab.titleKey || (languageChanged && !tab.titleKey.empty());
    if (!retitled && row.tab == tab) return;
    QList<int> roles;
    const QString kind = kindName(tab.location.kind);
    if (kind != row.kind) {
        row.kind = kind;
        roles.push_back(KindRole);
    }
    const QString url = QString::fromStdString(tab.location.url);
    if (url != row.url) {
        row.url = url;
        roles.push_back(URLRole);
    }
    if (retitled) {
        const QString title = QString::fromStdString(tab.shownTitle());
        if (title != row.title) {
            row.title = title;
            // data answers both roles from the same string, so both are announced.
            roles.append({TitleRole, Qt::DisplayRole});
        }
    }
    // Stored even when no role differs, as with a new pageID, and before the signal, so a listener
    // reads the finished row.
    row.tab = tab;
    if (!roles.empty()) emit dataChanged(index(position), index(position), roles);
}

void TessalWorkspaceTabRows::synchronize(const std::vector<TessalWorkspaceTab>& tabs, bool languageChanged) {
    const int before = count();
    const auto holds = [&tabs](const Uuid& id) {
        return std::any_of(tabs.begin(), tabs.end(), [&id](const TessalWorkspaceTab& tab) { return tab.id == id; });
    };
    // Removals, from the end.
    for (auto row = rows_.size(); row > 0; --row) {
        // Going from the end keeps the indices still to be visited valid after an erase.
        if (holds(rows_[row - 1].tab.id)) continue;
        const int at = static_cast<int>(row - 1);
        beginRemoveRows(QModelIndex(), at, at);
        rows_.erase(rows_.begin() + at);
        endRemoveRows();
    }
    // Then each position in turn: a row that exists further on moves here, a new one is
    // inserted here, a changed tab is a data change of its row.
    for (std::size_t position = 0; position < tabs.size(); ++position) {
        const TessalWorkspaceTab& wanted = tabs[position];
        const int target = static_cast<int>(position);
        // Rows before position already match tabs, so the search starts here and a found row can
        // only move up. With rows A, B, C and tabs A, C, B, position 1 finds C at 2 and moves it
        // to 1; B is then in place at 2 without a signal.
        const auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(position), rows_.end(),
                                        [&wanted](const Row& row) { return row.tab.id == wanted.id; });
        if (found == rows_.end()) {
            beginInsertRows(QModelIndex(), target, target);
            rows_.insert(rows_.begin() + target, rowOf(wanted));
            endInsertRows();
            continue;
        }
        if (found != rows_.begin() + target) {
            const int from = static_cast<int>(found - rows_.begin());
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), target);
            Row moved = std::move(*found);
            rows_.erase(found);
            rows_.insert(rows_.begin() + target, std::move(moved));
            endMoveRows();
        }
        update(target, wanted, languageChanged);
    }
    // Compares totals only: one tab replaced by another emits row signals but no countChanged.
    if (count() != before) emit countChanged();
}

}  // namespace tessal
