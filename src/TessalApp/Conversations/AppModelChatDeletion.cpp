// Deleting a chat for good, and preparing a read-only chat about an accessibility
// snapshot. Neither sends anything.

#include <algorithm>

#include "Platform/DateLabels.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

// A limit in bytes, not characters, so text outside ASCII reaches it with fewer characters.
constexpr std::size_t kSnapshotBytes = 8000;

}  // namespace

// Refusals come first, then the chat is removed in memory and the history saved. The selection,
// the sidebar and the signal follow only a successful save, so a failed one leaves nothing to undo
// but the list.
void AppModel::deleteConversation(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // A chat with a live response, in the foreground or the background, stays.
    if (foregroundRun_->response(id)) return;
    if (isSideChatGenerating(id)) {
        setErrorMessage(TessalAppText::string("headerSideChatRunning", "Stop this side chat before deleting it."));
        return;
    }
    // The running task's latest run may have this chat as its output; deleting it then would take
    // away the chat that run belongs to. Other chats can still be deleted while a task runs.
    if (const auto active = scheduledTasks_->activeTaskID()) {
        const auto tasks = scheduledTasks_->tasks();
        const auto task = std::find_if(tasks.begin(), tasks.end(),
                                       [&active](const TessalScheduledTask& task) { return task.id == *active; });
        if (task != tasks.end() && task->progress.lastRun && task->progress.lastRun->output.conversationID == id) {
            setErrorMessage(
                TessalAppText::string("activeTaskLocked", "Stop the running task before editing or removing it."));
            return;
        }
    }
    // A copy of the whole list, so that a failed save restores the chat at its old position along
    // with its contents.
    const auto kept = conversations_;
    std::erase_if(conversations_, [&id](const Conversation& conversation) { return conversation.id == id; });
    if (saveHistory()) {
        // The chat is gone from the saved history, so its mark for a later write goes too.
        dirtyConversations_.erase(id);
        emit conversationsChanged();
        if (selectedConversationID_ == id) newConversation();
        removeSidebarConversation(id);
        return;
    }
    conversations_ = kept;
    // With workspaceError_ already set, this more general message is held back.
    if (!workspaceError_)
        setErrorMessage(
            TessalAppText::string("statusHistoryDeleteUnavailable",
                                  "The chat could not be deleted while conversation history needs recovery."));
}

void AppModel::discussSnapshot(const AutomationSnapshot& snapshot) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The mode hook can refuse a mode the selected chat does not allow, and the result of setMode
    // is not looked at here. Moving to a new chat first gives the chat mode a conversation it
    // fits.
    if (!isConversationModeCompatible(ComposerMode::chat)) newConversation();
    composer_->setMode(ComposerMode::chat);
    const std::string bounded = TessalConversationRequestContext::bytePrefix(snapshot.text, kSnapshotBytes);
    const locale::DateLabels labels(toRaw(resolved(tessalResourceLanguageSelection())));
    std::string draft = "Help me understand this read-only snapshot of " + snapshot.applicationName + ", captured at " +
                        labels.shortTime(snapshot.capturedAt) + ". Do not perform any actions.\n\n<app-snapshot>\n" +
                        bounded;
    // Different sizes mean the prefix was cut: a 9000-byte snapshot gets the note, one of exactly
    // 8000 bytes does not. The note tells the reader of the draft that text is absent.
    if (bounded.size() != snapshot.text.size()) draft += "\n[snapshot excerpt truncated]";
    draft += "\n</app-snapshot>";
    composer_->setDraft(std::move(draft));
    forceConversationNextSend_ = true;
    setStatusMessage(TessalAppText::string("statusSnapshotReadOnly",
                                           "This snapshot will be discussed without taking computer actions."));
    appNavigation_->setShowAutomation(false);
}

}  // namespace tessal
