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
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Sending/TessalScreenshotErrorPresentation.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "TessalCore/Skills/TessalSkillResourceTools.h"
#include "TessalCore/Steering/TessalSteeringMessage.h"

namespace tessal {

// Everything the operation needs, captured on the main thread. The model pointer is
// read only inside main-thread slices.
struct AppModel::SteeringJob {
    // Becomes null when the model is destroyed, which is why each main-thread slice tests it
    // before use.
    QPointer<AppModel> model;
    std::shared_ptr<MainExecutor> executor;
    TessalResponseIdentity identity;
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> loader;
    TessalSkillContextRequest request;
    std::shared_ptr<TessalSteeringInboxPort> inbox;
    // Kept without its type; runSteeringOperation casts it back to TessalSkillResourceTools, so it
    // must hold that type or be null.
    std::shared_ptr<void> skills;
    std::optional<std::string> linkedContext;
    TessalQueuedMessage message;
    Uuid conversationID;
};

// Copies the run's pending ids to the composer, which the views and the queue checks read. For a
// chat that is not selected, or a response that is no longer active, the composer's set is left as
// it is.
void AppModel::synchronizePendingSteering(const TessalResponseIdentity& identity) {
    if (selectedConversationID_ != identity.conversationID) return;
    if (foregroundRun_->activeResponse() != identity) return;
    const auto steering = foregroundRun_->steering(identity);
    composer_->setPendingSteeringIDs(steering ? steering->pendingMessageIDs : std::set<Uuid>{});
}

// Takes one of three ways: with no active response the message is sent normally; a run with a
// steering inbox gets it in the background; any other run is stopped and the message sent in its
// place.
void AppModel::steerQueuedMessage(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (composer_->pendingSteeringIDs().contains(id)) return;
    const auto* selected = selectedConversation();
    if (!selected || !selected->queuedMessages) return;
    const auto& queue = *selected->queuedMessages;
    const auto found = std::find_if(queue.begin(), queue.end(),
                                    [&id](const TessalQueuedMessage& message) { return message.id == id; });
    if (found == queue.end()) return;
    // Copied, because sendQueuedMessage erases the entry from the queue.
    const TessalQueuedMessage message = *found;
    if (!canSteerQueuedMessage(message)) return;
    if (!selectedConversationID_) return;
    const Uuid conversationID = *selectedConversationID_;
    if (!foregroundRun_->activeResponse()) {
        sendQueuedMessage(message, conversationID);
        return;
    }
    const TessalResponseIdentity identity = *foregroundRun_->activeResponse();
    if (identity.conversationID != conversationID) return;
    // A compaction command is not fed into a running response; it stays queued.
    if (TessalConversationCompactionCommand::parse(message.content)) return;
    if (const auto steering = foregroundRun_->steering(identity); steering && steering->inbox) {
        const auto linked = linkedChatReferenceContext(message.content, conversationID);
        // Marked before the background work is queued, so a second request for the same id stops
        // at the first check of this method. The message itself stays in the queue until
        // acknowledgeSteering moves it.
        steering->pendingMessageIDs.insert(message.id);
        synchronizePendingSteering(identity);
        setStatusMessage(
            TessalAppText::string("queueUpdatePending", "Your update will be applied after the current step."));
        auto request = skillContextRequest(message.content, composer_->mode());
        SteeringJob job{
            QPointer<AppModel>(this), executor_, identity, skillContextLoader, std::move(request), steering->inbox,
            steering->skills,         linked,    message,  conversationID};
        foregroundRun_->enqueueSteering(identity.generationID, [job] { runSteeringOperation(job); });
        return;
    }
    // The stop has to come first, since sendQueuedMessage returns at once while a run is
    // generating.
    stopGeneration();
    sendQueuedMessage(message, conversationID);
    // Shown only if a new run really began; otherwise the message was put back or left in the
    // queue.
    if (foregroundRun_->isGenerating())
        setStatusMessage(TessalAppText::string("queueChatSteering", "Updating the response with your guidance…"));
}

// Works off the main thread and returns to it for everything that touches the model. Ownership of
// the response is checked before the skills are loaded, after it, and again just before the inbox,
// because the run can end during each of these steps.
void AppModel::runSteeringOperation(const SteeringJob& job) {
    const std::stop_token token = task::currentStopToken();
    // Releases the id when the response is still owned; an error other than a
    // cancellation is shown while the response is the selected chat's active one.
    const auto fail = [&job](std::exception_ptr error) {
        // The job is copied into the closure, which may run after this method and its reference
        // are gone.
        job.executor->post([job, error] {
            AppModel* model = job.model.data();
            if (!model || !model->foregroundRun_->owns(job.identity)) return;
            if (const auto steering = model->foregroundRun_->steering(job.identity))
                steering->pendingMessageIDs.erase(job.message.id);
            model->synchronizePendingSteering(job.identity);
            if (model->selectedConversationID_ == job.identity.conversationID &&
                model->foregroundRun_->activeResponse() == job.identity && !isCancellation(error))
                model->setErrorMessage(TessalScreenshotErrorPresentation::description(error));
        });
    };
    // Asks the main thread whether the work may go on; `also` runs there when it may.
    // The closure may run after a cancelled wait, so it holds copies only.
    const auto stillOwned = [&job, &token](std::function<void(AppModel&)> also) {
        try {
            return callOnMain<bool>(*job.executor, token,
                                    [model = job.model, identity = job.identity, token, also = std::move(also)] {
                                        if (!model || token.stop_requested() || !model->foregroundRun_->owns(identity))
                                            return false;
                                        if (also) also(*model);
                                        return true;
                                    });
        } catch (...) {
            // A cancelled or failed wait counts as "no", so callers need to handle only one
            // negative answer.
            return false;
        }
    };
    if (token.stop_requested()) {
        fail(std::make_exception_ptr(CancellationError()));
        return;
    }
    try {
        // Unlike stillOwned, this first check passes an exception on to `fail`, which releases the
        // pending id.
        if (!callOnMain<bool>(*job.executor, token, [model = job.model, identity = job.identity] {
                return model && model->foregroundRun_->owns(identity);
            }))
            return;
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    TessalLoadedSkillContext context;
    try {
        // The loader may be unset; the context then stays default-constructed and the work
        // continues.
        if (job.loader) context = job.loader(job.request);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    if (!stillOwned([installed = context.didInstallSkills](AppModel& model) {
            if (installed) emit model.skillsInstalled();
        }))
        return;
    if (job.skills)
        std::static_pointer_cast<TessalSkillResourceTools>(job.skills)->include(context.commands, context.catalog);
    if (!stillOwned(nullptr)) return;
    // Joins the skill text and the linked chats, in that order, skipping absent or empty parts.
    // Message "M" with skill text "S" and link text "L" becomes "M", "S" and "L" with a blank line
    // between each.
    std::string block;
    for (const std::optional<std::string>* part : {&std::as_const(context.text), &job.linkedContext}) {
        if (!*part || (*part)->empty()) continue;
        if (!block.empty()) block += "\n\n";
        block += **part;
    }
    std::string steeringText = job.message.content;
    if (!block.empty()) steeringText += "\n\n" + block;
    const bool taken = job.inbox->append(TessalSteeringMessage(job.message.id, std::move(steeringText)));
    job.executor->post([job, taken, block] {
        AppModel* model = job.model.data();
        if (!model || !model->foregroundRun_->owns(job.identity)) return;
        if (taken) {
            // Without added context there is nothing to record. Otherwise it is stored under the
            // message id, the same id acknowledgeSteering gives the user message.
            if (block.empty()) return;
            auto* conversation = model->conversation(job.conversationID);
            if (!conversation) return;
            if (!conversation->contextByMessageID) conversation->contextByMessageID.emplace();
            (*conversation->contextByMessageID)[job.message.id.text()] = block;
            model->requestHistorySave();
            return;
        }
        // The inbox refused the message, so its id is released; the entry is still queued and can
        // be edited, deleted or steered again.
        if (const auto steering = model->foregroundRun_->steering(job.identity))
            steering->pendingMessageIDs.erase(job.message.id);
        model->synchronizePendingSteering(job.identity);
    });
}

// Turns a queued entry into a user message once the agent has taken it. Every lookup is done
// before the first change, so an early return leaves the queue and the chat as they were.
void AppModel::acknowledgeSteering(const TessalSteeringMessage& message, const Uuid& generationID,
                                   const Uuid& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto response = foregroundRun_->responseForGeneration(generationID);
    if (!response || response->conversationID != conversationID) return;
    const auto steering = foregroundRun_->steering(*response);
    if (!steering || !steering->pendingMessageIDs.contains(message.id)) return;
    auto* found = conversation(conversationID);
    if (!found || !found->queuedMessages) return;
    auto& queue = *found->queuedMessages;
    const auto queued = std::find_if(queue.begin(), queue.end(),
                                     [&message](const TessalQueuedMessage& entry) { return entry.id == message.id; });
    if (queued == queue.end()) return;
    const auto assistant =
        std::find_if(found->messages.begin(), found->messages.end(),
                     [&response](const ChatMessage& entry) { return entry.id == response->messageID; });
    if (assistant == found->messages.end()) return;
    // Copied before the erase below, which invalidates `queued`.
    const std::string content = queued->content;
    const auto at = assistant - found->messages.begin();
    std::erase_if(queue, [&message](const TessalQueuedMessage& entry) { return entry.id == message.id; });
    steering->pendingMessageIDs.erase(message.id);
    synchronizePendingSteering(*response);
    ChatMessage user(message.id, TessalChatMessageRole::user, content);
    if (TessalDevelopmentTaskLimits::requiresTextAttachment(content))
        user.developmentTaskFilename = "task-description.txt";
    // Inserting at the answer's index moves the answer down by one: question, answer with index 1
    // becomes question, update, answer. A second update finds the answer at 2 and so lands after
    // the first, keeping their order.
    found->messages.insert(found->messages.begin() + at, std::move(user));
    found->updatedAt = Date::now();
    conversationChanged(conversationID);
    queueChanged(conversationID);
    requestHistorySave();
}

}  // namespace tessal
