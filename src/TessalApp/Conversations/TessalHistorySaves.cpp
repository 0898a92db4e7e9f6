#include "TessalApp/Conversations/TessalHistorySaves.h"

#include <QPointer>
#include <chrono>

#include "Platform/FreedMemory.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalHistoryWriter.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

constexpr std::chrono::milliseconds kCoalescedSaveInterval{250};

std::string saveFailure(const std::string& reason) {
    return TessalAppText::bundle().format("statusHistorySaveFailed", "Conversation could not be saved. %@", {reason});
}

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
        // The shut-down ends with a save of its own.
        if (!weak->writable_ || weak->with_.quitState->isQuitting()) return;
        // A reply's saves come every 250 ms and reuse the text; any other lets it go.
        weak->writeOnWorker(!weak->replyStreams());
    });
}

bool TessalHistorySaves::saveInBackground(std::optional<bool> returnFreedMemory) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!writable_) return false;
    // The shut-down ends with a save of its own.
    if (with_.quitState->isQuitting()) return true;
    writeOnWorker(returnFreedMemory.value_or(!replyStreams()));
    return true;
}

void TessalHistorySaves::saveAtQuit(std::function<void()> then) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!writable_) {
        then();
        return;
    }
    // The process ends right after: nothing is handed back.
    writeOnWorker(false, std::move(then));
}

void TessalHistorySaves::writeOnWorker(bool returnFreedMemory, std::function<void()> then) {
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
    startDetachedWork({}, [weak, sequence, snapshot, writer, executor, returnFreedMemory, then = std::move(then)] {
        std::optional<std::string> failure;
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
        } catch (const std::exception& error) {
            failure = error.what();
        }
        executor->post([weak, failure, written, then] {
            if (weak) {
                --weak->writesInFlight_;
                if (failure)
                    weak->with_.statusLines->setErrorMessage(saveFailure(*failure));
                else if (written)
                    weak->host_.historyWritten();
            }
            if (then) then();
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
