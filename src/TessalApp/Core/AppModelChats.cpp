// The chats and the selection, which the application model owns: reaching a chat for
// writing, announcing its change, selecting one, and saving the history.

#include <QPointer>
#include <algorithm>
#include <chrono>

#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Conversations/TessalHistoryWriter.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

constexpr std::chrono::milliseconds kCoalescedSaveInterval{250};

}  // namespace

const Conversation* AppModel::selectedConversation() const {
    if (!selectedConversationID_) return nullptr;
    for (const auto& conversation : conversations_)
        if (conversation.id == *selectedConversationID_) return &conversation;
    return nullptr;
}

Conversation* AppModel::conversation(const Uuid& id) {
    for (auto& conversation : conversations_)
        if (conversation.id == id) {
            dirtyConversations_.insert(id);
            return &conversation;
        }
    return nullptr;
}

ChatMessage* AppModel::message(const Uuid& conversationID, const Uuid& messageID) {
    auto* found = conversation(conversationID);
    if (!found) return nullptr;
    for (auto& message : found->messages)
        if (message.id == messageID) return &message;
    return nullptr;
}

void AppModel::conversationChanged(const Uuid& conversationID) {
    if (selectedConversationID_ == conversationID) selectedMessages_->synchronize();
    emit conversationsChanged();
    bumpRevision();
}

void AppModel::Hosts::sortConversationsNewestFirst() {
    std::stable_sort(app_.conversations_.begin(), app_.conversations_.end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    emit app_.conversationsChanged();
}

// History.

bool AppModel::saveHistory() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!historyIsWritable_) return false;
    try {
        historyWriter_->write(historyWriter_->nextSequence(), conversations_);
    } catch (const std::exception& error) {
        setErrorMessage(TessalAppText::bundle().format("statusHistorySaveFailed", "Conversation could not be saved. %@",
                                                       {std::string(error.what())}));
        return false;
    }
    notifications_->commitResponses(conversations_);
    return true;
}

void AppModel::requestHistorySave() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!historyIsWritable_ || historySaveScheduled_) return;
    historySaveScheduled_ = true;
    QPointer<AppModel> weak(this);
    sleeper_->after(kCoalescedSaveInterval, [weak] {
        if (!weak) return;
        weak->historySaveScheduled_ = false;
        // The shut-down ends with a save of its own.
        if (!weak->historyIsWritable_ || weak->isShuttingDown_) return;
        // The snapshot and its number are taken here, on the main thread: shared copies,
        // made afresh only for the chats written since the last snapshot. The worker
        // builds the list and writes it; a newer synchronous save makes that a no-op.
        const auto sequence = weak->historyWriter_->nextSequence();
        auto& cache = weak->snapshotCache_;
        auto snapshot = std::make_shared<std::vector<std::shared_ptr<const TessalHistorySnapshotChat>>>();
        snapshot->reserve(weak->conversations_.size());
        for (auto& conversation : weak->conversations_) {
            auto [cached, added] = cache.try_emplace(conversation.id);
            if (added || weak->dirtyConversations_.contains(conversation.id))
                cached->second = std::make_shared<const TessalHistorySnapshotChat>(
                    TessalHistorySnapshotChat::of(conversation, added ? nullptr : cached->second.get()));
            snapshot->push_back(cached->second);
        }
        // Every chat is cached now; what else is cached belongs to removed chats.
        if (cache.size() > snapshot->size()) {
            std::set<Uuid> kept;
            for (const auto& chat : *snapshot) kept.insert(chat->header->id);
            std::erase_if(cache, [&kept](const auto& entry) { return !kept.contains(entry.first); });
        }
        weak->dirtyConversations_.clear();
        auto writer = weak->historyWriter_;
        auto executor = weak->executor_;
        startDetachedWork({}, [weak, sequence, snapshot, writer, executor] {
            std::optional<std::string> failure;
            bool written = false;
            try {
                std::vector<Conversation> conversations;
                conversations.reserve(snapshot->size());
                for (const auto& chat : *snapshot) conversations.push_back(chat->conversation());
                written = writer->write(sequence, conversations);
            } catch (const std::exception& error) {
                failure = error.what();
            }
            executor->post([weak, failure, written] {
                if (!weak) return;
                if (failure)
                    weak->setErrorMessage(TessalAppText::bundle().format(
                        "statusHistorySaveFailed", "Conversation could not be saved. %@", {*failure}));
                else if (written)
                    weak->notifications_->commitResponses(weak->conversations_);
            });
        });
    });
}

void AppModel::seedHistorySnapshots() {
    // Without this the first coalesced save would copy every chat on the main thread. A
    // worker reads the file again; its chats stand for the ones not changed since the
    // load. Every chat written since is either marked or already cached, and is kept.
    // The worker is the model's own task: the quit waits for it (historySeedHandle_)
    // and the model stops and joins it, so it never runs on past the model.
    if (!historyIsWritable_ || conversations_.empty()) return;
    QPointer<AppModel> weak(this);
    historySeed_ = Task([weak, store = historyStore_, executor = executor_, handle = historySeedHandle_] {
        const auto done = std::shared_ptr<void>(nullptr, [handle](void*) { handle.markDone(); });
        auto seeds = std::make_shared<std::vector<std::shared_ptr<const TessalHistorySnapshotChat>>>();
        try {
            auto conversations = store.load();
            for (auto& conversation : conversations) {
                task::checkCancellation();
                seeds->push_back(std::make_shared<const TessalHistorySnapshotChat>(
                    TessalHistorySnapshotChat::adopt(std::move(conversation))));
            }
        } catch (const std::exception&) {
            return;  // stopped, or the first coalesced save copies the chats instead
        }
        if (task::isCancelled()) return;
        executor->post([weak, seeds] {
            if (!weak) return;
            for (const auto& seed : *seeds)
                if (!weak->dirtyConversations_.contains(seed->header->id))
                    weak->snapshotCache_.try_emplace(seed->header->id, seed);
        });
    });
}

void AppModel::selectConversationID(std::optional<Uuid> id, bool loadProject) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    appNavigation_->setDestination(TessalAppDestination::workspace);
    if (!id || !conversationsModel_->setChatUnread(*id, false)) return;
    if (id == selectedConversationID_) return;
    sending_->leaveForegroundConversation();
    composer_->cancelQueuedMessageEdit();
    setSelectedConversationID(id);
    composer_->setMode(restoredConversationMode().value_or(ComposerMode::agent));
    composer_->setDraft({});
    setWorkspaceError(std::nullopt);
    setStatusMessage(std::nullopt);
    composerAttachments_->resetScreenshotDraft();
    composerAttachments_->resetFolderAttachmentDraft();
    workspaceState_->setLoadingWorkspace(false);
    forceConversationNextSend_ = false;
    foregroundRun_->bringResponseToForeground(*id);
    const auto steering =
        foregroundRun_->activeResponse() ? foregroundRun_->steering(*foregroundRun_->activeResponse()) : nullptr;
    composer_->setPendingSteeringIDs(steering ? steering->pendingMessageIDs : std::set<Uuid>{});
    selectConversationProject(*id, loadProject);
    bumpRevision();
}

}  // namespace tessal
