/*
 * Builds the grouped notification list from chats, running work and the read state. Each
 * conversation is first reduced to its listable replies with short previews, optionally through a
 * cache that reuses previews between builds. The main build then merges replies, waiting requests
 * and finished scheduled runs into one table keyed by identity, in that order, since later sources
 * can replace or remove earlier entries. The merged items are sorted newest first and dealt into
 * sections, which keep that order.
 */
#include "TessalApp/Notifications/TessalNotificationFeed.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "Platform/DateLabels.h"
#include "Platform/Text.h"
#include "Platform/ZonedCalendar.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Notifications/TessalNotificationPreviewText.h"

namespace tessal {
namespace {

// In the order of the section enumeration: toRaw indexes it by the enum value, and the reverse
// lookup casts the index back.
constexpr std::array<std::string_view, 4> kSectionNames{"priority", "today", "yesterday", "earlier"};
constexpr std::size_t kPreviewCharacters = 240;

// Empty only when neither the given zone nor the system's can be found; sectionOf then puts read
// items in Earlier.
std::optional<ZonedCalendar> calendarOf(const std::string& zone) {
    if (!zone.empty())
        if (auto named = ZonedCalendar::named(zone)) return named;
    return ZonedCalendar::named(locale::systemTimeZone());
}

TessalNotificationSection sectionOf(const TessalNotificationItem& item, const std::optional<ZonedCalendar>& calendar,
                                    Date now) {
    // Tested before any date, so an unread item from last month is still in Priority and moves to
    // its day section only once it is read.
    if (item.isLive() || item.id.kind.attentionID() || !item.isRead) return TessalNotificationSection::priority;
    if (!calendar) return TessalNotificationSection::earlier;
    const auto day = calendar->startOfDay(item.date);
    const auto today = calendar->startOfDay(now);
    if (!day || !today) return TessalNotificationSection::earlier;
    if (*day == *today) return TessalNotificationSection::today;
    // The day before today: the day that holds the last instant before today began.
    const auto yesterday = calendar->startOfDay(Date::fromUnixSeconds(today->unixSeconds() - 1));
    if (yesterday && *day == *yesterday) return TessalNotificationSection::yesterday;
    return TessalNotificationSection::earlier;
}

}  // namespace

std::string_view toRaw(TessalNotificationSection section) { return kSectionNames[static_cast<std::size_t>(section)]; }

std::optional<TessalNotificationSection> notificationSectionFromRaw(std::string_view raw) {
    for (std::size_t index = 0; index < kSectionNames.size(); ++index)
        if (kSectionNames[index] == raw) return static_cast<TessalNotificationSection>(index);
    return std::nullopt;
}

bool TessalNotificationReadView::isRead(const TessalNotificationID& id, Date date) const {
    if (readIDs && readIDs->count(id)) return true;
    // The comparison is strict, so an item dated exactly at the limit still needs its identity in
    // the set. Working items and requests do not become read by age.
    return olderCountsRead && date < *olderCountsRead && !id.kind.isWorking() && !id.kind.attentionID();
}

namespace {

// A preview is made from the reply's start alone: past these bytes no words or marks can
// reach its 240 characters, and a long reply is never read whole at each build.
constexpr std::size_t kPreviewReadBytes = 4096;

}  // namespace

std::string TessalNotificationFeed::preview(std::string_view text) {
    const std::string plain =
        TessalNotificationPreviewText::plain(text.substr(0, previewReadSize(text)), kPreviewCharacters);
    // Cheap first: a text of fewer bytes than the limit has fewer characters too.
    if (plain.size() <= kPreviewCharacters) return plain;
    // A text cut at the limit ends at the cut.
    return text::trimmed(text::graphemePrefix(plain, kPreviewCharacters));
}

// Steps back over UTF-8 continuation bytes, whose top bits are 10. If a three-byte character
// starts at byte 4095, byte 4096 is a continuation byte, so the size becomes 4095 and the
// character is left out whole.
std::size_t TessalNotificationFeed::previewReadSize(std::string_view text) {
    if (text.size() <= kPreviewReadBytes) return text.size();
    // Back to the start of the character the limit falls in.
    std::size_t size = kPreviewReadBytes;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    return size;
}

// The returned reference points into the map entry: it survives later insertions but not the
// entry's removal by dropUnused, so callers copy it if they keep it.
const std::string& TessalNotificationPreviews::of(const TessalNotificationResponseID& response, std::string_view text) {
    auto& entry = entries_[response];
    entry.used = true;
    // The length is compared as well because a text that grew from "abc" to "abcd" still starts
    // with the old bytes. A change of equal length beyond the read bytes cannot alter the preview,
    // so the entry is reused. A fresh entry has nothing read and falls through, as does an empty
    // text on each call.
    if (entry.textSize == text.size() && !entry.read.empty() && text.starts_with(entry.read)) return entry.preview;
    ++made_;
    entry.textSize = text.size();
    entry.read.assign(text.substr(0, TessalNotificationFeed::previewReadSize(text)));
    entry.preview = TessalNotificationFeed::preview(text);
    return entry.preview;
}

// Call once after all previews of a build were requested. The exchange clears each mark for the
// next round, so a second call without requests in between empties the cache.
void TessalNotificationPreviews::dropUnused() {
    for (auto entry = entries_.begin(); entry != entries_.end();)
        entry = std::exchange(entry->second.used, false) ? std::next(entry) : entries_.erase(entry);
}

TessalNotificationChatReplies TessalNotificationChatReplies::of(const Conversation& conversation,
                                                                TessalNotificationPreviews* previews) {
    TessalNotificationChatReplies chat;
    chat.conversationID = conversation.id;
    chat.title = conversation.title;
    // The workspace path stands in when the conversation has no project path.
    chat.projectPath = conversation.projectPath ? conversation.projectPath : conversation.workspacePath;
    for (const auto& message : conversation.messages) {
        if (message.role != "assistant" || !message.activity) continue;
        const auto& activity = *message.activity;
        Date date;
        switch (activity.state()) {
            case ResponseActivity::State::working:
                date = activity.startedAt();
                break;
            case ResponseActivity::State::completed:
            case ResponseActivity::State::failed:
                // Without a finish date the reply could be neither sorted nor given a day, so it
                // is left out. This continue, like the one for stopped replies, moves on to the
                // next message.
                if (!activity.finishedAt()) continue;
                date = *activity.finishedAt();
                break;
            case ResponseActivity::State::stopped:
                continue;
        }
        const TessalNotificationResponseID response{conversation.id, message.id};
        chat.replies.push_back(
            {message.id, activity.state(), date,
             previews ? previews->of(response, message.content) : TessalNotificationFeed::preview(message.content)});
    }
    return chat;
}

std::vector<TessalNotificationGroup> TessalNotificationFeed::build(const std::vector<Conversation>& conversations,
                                                                   const TessalNotificationRuntime& runtime,
                                                                   const TessalNotificationReadView& read,
                                                                   const TessalNotificationCalendarContext& context,
                                                                   TessalNotificationPreviews* previews) {
    std::vector<TessalNotificationChatReplies> chats;
    chats.reserve(conversations.size());
    for (const auto& conversation : conversations)
        chats.push_back(TessalNotificationChatReplies::of(conversation, previews));
    // Has to wait until each conversation was read, or previews still in use would be dropped. The
    // chats hold their own copies of the texts.
    if (previews) previews->dropUnused();
    // The pointers are taken only after chats is complete, as a growing vector could move its
    // elements.
    std::vector<const TessalNotificationChatReplies*> replies;
    replies.reserve(chats.size());
    for (const auto& chat : chats) replies.push_back(&chat);
    return build(replies, runtime, read, context);
}

std::vector<TessalNotificationGroup> TessalNotificationFeed::build(
    const std::vector<const TessalNotificationChatReplies*>& chats, const TessalNotificationRuntime& runtime,
    const TessalNotificationReadView& read, const TessalNotificationCalendarContext& context) {
    // One item per identity. The kind is part of the identity, so a response's working and
    // completed forms are separate entries.
    std::unordered_map<TessalNotificationID, TessalNotificationItem> table;
    // The responses listed as running, against which the requests below are checked.
    std::unordered_set<TessalNotificationResponseID> running;
    for (const auto* chat : chats) {
        for (const auto& reply : chat->replies) {
            const TessalNotificationResponseID response{chat->conversationID, reply.messageID};
            std::optional<TessalNotificationKind> kind;
            if (reply.state == ResponseActivity::State::working) {
                if (!runtime.liveResponses.count(response)) continue;
                running.insert(response);
                kind = TessalNotificationKind::working();
            } else {
                kind = reply.state == ResponseActivity::State::completed ? TessalNotificationKind::completed()
                                                                         : TessalNotificationKind::failed();
                // A null committed map turns this check off. The lookup uses the kind too, so a
                // response committed as failed does not let a completed one through.
                if (read.committed && !read.committed->count({TessalNotificationTarget::response(response), *kind}))
                    continue;
            }
            TessalNotificationItem item{{TessalNotificationTarget::response(response), *kind},
                                        {chat->title, reply.preview, chat->projectPath},
                                        reply.date,
                                        false};
            item.isRead = read.isRead(item.id, item.date);
            table.insert_or_assign(item.id, std::move(item));
        }
    }
    for (const auto& attention : runtime.attentions) {
        if (attention.target.scheduledRunID()) continue;
        if (const auto* response = attention.target.responseID()) {
            // A request outlives its response only in the runtime record: once the response is no
            // longer listed as running, the request is not shown.
            if (!running.count(*response)) continue;
            // The request takes the place of the Working row, so one response does not appear
            // twice. A second request for the same response finds nothing to erase, which is
            // harmless.
            table.erase({attention.target, TessalNotificationKind::working()});
        }
        TessalNotificationItem item{{attention.target, TessalNotificationKind::attention({attention.attentionID})},
                                    attention.content,
                                    attention.date,
                                    false};
        item.isRead = read.isRead(item.id, item.date);
        const auto held = table.find(item.id);
        // Of two requests with the same identity the later date wins; on equal dates the one
        // handled last replaces the other.
        if (held != table.end() && held->second.date > item.date) continue;
        table.insert_or_assign(item.id, std::move(item));
    }
    for (const auto& scheduled : runtime.scheduledItems) {
        if (!scheduled.id.target.scheduledRunID()) continue;
        // Only finished runs pass; other kinds with a scheduled target are skipped.
        if (!scheduled.id.kind.isCompleted() && !scheduled.id.kind.isFailed()) continue;
        auto item = scheduled;
        // Worked out here from the read view, overriding whatever the supplied item carried.
        item.isRead = read.isRead(item.id, item.date);
        table.insert_or_assign(item.id, std::move(item));
    }

    // Each sort key is made once up front instead of in every comparison.
    std::vector<std::pair<std::string, TessalNotificationItem>> sorted;
    sorted.reserve(table.size());
    for (auto& [id, item] : table) sorted.emplace_back(id.sortKey(), std::move(item));
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        // Newest first. Equal dates fall back to the key, so the result does not hang on the hash
        // table's iteration order.
        if (a.second.date != b.second.date) return a.second.date > b.second.date;
        return a.first < b.first;
    });

    const auto calendar = calendarOf(context.timeZone);
    std::array<std::vector<TessalNotificationItem>, 4> sections;
    for (auto& entry : sorted) {
        // Items arrive already sorted and are appended, so each section stays newest first without
        // a sort of its own.
        const auto section = sectionOf(entry.second, calendar, context.now);
        sections[static_cast<std::size_t>(section)].push_back(std::move(entry.second));
    }
    std::vector<TessalNotificationGroup> groups;
    // The index order is the display order, Priority first, and empty sections yield no group.
    for (std::size_t index = 0; index < sections.size(); ++index)
        if (!sections[index].empty())
            groups.push_back({static_cast<TessalNotificationSection>(index), std::move(sections[index])});
    return groups;
}

std::string TessalNotificationPresentation::title(const TessalNotificationKind& kind) {
    if (kind.attentionID()) return TessalAppText::string("notificationNeedsAttention", "Needs input");
    if (kind.isWorking()) return TessalAppText::string("notificationWorking", "Working");
    if (kind.isCompleted()) return TessalAppText::string("notificationCompleted", "Completed");
    // What remains after the three tests is the failed kind.
    return TessalAppText::string("notificationFailed", "Response failed");
}

std::string TessalNotificationPresentation::title(TessalNotificationSection section) {
    switch (section) {
        case TessalNotificationSection::priority:
            return TessalAppText::string("notificationPriority", "Priority");
        case TessalNotificationSection::today:
            return TessalAppText::string("notificationToday", "Today");
        case TessalNotificationSection::yesterday:
            return TessalAppText::string("notificationYesterday", "Yesterday");
        case TessalNotificationSection::earlier:
            // Leaves the switch for the return below, so the function returns a title on every
            // path. That text is looked up under notificationOlder, although the section's raw
            // name is "earlier".
            break;
    }
    return TessalAppText::string("notificationOlder", "Earlier");
}

}  // namespace tessal
