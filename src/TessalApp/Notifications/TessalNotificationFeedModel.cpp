/*
 * Keeps a flat Qt list of section headers and notifications in step with a feed read through the
 * callbacks in `sources_`. `invalidate` arms a timer that leads to `rebuild`; there `buildRows`
 * makes a complete new list and `apply` turns `rows_` into it step by step, with the matching
 * model signals. `rows_` also serves `buildRows` as a cache of formatted texts, so it must still
 * hold the old rows while the new ones are built. Row actions look their key up in `rows_` and
 * hand the work to a callback.
 */
#include "TessalApp/Notifications/TessalNotificationFeedModel.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Notifications/TessalNotificationPreviewText.h"

namespace tessal {
namespace {

// Shortest time from the start of one rebuild to the next one that `invalidate` schedules; a
// direct call of `rebuild` ignores it.
constexpr int kMinimumRebuildSpacingMs = 100;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The last return takes whatever the tests leave, which is the failed kind; a kind added later
// lands there too until it has its own test.
QString iconOf(const TessalNotificationKind& kind) {
    if (kind.attentionID()) return QStringLiteral("hand.raised");
    if (kind.isWorking()) return QStringLiteral("circle.dotted");
    if (kind.isCompleted()) return QStringLiteral("checkmark");
    return QStringLiteral("exclamationmark.circle");
}

}  // namespace

TessalNotificationFeedModel::TessalNotificationFeedModel(Sources sources, QObject* parent)
    : QAbstractListModel(parent), sources_(std::move(sources)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TessalNotificationFeedModel::rebuild);
}

int TessalNotificationFeedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QHash<int, QByteArray> TessalNotificationFeedModel::roleNames() const {
    return {{keyRole, "key"},
            {isHeaderRole, "isHeader"},
            {titleRole, "title"},
            {previewRole, "preview"},
            {projectNameRole, "projectName"},
            {kindTitleRole, "kindTitle"},
            {kindIconRole, "kindIcon"},
            {isWarningRole, "isWarning"},
            {isLiveRole, "isLive"},
            {isReadRole, "isRead"},
            {timeTextRole, "timeText"},
            {isSelectedRole, "isSelected"},
            {canOpenInWindowRole, "canOpenInWindow"},
            {canMarkReadRole, "canMarkRead"},
            {isPluginsRole, "isPlugins"}};
}

QVariant TessalNotificationFeedModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // Null for a section header, so the roles that read the item test it first.
    const auto* item = row.item ? &*row.item : nullptr;
    switch (role) {
        case keyRole:
            return qt(row.key);
        case isHeaderRole:
            return row.header;
        case titleRole:
            return row.title;
        case previewRole:
            return row.preview;
        case projectNameRole:
            return row.projectName;
        case kindTitleRole:
            return row.kindTitle;
        case kindIconRole:
            return row.kindIcon;
        case isWarningRole:
            return row.warning;
        case isLiveRole:
            return item && item->isLive();
        case isReadRole:
            return !item || item->isRead;
        case timeTextRole:
            return row.timeText;
        case isSelectedRole:
            return row.selected;
        case canOpenInWindowRole:
            return item && item->id.target.responseID() != nullptr;
        case canMarkReadRole:
            return row.canMark;
        case isPluginsRole:
            return item && item->id.target.isPlugins();
        default:
            return {};
    }
}

void TessalNotificationFeedModel::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    labels_ = locale::DateLabels(language.toStdString());
    emit languageChanged();
    // Until the scheduled rebuild the rows keep their old texts; `textsLanguage_` still names the
    // old language then, so `buildRows` reuses none of them.
    invalidate();
}

void TessalNotificationFeedModel::invalidate() {
    // While dirty, the timer is already running; restarting it here would let a steady stream of
    // changes postpone the rebuild again and again.
    if (dirty_) return;
    dirty_ = true;
    // Before the first rebuild the spacing counts as already passed. With 30 ms since the last
    // rebuild the timer waits 70 ms; with 250 ms, 100 - 250 = -150 is raised to 0 and the rebuild
    // comes on a following turn of the event loop.
    const qint64 elapsed = sinceRebuild_.isValid() ? sinceRebuild_.elapsed() : kMinimumRebuildSpacingMs;
    timer_.start(static_cast<int>(std::max<qint64>(0, kMinimumRebuildSpacingMs - elapsed)));
}

std::vector<TessalNotificationFeedModel::Row> TessalNotificationFeedModel::buildRows(Date now) const {
    std::vector<Row> rows;
    if (!sources_.groups) return rows;
    // A missing callback counts as allowed.
    const bool canMark = !sources_.canMark || sources_.canMark();
    // A row whose entry is unchanged keeps its texts (its time read as the same day), so
    // that a rebuild formats only the entries that changed.
    std::unordered_map<std::string_view, const Row*> previous;
    // The map's keys are views into the keys in `rows_`, so `rows_` must not change before this
    // method returns.
    if (textsLanguage_ == language_) {
        previous.reserve(rows_.size());
        for (const auto& row : rows_)
            if (row.item) previous.emplace(row.key, &row);
    }
    // The four kinds' titles, each looked up once.
    std::array<std::optional<QString>, 4> kindTitles;
    const auto kindTitle = [&kindTitles](const TessalNotificationKind& kind) {
        const std::size_t which = kind.attentionID() ? 0 : kind.isWorking() ? 1 : kind.isCompleted() ? 2 : 3;
        if (!kindTitles[which]) kindTitles[which] = qt(TessalNotificationPresentation::title(kind));
        return *kindTitles[which];
    };
    for (auto& group : sources_.groups(now)) {
        Row header;
        // The prefix keeps header keys apart from item keys, which start with "response-",
        // "scheduled-" or "plugins", so one diff can handle both.
        header.key = "section-" + std::string(toRaw(group.id));
        header.header = true;
        header.title = qt(TessalNotificationPresentation::title(group.id));
        rows.push_back(std::move(header));
        for (auto& item : group.items) {
            Row row;
            row.key = item.id.sortKey();
            row.today = labels_.relativeDay(item.date, now) == locale::RelativeDay::today;
            const auto kept = previous.find(row.key);
            // Equality covers the read flag too, so marking an entry read formats it again.
            // `today` is compared separately because it depends on `now`: an entry from 23:50
            // shows a time before midnight and a date after it, although the item is unchanged.
            if (kept != previous.end() && *kept->second->item == item && kept->second->today == row.today) {
                row.title = kept->second->title;
                row.preview = kept->second->preview;
                row.timeText = kept->second->timeText;
            } else {
                row.title = qt(TessalNotificationPreviewText::oneLine(item.content.title));
                row.preview = qt(item.content.preview);
                row.timeText = qt(row.today ? labels_.shortTime(item.date) : labels_.mediumDate(item.date));
            }
            // Asked again on each build, even for kept rows, since the name comes from a callback
            // and is not part of the compared item.
            if (item.content.projectPath && sources_.projectName)
                row.projectName =
                    qt(TessalNotificationPreviewText::oneLine(sources_.projectName(*item.content.projectPath)));
            row.kindTitle = kindTitle(item.id.kind);
            row.kindIcon = iconOf(item.id.kind);
            row.warning = item.id.kind.attentionID() || item.id.kind.isFailed();
            row.selected = sources_.isSelected && sources_.isSelected(item);
            row.canMark = canMark && !item.isRead && !item.isLive();
            // Moved last, because the lines above still read `item`.
            row.item = std::move(item);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void TessalNotificationFeedModel::rebuild() {
    // A direct call also cancels the waiting timer, which would otherwise build the list a second
    // time.
    timer_.stop();
    // Cleared before the callbacks run, so that an `invalidate` made during the build starts the
    // timer again and is not lost.
    dirty_ = false;
    ++rebuilds_;
    sinceRebuild_.start();
    apply(buildRows(sources_.now ? sources_.now() : Date::now()));
    // Set after `buildRows` has compared it with `language_`; set earlier, texts in the old
    // language would pass for current ones.
    textsLanguage_ = language_;
}

// Edits `rows_` in place until it equals `rows`, which needs unique keys, since rows are matched
// by key alone. From A B C D E to A D F it removes E, then B and C as one run, leaves A and D, and
// inserts F at 2.
void TessalNotificationFeedModel::apply(std::vector<Row> rows) {
    const bool wasEmpty = rows_.empty();
    // Removals first, from the end, in runs.
    std::unordered_map<std::string, std::size_t> wanted;
    for (std::size_t index = 0; index < rows.size(); ++index) wanted.emplace(rows[index].key, index);
    for (int index = static_cast<int>(rows_.size()) - 1; index >= 0;) {
        if (wanted.count(rows_[static_cast<std::size_t>(index)].key)) {
            --index;
            continue;
        }
        int first = index;
        while (first > 0 && !wanted.count(rows_[static_cast<std::size_t>(first - 1)].key)) --first;
        beginRemoveRows({}, first, index);
        rows_.erase(rows_.begin() + first, rows_.begin() + index + 1);
        endRemoveRows();
        index = first - 1;
    }
    // Then every wanted row into its place: kept rows move, new rows are inserted.
    for (std::size_t target = 0; target < rows.size(); ++target) {
        const int at = static_cast<int>(target);
        // Rows before `target` are final by now. A row already in place is announced only if one
        // of its fields differs.
        if (target < rows_.size() && rows_[target].key == rows[target].key) {
            if (!(rows_[target] == rows[target])) {
                rows_[target] = std::move(rows[target]);
                emit dataChanged(index(at), index(at));
            }
            continue;
        }
        const auto found = std::find_if(rows_.begin() + static_cast<std::ptrdiff_t>(target), rows_.end(),
                                        [&](const Row& row) { return row.key == rows[target].key; });
        if (found == rows_.end()) {
            beginInsertRows({}, at, at);
            rows_.insert(rows_.begin() + at, std::move(rows[target]));
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - rows_.begin());
        // The row moves up, as a match at `at` itself was handled above. Qt inserts before the
        // destination row, so an upward move needs no adjustment of `at`.
        beginMoveRows({}, from, from, {}, at);
        // Taken out before the erase, which invalidates `found`.
        Row moved = std::move(*found);
        rows_.erase(found);
        rows_.insert(rows_.begin() + at, std::move(moved));
        endMoveRows();
        if (!(rows_[target] == rows[target])) {
            rows_[target] = std::move(rows[target]);
            emit dataChanged(index(at), index(at));
        }
    }
    // Headers and live items stay out: of five items, two read and one unread but still working,
    // two are counted.
    int unread = 0;
    for (const auto& row : rows_)
        if (row.item && !row.item->isRead && !row.item->isLive()) ++unread;
    if (unread != unreadCount_) {
        unreadCount_ = unread;
        emit unreadCountChanged();
    }
    // Compared across the whole pass, so replacing all rows by others, which empties the list
    // halfway, sends no signal.
    if (wasEmpty != rows_.empty()) emit isEmptyChanged();
}

std::vector<TessalNotificationItem> TessalNotificationFeedModel::items() const {
    std::vector<TessalNotificationItem> items;
    for (const auto& row : rows_)
        if (row.item) items.push_back(*row.item);
    return items;
}

// The pointer reaches into `rows_` and must not be kept across an `apply`. A header's key gives
// null.
const TessalNotificationItem* TessalNotificationFeedModel::find(const QString& key) const {
    const std::string wanted = key.toStdString();
    for (const auto& row : rows_)
        if (row.item && row.key == wanted) return &*row.item;
    return nullptr;
}

bool TessalNotificationFeedModel::open(const QString& key) {
    const auto* item = find(key);
    if (!item || !sources_.open) return false;
    // The callback gets a copy, because a rebuild during the call would move or drop the row
    // behind `item`.
    const auto copy = *item;
    return sources_.open(copy);
}

QString TessalNotificationFeedModel::windowTarget(const QString& key) {
    const auto* item = find(key);
    if (!item || !sources_.windowTarget) return {};
    const auto copy = *item;
    const auto target = sources_.windowTarget(copy);
    return target ? qt(target->text()) : QString();
}

void TessalNotificationFeedModel::markRead(const QString& key) {
    const auto* item = find(key);
    if (!item || !sources_.markRead) return;
    // Copied for the same reason as in `open`. The row's own read flag is not touched here; it
    // follows when a rebuild reads the feed again.
    const auto id = item->id;
    sources_.markRead(id);
}

void TessalNotificationFeedModel::markAllRead() {
    if (sources_.markAllRead) sources_.markAllRead();
}

QString TessalNotificationFeedModel::blockedMessage(const QString& key) const {
    const auto* item = find(key);
    // An entry that has left the list gives a null `item` and gets the general text.
    if (item && item->id.target.isPlugins() && sources_.voiceBusy && sources_.voiceBusy())
        return qt(
            TessalAppText::string("notificationVoiceBusy", "Finish the voice conversation before opening Plugins."));
    return qt(TessalAppText::string("notificationOpenBlocked", "This update is no longer available."));
}

}  // namespace tessal
