/*
 * Turns chats, folders and projects from the app model into one flat list of sidebar rows. Input
 * signals only schedule a build; `build` runs once for many of them, or at once through `flush`,
 * lets the builder make entries and compares them with the rows on show. The same keys in the same
 * order lead to changes in place, anything else to `apply`, which sends removes, inserts and
 * moves. Ids become dense integer keys that index the texts and slots; `records_` and `looks_` run
 * in parallel, and an entry's `chat` is an index into both.
 */
#include "Tessal/Sidebar/TessalSidebarEntriesModel.h"

#include <QHash>
#include <QTimer>
#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "Platform/BidiIsolation.h"
#include "Platform/Immortal.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalSidebarState.h"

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

// Compares what `data` can hand out. A chat row has no title of its own, so `version` stands for
// its texts; `key` and `kept` are left out, being bookkeeping of the passes.
bool TessalSidebarEntriesModel::Row::sameLook(const Row& other) const {
    return entry == other.entry && version == other.version && title == other.title && subtitle == other.subtitle &&
           toolTip == other.toolTip && folderID == other.folderID && expanded == other.expanded &&
           selected == other.selected && unread == other.unread && failed == other.failed &&
           searching == other.searching;
}

const TessalSidebarEntriesModel::ChatTexts* TessalSidebarEntriesModel::chatTexts(const Row& row) const {
    return row.entry.kind == TessalSidebarEntryKind::chat ? &texts_[row.key] : nullptr;
}

QString TessalSidebarEntriesModel::rowID(const Row& row) const {
    const auto* texts = chatTexts(row);
    return texts ? texts->entryID : q(row.entry.id);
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
    // A new app model replaces the old one's connections as a whole; otherwise a model no longer
    // shown would keep scheduling builds.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = viewState_ ? viewState_->appModel() : nullptr;
    if (!model_) return;
    auto* sidebar = model_->sidebar()->state();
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
        records.reserve(model_->chatList()->chats().size());
        for (const auto& conversation : model_->chatList()->chats()) records.push_back(sidebarChatRecord(conversation));
    }
    // With no rows on show the work goes on even for equal records, so that a first build happens
    // without a single chat.
    if (records == records_ && !rows_.empty()) return;
    std::vector<ChatLook> looks;
    looks.reserve(records.size());
    for (const auto& record : records) {
        const auto key = keyOf(record.entryID);
        // `keyOf` may just have given a new key; `keys_.size()` is above every key given, and the
        // reference is taken after the resize because growth moves the elements.
        if (texts_.size() <= key) texts_.resize(keys_.size());
        auto& texts = texts_[key];
        // Version 0 marks texts not made yet. A changed title takes the next version, so if 7 was
        // the last, the renamed chat gets 8 while the others keep theirs, and rows compare one
        // number instead of strings.
        if (texts.version == 0 || texts.madeFrom != record.title)
            texts = {q(record.entryID), q(text::oneLine(record.title)), q(record.id.text()), record.title,
                     ++textsVersion_};
        looks.push_back({record.id, key, texts.version, record.isUnread, record.hasFailedResponse,
                         record.projectPath || record.workspacePath});
    }
    records_ = std::move(records);
    // Replaced together with `records_`: an entry's index must mean the same chat in both.
    looks_ = std::move(looks);
    ++chatsRevision_;
    scheduleBuild();
}

void TessalSidebarEntriesModel::scheduleBuild() {
    // Many signals in one turn of the event loop share the one timer.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A `flush` may have built in the meantime; then the timer has nothing left to do.
        if (pending_) build();
    });
}

void TessalSidebarEntriesModel::flush() {
    if (pending_) build();
}

// Changed rows, told in runs.
class TessalSidebarEntriesModel::Changes {
public:
    explicit Changes(TessalSidebarEntriesModel& model) : model_(model) {}
    // Rows come in rising order. 3, 4 and 7 give one signal for 3 to 4 when 7 arrives, and one for
    // 7 at the closing `flush`, which the owner has to call.
    void add(int row) {
        if (last_ != row - 1) flush();
        if (first_ < 0) first_ = row;
        last_ = row;
    }
    void flush() {
        if (first_ >= 0) emit model_.dataChanged(model_.index(first_), model_.index(last_));
        first_ = -1;
        last_ = -1;
    }

private:
    TessalSidebarEntriesModel& model_;
    int first_ = -1;
    int last_ = -1;
};

void TessalSidebarEntriesModel::build() {
    // Cleared first, so that an input changing during the build schedules another one.
    pending_ = false;
    if (!model_ || !viewState_) {
        clear();
        return;
    }
    ++builds_;
    const auto language = language_.toStdString();
    TessalSidebarSnapshot snapshot{model_->sidebar()->state()->sidebarOrganization(),
                                   records_,
                                   model_->selectedConversationID(),
                                   viewState_->queryText(),
                                   viewState_->expandedChatProjects(),
                                   language,
                                   chatsRevision_};
    builder_.build(snapshot, entries_);
    auto& entries = entries_;
    const auto& organization = snapshot.organization;
    // Names and chat subtitles derive from the labels, so new labels empty the name cache and
    // raise the version that makes cached subtitles stale.
    if (!labels_ || !labels_->describes(organization)) {
        labels_.emplace(organization);
        projectNames_.clear();
        ++labelsVersion_;
    }
    const Presentation presentation{
        organization,
        !snapshot.query.empty(),
        snapshot.selectedID,
        q(TessalAppText::string("sidebarClearSearchToExpand", "Clear search to change expansion.")),
        q(TessalAppText::string("sidebarShowMore", "Show more")),
        q(TessalAppText::string("sidebarShowLess", "Show less"))};
    // Taken before any entry is presented, because `present` moves the entry away with its id.
    std::vector<std::uint32_t> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) keys[i] = keyOf(entries[i]);
    // The same rows in the same order (most keystrokes of a search over many matches):
    // only the rows that may look different are presented and compared.
    if (sameKeys(keys)) {
        Changes changes(*this);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto& row = rows_[i];
            if (showsAsBefore(row, entries[i], presentation)) continue;
            auto next = present(std::move(entries[i]), presentation);
            // `showsAsBefore` refuses all rows but chats, so an unchanged section or project is
            // caught here and sends no signal.
            if (row.sameLook(next)) continue;
            row = std::move(next);
            changes.add(static_cast<int>(i));
        }
        changes.flush();
        emit built();
        return;
    }
    apply(entries, keys, presentation);
}

void TessalSidebarEntriesModel::clear() {
    if (!rows_.empty()) {
        beginRemoveRows({}, 0, count() - 1);
        rows_.clear();
        endRemoveRows();
        emit countChanged();
    }
    emit built();
}

// A chat's key was settled with its look, which saves a string lookup for each of thousands of
// rows.
std::uint32_t TessalSidebarEntriesModel::keyOf(const TessalSidebarEntry& entry) {
    return entry.kind == TessalSidebarEntryKind::chat ? looks_[entry.chat].key : keyOf(entry.id);
}

bool TessalSidebarEntriesModel::sameKeys(const std::vector<std::uint32_t>& keys) const {
    if (keys.size() != rows_.size()) return false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != rows_[i].key) return false;
    return true;
}

// Looked up once while the labels stay: thousands of chat rows name the same few projects.
const QString& TessalSidebarEntriesModel::projectName(const std::string& path) {
    auto found = projectNames_.find(path);
    if (found == projectNames_.end())
        found = projectNames_.emplace(path, q(text::oneLine(labels_->displayName(path)))).first;
    return found->second;
}

// Made once a chat while the labels stay: every keystroke of a search compares thousands.
const QString& TessalSidebarEntriesModel::chatSubtitle(const TessalSidebarEntry& entry) {
    // Returned by reference, so the empty text has to outlive the call.
    static const auto& none = immortal<QString>();
    auto& look = looks_[entry.chat];
    if (!entry.showsProject || !look.hasPath) return none;
    // Stale when made for older labels. A project called app with the addition work reads "app ·
    // work"; the project's path goes before the workspace's.
    if (look.subtitleLabels != labelsVersion_) {
        const auto& chat = records_[entry.chat];
        const auto& path = chat.projectPath ? chat.projectPath : chat.workspacePath;  // set: hasPath
        look.subtitle = projectName(*path);
        if (const auto& extra = labels_->disambiguation(*path)) look.subtitle += QStringLiteral(" · ") + q(*extra);
        look.subtitleLabels = labelsVersion_;
    }
    return look.subtitle;
}

bool TessalSidebarEntriesModel::showsAsBefore(const Row& row, const TessalSidebarEntry& entry,
                                              const Presentation& presentation) {
    // Other kinds are always presented anew, because their titles depend on names and the
    // language, which no version here tracks.
    if (entry.kind != TessalSidebarEntryKind::chat) return false;
    const auto& look = looks_[entry.chat];
    // The subtitle comes last: it may have to be made, and an earlier difference saves that.
    return row.entry == entry && row.version == look.version && row.unread == look.unread &&
           row.failed == look.failed && row.selected == (presentation.selected == look.id) &&
           row.searching == presentation.searching && row.subtitle == chatSubtitle(entry);
}

TessalSidebarEntriesModel::Row TessalSidebarEntriesModel::present(TessalSidebarEntry built,
                                                                  const Presentation& presentation) {
    const auto& organization = presentation.organization;
    const bool searching = presentation.searching;
    Row row;
    row.entry = std::move(built);
    const auto& entry = row.entry;
    row.key = keyOf(entry);
    row.searching = searching;
    switch (entry.kind) {
        case TessalSidebarEntryKind::section:
            row.title = q(sidebarSectionTitle(entry.section));
            break;
        case TessalSidebarEntryKind::hint:
            row.title = q(sidebarHintTitle(entry.hint));
            break;
        case TessalSidebarEntryKind::folder: {
            // An empty chain has no last folder to name, so the title stays empty.
            const auto chain = organization.breadcrumb(entry.folderID);
            row.title = chain.empty() ? QString() : q(text::oneLine(chain.back().name));
            row.folderID = q(entry.folderID.text());
            row.expanded = entry.expanded;
            // While a search runs, the tip tells how to change expansion instead of naming the
            // folder's place.
            row.toolTip =
                searching
                    ? presentation.clearToExpand
                    : q(text::oneLine(TessalSidebarEntriesBuilder::folderBreadcrumb(organization, entry.folderID)));
            break;
        }
        case TessalSidebarEntryKind::project: {
            row.title = projectName(entry.path);
            row.subtitle = q(labels_->disambiguation(entry.path).value_or(std::string()));
            row.expanded = entry.expanded;
            break;
        }
        case TessalSidebarEntryKind::chat: {
            const auto& look = looks_[entry.chat];
            row.version = look.version;
            row.selected = presentation.selected == look.id;
            row.unread = look.unread;
            row.failed = look.failed;
            row.subtitle = chatSubtitle(entry);
            break;
        }
        case TessalSidebarEntryKind::overflow:
            row.title = entry.showsAll ? presentation.showLess : presentation.showMore;
            break;
    }
    return row;
}

// How many signals the pass below sends: runs of removes, runs of inserts, and one move
// for each kept row reached while an older kept row still waits above it.
std::size_t TessalSidebarEntriesModel::runsOfChange(const std::vector<int>& from) const {
    // Old rows A B C D and new rows D A X C make 3: B leaves, D moves above A, which still waits,
    // and X arrives. A and C are met in order and cost nothing.
    std::size_t runs = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].kept && (i == 0 || rows_[i - 1].kept)) ++runs;
    // Kept rows already taken upwards; `waiting` has to step over them, as `apply` erases them
    // from `rest_`.
    std::vector<bool> moved(rows_.size());
    std::size_t waiting = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i] < 0) {
            if (i == 0 || from[i - 1] >= 0) ++runs;
            continue;
        }
        while (waiting < rows_.size() && (!rows_[waiting].kept || moved[waiting])) ++waiting;
        const auto place = static_cast<std::size_t>(from[i]);
        if (place == waiting) {
            ++waiting;
        } else {
            moved[place] = true;
            ++runs;
        }
    }
    return runs;
}

// A search's keystroke can keep rows scattered through thousands: hundreds of runs of
// removes and moves, each a pass of the list over its delegates. The list shows a new
// search from its top, so only rows that stay among the top rows keep their place; the
// others leave and arrive in a few runs.
void TessalSidebarEntriesModel::keepOnlyTheTop(std::vector<int>& from) {
    for (auto& row : rows_) row.kept = false;
    for (std::size_t i = 0; i < from.size(); ++i) {
        // With kTopRows at 40, say, a row going from 10 to 60 loses its place: -1 makes it arrive
        // anew, and its old row leaves because `kept` is false.
        if (i < kTopRows && from[i] >= 0 && static_cast<std::size_t>(from[i]) < kTopRows)
            rows_[static_cast<std::size_t>(from[i])].kept = true;
        else
            from[i] = -1;
    }
}

// One pass, front to back: the rows before the pass's place are the new rows, the rows
// after it are what is left of the old ones, so that every signal sees the rows as they
// stand and no run of removes or inserts shifts the whole list.
void TessalSidebarEntriesModel::apply(std::vector<TessalSidebarEntry>& next, const std::vector<std::uint32_t>& keys,
                                      const Presentation& presentation) {
    const int before = count();
    Changes changes(*this);
    // Maps a key to its old place. Between passes it holds -1 throughout, so a pass resets just
    // the keys it used.
    slots_.resize(keys_.size(), -1);
    for (std::size_t i = 0; i < rows_.size(); ++i) slots_[rows_[i].key] = static_cast<int>(i);
    std::vector<int> from(next.size(), -1);  // each new row's old place, or -1 where it arrives
    for (std::size_t i = 0; i < next.size(); ++i) {
        // A key may stand only once in the list: two entries with the same key would claim one old
        // row.
        from[i] = slots_[keys[i]];
        if (from[i] >= 0) rows_[static_cast<std::size_t>(from[i])].kept = true;
    }
    for (const auto& row : rows_) slots_[row.key] = -1;
    if (runsOfChange(from) > kScatteredRuns) keepOnlyTheTop(from);
    // `rest_` was left empty by the last pass, with its capacity: both grow to the most rows
    // seen, and then no build allocates them again.
    std::swap(rest_, rows_);
    rows_.reserve(std::max(next.size(), rest_.capacity()));
    // `rest_` from here on holds the old rows still waiting, which `at` shows behind the new ones,
    // so that views can read rows in the middle of a pass.
    restAt_ = 0;

    // The old row `row`, now at the end of the new rows, takes the look of `entry`.
    auto settle = [&](Row row, TessalSidebarEntry& entry) {
        if (showsAsBefore(row, entry, presentation)) {
            rows_.push_back(std::move(row));
        } else {
            auto wanted = present(std::move(entry), presentation);
            const bool same = row.sameLook(wanted);
            rows_.push_back(same ? std::move(row) : std::move(wanted));
            if (!same) changes.add(static_cast<int>(rows_.size()) - 1);
        }
        // The flag belongs to this pass; left set, it would keep the row in the next one.
        rows_.back().kept = false;
    };
    const auto here = [this] { return static_cast<int>(rows_.size()); };
    // Each entry adds one row, so `here()` equals `i` whenever a round begins.
    for (std::size_t i = 0; i < next.size() || restAt_ < rest_.size();) {
        // Leaving rows go first, so the key compared below belongs to a kept row.
        if (restAt_ < rest_.size() && !rest_[restAt_].kept) {
            std::size_t end = restAt_ + 1;
            while (end < rest_.size() && !rest_[end].kept) ++end;
            // With `here()` at 2, `restAt_` at 5 and `end` at 8, rows 2 to 4 leave. `restAt_`
            // moves on between the two calls, since that step takes them out of `at`.
            beginRemoveRows({}, here(), here() + static_cast<int>(end - restAt_) - 1);
            restAt_ = end;
            endRemoveRows();
            continue;
        }
        if (i == next.size()) break;  // not reached: every old row left is kept, so matched
        // The next old row is the wanted one: it goes over to `rows_` at the same place, so no row
        // signal is needed, only dataChanged when its look differs.
        if (restAt_ < rest_.size() && rest_[restAt_].key == keys[i]) {
            settle(std::move(rest_[restAt_++]), next[i]);
            ++i;
            continue;
        }
        if (from[i] < 0) {
            std::size_t end = i + 1;
            while (end < next.size() && from[end] < 0) ++end;
            // For example, `i` and `here()` at 3 with `end` at 5 announce rows 3 to 4.
            beginInsertRows({}, here(), here() + static_cast<int>(end - i) - 1);
            for (auto k = i; k < end; ++k) rows_.push_back(present(std::move(next[k]), presentation));
            endInsertRows();
            i = end;
            continue;
        }
        // Further down among the old rows: moved up to here.
        std::size_t from = restAt_ + 1;
        while (rest_[from].key != keys[i]) ++from;
        // With `here()` and `restAt_` at 1 and the row found at 4, the source is 4 and the target
        // 1. The search starts behind `restAt_`, so the source is always greater than the target
        // and Qt's ban on moving a row onto itself is never met.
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
    next.clear();
    changes.flush();
    // After all row signals, and only for a new total: equal numbers of removes and inserts send
    // none.
    if (count() != before) emit countChanged();
    emit built();
}

std::uint32_t TessalSidebarEntriesModel::keyOf(const std::string& id) {
    // A new id gets the number of ids so far, so the first three get 0, 1 and 2. No key is given
    // back, which keeps the lists indexed by key valid.
    return keys_.try_emplace(id, static_cast<std::uint32_t>(keys_.size())).first->second;
}

const TessalSidebarEntriesModel::Row& TessalSidebarEntriesModel::at(int row) const {
    // Outside a pass `rest_` is empty. Inside one, 3 rows done and `restAt_` at 5 make row 4
    // `rest_[6]`: 5 + (4 - 3).
    const auto done = static_cast<int>(rows_.size());
    return row < done ? rows_[static_cast<std::size_t>(row)] : rest_[restAt_ + static_cast<std::size_t>(row - done)];
}

int TessalSidebarEntriesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalSidebarEntriesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& row = at(index.row());
    // Null for rows that are not chats, which then fall back to their own fields or an empty text.
    const auto* texts = chatTexts(row);
    switch (role) {
        case EntryIDRole:
            return rowID(row);
        case KindRole:
            return QString::fromLatin1(kindName(row.entry.kind));
        case DepthRole:
            return row.entry.depth;
        case TitleRole:
            return texts ? texts->title : row.title;
        case SubtitleRole:
            return row.subtitle;
        case ToolTipRole:
            return texts ? texts->title : row.toolTip;
        case PathRole:
            return q(row.entry.path);
        case ChatIDRole:
            return texts ? texts->chatID : QString();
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
    // QML delegates bind to these names, so they have to change together with the views.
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
    // Walks the rows as last built, so a pending build needs `flush` first; -1 when no row has the
    // id.
    for (int i = 0; i < count(); ++i)
        if (rowID(at(i)) == id) return i;
    return -1;
}

}  // namespace tessal
