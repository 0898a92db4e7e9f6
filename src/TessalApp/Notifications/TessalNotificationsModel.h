#pragma once

// The notification state that outlives one feed: the read set (loaded from and saved to
// the read store), the finished responses that are in the saved history, the first
// sighting of a pending plug-in review and whether the read file can be written. It
// builds the grouped feed on request (TessalNotificationFeed) and never stores it. Main
// thread only; the application model is its one caller, apart from the panel's Retry.
// The read file is written by the store writer, never on the main thread. Without a
// store (tests, benches) the read set lives in memory only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalStoreSaves.h"
#include "TessalApp/Notifications/TessalNotificationFeed.h"
#include "TessalApp/Notifications/TessalNotificationID.h"
#include "TessalApp/Notifications/TessalNotificationReadStore.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

// A pending plug-in review as first seen: its time is the date of its notification.
struct TessalNotificationReviewObservation {
    Uuid requestID;
    Date observedAt;
    TessalNotificationTarget target;
};

class TessalNotificationsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString storageError READ storageErrorText NOTIFY changed)
    Q_PROPERTY(bool storageWritable READ storageWritable NOTIFY changed)
public:
    explicit TessalNotificationsModel(QObject* parent = nullptr);
    explicit TessalNotificationsModel(TessalNotificationReadStore store, QObject* parent = nullptr);

    // The identities (scheduled runs, pending requests) that the feed can show besides
    // the committed responses, with their notification dates; set by the application model.
    std::function<std::vector<std::pair<TessalNotificationID, Date>>()> showableExtras;

    // Takes the finished responses of all saved conversations; announces only a change.
    virtual void commitResponses(const std::vector<Conversation>& conversations);
    // Reads the read file again: success clears the error and makes the store writable.
    Q_INVOKABLE virtual void reloadReadState();
    // Adds `ids` to the read set and has the store writer save it; silently false while
    // unwritable. A save that fails makes the store unwritable, with the storage message,
    // and takes the read set back to what the file holds.
    virtual bool markRead(const std::vector<TessalNotificationID>& ids);
    // Marks every entry of `items` that is unread and not running read, in one save
    // (the panel's "Mark all as read" over the feed as it is now).
    void markAllRead(const std::vector<TessalNotificationItem>& items);

    // The grouped feed over the given conversations (finished responses not yet
    // committed are left out) and runtime record, with the read set applied; the second
    // over what was read of each chat, which the caller keeps while a chat is unchanged.
    std::vector<TessalNotificationGroup> groups(const std::vector<Conversation>& conversations,
                                                const TessalNotificationRuntime& runtime,
                                                const TessalNotificationCalendarContext& calendar) const;
    virtual std::vector<TessalNotificationGroup> groups(const std::vector<const TessalNotificationChatReplies*>& chats,
                                                        const TessalNotificationRuntime& runtime,
                                                        const TessalNotificationCalendarContext& calendar) const;

    // The first sighting of the pending review `requestID` (none clears it); `target`
    // is asked only for a new request.
    void recordReview(const std::optional<Uuid>& requestID, const std::function<TessalNotificationTarget()>& target,
                      Date now);
    const std::optional<TessalNotificationReviewObservation>& reviewObservation() const { return reviewObservation_; }

    const TessalNotificationReadState& readState() const { return readState_; }
    // As it reads now; kept as a shown text, so that it follows the interface language.
    std::optional<std::string> storageError() const {
        return storageError_ ? std::optional(storageError_->text()) : std::nullopt;
    }
    bool storageWritable() const { return storageWritable_; }
    bool isCommitted(const TessalNotificationID& id) const { return committed_.count(id) != 0; }
    std::size_t committedCount() const { return committed_.size(); }
    const TessalNotificationPreviews& previews() const { return previews_; }

signals:
    // Sent after the state has changed and is stored.
    void changed();

private:
    // Tells the views to read the storage error again after a change of language.
    void followLanguage();
    QString storageErrorText() const {
        return storageError_ ? QString::fromStdString(storageError_->text()) : QString();
    }
    void fail();
    // The read set without identities the feed can no longer show, and at most the
    // newest `maximumIdentities` of the rest.
    TessalNotificationReadState pruned(TessalNotificationReadState state,
                                       const std::vector<TessalNotificationID>& marked) const;
    // Once the read set is full, the date before which every notification counts read.
    std::optional<Date> olderCountsRead() const;

    void saved(std::uint64_t revision, std::exception_ptr failure);

    std::optional<TessalNotificationReadStore> store_;
    TessalNotificationReadState readState_;
    // The read set as the file holds it (as loaded, or written last), and the ones handed
    // to the writer and not answered for yet.
    TessalNotificationReadState onDisk_;
    std::map<std::uint64_t, TessalNotificationReadState> unanswered_;
    std::unique_ptr<TessalStoreSaves<TessalNotificationReadState>> saves_;
    std::optional<TessalShownText> storageError_;
    // Finished responses of the saved history, with their finish dates.
    std::unordered_map<TessalNotificationID, Date> committed_;
    bool storageWritable_ = true;
    std::optional<TessalNotificationReviewObservation> reviewObservation_;
    // The saved replies' previews, made again only for a reply whose text changed.
    mutable TessalNotificationPreviews previews_;
};

}  // namespace tessal
