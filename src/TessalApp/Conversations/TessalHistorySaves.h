#pragma once

// The saves of the chats' history, every one written on a worker from snapshots shared chat
// by chat: the coalesced save (at most once per 250 ms, always the latest state), the same
// written at once, the quit's last write, and the re-read at start that seeds those
// snapshots. The main thread only takes the snapshots: it never encodes nor writes the
// history. The application model owns one over its chats; for a single write of a list,
// use TessalHistoryWriter alone.

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Task.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class MainExecutor;
class TessalAppSleeper;
class TessalChatList;
class TessalForegroundRun;
class TessalHistoryWriter;
class TessalQuitState;
class TessalStatusLines;
struct TessalHistorySnapshotChat;

// What the saves report, on the main thread.
class TessalHistorySavesHost {
public:
    virtual ~TessalHistorySavesHost() = default;
    // The chats as they are now were written.
    virtual void historyWritten() = 0;
};

class TessalHistorySaves : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalAppSleeper> sleeper;
        TessalConversationHistoryStore store;
        // The chats themselves: a snapshot moves a chat's messages aside while it copies
        // the rest, and puts them back before it returns.
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        // A failed save goes to the error line.
        TessalStatusLines* statusLines = nullptr;
        // While it holds a response, foreground or background, a reply streams and the
        // saves keep their text for the next one; none: no reply streams.
        std::shared_ptr<const TessalForegroundRun> run;
    };
    TessalHistorySaves(TessalHistorySavesHost& host, Collaborators collaborators, QObject* parent = nullptr);
    ~TessalHistorySaves() override;

    const TessalConversationHistoryStore& store() const { return with_.store; }
    // False while the file must be protected (it could not be read): nothing is written.
    bool isWritable() const { return writable_; }
    void setWritable(bool writable) {
        if (std::exchange(writable_, writable) != writable) emit writableChanged();
    }

    // Writes at most once per 250 ms, always the latest state; a failure goes to the
    // error line, which names the folder that refused and why, and the next write that
    // succeeds takes it out again. Made while no reply streams, it lets go of the saves'
    // text and hands the freed heap back, as saveInBackground() does.
    void requestSave();
    // Writes the chats as they are now on a worker, at once: the main thread only takes
    // the snapshot (copies of the chats changed since the last one). Ordered with every
    // other save: a later save, of either kind, is never overwritten by it. A failure
    // goes to the error line, and the chats stay as they are for the next save to write.
    // False when the history takes no writes (it must be protected); while quitting
    // nothing is started and it is true, as the quit's last write carries the change,
    // unless that write has taken the chats already: then it writes at once, and the quit
    // waits for it too.
    // `returnFreedMemory`: once written, the worker lets go of the store's kept text and
    // hands the heap the copy freed back to the system (by default unless a reply streams,
    // as it holds the allocator for a few milliseconds and the next save comes soon).
    bool saveInBackground(std::optional<bool> returnFreedMemory = std::nullopt);
    // The quit's last save, after every other: writes the chats on a worker and calls
    // `then` on the main thread once the file holds them (or the write failed) and no
    // write is left running, a change made meanwhile included, so that the process ends
    // only after them. At once when the history takes no writes.
    void saveAtQuit(std::function<void()> then);
    // Calls `then` on the main thread once no write is running (at once when none is).
    void afterWrites(std::function<void()> then);
    // Reads the file again on a worker, so that the first coalesced save need not copy
    // every chat on the main thread: its chats stand for the ones not changed since.
    void seed();
    // The chat was reached for writing: the next coalesced save copies it again.
    void markChanged(const Uuid& id) { changed_.insert(id); }
    void forget(const Uuid& id) { changed_.erase(id); }
    // At quit: stops the re-read, and gives the task to wait for while it runs.
    std::optional<TessalRunHandle> stopSeeding();
    // The writes started and not yet reported back.
    int writesInFlight() const { return writesInFlight_; }
    // The chat as the next coalesced save writes it while unchanged (none before the
    // first snapshot or seed).
    std::shared_ptr<const TessalHistorySnapshotChat> snapshot(const Uuid& id) const {
        const auto found = snapshots_.find(id);
        return found == snapshots_.end() ? nullptr : found->second;
    }

signals:
    void writableChanged();

private:
    void writeOnWorker(bool returnFreedMemory);
    void reportWrite(std::uint64_t sequence, bool written, const std::exception_ptr& failure);
    bool replyStreams() const;

    TessalHistorySavesHost& host_;
    Collaborators with_;
    std::shared_ptr<TessalHistoryWriter> writer_;
    bool writable_ = true;
    bool scheduled_ = false;
    int writesInFlight_ = 0;
    // The quit's last save took the chats: a change after it is written at once.
    bool quitSaveStarted_ = false;
    std::vector<std::function<void()>> afterWrites_;
    // The newest snapshot written, and the failure this put into the error line.
    std::uint64_t lastWrittenSequence_ = 0;
    std::optional<TessalShownText> failureShown_;
    // The chats' shared copies for coalesced saves; a chat is copied again only after it
    // was marked.
    std::map<Uuid, std::shared_ptr<const TessalHistorySnapshotChat>> snapshots_;
    std::set<Uuid> changed_;
    // The re-read at start: stopped and joined first when this goes, so it never
    // outlives what it uses.
    TessalRunHandle seedHandle_;
    Task seed_;
};

}  // namespace tessal
