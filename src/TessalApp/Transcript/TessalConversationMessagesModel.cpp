/*
 * Keeps the message ids as rows and looks the contents up in the source's list whenever a view
 * asks, so rows and messages can briefly disagree. reload() and synchronize() bring the ids in
 * line with the source, while the change methods leave the ids alone and emit dataChanged.
 * Streamed changes gather as flags in pendingContent_ and go out together in flush(), which mark()
 * schedules through source_.post. The source's list must be changed first and the matching method
 * called after it.
 */
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <utility>

namespace tessal {
namespace {

QString qtext(const std::string& value) { return QString::fromUtf8(value.data(), static_cast<int>(value.size())); }

}  // namespace

TessalConversationMessagesModel::TessalConversationMessagesModel(Source source, QObject* parent)
    : QAbstractListModel(parent), source_(std::move(source)) {
    // source_.messages must be set, as it is called without a test here and later; isLive, post
    // and folderNames may be empty. A null list gives no rows.
    if (const auto* messages = source_.messages())
        for (const auto& message : *messages) ids_.push_back(message.id);
}

int TessalConversationMessagesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

// Gives null for a row out of range or one whose id differs from the source's at that position, as
// can happen midway through synchronize(). The pointer leads into the source's own vector, so it
// must be used before that list changes.
const ChatMessage* TessalConversationMessagesModel::message(int row) const {
    const auto* messages = source_.messages();
    if (!messages || row < 0 || row >= count()) return nullptr;
    const auto position = static_cast<std::size_t>(row);
    // Rows follow the list; a row that no longer matches waits for synchronize().
    if (position < messages->size() && (*messages)[position].id == ids_[position]) return &(*messages)[position];
    return nullptr;
}

int TessalConversationMessagesModel::rowOf(const Uuid& messageID) const {
    // Streaming writes the last rows; search from the end.
    for (auto row = ids_.size(); row > 0; --row)
        if (ids_[row - 1] == messageID) return static_cast<int>(row - 1);
    return -1;
}

QVariant TessalConversationMessagesModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, which message() turns into null, so it gives an empty variant
    // just as a stale row does.
    const ChatMessage* found = message(index.row());
    if (!found) return {};
    switch (role) {
        case MessageIDRole:
            return QString::fromStdString(found->id.text());
        case RoleRole:
            return qtext(found->role);
        case Qt::DisplayRole:
        case ContentRole:
            return qtext(found->content);
        case IsResponseActivityLiveRole:
            return source_.isLive ? source_.isLive(*found) : false;
        case LatestActivityTitleRole:
            return found->activity && !found->activity->entries().empty()
                       ? qtext(found->activity->entries().back().title())
                       : QString();
        case LatestActivityDetailRole:
            return found->activity && !found->activity->entries().empty()
                       ? qtext(found->activity->entries().back().detail().value_or(std::string()))
                       : QString();
        case ActivityStateRole: {
            if (!found->activity) return QString();
            const auto raw = toRaw(found->activity->state());
            return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
        }
        case DevelopmentTaskFilenameRole:
            return qtext(found->developmentTaskFilename.value_or(std::string()));
        case ImageCountRole:
            return found->images ? static_cast<int>(found->images->size()) : 0;
        case SuggestedQuestionsRole: {
            QStringList questions;
            if (found->suggestedQuestions)
                for (const auto& question : *found->suggestedQuestions) questions.append(qtext(question));
            return questions;
        }
        case ActivityRole:
            return found->activity ? QVariant::fromValue(*found->activity) : QVariant();
        case ImagesRole: {
            QVariantList images;
            // A reply's window screenshots show where a user message's images do.
            for (const auto* list : {&found->images, &found->capturedImages})
                if (*list)
                    for (const auto& image : **list)
                        images.append(QVariantMap{{"id", qtext(image.id.text())},
                                                  {"name", qtext(image.name)},
                                                  {"mimeType", qtext(image.mimeType)}});
            return images;
        }
        case FoldersRole: {
            QStringList names;
            if (source_.folderNames && found->role == "user")
                for (const auto& name : source_.folderNames(*found)) names.append(qtext(name));
            return names;
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> TessalConversationMessagesModel::roleNames() const {
    return {{MessageIDRole, "messageID"},
            {RoleRole, "role"},
            {ContentRole, "content"},
            {IsResponseActivityLiveRole, "isResponseActivityLive"},
            {LatestActivityTitleRole, "latestActivityTitle"},
            {LatestActivityDetailRole, "latestActivityDetail"},
            {ActivityStateRole, "activityState"},
            {DevelopmentTaskFilenameRole, "developmentTaskFilename"},
            {ImageCountRole, "imageCount"},
            {SuggestedQuestionsRole, "suggestedQuestions"},
            {ActivityRole, "activity"},
            {ImagesRole, "images"},
            {FoldersRole, "folders"}};
}

void TessalConversationMessagesModel::reload() {
    beginResetModel();
    ids_.clear();
    // Marks for the old rows are dropped, but flushPosted_ stays as it is: a closure already
    // posted still runs and carries marks made after the reset.
    pendingContent_.clear();
    if (const auto* messages = source_.messages())
        for (const auto& message : *messages) ids_.push_back(message.id);
    endResetModel();
    emit countChanged();
}

void TessalConversationMessagesModel::synchronize() {
    std::vector<Uuid> now;
    if (const auto* messages = source_.messages()) {
        now.reserve(messages->size());
        for (const auto& message : *messages) now.push_back(message.id);
    }
    if (now == ids_) return;
    // A send appends: the rows there before are kept without a search for each of them.
    if (now.size() > ids_.size() && std::equal(ids_.begin(), ids_.end(), now.begin())) {
        // With ids_ [A, B] and now [A, B, C], only row 2 is announced. Qt needs the change to ids_
        // to stand between the begin and end calls.
        for (std::size_t position = ids_.size(); position < now.size(); ++position) {
            const int index = static_cast<int>(position);
            beginInsertRows(QModelIndex(), index, index);
            ids_.push_back(now[position]);
            endInsertRows();
        }
        emit countChanged();
        return;
    }
    // Removals first: each id no longer present goes, one row at a time.
    for (auto row = ids_.size(); row > 0; --row) {
        // Walking from the end keeps the lower row numbers valid after each erase. The id is
        // copied because the erase destroys its element, and pendingContent_ still needs it
        // afterwards.
        const Uuid id = ids_[row - 1];
        if (std::find(now.begin(), now.end(), id) != now.end()) continue;
        const int index = static_cast<int>(row - 1);
        beginRemoveRows(QModelIndex(), index, index);
        ids_.erase(ids_.begin() + index);
        pendingContent_.erase(id);
        endRemoveRows();
    }
    // Then the new ids, where they stand; any other difference is a reordering.
    std::size_t kept = 0;
    // `kept` counts the leading rows already in place. From [A, C] to [A, B, C]: A matches, B is
    // nowhere in the rest and goes in at row 1, then C matches at row 2.
    for (std::size_t position = 0; position < now.size(); ++position) {
        if (kept < ids_.size() && ids_[kept] == now[position]) {
            ++kept;
            continue;
        }
        // From [A, B, C] to [A, C, B], C is found further down when position 1 is reached, so the
        // rows are reset. reload() emits countChanged itself, which covers the removals above too.
        if (std::find(ids_.begin() + static_cast<std::ptrdiff_t>(kept), ids_.end(), now[position]) != ids_.end()) {
            reload();
            return;
        }
        const int index = static_cast<int>(kept);
        beginInsertRows(QModelIndex(), index, index);
        ids_.insert(ids_.begin() + index, now[position]);
        endInsertRows();
        ++kept;
    }
    emit countChanged();
}

void TessalConversationMessagesModel::messageChanged(const Uuid& messageID) {
    const int row = rowOf(messageID);
    if (row < 0) return;
    const QModelIndex index = this->index(row);
    // Without a list of roles, views take the whole row as changed. A flush already waiting for
    // this row still runs.
    emit dataChanged(index, index);
}

void TessalConversationMessagesModel::contentChanged(const Uuid& messageID, bool activityChanged) {
    mark(messageID, pendingText | (activityChanged ? pendingActivity : 0));
}

void TessalConversationMessagesModel::firstContentArrived(const Uuid& messageID) {
    if (rowOf(messageID) < 0) return;
    // Goes round mark(), so nothing is posted and the whole pending map, other rows included, is
    // reported before this returns.
    pendingContent_[messageID] |= pendingText | pendingActivity;
    // A flush already posted finds nothing left, or the pieces that came after this one.
    flush();
}

void TessalConversationMessagesModel::activityChanged(const Uuid& messageID) { mark(messageID, pendingActivity); }

void TessalConversationMessagesModel::mark(const Uuid& messageID, int pending) {
    if (rowOf(messageID) < 0) return;
    // Flags add up until the flush: text (1) and then activity (2) give 3, so one dataChanged
    // names all five roles.
    pendingContent_[messageID] |= pending;
    if (flushPosted_) return;
    // Set before flush() can run, because flush() clears it; set afterwards, it could stay true
    // with no closure waiting and hold back later marks.
    flushPosted_ = true;
    if (!source_.post) {
        flush();
        return;
    }
    // The posted closure may outlive the model. lifetime_ goes with the model, so lock() then
    // fails and `this` is not touched; this holds only while the closure and the destructor run on
    // the same thread.
    std::weak_ptr<bool> alive = lifetime_;
    source_.post([this, alive] {
        if (alive.lock()) flush();
    });
}

void TessalConversationMessagesModel::flush() {
    // Flag and map are both reset before any signal, so a slot that marks a message again fills
    // the new map and schedules its own flush instead of altering the one being walked.
    flushPosted_ = false;
    const auto pending = std::exchange(pendingContent_, {});
    for (const auto& [id, changed] : pending) {
        const int row = rowOf(id);
        if (row < 0) continue;
        const QModelIndex index = this->index(row);
        QList<int> roles;
        if (changed & pendingText) roles << ContentRole << Qt::DisplayRole;
        if (changed & pendingActivity) roles << LatestActivityTitleRole << LatestActivityDetailRole << ActivityRole;
        emit dataChanged(index, index, roles);
    }
}

void TessalConversationMessagesModel::livenessChanged() {
    // Only a working activity can be live, so only its row can have changed: a chat of a
    // thousand messages tells its views of one row, not of all of them, on every start
    // and end of a run.
    for (int row = 0; row < count(); ++row) {
        // A row out of step with the source gives null and is passed over.
        const ChatMessage* found = message(row);
        if (found && found->activity && found->activity->state() == ResponseActivity::State::working)
            emit dataChanged(index(row), index(row), {IsResponseActivityLiveRole});
    }
}

}  // namespace tessal
