/*
 * Splits a chat into a header without messages and one shared, immutable block per message, so
 * that successive snapshots share what did not change. The parts are joined into whole chats again
 * for the write, which goes through only when its sequence number is newer than the last one
 * saved.
 */
#include "TessalApp/Conversations/TessalHistoryWriter.h"

#include <cassert>

#include "Platform/MainExecutor.h"

namespace tessal {

TessalHistorySnapshotChat TessalHistorySnapshotChat::of(Conversation& live, const TessalHistorySnapshotChat* previous) {
    TessalHistorySnapshotChat snapshot;
    // The messages step aside while the rest is copied; nothing else runs meanwhile.
    std::vector<ChatMessage> messages;
    messages.swap(live.messages);
    snapshot.header = std::make_shared<const Conversation>(live);
    live.messages.swap(messages);
    snapshot.messages.reserve(live.messages.size());
    for (std::size_t index = 0; index < live.messages.size(); ++index) {
        const auto& message = live.messages[index];
        // Compared by position: after A, B, C, a chat now holding A, X, C, D shares A and C and
        // copies X and D.
        if (previous && index < previous->messages.size() && *previous->messages[index] == message)
            snapshot.messages.push_back(previous->messages[index]);
        else
            snapshot.messages.push_back(std::make_shared<const ChatMessage>(message));
    }
    return snapshot;
}

TessalHistorySnapshotChat TessalHistorySnapshotChat::adopt(Conversation loaded) {
    TessalHistorySnapshotChat snapshot;
    snapshot.messages.reserve(loaded.messages.size());
    for (auto& message : loaded.messages)
        snapshot.messages.push_back(std::make_shared<const ChatMessage>(std::move(message)));
    // The moved-from messages still count as elements; left in the header, they would come out
    // ahead of the real ones in conversation().
    loaded.messages.clear();
    snapshot.header = std::make_shared<const Conversation>(std::move(loaded));
    return snapshot;
}

Conversation TessalHistorySnapshotChat::conversation() const {
    Conversation whole = *header;
    whole.messages.reserve(messages.size());
    for (const auto& message : messages) whole.messages.push_back(*message);
    return whole;
}

bool TessalHistoryWriter::write(std::uint64_t sequence, const std::vector<Conversation>& conversations) {
    assert(!executor_ || !executor_->isCurrentThread());
    std::lock_guard lock(mutex_);
    // Once 5 is written, a late 4 returns false and leaves the file alone.
    if (sequence <= lastWritten_) return false;
    store_.save(conversations);
    // Reached only when the save did not throw, so a failed number does not block an older
    // snapshot still waiting for the lock.
    lastWritten_ = sequence;
    return true;
}

}  // namespace tessal
