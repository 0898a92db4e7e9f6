/*
 * Keeps a copy of a log's visible entries as list rows and brings it in line with each new log by
 * the smallest runs of removals, updates and insertions it can find from the front. A row's time
 * depends on the row before it, so a change of one row's date or predecessor also announces the
 * time of the row that follows. The unfolded entries are remembered by id apart from the rows, and
 * so survive any change of the log. The formatter of the times is built on first use and thrown
 * away when the language changes.
 */
#include "TessalApp/Activity/TessalActivityTrailModel.h"

#include <algorithm>
#include <utility>

#include "Platform/Locale.h"
#include "TessalApp/Activity/TessalActivityPresentation.h"
#include "TessalApp/Activity/TessalTrackingPresentation.h"
#include "TessalApp/Transcript/TessalTaskDatePresentation.h"

namespace tessal {
namespace {

using Entry = ResponseActivity::Entry;
using Kind = ResponseActivityEntryKind;

QString trailText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TessalActivityTrailModel::TessalActivityTrailModel(QObject* parent) : QAbstractListModel(parent) {}

// Const because data() needs it; the formatter is a mutable cache that is rebuilt from language_
// after setLanguage has cleared it.
const locale::DateLabels& TessalActivityTrailModel::labels() const {
    if (!labels_) labels_.emplace(language_);
    return *labels_;
}

// A flat list: a valid parent is a row, and rows have no children.
int TessalActivityTrailModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant TessalActivityTrailModel::data(const QModelIndex& index, int role) const {
    // entry() indexes the vector without a check of its own, so the range has to be tested here.
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Entry& row = entry(index.row());
    switch (role) {
        case EntryIDRole:
            return trailText(row.id.text());
        case KindRole:
            return trailText(std::string(toRaw(row.kind())));
        case Qt::DisplayRole:
        case TitleRole:
            return trailText(row.title());
        case DetailRole:
            return row.detail() ? trailText(*row.detail()) : QString();
        case HasDetailRole:
            return row.detail() && !row.detail()->empty();
        case BodyRole:
            return trailText(row.detail() ? *row.detail() : row.title());
        case SymbolRole:
            return trailText(TessalTrackingPresentation::symbol(row));
        case TimeRole: {
            // Once where it changes: steps of one moment stand under one time stamp.
            const std::string time = TessalTaskDatePresentation::eventTime(row.date, labels());
            // The formatted times are compared, not the dates, so two moments that read alike
            // count as one. With times reading 10:15, 10:15, 10:16 the first and third rows show a
            // stamp and the second is empty.
            if (index.row() > 0 && TessalTaskDatePresentation::eventTime(entry(index.row() - 1).date, labels()) == time)
                return QString();
            return trailText(time);
        }
        case ExpandedRole:
            return isExpanded(row.id);
        default:
            return {};
    }
}

// This map replaces the base class's, so delegates reach the rows by these names and no others.
QHash<int, QByteArray> TessalActivityTrailModel::roleNames() const {
    return {{EntryIDRole, "entryID"}, {KindRole, "kind"},           {TitleRole, "title"},
            {DetailRole, "detail"},   {HasDetailRole, "hasDetail"}, {BodyRole, "body"},
            {SymbolRole, "symbol"},   {TimeRole, "time"},           {ExpandedRole, "expanded"}};
}

QString TessalActivityTrailModel::language() const { return trailText(language_); }

void TessalActivityTrailModel::setLanguage(const QString& language) {
    std::string wanted = locale::interfaceLocaleId(language.toStdString());
    // The comparison is made on the resolved locale id, so two spellings that resolve to the same
    // language cause no signals.
    if (wanted == language_) return;
    language_ = std::move(wanted);
    // The old formatter must go before the signals, since a listener may read the times at once
    // and would get them in the former language.
    labels_.reset();
    emit languageChanged();
    // Of the roles, the time is the one made with the language's formatter, so the rows report no
    // other.
    if (count() > 0) emit dataChanged(index(0), index(count() - 1), {TimeRole});
}

// Works in three steps: drop leading rows that are gone, update the rows both lists share from the
// front, then replace the rest. Rows A B C with a new log B C D lose A, keep B and C, and gain D,
// so a view keeps its delegates for B and C.
void TessalActivityTrailModel::setActivity(const ResponseActivity& activity,
                                           const std::optional<std::string>& summary) {
    const auto& entries = activity.entries();
    std::optional<std::string_view> text;
    if (summary) text = *summary;
    std::vector<Entry> next;
    for (std::size_t index : tessalActivityTrailEntries(activity, text)) next.push_back(entries[index]);

    // Taken before any change, so that countChanged is sent at most once, at the end, and not when
    // as many rows came as went.
    const int before = count();
    // The oldest lines that the log dropped.
    const auto inNext = [&next](const Uuid& id) {
        return std::any_of(next.begin(), next.end(), [&id](const Entry& entry) { return entry.id == id; });
    };
    int dropped = 0;
    while (dropped < count() && !inNext(rows_[static_cast<std::size_t>(dropped)].id)) ++dropped;
    // Counting stopped at the first row that is still wanted; if none is, all rows go here and the
    // new log is inserted as a whole below.
    if (dropped > 0) {
        // Qt requires the begin call before the vector changes and the end call after it; the last
        // row is inclusive, so dropping two rows passes 0 and 1.
        beginRemoveRows({}, 0, dropped - 1);
        rows_.erase(rows_.begin(), rows_.begin() + dropped);
        endRemoveRows();
        // The new first row shows its time whatever its old predecessor's was.
        if (count() > 0) emit dataChanged(index(0), index(0), {TimeRole});
    }
    // The common lines keep their rows; a changed one reports its roles.
    std::size_t common = 0;
    // Rows are matched by id and position, and the match ends at the first difference. Rows A X B
    // against A B share only A: X and B are removed and B is inserted again.
    while (common < rows_.size() && common < next.size() && rows_[common].id == next[common].id) {
        if (!(rows_[common] == next[common])) {
            // Must be read before the assignment on the next line overwrites the old date.
            const bool moved = rows_[common].date != next[common].date;
            rows_[common] = next[common];
            const QModelIndex changed = index(static_cast<int>(common));
            // Without a list of roles, all roles of the row count as changed.
            emit dataChanged(changed, changed);
            // The next row's stamp is shown or not by this one's time.
            if (moved && common + 1 < rows_.size()) {
                const QModelIndex after = index(static_cast<int>(common) + 1);
                emit dataChanged(after, after, {TimeRole});
            }
        }
        ++common;
    }
    if (common < rows_.size()) {
        // What is left here no longer lines up with the new log, so it goes before the new tail is
        // added at the same position.
        beginRemoveRows({}, static_cast<int>(common), count() - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(common), rows_.end());
        endRemoveRows();
    }
    if (common < next.size()) {
        beginInsertRows({}, static_cast<int>(common), static_cast<int>(next.size()) - 1);
        // After the removal rows_ ends exactly at common, so appending puts the new entries at the
        // rows announced above.
        rows_.insert(rows_.end(), next.begin() + static_cast<std::ptrdiff_t>(common), next.end());
        endInsertRows();
    }
    if (count() != before) emit countChanged();
}

void TessalActivityTrailModel::expand(const Uuid& entryID) {
    // An entry that is already unfolded causes no signal. The id is kept even when no row carries
    // it yet, and a row that arrives later with that id is unfolded from the start.
    if (!expanded_.insert(entryID).second) return;
    for (int row = 0; row < count(); ++row)
        if (entry(row).id == entryID) emit dataChanged(index(row), index(row), {ExpandedRole});
}

void TessalActivityTrailModel::reveal(const std::optional<Uuid>& selectedEntryID, const std::optional<Uuid>& revealID) {
    // The first call is the first display; later ones count only with a new reveal id.
    const bool isNew = !revealed_ || revealID != lastRevealID_;
    // Needed beside lastRevealID_, because a first call without a reveal id would otherwise look
    // like a repeat of the empty initial value.
    revealed_ = true;
    // The id is recorded even when no entry is selected: reveal(none, R) followed by reveal(E, R)
    // unfolds nothing, as R has been seen. This keeps an entry folded that the user closed after
    // it was revealed.
    lastRevealID_ = revealID;
    if (isNew && selectedEntryID) expand(*selectedEntryID);
}

void TessalActivityTrailModel::setExpanded(int row, bool expanded) {
    if (row < 0 || row >= count()) return;
    const Uuid id = entry(row).id;
    if (expanded) {
        expand(id);
    } else if (expanded_.erase(id) > 0) {
        // Sent only if the entry was unfolded; erase returns zero otherwise.
        emit dataChanged(index(row), index(row), {ExpandedRole});
    }
}

// Gives -1 both for text that is not a valid id and for an id that no row carries, such as that of
// the hidden final explanation.
int TessalActivityTrailModel::rowOfEntry(const QString& entryID) const {
    const auto id = Uuid::parse(entryID.toStdString());
    if (!id) return -1;
    for (int row = 0; row < count(); ++row)
        if (entry(row).id == *id) return row;
    return -1;
}

}  // namespace tessal
