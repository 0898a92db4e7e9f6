/*
 * Connects a chat reply to work done on the desktop, in two ways. For a reply still being
 * generated it builds a session and a screenshot service whose callbacks check that the reply is
 * live and touch the models on the main thread. For a separate agent run it hands the reply over:
 * startComputerWork stores a goal, the run asks canStartAgentGoal and confirms with
 * agentGoalStarted, and reportAgentProgress rewrites the reply until a finished report or
 * stopComputerWork clears the shared state. The goal's id ties these calls together, so a report
 * for another goal is ignored.
 */
#include "TessalApp/Automation/TessalComputerWorkRuns.h"

#include <QPointer>

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "Platform/BidiIsolation.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/AgentTools/TessalMacWorkRun.h"
#include "TessalApp/Attachments/TessalAttachmentsModel.h"
#include "TessalApp/Automation/TessalAutomationText.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

constexpr std::size_t maximumCapturedImages = 4;
constexpr std::size_t maximumCapturedBytes = 16'777'216;
constexpr std::size_t traceLines = 8;
constexpr std::size_t traceLineCharacters = 650;

}  // namespace

TessalComputerWorkRuns::TessalComputerWorkRuns(TessalComputerWorkHost& host, Collaborators collaborators,
                                               QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {}

bool TessalComputerWorkRuns::isMacWorkResponseLive(const TessalResponseIdentity& response) const {
    // A running scheduled task makes every interactive response count as not live, whoever owns
    // it.
    return !with_.scheduledRun.isRunning() && with_.agentRequests->ownsInteractiveWorkResponse(response);
}

TessalMacWorkRun TessalComputerWorkRuns::makeMacWorkRun(const TessalMacWorkContext& context,
                                                        const TessalResponseIdentity& response,
                                                        std::stop_token cancel) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // The callbacks below can run after this object is gone. The pointer then reads null, and it
    // is tested on the main thread just before use.
    const QPointer<TessalComputerWorkRuns> weak(this);
    const auto executor = with_.executor;
    const QPointer<MCPConnectionsModel> reviews(with_.mcpConnections);
    // Used directly only during this call; the callbacks reach the model through weak instead. The
    // capture service is installed the first time and then reused by later runs.
    auto* computerWork = with_.computerWork;
    if (!computerWork->macWorkScreenshotCapture())
        computerWork->setMacWorkScreenshotCapture(with_.attachments->screenshotCapture());

    // One hop to the main thread per check; on it already, the check runs in place.
    const auto live = [weak, executor, response, cancel]() -> bool {
        const auto check = [weak, response] { return weak && weak->isMacWorkResponseLive(response); };
        if (executor->isCurrentThread()) return check();
        try {
            return callOnMain<bool>(*executor, cancel, check);
        } catch (const CancellationError&) {
            // A cancelled wait means the same as a response that has ended, so callers of live
            // need not handle the exception.
            return false;
        }
    };
    const auto review = [reviews, executor, response, cancel, live](const MCPActionReview& asked) {
        if (!live()) return false;
        auto owned = asked;
        // Replaces whatever owner the request came with, so that the review belongs to this
        // response.
        owned.owner = response;
        const bool allowed = MCPConnectionsModel::requestReview(reviews, executor, owned, cancel);
        // Checked again because the response can end while the review is waiting; an approval that
        // arrives afterwards counts as refused.
        return live() && allowed;
    };

    TessalMacWorkDependencies dependencies;
    dependencies.controller = computerWork->macWorkController();
    // The session is stopped by an exception, whereas the screenshot service below takes the same
    // check as a plain bool.
    dependencies.validateCurrent = [live] {
        if (!live()) throw CancellationError();
    };
    dependencies.review = review;
    dependencies.onTargetAction = [weak, executor,
                                   generationID = response.generationID](const TessalComputerActionFeedback& feedback) {
        // Posted without waiting, so showing the overlay does not hold up the action. The feedback
        // is copied into the task because the reference may no longer be valid when it runs.
        executor->post([weak, feedback, generationID] {
            if (!weak) return;
            if (auto* overlay = weak->with_.computerWork->macWorkOverlay())
                overlay->show(feedback.title, feedback.targetFrame, generationID);
        });
    };
    dependencies.consent = computerWork->consent();
    dependencies.clock = Clock::system();
    dependencies.cancel = cancel;

    TessalMacWorkScreenshots::Dependencies screenshots;
    screenshots.captureService = computerWork->macWorkScreenshotCapture();
    screenshots.validateCurrent = live;
    screenshots.review = review;
    screenshots.consent = computerWork->consent();
    screenshots.cancel = cancel;
    screenshots.clearActionOverlay = [weak, executor, cancel, generationID = response.generationID] {
        // Waits for the answer, unlike the posted show above, because the caller needs to know
        // whether this generation's overlay was cleared. It is false when this object or the
        // overlay is gone.
        return callOnMain<bool>(*executor, cancel, [weak, generationID] {
            auto* overlay = weak ? weak->with_.computerWork->macWorkOverlay() : nullptr;
            return overlay && overlay->clear(generationID);
        });
    };
    screenshots.onCaptured = [weak, executor, response, cancel](const TessalImageAttachment& image) {
        callOnMain<bool>(*executor, cancel, [weak, image, response] {
            if (!weak) throw CancellationError();
            weak->recordMacWorkScreenshot(image, response);
            // The value carries no information; it only gives callOnMain something to return.
            return true;
        });
    };
    return {std::make_shared<TessalMacWorkSession>(context, std::move(dependencies)),
            std::make_shared<TessalMacWorkScreenshots>(std::move(screenshots))};
}

void TessalComputerWorkRuns::recordMacWorkScreenshot(const TessalImageAttachment& image,
                                                     const TessalResponseIdentity& response) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // The response may have ended between the capture and this call, and its reply must not gain a
    // picture afterwards.
    if (!isMacWorkResponseLive(response)) throw CancellationError();
    auto* found = with_.chats->edit(response.conversationID);
    ChatMessage* message = nullptr;
    if (found)
        for (auto& candidate : found->messages)
            if (candidate.id == response.messageID && candidate.role == "assistant") {
                message = &candidate;
                break;
            }
    if (!message) throw CancellationError();
    // The image is wrapped in a throwaway message because validate takes messages. This comes
    // before the reply is changed, so if it throws, the pictures already kept stay as they were.
    TessalImageAttachment::validate({ChatMessage::make("user", "", {image})});
    // Edited as a copy and stored once both limits hold, so the message never has too many
    // pictures in between.
    auto images = message->capturedImages.value_or(std::vector<TessalImageAttachment>{});
    images.push_back(image);
    while (images.size() > maximumCapturedImages) images.erase(images.begin());
    // Summed anew after each removal, oldest picture first. Four pictures of 5,000,000 bytes make
    // 20,000,000; dropping one leaves 15,000,000, which fits. One picture above the limit by
    // itself leaves the list empty.
    const auto total = [&images] {
        std::size_t bytes = 0;
        for (const auto& kept : images) bytes += kept.data.size();
        return bytes;
    };
    while (!images.empty() && total() > maximumCapturedBytes) images.erase(images.begin());
    message->capturedImages = std::move(images);
    with_.chats->announce(response.conversationID);
    with_.chats->requestSave();
}

void TessalComputerWorkRuns::startComputerWork(const std::string& prompt, AgentEffort effort,
                                               const TessalResponseIdentity& response) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // A response that is no longer the active one is left alone, without any text, since the
    // foreground run now belongs to another or to none.
    if (with_.foregroundRun->activeResponse() != response) return;
    // Writes the reason into the reply before its generation is ended as failed. Nothing about
    // computer work has been set at this point, so there is no state to undo.
    const auto refuse = [&](const std::string& text) {
        with_.writer->update(response.conversationID, response.messageID, text);
        host_.finishGeneration(response.generationID, ResponseActivity::State::failed, std::nullopt);
    };
    if (with_.foregroundRun->developmentResponse())
        return refuse(
            TessalAppText::string("controlStopBeforeManual", "Stop the current task before using manual controls."));
    // Counts characters as a reader sees them, not bytes; a prompt of exactly the maximum passes.
    if (text::graphemeCount(prompt) > TessalTaskPromptLimits::maximumCharacters)
        return refuse(TessalAutomationText::promptLimit("controlTaskDescriptionLimit",
                                                        "Describe the task using %@ characters or fewer."));
    if (!with_.modelSelection->isBuiltinConnection()) {
        // Nothing failed: the reply says where to switch, and the status line offers the place.
        const auto guidance = TessalShownText::key(
            "controlBuiltinRequired",
            "Choose On this computer in Manage Models to use computer and browser controls. Custom model connections "
            "support Chat, Plan, and project Agent tasks.");
        with_.writer->update(response.conversationID, response.messageID, guidance.text());
        host_.finishGeneration(response.generationID, ResponseActivity::State::completed, std::nullopt);
        with_.statusLines->setStatus(guidance, true);
        return;
    }
    // The fresh id marks this run. Later reports must bring it, so one from an earlier goal cannot
    // write into this reply.
    const PendingAgentGoal goal{Uuid::random(), prompt, std::string(toRaw(effort)), response.conversationID,
                                response.messageID};
    // The goal is kept twice for different spans: agentConversation until the work ends, the
    // pending goal only until agentGoalStarted takes it. This one and the active flag are set
    // first because canStartAgentGoal needs both, so whoever picks up the pending goal at once is
    // not refused.
    with_.computerWork->agentConversation = goal;
    with_.computerWork->setComputerWorkActive(true);
    // Ends the foreground run only. The host's finishGeneration is not called here, and the reply
    // goes on being written through reportAgentProgress.
    with_.foregroundRun->complete(response.generationID);
    with_.voice->clearGenerationID();
    with_.computerWork->setPendingAgentGoal(goal);
    const auto starting = TessalAppText::string("controlStartingComputerTask", "Starting computer controls");
    with_.statusLines->setStatus(TessalShownText::key("controlStartingComputerTask", "Starting computer controls"));
    with_.writer->recordActivity(starting, std::nullopt, response.conversationID, response.messageID);
    with_.navigation->setShowAutomation(true);
}

bool TessalComputerWorkRuns::canStartAgentGoal(const Uuid& id) const {
    const auto& work = *with_.computerWork;
    return !with_.quitState->isQuitting() && work.isComputerWorkActive() && work.agentConversation &&
           work.agentConversation->id == id;
}

void TessalComputerWorkRuns::agentGoalStarted(const Uuid& id) {
    if (with_.quitState->isQuitting()) return;
    auto& work = *with_.computerWork;
    if (!work.agentConversation || work.agentConversation->id != id) return;
    const auto& pending = work.pendingAgentGoal();
    if (!pending || pending->id != id) return;
    // Clears the pending copy alone; agentConversation has to stay, or progress reports would no
    // longer find their reply.
    work.setPendingAgentGoal(std::nullopt);
}

std::string TessalComputerWorkRuns::computerWorkText(const std::string& state, const std::vector<std::string>& trace) {
    if (trace.empty()) return state;
    std::string lines;
    // Keeps the newest entries: a trace of 10 starts at its third line.
    const auto first = trace.size() > traceLines ? trace.end() - traceLines : trace.begin();
    for (auto line = first; line != trace.end(); ++line) {
        // A line of several (an action and what was observed) stays one item of the list.
        // Each line isolated: a goal's or an app's direction override, or an isolate the cut
        // left open, cannot reverse the words of Tessal's that follow it.
        std::string item;
        // Cut before splitting, so the limit covers the whole entry and not each of its lines.
        const auto parts = text::split(text::graphemePrefix(*line, traceLineCharacters), "\n");
        for (std::size_t part = 0; part < parts.size(); ++part)
            item += (part == 0 ? "" : "\n") + text::isolated(parts[part]);
        // Indents follow-on lines by two spaces, which keeps them inside the Markdown list item.
        // The step of 3 passes the newline and both spaces, so an entry of a and b on two lines
        // becomes "- a", then "  b".
        for (auto at = item.find('\n'); at != std::string::npos; at = item.find('\n', at + 3))
            item.insert(at + 1, "  ");
        lines += (lines.empty() ? "- " : "\n- ") + item;
    }
    return state + "\n\n**" + TessalAppText::string("statusAgentTraceHeading", "Agent trace") + "**\n" + lines;
}

void TessalComputerWorkRuns::reportAgentProgress(const Uuid& requestID, const std::string& state,
                                                 const std::vector<std::string>& trace, bool finished) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    auto& work = *with_.computerWork;
    // A copy, because agentConversation is reset below while the goal's ids are still in use.
    const auto goal = work.agentConversation;
    if (!goal || goal->id != requestID) return;
    // The activity first, so that the row, told once by updateMessage, reads both settled.
    auto* reply = with_.chats->editMessage(goal->conversationID, goal->messageID);
    // An activity that has already ended is not written to again, as happens when stopComputerWork
    // has marked it stopped before the last report.
    const bool recorded = reply && reply->activity && reply->activity->state() == ResponseActivity::State::working;
    if (recorded)
        reply->activity->record(
            TessalActivityContent(TessalActivityContent::Kind::status, state,
                                  trace.empty() ? std::nullopt : std::optional(trace.back()), std::nullopt),
            Date::now());
    with_.writer->update(goal->conversationID, goal->messageID, computerWorkText(state, trace));
    if (recorded) with_.chats->announce(goal->conversationID);
    with_.statusLines->setStatus(state);
    if (finished) {
        // Has to run before agentConversation is reset, since it finds the reply through it. An
        // activity already marked stopped keeps that state instead of becoming completed.
        finishComputerActivity(requestID, ResponseActivity::State::completed);
        work.setPendingAgentGoal(std::nullopt);
        work.agentConversation.reset();
        work.setComputerWorkActive(false);
        work.setPlanningControls(false);
        // Called after the work state is cleared, so that a queued message sent from here does not
        // find computer work still active.
        host_.finishQueuedMessageRun(true);
    }
    with_.chats->requestSave();
}

void TessalComputerWorkRuns::reportAgentProgress(const PendingAgentGoal& goal, const std::string& state) {
    // Ends the goal in a single report with no trace; if the goal is no longer the current one,
    // nothing happens.
    reportAgentProgress(goal.id, state, {}, true);
}

void TessalComputerWorkRuns::finishComputerActivity(const Uuid& requestID, ResponseActivity::State state) {
    const auto goal = with_.computerWork->agentConversation;
    if (!goal || goal->id != requestID) return;
    auto* found = with_.chats->edit(goal->conversationID);
    if (!found) return;
    for (auto& message : found->messages)
        if (message.id == goal->messageID) {
            // Only a working activity can be finished, so a second call changes nothing and the
            // first final state stands.
            if (!message.activity || message.activity->state() != ResponseActivity::State::working) return;
            message.activity->finish(state, Date::now());
            with_.chats->announce(goal->conversationID);
            with_.writer->messageChanged(goal->conversationID, goal->messageID);
            with_.chats->requestSave();
            return;
        }
}

void TessalComputerWorkRuns::stopComputerWork() {
    auto& work = *with_.computerWork;
    if (!work.isComputerWorkActive()) return;
    // Marked stopped first, because the finished report below would otherwise record the activity
    // as completed.
    if (const auto goal = work.agentConversation) finishComputerActivity(goal->id, ResponseActivity::State::stopped);
    if (work.stopAutomation) work.stopAutomation();
    // Read again and not reused from above, since stopAutomation may itself have reported the end
    // and cleared the goal.
    if (const auto goal = work.agentConversation)
        reportAgentProgress(
            goal->id, TessalAppText::string("statusComputerWorkStopped", "Computer work stopped by you."), {}, true);
    // Repeats the clearing done by a finished report, for the case where no goal was left to
    // report on and the work would otherwise stay active.
    work.setPendingAgentGoal(std::nullopt);
    work.agentConversation.reset();
    work.setComputerWorkActive(false);
    work.setPlanningControls(false);
}

}  // namespace tessal
