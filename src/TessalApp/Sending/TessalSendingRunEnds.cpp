// How a run's work ends on the main thread: an agent run's finish after its last event,
// a failure on any route, and the chat's limit on the context a request takes along.

#include <QPointer>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalScreenshotErrorPresentation.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Integrations/TessalSkillContextError.h"
#include "TessalApp/Sending/TessalConversationInferenceSelection.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Completion/TessalDevelopmentCompletionStatus.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Agent/DevelopmentResult.h"

namespace tessal {
namespace {

// Compared with a sum of string sizes, which count bytes, so text outside ASCII uses it up faster
// than its number of characters suggests.
constexpr std::size_t kSkillContextLimit = 24'000;

}  // namespace

// Throws when a skill's context would make the request too large; without a context nothing is
// checked, however long the prompt. The limit itself still passes. With 15,000 bytes of context,
// an 800-byte prompt and two images the sum is 15,000 + 800 + 200 + 8,192 = 24,192 before the
// system prompt, so it throws. With one image it is 20,096, which leaves 3,904 for the system
// prompt.
void TessalSendingModel::validateSkillContext(const std::optional<std::string>& context, const std::string& prompt,
                                              std::size_t imageCount) {
    if (!context) return;
    const std::size_t total = context->size() + prompt.size() +
                              TessalConversationRequestContext::chatSystemPrompt().size() + 200 + 4'096 * imageCount;
    if (total > kSkillContextLimit) throw TessalSkillContextError();
}

// Closes an agent run, in up to two passes. With refreshFirst set and the run's chat selected, the
// first pass only refreshes the workspace and calls this method again, so the inspector's changes
// are current when the second pass reads them.
void TessalSendingModel::finishAgentRun(const TessalResponseIdentity& identity, const std::stop_token& token,
                                        const DevelopmentResult& result, ComposerMode mode,
                                        const std::shared_ptr<ModelProvider>& provider, const std::string& prompt,
                                        bool refreshFirst) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Checked in both passes, since the user can stop or replace the response while the refresh is
    // under way.
    if (!isResponseCurrent(identity, token)) return;
    if (refreshFirst && chats_->selectedID() == identity.conversationID && workspaceState_->developmentWorkspace) {
        QPointer<TessalSendingModel> weak(this);
        // The arguments are references that may be gone when the refresh ends, so the callback
        // holds copies. It passes false for refreshFirst, without which the two would call each
        // other endlessly.
        workspace_->refreshDevelopmentState(workspaceState_->developmentWorkspace, workspaceState_->workspaceURL(),
                                            [weak, identity, token, result, mode, provider, prompt] {
                                                if (weak)
                                                    weak->finishAgentRun(identity, token, result, mode, provider,
                                                                         prompt, false);
                                            });
        return;
    }
    inspector_->recordCompletedCommands(result.commands);
    // Must come before the finish, which copies the reply's text for a voice turn and saves the
    // chat.
    updateMessage(identity.conversationID, identity.messageID, result.finalMessage);
    // Read now because finishing releases the run, after which the comparison could no longer tell
    // that this reply was in the foreground.
    const bool foreground = foregroundRun_->activeResponse() == identity;
    if (foreground) {
        const DevelopmentMode ran = mode == ComposerMode::plan ? DevelopmentMode::plan : DevelopmentMode::agent;
        // The summary is made from captured copies of the count and the commands, so it does not
        // depend on result living on after this call.
        statusLines_->setStatus(
            result.isComplete ? TessalShownText::made([ran, changed = static_cast<int>(result.changedFiles.size()),
                                                       commands = result.commands] {
                return TessalDevelopmentCompletionStatus::summary(ran, changed, commands);
            })
                              : TessalShownText::key("statusResponseStopped", "Response stopped"));
        if (!inspector_->developmentChanges.empty()) inspector_->setInspectorTab(ProjectInspectorTab::changes);
    }
    // An incomplete result counts as stopped, not failed, and carries no detail.
    finishConversationResponse(
        identity, result.isComplete ? ResponseActivity::State::completed : ResponseActivity::State::stopped,
        std::nullopt);
    // Has to follow the finish: the questions are accepted only for a reply whose activity is
    // completed. A background reply gets none.
    if (foreground && result.isComplete)
        requestSuggestedQuestions(
            provider, TessalConversationFollowUpRequest{result.model, prompt, result.finalMessage, identity});
}

// Ends a run that threw, on whichever route it took. The route decides what the reply says; all
// but the project route then share the finish at the end. A response no longer owned has been
// closed already and is left as it is.
void TessalSendingModel::failConversationRun(const std::exception_ptr& failure, TessalConversationFailureRoute route,
                                             const TessalResponseIdentity& response, const std::stop_token& token,
                                             const std::optional<TessalConversationProjectRun>& project) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!foregroundRun_->owns(response)) return;
    // A cancelled run often throws as well. This flag keeps such an exception from being shown as
    // an error and makes the shared finish record stopped instead of failed.
    const bool cancelled = token.stop_requested();
    const std::string description = TessalScreenshotErrorPresentation::description(failure);
    if (foregroundRun_->activeResponse() == response) {
        // Made again when read: the failure's sentence comes from the tables around the
        // server's own words.
        if (!cancelled)
            statusLines_->setErrorMessage(
                TessalShownText::made([failure] { return TessalScreenshotErrorPresentation::description(failure); }));
        statusLines_->setStatus(TessalShownText::key("statusStoppedWithError", "Stopped · See error details"));
    }
    switch (route) {
        case TessalConversationFailureRoute::webSearch:
            if (!cancelled)
                updateMessage(
                    response.conversationID, response.messageID,
                    TessalAppText::bundle().format("controlWebLookupFailed",
                                                   "The web lookup could not be completed. %@", {description}));
            break;
        // A plain chat keeps whatever text had arrived; the failure shows only in the activity
        // line and, in the foreground, the status lines.
        case TessalConversationFailureRoute::chat:
            break;
        case TessalConversationFailureRoute::compaction:
            updateMessage(
                response.conversationID, response.messageID,
                TessalAppText::string(
                    "compactionFailed",
                    "Context could not be compacted. The previous summary and full chat history are preserved."));
            break;
        case TessalConversationFailureRoute::project: {
            // A function, not a string, because in the foreground the text is needed only after
            // the refresh. A description of "Timed out" gives "Development stopped: Timed out", a
            // blank line and the advice to review, in the fallback wording.
            const auto failed = [description] {
                return TessalAppText::bundle().format("statusDevelopmentFailed", "Development stopped: %@",
                                                      {description}) +
                       "\n\n" +
                       TessalAppText::string(
                           "statusDevelopmentFailedReview",
                           "Review completed edits in Changes and actual command output in Terminal.");
            };
            // A background run has no inspector to bring up to date, so it finishes at once.
            if (foregroundRun_->activeResponse() != response) {
                if (cancelled) return;
                updateMessage(response.conversationID, response.messageID, failed());
                finishConversationResponse(response, ResponseActivity::State::failed, description);
                return;
            }
            // In the foreground the inspector first shows what the run left behind.
            QPointer<TessalSendingModel> weak(this);
            // May run after a refresh, so ownership and cancellation are checked again. It ends
            // through finishConversationResponse because the user may have left the chat
            // meanwhile, which makes this a background response.
            auto finish = [weak, response, token, failed, description] {
                if (!weak || !weak->foregroundRun_->owns(response) || token.stop_requested()) return;
                weak->updateMessage(response.conversationID, response.messageID, failed());
                weak->finishConversationResponse(response, ResponseActivity::State::failed, description);
            };
            // Without a project or its workspace there is nothing to refresh, and the finish runs
            // directly so that the response still ends.
            if (project && project->workspace)
                workspace_->refreshDevelopmentState(project->workspace, project->url, std::move(finish));
            else
                finish();
            return;
        }
    }
    // The description goes along as the detail even for a cancelled run: a web search cancelled
    // midway keeps its text and ends as stopped, with the exception's sentence as detail.
    finishConversationResponse(response, cancelled ? ResponseActivity::State::stopped : ResponseActivity::State::failed,
                               description);
}

}  // namespace tessal
