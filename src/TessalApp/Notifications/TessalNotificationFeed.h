#pragma once

// The notification feed: what the bell counts and the panel lists, derived afresh from
// the saved conversations and what is running now, never stored. `build` is pure; the
// notifications model calls it with the committed conversations and the read set, and
// the application model supplies the runtime record. Sections: Priority (running items,
// requests and everything unread), then read items by day: Today, Yesterday, Earlier.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Date.h"
#include "TessalApp/Notifications/TessalNotificationItem.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

// A request waiting for the user as handed to the feed.
struct TessalNotificationAttention {
    TessalNotificationTarget target;
    Uuid attentionID;
    TessalNotificationContent content;
    Date date;
};

// What the feed cannot read from the saved chats.
struct TessalNotificationRuntime {
    // Responses really running now; a saved working activity shows only when listed here.
    std::unordered_set<TessalNotificationResponseID> liveResponses;
    // At most one question, one command approval and one plug-in review, in that order.
    std::vector<TessalNotificationAttention> attentions;
    // Finished scheduled runs without a chat, one per task at most; `isRead` is ignored.
    std::vector<TessalNotificationItem> scheduledItems;
};

enum class TessalNotificationSection { priority, today, yesterday, earlier };

std::string_view toRaw(TessalNotificationSection section);
std::optional<TessalNotificationSection> notificationSectionFromRaw(std::string_view raw);

struct TessalNotificationGroup {
    TessalNotificationSection id;
    std::vector<TessalNotificationItem> items;

    bool operator==(const TessalNotificationGroup&) const = default;
};

// The day sections are decided in `timeZone`'s calendar (the system's when empty or unknown).
struct TessalNotificationCalendarContext {
    Date now;
    std::string timeZone;
};

// What the notifications model knows of the items: an item is read when its identity
// is in `readIDs`, or, once the set is full, when it is older than `olderCountsRead`
// (the oldest kept identity). With `committed`, a finished response shows only when it
// is there (saved in the history).
struct TessalNotificationReadView {
    const std::unordered_set<TessalNotificationID>* readIDs = nullptr;
    std::optional<Date> olderCountsRead;
    const std::unordered_map<TessalNotificationID, Date>* committed = nullptr;

    bool isRead(const TessalNotificationID& id, Date date) const;
};

// The saved replies' previews kept from one build to the next, so that a build makes only
// the previews of the replies whose text changed. A preview is kept with the bytes it was
// read from and the text's length; the ones a build did not ask for are dropped after it.
class TessalNotificationPreviews {
public:
    const std::string& of(const TessalNotificationResponseID& response, std::string_view text);
    void dropUnused();
    std::size_t size() const { return entries_.size(); }
    // How many previews were made (not reused) so far.
    std::size_t madeCount() const { return made_; }

private:
    struct Entry {
        std::size_t textSize = 0;
        std::string read;
        std::string preview;
        bool used = false;
    };
    std::unordered_map<TessalNotificationResponseID, Entry> entries_;
    std::size_t made_ = 0;
};

// What the feed reads of one chat: its replies that can be listed (running, or finished
// with a finish date), with their previews, and the chat's title and project. Read from
// that chat alone, so that a reader keeps it while the chat is unchanged and a change in
// one chat reads no other.
struct TessalNotificationChatReplies {
    struct Reply {
        Uuid messageID;
        // Working, completed or failed.
        ResponseActivity::State state = ResponseActivity::State::working;
        // When it started (working) or finished.
        Date date;
        std::string preview;

        bool operator==(const Reply&) const = default;
    };
    Uuid conversationID;
    std::string title;
    std::optional<std::string> projectPath;
    std::vector<Reply> replies;

    // With `previews`, the previews come from there and are kept there.
    static TessalNotificationChatReplies of(const Conversation& conversation,
                                            TessalNotificationPreviews* previews = nullptr);
    bool operator==(const TessalNotificationChatReplies&) const = default;
};

namespace TessalNotificationFeed {

// With `previews`, the replies' previews come from there and are kept there.
std::vector<TessalNotificationGroup> build(const std::vector<Conversation>& conversations,
                                           const TessalNotificationRuntime& runtime,
                                           const TessalNotificationReadView& read,
                                           const TessalNotificationCalendarContext& calendar,
                                           TessalNotificationPreviews* previews = nullptr);
// The same over what was read of each chat, in the chats' order.
std::vector<TessalNotificationGroup> build(const std::vector<const TessalNotificationChatReplies*>& chats,
                                           const TessalNotificationRuntime& runtime,
                                           const TessalNotificationReadView& read,
                                           const TessalNotificationCalendarContext& calendar);

// The first 240 characters of the reply's plain text, on one line, read from the text's
// start only.
std::string preview(std::string_view text);
// How many leading bytes of `text` its preview depends on.
std::size_t previewReadSize(std::string_view text);

}  // namespace TessalNotificationFeed

namespace TessalNotificationPresentation {

std::string title(const TessalNotificationKind& kind);
std::string title(TessalNotificationSection section);

}  // namespace TessalNotificationPresentation

}  // namespace tessal
