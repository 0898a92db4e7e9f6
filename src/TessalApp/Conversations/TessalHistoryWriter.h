#pragma once

// The one writer of conversations.json. Every save passes through it, on a worker:
// snapshots carry a sequence number taken on the main thread, writes are serialised by
// one mutex, and a snapshot older than the last one written is skipped. It never posts
// or waits while holding the mutex. The application model owns it; nothing else writes
// the file.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

namespace tessal {

class MainExecutor;

// One chat as a coalesced snapshot holds it: the chat without its messages, and its
// messages, each shared with the previous snapshot while it is unchanged, so a chat
// that gets a new token is not copied whole on the main thread.
struct TessalHistorySnapshotChat {
    std::shared_ptr<const Conversation> header;  // its messages are empty
    std::vector<std::shared_ptr<const ChatMessage>> messages;

    // Main thread: `live` as it is now, sharing the equal messages of `previous`.
    static TessalHistorySnapshotChat of(Conversation& live, const TessalHistorySnapshotChat* previous);
    // A chat nobody else holds (a chat just read), taken without copies.
    static TessalHistorySnapshotChat adopt(Conversation loaded);
    // Any thread: the chat whole again.
    Conversation conversation() const;
};

class TessalHistoryWriter {
public:
    using Snapshot = std::shared_ptr<const std::vector<Conversation>>;

    // `executor`: the main thread's, on which nothing is written.
    TessalHistoryWriter(TessalConversationHistoryStore store, std::shared_ptr<const MainExecutor> executor)
        : store_(std::move(store)), executor_(std::move(executor)) {}

    // Main thread: the number of the next snapshot.
    std::uint64_t nextSequence() { return ++sequence_; }
    // A worker (never the main thread, checked in debug builds). False when a newer
    // snapshot was already written (nothing is written); throws the store's error.
    bool write(std::uint64_t sequence, const std::vector<Conversation>& conversations);

private:
    TessalConversationHistoryStore store_;
    std::shared_ptr<const MainExecutor> executor_;
    std::uint64_t sequence_ = 0;
    std::mutex mutex_;
    std::uint64_t lastWritten_ = 0;
};

}  // namespace tessal
