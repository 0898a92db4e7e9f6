/*
 * Keeps which notifications are read and combines that with the finished replies of the saved
 * chats to build the feed. A mark changes the set in memory at once and hands a copy to the store
 * writer; the writer's answer comes back to `saved`, which either records what the file now holds
 * or undoes the mark. The constructors load nothing, so `reloadReadState` has to run before the
 * first mark, or that mark builds on an empty set.
 */
#include "TessalApp/Notifications/TessalNotificationsModel.h"

#include <QPointer>
#include <algorithm>

#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"

namespace tessal {
namespace {

// The kind is part of the identity, so a reply that failed and later completes gets a new
// identity, and the read mark of the failure does not cover it. A reply without a finish time, or
// that ended in any other state, gives none.
std::optional<std::pair<TessalNotificationID, Date>> finishedResponse(const Conversation& conversation,
                                                                      const ChatMessage& message) {
    if (!message.activity || !message.activity->finishedAt()) return std::nullopt;
    const auto state = message.activity->state();
    if (state != ResponseActivity::State::completed && state != ResponseActivity::State::failed) return std::nullopt;
    return std::make_pair(
        TessalNotificationID{TessalNotificationTarget::response({conversation.id, message.id}),
                             state == ResponseActivity::State::completed ? TessalNotificationKind::completed()
                                                                         : TessalNotificationKind::failed()},
        *message.activity->finishedAt());
}

}  // namespace

TessalNotificationsModel::TessalNotificationsModel(QObject* parent) : QObject(parent) { followLanguage(); }

TessalNotificationsModel::TessalNotificationsModel(TessalNotificationReadStore store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
    followLanguage();
    // The writer gets its own copy of the store and touches no member of the model. The answer
    // goes through a weak pointer because it can arrive after the model is gone.
    saves_ = std::make_unique<TessalStoreSaves<TessalNotificationReadState>>(
        std::make_shared<QtMainExecutor>(this),
        [store = *store_](const TessalNotificationReadState& state) { store.save(state); },
        [weak = QPointer<TessalNotificationsModel>(this)](std::uint64_t revision, std::exception_ptr failure) {
            if (weak) weak->saved(revision, failure);
        });
}

void TessalNotificationsModel::followLanguage() {
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (storageError_) emit changed();
    });
}

// The map is built anew and replaces the old one, so `conversations` must be the whole saved
// history: a chat left out loses its finished replies from the feed. Comparing the maps first
// keeps a save that finished no reply from rebuilding the views.
void TessalNotificationsModel::commitResponses(const std::vector<Conversation>& conversations) {
    std::unordered_map<TessalNotificationID, Date> committed;
    for (const auto& conversation : conversations)
        for (const auto& message : conversation.messages)
            if (message.role == "assistant")
                if (auto finished = finishedResponse(conversation, message)) committed.insert(std::move(*finished));
    if (committed == committed_) return;
    committed_ = std::move(committed);
    emit changed();
}

void TessalNotificationsModel::reloadReadState() {
    try {
        // Loaded into a local first: when `load` throws, the read set and `onDisk_` are still the
        // previous ones. A store with nothing saved gives an empty set and counts as success.
        auto loaded = store_ ? store_->load() : std::nullopt;
        readState_ = loaded ? std::move(*loaded) : TessalNotificationReadState{};
        onDisk_ = readState_;
        storageWritable_ = true;
        storageError_.reset();
    } catch (...) {
        fail();
        return;
    }
    emit changed();
}

// From here `markRead` refuses every mark until `reloadReadState` succeeds, which keeps the set in
// memory from drifting away from the file.
void TessalNotificationsModel::fail() {
    storageWritable_ = false;
    storageError_ =
        TessalShownText::key("notificationStorageError",
                             "Could not save or load notification read status. Your previous status was preserved.");
    emit changed();
}

// Each identity is dated by its finished reply, else by the extras. One without either date stays
// only if it is a plug-ins request or was just marked; the rest can no longer show and are
// dropped. `kept` points into `state`, so `state` must stay unchanged until the result is copied
// out.
TessalNotificationReadState TessalNotificationsModel::pruned(TessalNotificationReadState state,
                                                             const std::vector<TessalNotificationID>& marked) const {
    std::unordered_map<TessalNotificationID, Date> dates;
    if (showableExtras)
        for (auto& [id, date] : showableExtras()) dates.emplace(id, date);
    std::vector<std::pair<Date, const TessalNotificationID*>> kept;
    kept.reserve(state.readIDs.size());
    for (const auto& id : state.readIDs) {
        if (const auto found = committed_.find(id); found != committed_.end()) {
            kept.emplace_back(found->second, &id);
        } else if (const auto extra = dates.find(id); extra != dates.end()) {
            kept.emplace_back(extra->second, &id);
        } else if (id.target.isPlugins() || std::find(marked.begin(), marked.end(), id) != marked.end()) {
            // A plug-ins request has no record to date it by: it is kept as new.
            kept.emplace_back(Date::fromUnixSeconds(1e12), &id);
        }
    }
    if (kept.size() > TessalNotificationReadState::maximumIdentities) {
        // Newest first, so that the cut below removes the oldest. Equal dates are ordered by their
        // key, which makes the choice at the limit the same on each run.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second->sortKey() < b.second->sortKey();
        });
        kept.resize(TessalNotificationReadState::maximumIdentities);
    }
    TessalNotificationReadState result;
    for (const auto& entry : kept) result.readIDs.insert(*entry.second);
    return result;
}

void TessalNotificationsModel::markAllRead(const std::vector<TessalNotificationItem>& items) {
    std::vector<TessalNotificationID> ids;
    for (const auto& item : items)
        if (!item.isRead && !item.isLive()) ids.push_back(item.id);
    if (!ids.empty()) markRead(ids);
}

bool TessalNotificationsModel::markRead(const std::vector<TessalNotificationID>& ids) {
    if (!storageWritable_) return false;
    auto state = readState_;
    // With a full set whose identities all still show, marking a reply older than all of them goes
    // one over the limit and `pruned` cuts that same reply again. The state is then unchanged and
    // the call returns true without a save; `olderCountsRead` is what makes such a reply count as
    // read.
    state.readIDs.insert(ids.begin(), ids.end());
    // Identities that can no longer show are dropped first, then the oldest, so that a
    // long history never fills the set for good.
    if (state.readIDs.size() > TessalNotificationReadState::maximumIdentities) state = pruned(std::move(state), ids);
    if (state == readState_) return true;
    // The whole set is kept under its revision, not just the new marks, because `saved` needs it
    // as the file's content once the write succeeds.
    if (saves_) unanswered_.emplace(saves_->save(state), state);
    readState_ = std::move(state);
    storageError_.reset();
    emit changed();
    return true;
}

void TessalNotificationsModel::saved(std::uint64_t revision, std::exception_ptr failure) {
    auto written = takeAnswered(unanswered_, revision);
    if (!written) return;
    if (!failure) {
        onDisk_ = std::move(*written);
        return;
    }
    // The file keeps what it held: so does the read set, unless a later mark is still to
    // be written, which holds this one too and decides.
    if (revision == saves_->revision()) readState_ = onDisk_;
    fail();
}

// Below the limit nothing was cut, so there is no cut-off date. At the limit the oldest finished
// reply still in the set gives it; without this, replies whose marks were cut would turn unread
// again. Identities that are not finished replies are skipped, and a full set holding only those
// gives none.
std::optional<Date> TessalNotificationsModel::olderCountsRead() const {
    if (readState_.readIDs.size() < TessalNotificationReadState::maximumIdentities) return std::nullopt;
    std::optional<Date> oldest;
    for (const auto& id : readState_.readIDs)
        if (const auto found = committed_.find(id); found != committed_.end())
            if (!oldest || found->second < *oldest) oldest = found->second;
    return oldest;
}

std::vector<TessalNotificationGroup> TessalNotificationsModel::groups(
    const std::vector<Conversation>& conversations, const TessalNotificationRuntime& runtime,
    const TessalNotificationCalendarContext& calendar) const {
    // Finished responses that are not in the saved history yet show nothing.
    return TessalNotificationFeed::build(conversations, runtime, {&readState_.readIDs, olderCountsRead(), &committed_},
                                         calendar, &previews_);
}

std::vector<TessalNotificationGroup> TessalNotificationsModel::groups(
    const std::vector<const TessalNotificationChatReplies*>& chats, const TessalNotificationRuntime& runtime,
    const TessalNotificationCalendarContext& calendar) const {
    // The chats were already read by the caller, together with their previews, so `previews_` is
    // not used here.
    return TessalNotificationFeed::build(chats, runtime, {&readState_.readIDs, olderCountsRead(), &committed_},
                                         calendar);
}

void TessalNotificationsModel::recordReview(const std::optional<Uuid>& requestID,
                                            const std::function<TessalNotificationTarget()>& target, Date now) {
    if (!requestID) {
        if (!reviewObservation_) return;
        reviewObservation_.reset();
    } else {
        // The same request keeps its first time: seen at 10:00 and reported again at 10:05, it
        // stays dated 10:00 and nothing is announced. A different request replaces it with a new
        // time.
        if (reviewObservation_ && reviewObservation_->requestID == *requestID) return;
        reviewObservation_ = TessalNotificationReviewObservation{*requestID, now, target()};
    }
    emit changed();
}

}  // namespace tessal
