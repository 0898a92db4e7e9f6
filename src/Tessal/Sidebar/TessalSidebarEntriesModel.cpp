#include "Tessal/Sidebar/TessalSidebarEntriesModel.h"

#include <QHash>
#include <QTimer>
#include <algorithm>
#include <unordered_map>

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
    recordTexts_.clear();
    recordTexts_.reserve(records_.size());
    for (const auto& record : records_)
        recordTexts_.push_back({q(record.entryID), q(record.title), q(record.id.text())});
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
    std::vector<TessalSidebarEntry> entries) {
    const auto& organization = model_->sidebarState()->sidebarOrganization();
    const bool searching = !viewState_->queryText().empty();
    const auto& selected = model_->selectedConversationID();
    TessalSidebarProjectLabels labels(organization);
    auto detail = [&](const std::string& path) -> const std::optional<std::string>& {
        return labels.disambiguation(path);
    };
    // A project's name, looked up once per build: thousands of chat rows name the same few projects.
    std::unordered_map<std::string, QString> names;
    auto name = [&](const std::string& path) -> const QString& {
        auto found = names.find(path);
        if (found == names.end()) found = names.emplace(path, q(labels.displayName(path))).first;
        return found->second;
    };
    const auto clearToExpand =
        q(TessalAppText::string("sidebarClearSearchToExpand", "Clear search to change expansion."));
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (auto& built : entries) {
        Row row;
        row.entry = std::move(built);
        const auto& entry = row.entry;
        row.id = entry.kind == TessalSidebarEntryKind::chat ? recordTexts_[entry.chat].entryID : q(entry.id);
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
                const auto& texts = recordTexts_[entry.chat];
                row.title = texts.title;
                row.toolTip = row.title;
                row.chatID = texts.chatID;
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

// One pass, front to back: the rows before the pass's place are the new rows, the rows
// after it are what is left of the old ones, so that every signal sees the rows as they
// stand and no run of removes or inserts shifts the whole list.
void TessalSidebarEntriesModel::apply(std::vector<Row> next) {
    const int before = count();
    int changedFirst = -1;
    int changedLast = -1;
    auto changed = [&](int row) {
        if (changedLast != row - 1 && changedFirst >= 0) {
            emit dataChanged(index(changedFirst), index(changedLast));
            changedFirst = -1;
        }
        if (changedFirst < 0) changedFirst = row;
        changedLast = row;
    };
    // The same rows in the same order (most keystrokes of a search over many matches): only
    // their looks are compared, with no pass.
    if (sameIDs(next)) {
        for (std::size_t i = 0; i < next.size(); ++i)
            if (!rows_[i].sameLook(next[i])) {
                rows_[i] = std::move(next[i]);
                changed(static_cast<int>(i));
            }
        if (changedFirst >= 0) emit dataChanged(index(changedFirst), index(changedLast));
        emit built();
        return;
    }
    QHash<QString, int> old;
    old.reserve(static_cast<qsizetype>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i) old.insert(rows_[i].id, static_cast<int>(i));
    std::vector<bool> isNew(next.size());
    for (std::size_t i = 0; i < next.size(); ++i) {
        const auto found = old.constFind(next[i].id);
        if (found == old.constEnd())
            isNew[i] = true;
        else
            rows_[static_cast<std::size_t>(*found)].kept = true;
    }
    rest_ = std::move(rows_);
    rows_.clear();
    rows_.reserve(next.size());
    restAt_ = 0;

    // The old row `row`, now at the end of the new rows, takes the look of `wanted`.
    auto settle = [&](Row row, Row& wanted) {
        const bool same = row.sameLook(wanted);
        rows_.push_back(same ? std::move(row) : std::move(wanted));
        rows_.back().kept = false;
        if (!same) changed(static_cast<int>(rows_.size()) - 1);
    };
    const auto here = [this] { return static_cast<int>(rows_.size()); };
    for (std::size_t i = 0; i < next.size() || restAt_ < rest_.size();) {
        if (restAt_ < rest_.size() && !rest_[restAt_].kept) {
            std::size_t end = restAt_ + 1;
            while (end < rest_.size() && !rest_[end].kept) ++end;
            beginRemoveRows({}, here(), here() + static_cast<int>(end - restAt_) - 1);
            restAt_ = end;
            endRemoveRows();
            continue;
        }
        if (i == next.size()) break;  // not reached: every old row left is kept, so matched
        if (restAt_ < rest_.size() && rest_[restAt_].id == next[i].id) {
            settle(std::move(rest_[restAt_++]), next[i]);
            ++i;
            continue;
        }
        if (isNew[i]) {
            std::size_t end = i + 1;
            while (end < next.size() && isNew[end]) ++end;
            beginInsertRows({}, here(), here() + static_cast<int>(end - i) - 1);
            rows_.insert(rows_.end(), std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(i)),
                         std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(end)));
            endInsertRows();
            i = end;
            continue;
        }
        // Further down among the old rows: moved up to here.
        std::size_t from = restAt_ + 1;
        while (rest_[from].id != next[i].id) ++from;
        const int source = here() + static_cast<int>(from - restAt_);
        beginMoveRows({}, source, source, {}, here());
        auto moved = std::move(rest_[from]);
        rest_.erase(rest_.begin() + static_cast<std::ptrdiff_t>(from));
        settle(std::move(moved), next[i]);
        endMoveRows();
        ++i;
    }
    rest_.clear();
    restAt_ = 0;
    if (changedFirst >= 0) emit dataChanged(index(changedFirst), index(changedLast));
    if (count() != before) emit countChanged();
    emit built();
}

bool TessalSidebarEntriesModel::sameIDs(const std::vector<Row>& next) const {
    return std::equal(rows_.begin(), rows_.end(), next.begin(), next.end(),
                      [](const Row& a, const Row& b) { return a.id == b.id; });
}

const TessalSidebarEntriesModel::Row& TessalSidebarEntriesModel::at(int row) const {
    const auto done = static_cast<int>(rows_.size());
    return row < done ? rows_[static_cast<std::size_t>(row)] : rest_[restAt_ + static_cast<std::size_t>(row - done)];
}

int TessalSidebarEntriesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalSidebarEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& row = at(index.row());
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
    for (int i = 0; i < count(); ++i)
        if (at(i).id == id) return i;
    return -1;
}

}  // namespace tessal
