// The application's side of the agent's desktop tools and of computer work handed to
// the automation centre: the run of one agent response, tied to that response by the
// run check; the screenshots it stores in the reply; and the chat message that mirrors
// the centre's progress until the work ends.

#include <QPointer>

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalMacWorkRun.h"
#include "TessalApp/Conversations/TessalConversationMessagesModel.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppNavigationState.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Limits for one reply's screenshots; past either, the oldest go first. 16,777,216 bytes are 16
// MiB.
constexpr std::size_t maximumCapturedImages = 4;
constexpr std::size_t maximumCapturedBytes = 16'777'216;
constexpr std::size_t traceLines = 8;
constexpr std::size_t traceLineCharacters = 650;

}  // namespace

// While a scheduled task runs, no response counts as live here, whatever agentRequests_ says.
bool AppModel::isMacWorkResponseLive(const TessalResponseIdentity& response) const {
    return !isRunningScheduledTask_ && agentRequests_->ownsInteractiveWorkResponse(response);
}

// Builds the session and the screenshots of one run from callbacks that share a single liveness
// check. The callbacks may be called off the main thread, so they hold the model weakly and look
// into it only in work run by the executor on the main thread.
TessalMacWorkRun AppModel::makeMacWorkRun(const TessalMacWorkContext& context, const TessalResponseIdentity& response,
                                          std::stop_token cancel) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const QPointer<AppModel> weak(this);
    const auto executor = executor_;
    const QPointer<MCPConnectionsModel> reviews(mcpConnections_);
    // Filled in only when none is set, so a capture service set earlier stays in use.
    if (!computerWork_->macWorkScreenshotCapture())
        computerWork_->setMacWorkScreenshotCapture(attachments_->screenshotCapture());

    // One hop to the main thread per check; on it already, the check runs in place.
    const auto live = [weak, executor, response, cancel]() -> bool {
        // The weak pointer is read inside the check, on the main thread; a model that is gone
        // counts as not live.
        const auto check = [weak, response] { return weak && weak->isMacWorkResponseLive(response); };
        if (executor->isCurrentThread()) return check();
        try {
            return callOnMain<bool>(*executor, cancel, check);
        } catch (const CancellationError&) {
            // A cancelled wait means the run is over, so callers get a plain false instead of an
            // exception.
            return false;
        }
    };
    const auto review = [reviews, executor, response, cancel, live](const MCPActionReview& asked) {
        if (!live()) return false;
        auto owned = asked;
        // Overwrites any owner the caller filled in, so the review belongs to the response this
        // run was made for.
        owned.owner = response;
        const bool allowed = MCPConnectionsModel::requestReview(reviews, executor, owned, cancel);
        // Checked again after the answer: the user may take a while, and a permission given once
        // the response has ended must not count.
        return live() && allowed;
    };

    TessalMacWorkDependencies dependencies;
    dependencies.controller = computerWork_->macWorkController();
    // The session's check throws where the screenshots' check returns false; both rest on the same
    // live.
    dependencies.validateCurrent = [live] {
        if (!live()) throw CancellationError();
    };
    dependencies.review = review;
    dependencies.onTargetAction = [weak, executor,
                                   generationID = response.generationID](const TessalComputerActionFeedback& feedback) {
        // Posted, not awaited, so the action does not wait for its feedback. The generation id
        // marks who showed the overlay, which lets clearActionOverlay leave another run's alone.
        executor->post([weak, feedback, generationID] {
            if (!weak) return;
            if (auto* overlay = weak->computerWork_->macWorkOverlay())
                overlay->show(feedback.title, feedback.targetFrame, generationID);
        });
    };
    dependencies.consent = computerWork_->consent();
    dependencies.clock = Clock::system();
    dependencies.cancel = cancel;

    TessalMacWorkScreenshots::Dependencies screenshots;
    screenshots.captureService = computerWork_->macWorkScreenshotCapture();
    screenshots.validateCurrent = live;
    screenshots.review = review;
    screenshots.consent = computerWork_->consent();
    screenshots.cancel = cancel;
    // Unlike showing, clearing waits for its result: true when something of this run was on
    // screen, false when there was nothing or no overlay exists.
    screenshots.clearActionOverlay = [weak, executor, cancel, generationID = response.generationID] {
        return callOnMain<bool>(*executor, cancel, [weak, generationID] {
            auto* overlay = weak ? weak->computerWork_->macWorkOverlay() : nullptr;
            return overlay && overlay->clear(generationID);
        });
    };
    screenshots.onCaptured = [weak, executor, response, cancel](const TessalImageAttachment& image) {
        callOnMain<bool>(*executor, cancel, [weak, image, response] {
            if (!weak) throw CancellationError();
            weak->recordMacWorkScreenshot(image, response);
            return true;
        });
    };
    return {std::make_shared<TessalMacWorkSession>(context, std::move(dependencies)),
            std::make_shared<TessalMacWorkScreenshots>(std::move(screenshots))};
}

// Adds a screenshot to the assistant reply of its response. A response no longer live, or a reply
// that cannot be found, throws CancellationError before anything is changed.
void AppModel::recordMacWorkScreenshot(const TessalImageAttachment& image, const TessalResponseIdentity& response) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!isMacWorkResponseLive(response)) throw CancellationError();
    auto* found = conversation(response.conversationID);
    ChatMessage* message = nullptr;
    if (found)
        for (auto& candidate : found->messages)
            if (candidate.id == response.messageID && candidate.role == "assistant") {
                message = &candidate;
                break;
            }
    if (!message) throw CancellationError();
    // The throwaway user message is only there because validate takes messages. It checks the new
    // image before it joins the list.
    TessalImageAttachment::validate({ChatMessage::make("user", "", {image})});
    auto images = message->capturedImages.value_or(std::vector<TessalImageAttachment>{});
    // Both limits drop from the front: a fifth image pushes out the first, and three of 6 MiB (18
    // MiB) lose one to leave 12 MiB.
    images.push_back(image);
    while (images.size() > maximumCapturedImages) images.erase(images.begin());
    const auto total = [&images] {
        std::size_t bytes = 0;
        for (const auto& kept : images) bytes += kept.data.size();
        return bytes;
    };
    while (!images.empty() && total() > maximumCapturedBytes) images.erase(images.begin());
    message->capturedImages = std::move(images);
    conversationChanged(response.conversationID);
    requestHistorySave();
}

// Hands the active response's prompt over as a goal for the automation centre. A response that is
// not the active one is ignored without a word; each refusal writes its reason into the reply,
// ends the generation as failed and creates no goal.
void AppModel::startComputerWork(const std::string& prompt, AgentEffort effort,
                                 const TessalResponseIdentity& response) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (foregroundRun_->activeResponse() != response) return;
    const auto refuse = [&](const std::string& text) {
        sending_->updateMessage(response.conversationID, response.messageID, text);
        sending_->finishGeneration(response.generationID, ResponseActivity::State::failed, std::nullopt);
    };
    if (foregroundRun_->developmentResponse())
        return refuse(
            TessalAppText::string("controlStopBeforeManual", "Stop the current task before using manual controls."));
    // Counted in graphemes, so a letter with a combining accent is one character. A prompt of
    // exactly the maximum passes.
    if (text::graphemeCount(prompt) > TessalTaskPromptLimits::maximumCharacters)
        return refuse(text::replacingAll(
            TessalAppText::string("controlTaskDescriptionLimit", "Describe the task using %@ characters or fewer."),
            "%@", TessalTaskPromptLimits::formattedMaximumCharacters(TessalResourceLanguage::system)));
    if (!modelSelection_->isBuiltinConnection())
        return refuse(TessalAppText::string(
            "controlBuiltinRequired",
            "Choose On this computer in Manage Models to use computer and browser controls. Custom model connections "
            "support Chat, Plan, and project Agent tasks."));
    // The fresh id ties the later calls to this goal: canStartAgentGoal, agentGoalStarted and
    // reportAgentProgress turn down any other.
    const PendingAgentGoal goal{Uuid::random(), prompt, std::string(toRaw(effort)), response.conversationID,
                                response.messageID};
    // Both are set before setPendingAgentGoal below, which emits changed: a listener that takes
    // the goal at once must already find canStartAgentGoal true.
    computerWork_->agentConversation = goal;
    computerWork_->setComputerWorkActive(true);
    // Completes the run without the finishGeneration that the refusals use, because the work goes
    // on and reportAgentProgress records only into an activity that is still working.
    foregroundRun_->complete(response.generationID);
    voice_->clearGenerationID();
    computerWork_->setPendingAgentGoal(goal);
    const auto starting = TessalAppText::string("controlStartingComputerTask", "Starting computer controls");
    setStatusMessage(starting);
    sending_->recordActivity(starting, std::nullopt, response.conversationID, response.messageID);
    appNavigation_->setShowAutomation(true);
}

// False during shut-down, after the work has ended and for an earlier goal's id, so a late start
// is turned away.
bool AppModel::canStartAgentGoal(const Uuid& id) const {
    return !isShuttingDown_ && computerWork_->isComputerWorkActive() && computerWork_->agentConversation &&
           computerWork_->agentConversation->id == id;
}

// Clears only the waiting goal. agentConversation stays, since progress reports find their reply
// through it.
void AppModel::agentGoalStarted(const Uuid& id) {
    if (isShuttingDown_) return;
    if (!computerWork_->agentConversation || computerWork_->agentConversation->id != id) return;
    const auto& pending = computerWork_->pendingAgentGoal();
    if (!pending || pending->id != id) return;
    computerWork_->setPendingAgentGoal(std::nullopt);
}

// The state alone when there is no trace, otherwise the state above a Markdown list of the newest
// lines: of ten, the third to the tenth.
std::string AppModel::computerWorkText(const std::string& state, const std::vector<std::string>& trace) {
    if (trace.empty()) return state;
    std::string lines;
    const auto first = trace.size() > traceLines ? trace.end() - traceLines : trace.begin();
    for (auto line = first; line != trace.end(); ++line) {
        // A line of several (an action and what was observed) stays one item of the list.
        std::string item = text::graphemePrefix(*line, traceLineCharacters);
        // Two spaces after a line break keep the next line inside its list item: "a\nb" becomes
        // "a\n  b". The search resumes at + 3, past the break and the spaces just inserted.
        for (auto at = item.find('\n'); at != std::string::npos; at = item.find('\n', at + 3))
            item.insert(at + 1, "  ");
        lines += (lines.empty() ? "- " : "\n- ") + item;
    }
    return state + "\n\n**" + TessalAppText::string("statusAgentTraceHeading", "Agent trace") + "**\n" + lines;
}

// Mirrors one report into the reply, its activity and the status line. Reports for any id but the
// current goal's are dropped, so a late one cannot write into a newer task's reply.
void AppModel::reportAgentProgress(const Uuid& requestID, const std::string& state,
                                   const std::vector<std::string>& trace, bool finished) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto goal = computerWork_->agentConversation;
    if (!goal || goal->id != requestID) return;
    // The activity first, so that the row, told once by updateMessage, reads both settled.
    auto* reply = message(goal->conversationID, goal->messageID);
    // An activity that has already ended takes no more entries. The result is kept as a flag
    // because it is needed again after updateMessage, without going back to the reply pointer.
    const bool recorded = reply && reply->activity && reply->activity->state() == ResponseActivity::State::working;
    if (recorded)
        reply->activity->record(
            TessalActivityContent(TessalActivityContent::Kind::status, state,
                                  trace.empty() ? std::nullopt : std::optional(trace.back()), std::nullopt),
            Date::now());
    sending_->updateMessage(goal->conversationID, goal->messageID, computerWorkText(state, trace));
    if (recorded) conversationChanged(goal->conversationID);
    setStatusMessage(state);
    if (finished) {
        // Must come before the reset below, as finishComputerActivity looks the goal up in
        // agentConversation. An activity already marked stopped keeps that state.
        finishComputerActivity(requestID, ResponseActivity::State::completed);
        computerWork_->setPendingAgentGoal(std::nullopt);
        computerWork_->agentConversation.reset();
        computerWork_->setComputerWorkActive(false);
        computerWork_->setPlanningControls(false);
        // Called once the goal and the flags are cleared, so that anything it starts finds the
        // computer-work state idle.
        queue_->finishQueuedMessageRun(true);
    }
    requestHistorySave();
}

// Always ends the goal, with the state alone as the reply's text.
void AppModel::reportAgentProgress(const PendingAgentGoal& goal, const std::string& state) {
    reportAgentProgress(goal.id, state, {}, true);
}

// Acts only on an activity still working, so the first ending wins: after stopped, a later
// completed changes nothing.
void AppModel::finishComputerActivity(const Uuid& requestID, ResponseActivity::State state) {
    const auto goal = computerWork_->agentConversation;
    if (!goal || goal->id != requestID) return;
    auto* found = conversation(goal->conversationID);
    if (!found) return;
    for (auto& message : found->messages)
        if (message.id == goal->messageID) {
            if (!message.activity || message.activity->state() != ResponseActivity::State::working) return;
            message.activity->finish(state, Date::now());
            conversationChanged(goal->conversationID);
            tellMessageChanged(goal->conversationID, goal->messageID);
            requestHistorySave();
            return;
        }
}

// Marks the activity stopped before anything else, because the final report below would otherwise
// mark it completed.
void AppModel::stopComputerWork() {
    if (!computerWork_->isComputerWorkActive()) return;
    if (const auto goal = computerWork_->agentConversation)
        finishComputerActivity(goal->id, ResponseActivity::State::stopped);
    if (computerWork_->stopAutomation) computerWork_->stopAutomation();
    // Read again, since stopAutomation may have reported the end itself and so reset the goal;
    // then no second report is made.
    if (const auto goal = computerWork_->agentConversation)
        reportAgentProgress(
            goal->id, TessalAppText::string("statusComputerWorkStopped", "Computer work stopped by you."), {}, true);
    // Needed when no goal was left to report on; after a final report these only repeat its
    // clearing.
    computerWork_->setPendingAgentGoal(std::nullopt);
    computerWork_->agentConversation.reset();
    computerWork_->setComputerWorkActive(false);
    computerWork_->setPlanningControls(false);
}

}  // namespace tessal
