#include "Tessal/Sidebar/TessalSidebarEntriesModel.h"

#include <QTimer>
#include <unordered_map>
#include <unordered_set>

#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Projects/TessalSidebarState.h"

namespace tessal {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

const char* kindName(TessalSidebarEntryKind kind) {
    switch (kind) {
        case TessalSidebarEntryKind::section:
            return "section";
        case TessalSidebarEntryKind::folder:
            return "folder";
        case TessalSidebarEntryKind::project:
            return "project";
        case TessalSidebarEntryKind::chat:
            return "chat";
        case TessalSidebarEntryKind::hint:
            return "hint";
        case TessalSidebarEntryKind::overflow:
            break;
    }
    return "overflow";
}

}  // namespace

bool TessalSidebarEntriesModel::Row::sameLook(const Row& other) const {
    return entry == other.entry && title == other.title && subtitle == other.subtitle && toolTip == other.toolTip &&
           expanded == other.expanded && selected == other.selected && unread == other.unread &&
           failed == other.failed && searching == other.searching;
}

TessalSidebarEntriesModel::TessalSidebarEntriesModel(QObject* parent) : QAbstractListModel(parent) {}

void TessalSidebarEntriesModel::setViewState(TessalSidebarViewState* state) {
    if (state == viewState_) return;
    if (viewState_) disconnect(viewState_, nullptr, this, nullptr);
    viewState_ = state;
    if (viewState_) {
        connect(viewState_, &TessalSidebarViewState::appModelChanged, this, [this] {
            connectInputs();
            chatsMayHaveChanged();
        });
        connect(viewState_, &TessalSidebarViewState::expandedChatProjectsChanged, this,
                &TessalSidebarEntriesModel::scheduleBuild);
        connect(viewState_, &TessalSidebarViewState::queryChanged, this, &TessalSidebarEntriesModel::scheduleBuild);
    }
    connectInputs();
    chatsMayHaveChanged();
    emit viewStateChanged();
}

void TessalSidebarEntriesModel::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    scheduleBuild();
}

void TessalSidebarEntriesModel::connectInputs() {
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = viewState_ ? viewState_->appModel() : nullptr;
    if (!model_) return;
    auto* sidebar = model_->sidebarState();
    connections_.push_back(
        connect(sidebar, &TessalSidebarState::changed, this, &TessalSidebarEntriesModel::scheduleBuild));
    connections_.push_back(connect(sidebar, &TessalSidebarState::sidebarSearchTextChanged, this,
                                   &TessalSidebarEntriesModel::scheduleBuild));
    connections_.push_back(
        connect(model_, &AppModel::selectedConversationIDChanged, this, &TessalSidebarEntriesModel::scheduleBuild));
    // Emitted when chats are added, removed, renamed, reordered or a reply starts or
    // ends; never for a streamed token.
    connections_.push_back(
        connect(model_, &AppModel::conversationsChanged, this, &TessalSidebarEntriesModel::chatsMayHaveChanged));
}

void TessalSidebarEntriesModel::chatsMayHaveChanged() {
    std::vector<TessalSidebarChatRecord> records;
    if (model_) {
        records.reserve(model_->conversations().size());
        for (const auto& conversation : model_->conversations()) records.push_back(sidebarChatRecord(conversation));
    }
    if (records == records_ && !rows_.empty()) return;
    records_ = std::move(records);
    scheduleBuild();
}

void TessalSidebarEntriesModel::scheduleBuild() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_) build();
    });
}

void TessalSidebarEntriesModel::flush() {
    if (pending_) build();
}

void TessalSidebarEntriesModel::build() {
    pending_ = false;
    if (!model_ || !viewState_) {
        apply({});
        return;
    }
    ++builds_;
    const auto language = language_.toStdString();
    TessalSidebarSnapshot snapshot{model_->sidebarState()->sidebarOrganization(),
                                   records_,
                                   model_->selectedConversationID(),
                                   viewState_->queryText(),
                                   viewState_->expandedChatProjects(),
                                   language};
    apply(presentRows(builder_.build(snapshot)));
}

std::vector<TessalSidebarEntriesModel::Row> TessalSidebarEntriesModel::presentRows(
    const std::vector<TessalSidebarEntry>& entries) {
    const auto& organization = model_->sidebarState()->sidebarOrganization();
    const bool searching = !viewState_->queryText().empty();
    const auto& selected = model_->selectedConversationID();
    std::unordered_map<std::string, std::optional<std::string>> details;
    auto detail = [&](const std::string& path) -> const std::optional<std::string>& {
        auto found = details.find(path);
        if (found == details.end())
            found = details.emplace(path, TessalSidebarEntriesBuilder::projectDisambiguation(organization, path)).first;
        return found->second;
    };
    // A project's name, looked up once per build: thousands of chat rows name the same few projects.
    std::unordered_map<std::string, QString> names;
    auto name = [&](const std::string& path) -> const QString& {
        auto found = names.find(path);
        if (found == names.end()) found = names.emplace(path, q(organization.projectDisplayName(path))).first;
        return found->second;
    };
    const auto clearToExpand =
        q(TessalAppText::string("sidebarClearSearchToExpand", "Clear search to change expansion."));
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) {
        Row row;
        row.entry = entry;
        row.id = q(entry.id);
        row.searching = searching;
        switch (entry.kind) {
            case TessalSidebarEntryKind::section:
                row.title = q(sidebarSectionTitle(entry.section));
                break;
            case TessalSidebarEntryKind::hint:
                row.title = q(sidebarHintTitle(entry.hint));
                break;
            case TessalSidebarEntryKind::folder: {
                const auto chain = organization.breadcrumb(entry.folderID);
                row.title = chain.empty() ? QString() : q(chain.back().name);
                row.folderID = q(entry.folderID.text());
                row.expanded = searching || organization.isFolderExpanded(entry.folderID);
                row.toolTip = searching
                                  ? clearToExpand
                                  : q(TessalSidebarEntriesBuilder::folderBreadcrumb(organization, entry.folderID));
                break;
            }
            case TessalSidebarEntryKind::project:
                row.title = name(entry.path);
                row.subtitle = q(detail(entry.path).value_or(std::string()));
                row.expanded = searching || organization.isProjectExpanded(entry.path);
                break;
            case TessalSidebarEntryKind::chat: {
                const auto& chat = records_[entry.chat];
                row.title = q(chat.title);
                row.toolTip = row.title;
                row.chatID = q(chat.id.text());
                row.selected = selected == chat.id;
                row.unread = chat.isUnread;
                row.failed = chat.hasFailedResponse;
                const auto& path = chat.projectPath ? chat.projectPath : chat.workspacePath;
                if (entry.showsProject && path) {
                    row.subtitle = name(*path);
                    if (const auto& extra = detail(*path)) row.subtitle += QStringLiteral(" · ") + q(*extra);
                }
                break;
            }
            case TessalSidebarEntryKind::overflow:
                row.title = entry.showsAll ? q(TessalAppText::string("sidebarShowLess", "Show less"))
                                           : q(TessalAppText::string("sidebarShowMore", "Show more"));
                break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void TessalSidebarEntriesModel::apply(std::vector<Row> next) {
    const int before = count();
    // Removes, in runs from the back.
    std::unordered_set<QString> wanted;
    wanted.reserve(next.size());
    for (const auto& row : next) wanted.insert(row.id);
    for (int i = count() - 1; i >= 0;) {
        if (wanted.contains(rows_[static_cast<std::size_t>(i)].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !wanted.contains(rows_[static_cast<std::size_t>(first - 1)].id)) --first;
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }
    // Inserts in runs, moves, and changed rows, front to back.
    std::unordered_set<QString> present;
    present.reserve(rows_.size());
    for (const auto& row : rows_) present.insert(row.id);
    for (std::size_t i = 0; i < next.size();) {
        if (i < rows_.size() && rows_[i].id == next[i].id) {
            if (!rows_[i].sameLook(next[i])) {
                rows_[i] = std::move(next[i]);
                const auto changed = index(static_cast<int>(i));
                emit dataChanged(changed, changed);
            }
            ++i;
            continue;
        }
        if (!present.contains(next[i].id)) {
            std::size_t end = i;
            while (end < next.size() && !present.contains(next[end].id)) ++end;
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(end - 1));
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(next.begin() + i),
                         std::make_move_iterator(next.begin() + end));
            endInsertRows();
            for (std::size_t k = i; k < end; ++k) present.insert(rows_[k].id);
            // The moved-from rows keep their ids for the comparison above.
            for (std::size_t k = i; k < end; ++k) next[k].id = rows_[k].id;
            i = end;
            continue;
        }
        std::size_t from = i + 1;
        while (from < rows_.size() && rows_[from].id != next[i].id) ++from;
        beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(i));
        auto moved = std::move(rows_[from]);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(from));
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), std::move(moved));
        endMoveRows();
    }
    if (count() != before) emit countChanged();
    emit built();
}

int TessalSidebarEntriesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalSidebarEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case EntryIDRole:
            return row.id;
        case KindRole:
            return QString::fromLatin1(kindName(row.entry.kind));
        case DepthRole:
            return row.entry.depth;
        case TitleRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case ToolTipRole:
            return row.toolTip;
        case PathRole:
            return q(row.entry.path);
        case ChatIDRole:
            return row.chatID;
        case FolderIDRole:
            return row.folderID;
        case ExpandedRole:
            return row.expanded;
        case SelectedRole:
            return row.selected;
        case PinnedRole:
            return row.entry.isPinned;
        case ShowsProjectRole:
            return row.entry.showsProject;
        case UnreadRole:
            return row.unread;
        case FailedRole:
            return row.failed;
        case ShowsAllRole:
            return row.entry.showsAll;
        case SearchingRole:
            return row.searching;
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalSidebarEntriesModel::roleNames() const {
    return {{EntryIDRole, "entryID"},
            {KindRole, "kind"},
            {DepthRole, "depth"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {ToolTipRole, "toolTip"},
            {PathRole, "path"},
            {ChatIDRole, "chatID"},
            {FolderIDRole, "folderID"},
            {ExpandedRole, "expanded"},
            {SelectedRole, "selected"},
            {PinnedRole, "isPinned"},
            {ShowsProjectRole, "showsProject"},
            {UnreadRole, "unread"},
            {FailedRole, "failed"},
            {ShowsAllRole, "showsAll"},
            {SearchingRole, "searching"}};
}

int TessalSidebarEntriesModel::indexOf(const QString& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace tessal
