// Command approvals of agent runs: which response may ask, when its approval is on
// screen, whose answer counts, and how a finished, stopped or quitting run declines it.
// The waiting itself lives in the interactions.

#include <QPointer>

#include "Platform/Task.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// These strings reach the view under "action", so renaming one also changes what the view has to
// match.
QString actionName(TessalDevelopmentApprovalAction action) {
    switch (action) {
        case TessalDevelopmentApprovalAction::command:
            return "command";
        case TessalDevelopmentApprovalAction::createFolder:
            return "createFolder";
        case TessalDevelopmentApprovalAction::moveConversation:
            return "moveConversation";
        case TessalDevelopmentApprovalAction::moveProjectItem:
            return "moveProjectItem";
        case TessalDevelopmentApprovalAction::renameProjectItem:
            return "renameProjectItem";
        case TessalDevelopmentApprovalAction::trashProjectItem:
            return "trashProjectItem";
    }
    // Reached only by a value outside the cases above; the view then gets an empty action.
    return {};
}

}  // namespace

// A response counts in one of two ways: as the foreground run's active response while its
// conversation is selected, or as a steering response, whatever conversation is selected. Shutdown
// or a stop request on the current task ends both.
bool AppModel::ownsInteractiveWorkResponse(const TessalResponseIdentity& identity) const {
    if (isShuttingDown_ || task::currentStopToken().stop_requested()) return false;
    // The active response is settled here: with another conversation selected the answer is no,
    // and the steering lookup is not tried.
    if (foregroundRun_->activeResponse() == identity) return selectedConversationID_ == identity.conversationID;
    return foregroundRun_->steering(identity) != nullptr;
}

// Tells whether a generation may still have a command approved. A generation the foreground run
// knows is judged by its response alone; only an unknown one is compared with the scheduled run.
bool AppModel::canReviewCommand(const Uuid& generationID) const {
    if (isShuttingDown_) return false;
    if (const auto response = foregroundRun_->responseForGeneration(generationID))
        return ownsInteractiveWorkResponse(*response);
    if (!isRunningScheduledTask_) return false;
    const auto scheduled = reviewableScheduledRun();
    return scheduled && scheduled->id == generationID;
}

// Stricter than canReviewCommand: a steering response in an unselected conversation may be
// reviewed, yet its approval is not on screen. A scheduled run has no foreground response, so for
// it being reviewable is enough.
bool AppModel::canPresentCommandApproval(const Uuid& generationID) const {
    if (!canReviewCommand(generationID)) return false;
    const auto response = foregroundRun_->responseForGeneration(generationID);
    if (!response) return true;
    return response->conversationID == selectedConversationID_;
}

void AppModel::reviewDevelopmentCommand(const CommandApproval& approval, const Uuid& generationID,
                                        std::stop_token cancel, OneShotReply<bool> reply) {
    QPointer<AppModel> weak(this);
    // The hook may be called from any thread: the checks run on the main thread.
    executor_->post([weak, approval, generationID, cancel, reply] {
        // The stop token and the generation are checked here because both can change between the
        // post and this call. A refusal still replies false, so the caller is not left waiting.
        if (!weak || cancel.stop_requested() || !weak->canReviewCommand(generationID)) {
            reply(false);
            return;
        }
        // The check is handed over as a callback, so it can be asked again while the approval
        // waits: a response may lose its claim when the selection changes or the app shuts down.
        weak->interactions_->reviewCommand(
            approval, generationID, [weak, generationID] { return weak && weak->canReviewCommand(generationID); },
            [weak, generationID] {
                // Only the scheduled run that asked closes the scheduled tasks view; a foreground
                // approval leaves navigation as it is.
                if (!weak || !weak->isRunningScheduledTask_) return;
                const auto scheduled = weak->reviewableScheduledRun();
                if (scheduled && scheduled->id == generationID) weak->appNavigation_->setShowScheduledTasks(false);
            },
            cancel, reply);
    });
}

// The approval as the user can see it now: it must be pending, flagged as showing, and presentable
// for its generation. Otherwise the result is empty even though an approval may still be waiting.
std::optional<CommandApproval> AppModel::selectedCommandApproval() const {
    const auto& generation = interactions_->approvalGeneration();
    if (!interactions_->showCommandApproval() || !generation || !canPresentCommandApproval(*generation))
        return std::nullopt;
    return interactions_->pendingCommandApproval();
}

// Finds the conversation and message a pending approval belongs to, whether or not it is on
// screen. A foreground response gives both ids directly; a scheduled run gives only a
// conversation.
std::optional<TessalNotificationResponseID> AppModel::notificationCommandOwner() const {
    const auto& generation = interactions_->approvalGeneration();
    if (!interactions_->pendingCommandApproval() || !generation) return std::nullopt;
    if (const auto response = foregroundRun_->responseForGeneration(*generation);
        response && ownsInteractiveWorkResponse(*response))
        return TessalNotificationResponseID{response->conversationID, response->messageID};
    if (!isRunningScheduledTask_) return std::nullopt;
    const auto scheduled = reviewableScheduledRun();
    if (!scheduled || scheduled->id != *generation || !scheduled->conversationID) return std::nullopt;
    for (const auto& conversation : conversations_) {
        if (conversation.id != *scheduled->conversationID) continue;
        if (conversation.messages.empty()) return std::nullopt;
        // The last message stands for the scheduled run, which is why a conversation without
        // messages has no owner.
        return TessalNotificationResponseID{conversation.id, conversation.messages.back().id};
    }
    return std::nullopt;
}

// The pointer leads into conversations_, so use it at once and do not keep it across a change to
// that list.
const Conversation* AppModel::commandApprovalConversation() const {
    const auto owner = notificationCommandOwner();
    if (!owner) return nullptr;
    for (const auto& conversation : conversations_)
        if (conversation.id == owner->conversationID) return &conversation;
    return nullptr;
}

std::optional<std::string> AppModel::selectedCommandApprovalConversationTitle() const {
    if (!selectedCommandApproval()) return std::nullopt;
    const auto* conversation = commandApprovalConversation();
    return conversation ? std::optional(conversation->title) : std::nullopt;
}

// With an id, the answer must fit the approval now pending. Suppose A is pending: an answer for B
// is ignored; an answer for A is turned into a decline if its run can no longer be reviewed, and
// is ignored if A is reviewable but not on screen, leaving it pending.
void AppModel::respondToCommandApproval(bool decision, const std::optional<Uuid>& approvalID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (approvalID) {
        const auto& pending = interactions_->pendingCommandApproval();
        if (!pending || pending->id != *approvalID) return;
        const auto generation = interactions_->approvalGeneration();
        if (!generation) return;
        if (!canReviewCommand(*generation)) {
            interactions_->respondToCommandApproval(false, approvalID);
            return;
        }
        const auto shown = selectedCommandApproval();
        if (!shown || shown->id != *approvalID) return;
    }
    // This also covers calls without an id: a yes needs an approval that can be presented now,
    // while a no goes through regardless.
    if (decision) {
        const auto generation = interactions_->approvalGeneration();
        if (!generation || !canPresentCommandApproval(*generation)) return;
    }
    interactions_->respondToCommandApproval(decision, approvalID);
}

void AppModel::respondToCommandApproval(bool allow, const QString& approvalID) {
    if (approvalID.isEmpty()) {
        respondToCommandApproval(allow, std::nullopt);
        return;
    }
    // A text that is no valid id does nothing. Passing it on as "no id" would answer whichever
    // approval is pending.
    if (const auto id = Uuid::parse(approvalID.toStdString())) respondToCommandApproval(allow, *id);
}

// Declines only when the pending approval belongs to this generation, so a run that ends cannot
// decline the approval of another.
void AppModel::dismissCommandApproval(const Uuid& generationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (interactions_->approvalGeneration() == generationID)
        interactions_->respondToCommandApproval(false, std::nullopt);
}

// Connections can be managed only when the foreground run is wholly idle: neither generating, nor
// stopping, nor still holding a development response.
bool AppModel::canManageMCPConnections() const {
    return !isShuttingDown_ && !foregroundRun_->isGenerating() && !foregroundRun_->isStoppingDevelopment() &&
           !foregroundRun_->developmentResponse();
}

QVariantMap AppModel::commandApprovalView() const {
    const auto approval = selectedCommandApproval();
    if (!approval) return {};
    // The title may be missing while the approval is shown; the view then gets an empty string.
    const auto title = selectedCommandApprovalConversationTitle();
    return {{"id", QString::fromStdString(approval->id.text())},
            {"command", QString::fromStdString(approval->command)},
            {"reason", QString::fromStdString(approval->reason)},
            {"action", actionName(approval->action)},
            {"conversationTitle", title ? QString::fromStdString(*title) : QString()}};
}

}  // namespace tessal
