// Steering: a queued message handed to the running agent task, applied after its
// current step and shown as a user message just before the agent's answer; during a
// chat reply the reply is stopped and the message sent at once.

#include <QPointer>
#include <algorithm>
#include <utility>

#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalScreenshotErrorPresentation.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "TessalCore/Skills/TessalSkillResourceTools.h"
#include "TessalCore/Steering/TessalSteeringMessage.h"

namespace tessal {

// Everything the operation needs, captured on the main thread. The model pointer is
// read only inside main-thread slices.
struct TessalQueueModel::SteeringJob {
    // Becomes null once the model is destroyed, so each main-thread slice tests it before use.
    QPointer<TessalQueueModel> model;
    std::shared_ptr<MainExecutor> executor;
    // Tested with owns() in the main-thread slices, so a job whose response has ended changes
    // nothing in the run or the chat.
    TessalResponseIdentity identity;
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> loader;
    TessalSkillContextRequest request;
    std::shared_ptr<TessalSteeringInboxPort> inbox;
    // Cast back to TessalSkillResourceTools without a check in runSteeringOperation, so it must
    // hold that type or null.
    std::shared_ptr<void> skills;
    std::optional<std::string> linkedContext;
    TessalQueuedMessage message;
    Uuid conversationID;
};

// Copies the run's pending ids into the composer. It leaves the composer alone unless the response
// is the active one of the selected chat, so another chat's ids never show there. A response
// without a steering record clears the set.
void TessalQueueModel::synchronizePendingSteering(const TessalResponseIdentity& identity) {
    if (with_.chats->selectedID() != identity.conversationID) return;
    if (with_.foregroundRun->activeResponse() != identity) return;
    const auto steering = with_.foregroundRun->steering(identity);
    with_.composer->setPendingSteeringIDs(steering ? steering->pendingMessageIDs : std::set<Uuid>{});
}

// Three ways out: with no active response the message is sent as usual; with a steering inbox it
// is marked pending and a job is enqueued; otherwise the reply is stopped and the message sent.
void TessalQueueModel::steerQueuedMessage(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.composer->pendingSteeringIDs().contains(id)) return;
    const auto* selected = with_.chats->selected();
    if (!selected || !selected->queuedMessages) return;
    const auto& queue = *selected->queuedMessages;
    const auto found = std::find_if(queue.begin(), queue.end(),
                                    [&id](const TessalQueuedMessage& message) { return message.id == id; });
    if (found == queue.end()) return;
    // A copy, because the calls below may change the queue and leave `found` dangling.
    const TessalQueuedMessage message = *found;
    if (!canSteerQueuedMessage(message)) return;
    if (!with_.chats->selectedID()) return;
    const Uuid conversationID = *with_.chats->selectedID();
    if (!with_.foregroundRun->activeResponse()) {
        sendQueuedMessage(message, conversationID);
        return;
    }
    const TessalResponseIdentity identity = *with_.foregroundRun->activeResponse();
    if (identity.conversationID != conversationID) return;
    // Tested after the idle case: a compaction command can be sent when nothing runs, but during a
    // response it stays in the queue.
    if (TessalConversationCompactionCommand::parse(message.content)) return;
    if (const auto steering = with_.foregroundRun->steering(identity); steering && steering->inbox) {
        const auto linked = host_.linkedChatContext(message.content, conversationID);
        // The message itself stays in the queue until acknowledgeSteering moves it. The id must be
        // in the set before the job is enqueued, since a failure erases it and an acknowledgement
        // is ignored without it.
        steering->pendingMessageIDs.insert(message.id);
        synchronizePendingSteering(identity);
        with_.statusLines->setStatus(
            TessalShownText::key("queueUpdatePending", "Your update will be applied after the current step."));
        auto request = host_.skillContextRequest(message.content, with_.composer->mode());
        SteeringJob job{QPointer<TessalQueueModel>(this),
                        with_.executor,
                        identity,
                        host_.skillLoader(),
                        std::move(request),
                        steering->inbox,
                        steering->skills,
                        linked,
                        message,
                        conversationID};
        with_.foregroundRun->enqueueSteering(identity.generationID, [job] { runSteeringOperation(job); });
        return;
    }
    // The stop comes first so that the message starts a new response instead of meeting the
    // running one.
    host_.stopGeneration();
    sendQueuedMessage(message, conversationID);
    if (with_.foregroundRun->isGenerating())
        with_.statusLines->setStatus(
            TessalShownText::key("queueChatSteering", "Updating the response with your guidance…"));
}

// Checks ownership, loads the skill context, adds its tools, then appends the text to the inbox.
// Model state is touched in main-thread slices, and ownership is asked again after slow steps
// because the response can end meanwhile.
void TessalQueueModel::runSteeringOperation(const SteeringJob& job) {
    const std::stop_token token = task::currentStopToken();
    // Releases the id when the response is still owned; an error other than a
    // cancellation is shown while the response is the selected chat's active one.
    const auto fail = [&job](std::exception_ptr error) {
        // Captures the job by value, as the slice may run after this function has returned.
        job.executor->post([job, error] {
            TessalQueueModel* model = job.model.data();
            if (!model || !model->with_.foregroundRun->owns(job.identity)) return;
            if (const auto steering = model->with_.foregroundRun->steering(job.identity))
                steering->pendingMessageIDs.erase(job.message.id);
            // The message never left the queue, so once its id is released it can be steered
            // again.
            model->synchronizePendingSteering(job.identity);
            if (model->with_.chats->selectedID() == job.identity.conversationID &&
                model->with_.foregroundRun->activeResponse() == job.identity && !isCancellation(error))
                model->with_.statusLines->setErrorMessage(TessalScreenshotErrorPresentation::description(error));
        });
    };
    // Asks the main thread whether the work may go on; `also` runs there when it may.
    // The closure may run after a cancelled wait, so it holds copies only.
    const auto stillOwned = [&job, &token](std::function<void(TessalQueueModel&)> also) {
        try {
            return callOnMain<bool>(
                *job.executor, token, [model = job.model, identity = job.identity, token, also = std::move(also)] {
                    // The stop token is tested again here because a stop can arrive while the
                    // closure waits for the main thread. `also` runs in the same slice as the
                    // check, so ownership cannot lapse between the two.
                    if (!model || token.stop_requested() || !model->with_.foregroundRun->owns(identity)) return false;
                    if (also) also(*model);
                    return true;
                });
        } catch (...) {
            return false;
        }
    };
    if (token.stop_requested()) {
        fail(std::make_exception_ptr(CancellationError()));
        return;
    }
    try {
        // Unlike stillOwned, an exception from this wait goes to fail, which releases the id. A
        // plain false needs no release, because fail itself does nothing for a response no longer
        // owned.
        if (!callOnMain<bool>(*job.executor, token, [model = job.model, identity = job.identity] {
                return model && model->with_.foregroundRun->owns(identity);
            }))
            return;
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    TessalLoadedSkillContext context;
    try {
        // Without a loader the context keeps its defaults, and the message goes on with its linked
        // context alone, if any.
        if (job.loader) context = job.loader(job.request);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    // The flag is copied out, since the closure may outlive `context` after a cancelled wait.
    if (!stillOwned([installed = context.didInstallSkills](TessalQueueModel& model) {
            if (installed) model.host_.announceInstalledSkills();
        }))
        return;
    // Done before the append, so the tools already know the skill when the agent reads the
    // message.
    if (job.skills)
        std::static_pointer_cast<TessalSkillResourceTools>(job.skills)->include(context.commands, context.catalog);
    if (!stillOwned(nullptr)) return;
    std::string block;
    // Skill text comes first, then linked chats; absent or empty parts add no separator. With "A"
    // and "B" the block is "A\n\nB", and a message "Fix it" becomes "Fix it\n\nA\n\nB".
    for (const std::optional<std::string>* part : {&std::as_const(context.text), &job.linkedContext}) {
        if (!*part || (*part)->empty()) continue;
        if (!block.empty()) block += "\n\n";
        block += **part;
    }
    std::string steeringText = job.message.content;
    if (!block.empty()) steeringText += "\n\n" + block;
    const bool taken = job.inbox->append(TessalSteeringMessage(job.message.id, std::move(steeringText)));
    job.executor->post([job, taken, block] {
        TessalQueueModel* model = job.model.data();
        if (!model || !model->with_.foregroundRun->owns(job.identity)) return;
        if (taken) {
            if (block.empty()) return;
            // Keeps the added context under the message's id, which the transcript entry reuses,
            // so this works whether it runs before or after the acknowledgement.
            auto* conversation = model->with_.chats->edit(job.conversationID);
            if (!conversation) return;
            if (!conversation->contextByMessageID) conversation->contextByMessageID.emplace();
            (*conversation->contextByMessageID)[job.message.id.text()] = block;
            model->with_.chats->requestSave();
            return;
        }
        // The inbox refused the message: its id is released without an error and it stays queued.
        if (const auto steering = model->with_.foregroundRun->steering(job.identity))
            steering->pendingMessageIDs.erase(job.message.id);
        model->synchronizePendingSteering(job.identity);
    });
}

// Moves an applied message from the queue into the transcript. Every lookup comes before the first
// change, so an early return leaves both as they were.
void TessalQueueModel::acknowledgeSteering(const TessalSteeringMessage& message, const Uuid& generationID,
                                           const Uuid& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto response = with_.foregroundRun->responseForGeneration(generationID);
    if (!response || response->conversationID != conversationID) return;
    const auto steering = with_.foregroundRun->steering(*response);
    // The id is erased below, so a repeated acknowledgement stops here and inserts no second copy.
    if (!steering || !steering->pendingMessageIDs.contains(message.id)) return;
    auto* found = with_.chats->edit(conversationID);
    if (!found || !found->queuedMessages) return;
    auto& queue = *found->queuedMessages;
    const auto queued = std::find_if(queue.begin(), queue.end(),
                                     [&message](const TessalQueuedMessage& entry) { return entry.id == message.id; });
    if (queued == queue.end()) return;
    const auto assistant =
        std::find_if(found->messages.begin(), found->messages.end(),
                     [&response](const ChatMessage& entry) { return entry.id == response->messageID; });
    if (assistant == found->messages.end()) return;
    // Copied before the erase, which invalidates `queued`. The queue's text is used because the
    // inbox's may carry the added context.
    const std::string content = queued->content;
    const auto at = assistant - found->messages.begin();
    std::erase_if(queue, [&message](const TessalQueuedMessage& entry) { return entry.id == message.id; });
    steering->pendingMessageIDs.erase(message.id);
    synchronizePendingSteering(*response);
    ChatMessage user(message.id, TessalChatMessageRole::user, content);
    if (TessalDevelopmentTaskLimits::requiresTextAttachment(content))
        user.developmentTaskFilename = "task-description.txt";
    // Inserting at the answer's index puts the message just before it: [Q, A] with A at 1 becomes
    // [Q, U1, A], and a second one gives [Q, U1, U2, A].
    found->messages.insert(found->messages.begin() + at, std::move(user));
    found->updatedAt = Date::now();
    with_.chats->announce(conversationID);
    queueChanged(conversationID);
    // The user's words joined the transcript: on disk at once, as a sent question is.
    with_.chats->save();
}

}  // namespace tessal
