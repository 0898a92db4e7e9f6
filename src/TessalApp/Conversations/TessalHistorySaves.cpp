#include "TessalApp/Conversations/TessalHistorySaves.h"

#include <QPointer>
#include <algorithm>
#include <chrono>

#include "Platform/FreedMemory.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalHistorySaveFailure.h"
#include "TessalApp/Conversations/TessalHistoryWriter.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

constexpr std::chrono::milliseconds kCoalescedSaveInterval{250};

}  // namespace

TessalHistorySaves::TessalHistorySaves(TessalHistorySavesHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      host_(host),
      with_(std::move(collaborators)),
      writer_(std::make_shared<TessalHistoryWriter>(with_.store, with_.executor)) {}

TessalHistorySaves::~TessalHistorySaves() = default;

bool TessalHistorySaves::replyStreams() const {
    const auto& run = with_.run;
    return run && (run->isGenerating() || !run->backgroundResponseIdentities().empty());
}

void TessalHistorySaves::requestSave() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!writable_ || scheduled_) return;
    scheduled_ = true;
    QPointer<TessalHistorySaves> weak(this);
    with_.sleeper->after(kCoalescedSaveInterval, [weak] {
        if (!weak) return;
        weak->scheduled_ = false;
        // The shut-down ends with a save of its own, which a later change follows at once.
        if (!weak->writable_ || (weak->with_.quitState->isQuitting() && !weak->quitSaveStarted_)) return;
        // A reply's saves come every 250 ms and reuse the text; any other lets it go.
        weak->writeOnWorker(!weak->replyStreams());
    });
}

bool TessalHistorySaves::saveInBackground(std::optional<bool> returnFreedMemory) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!writable_) return false;
    // The shut-down ends with a save of its own; a change made after it took the chats is
    // written at once, and the quit waits for that write too.
    if (with_.quitState->isQuitting() && !quitSaveStarted_) return true;
    writeOnWorker(quitSaveStarted_ ? false : returnFreedMemory.value_or(!replyStreams()));
    return true;
}

void TessalHistorySaves::saveAtQuit(std::function<void()> then) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!writable_) {
        then();
        return;
    }
    quitSaveStarted_ = true;
    // The process ends right after: nothing is handed back.
    writeOnWorker(false);
    afterWrites(std::move(then));
}

void TessalHistorySaves::afterWrites(std::function<void()> then) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (writesInFlight_ == 0) {
        then();
        return;
    }
    afterWrites_.push_back(std::move(then));
}

void TessalHistorySaves::reportWrite(std::uint64_t sequence, bool written, const std::exception_ptr& failure) {
    --writesInFlight_;
    if (failure) {
        // A newer snapshot written meanwhile holds these chats too.
        if (sequence > lastWrittenSequence_) {
            failureShown_ = historySaveFailure(with_.store.historyURL.parent_path(), failure);
            with_.statusLines->setErrorMessage(*failureShown_);
        }
    } else if (written) {
        lastWrittenSequence_ = std::max(lastWrittenSequence_, sequence);
        // The line said the chats were not saved; now they are. Another feature's line stays.
        // Both read in the language of now, so a switch since the failure still finds it.
        const auto shown = with_.statusLines->shownError();
        if (failureShown_ && shown && shown->text() == failureShown_->text()) with_.statusLines->setError(std::nullopt);
        failureShown_.reset();
        host_.historyWritten();
    }
    if (writesInFlight_ > 0) return;
    // What waits may start another write; it waits for that one again.
    auto waiting = std::move(afterWrites_);
    afterWrites_.clear();
    for (auto& then : waiting) then();
}

void TessalHistorySaves::writeOnWorker(bool returnFreedMemory) {
    // The snapshot and its number are taken here, on the main thread: shared copies,
    // made afresh only for the chats written since the last snapshot. The worker
    // builds the list and writes it; a newer save makes that a no-op.
    const auto sequence = writer_->nextSequence();
    auto& chats = with_.chats->items();
    auto snapshot = std::make_shared<std::vector<std::shared_ptr<const TessalHistorySnapshotChat>>>();
    snapshot->reserve(chats.size());
    for (auto& conversation : chats) {
        auto [cached, added] = snapshots_.try_emplace(conversation.id);
        if (added || changed_.contains(conversation.id))
            cached->second = std::make_shared<const TessalHistorySnapshotChat>(
                TessalHistorySnapshotChat::of(conversation, added ? nullptr : cached->second.get()));
        snapshot->push_back(cached->second);
    }
    // Every chat is cached now; what else is cached belongs to removed chats.
    if (snapshots_.size() > snapshot->size()) {
        std::set<Uuid> kept;
        for (const auto& chat : *snapshot) kept.insert(chat->header->id);
        std::erase_if(snapshots_, [&kept](const auto& entry) { return !kept.contains(entry.first); });
    }
    changed_.clear();
    ++writesInFlight_;
    QPointer<TessalHistorySaves> weak(this);
    auto writer = writer_;
    auto executor = with_.executor;
    startDetachedWork({}, [weak, sequence, snapshot, writer, executor, returnFreedMemory] {
        std::exception_ptr failure;
        bool written = false;
        try {
            std::vector<Conversation> conversations;
            conversations.reserve(snapshot->size());
            for (const auto& chat : *snapshot) conversations.push_back(chat->conversation());
            written = writer->write(sequence, conversations);
            // The copy and the saves' text, each as large as the history, stay in the heap
            // otherwise; while a reply streams the text is kept for the next save.
            if (returnFreedMemory)
                freed_memory::returnToSystem([&conversations] {
                    conversations = {};
                    TessalConversationHistoryStore::releaseSavedText();
                });
            else
                conversations = {};
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, sequence, failure, written] {
            if (weak) weak->reportWrite(sequence, written, failure);
        });
    });
}

void TessalHistorySaves::seed() {
    // Every chat written since the load is either marked or already cached, and is kept.
    if (!writable_ || with_.chats->items().empty()) return;
    // The chats' pictures as they hold them: the re-read shares these bytes instead of keeping
    // its own copy of every picture for as long as the chat is not written.
    auto pictures = std::make_shared<std::map<Uuid, TessalImageBytes>>();
    for (const auto& conversation : with_.chats->items())
        for (const auto& message : conversation.messages)
            if (message.images)
                for (const auto& image : *message.images) pictures->try_emplace(image.id, image.data);
    QPointer<TessalHistorySaves> weak(this);
    seed_ = Task([weak, store = with_.store, executor = with_.executor, handle = seedHandle_, pictures] {
        const auto done = std::shared_ptr<void>(nullptr, [handle](void*) { handle.markDone(); });
        auto seeds = std::make_shared<std::vector<std::shared_ptr<const TessalHistorySnapshotChat>>>();
        try {
            auto conversations = store.load();
            for (auto& conversation : conversations) {
                task::checkCancellation();
                for (auto& message : conversation.messages)
                    if (message.images)
                        for (auto& image : *message.images)
                            if (const auto found = pictures->find(image.id);
                                found != pictures->end() && found->second == image.data)
                                image.data = found->second;
                seeds->push_back(std::make_shared<const TessalHistorySnapshotChat>(
                    TessalHistorySnapshotChat::adopt(std::move(conversation))));
            }
        } catch (const std::exception&) {
            return;  // stopped, or the first coalesced save copies the chats instead
        }
        pictures->clear();
        if (task::isCancelled()) return;
        // The read's text and its own copies of the pictures are let go; their pages go back
        // with them.
        freed_memory::returnToSystem();
        executor->post([weak, seeds] {
            if (!weak) return;
            for (const auto& seed : *seeds)
                if (!weak->changed_.contains(seed->header->id)) weak->snapshots_.try_emplace(seed->header->id, seed);
        });
    });
}

std::optional<TessalRunHandle> TessalHistorySaves::stopSeeding() {
    if (!seed_.joinable()) return std::nullopt;
    seed_.cancel();
    return seedHandle_;
}

}  // namespace tessal
