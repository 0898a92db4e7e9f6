#pragma once

// The send pipeline and what its views call: the send (the draft's checks, the
// submission, the response's start and the run on the generation's worker through the
// chat or the agent route), a new chat's first title, a
// response from its first piece to its end and the user's stop, the web evidence of a
// chat request and /compact. Its operations run on the main
// thread; a run's work on the generation's worker reaches it only in main-thread slices.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAgentQuestionPort.h"
#include "TessalApp/Basics/TessalAgentToolTable.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalForegroundRunState.h"
#include "TessalApp/Browser/TessalRenderedWebPageReading.h"
#include "TessalApp/Browser/TessalWebsiteAnalysis.h"
#include "TessalApp/Integrations/TessalAgentIntegrations.h"
#include "TessalApp/Sending/TessalSendingHost.h"
#include "TessalConversation/Interactions/TessalConversationInteractions.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalConversation/Submission/TessalConversationProjectRun.h"
#include "TessalConversation/Submission/TessalConversationSubmission.h"
#include "TessalCore/Web/TessalAssistantRequestKind.h"

namespace tessal {

class TessalScheduledRunState;

class MainExecutor;
class ModelProvider;
class TessalHandoffModel;
class TessalChatList;
class TessalChromeBridgeClient;
class TessalHistorySaves;
class TessalQuitState;
class TessalStatusLines;
class MCPConnectionsModel;
class ProjectWorkspace;
class TessalAgentRequestsModel;
class TessalAppNavigationState;
class TessalComposerAttachmentState;
class UserDefaults;
struct LocalModel;
struct TessalChatInferenceRequest;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalBalancesModel;
class TessalConversationFollowUpRequests;
class TessalConversationMessagesModel;
class TessalConversationsModel;
class TessalResponseWriter;
class TessalForegroundRun;
class TessalIntegrations;
class TessalLinkedChats;
class TessalModelSelectionModel;
class TessalQueueModel;
class TessalVoiceModel;
class TessalVoiceTurns;
class TessalWorkspaceInspectorState;
class TessalWorkspaceModel;
class TessalWorkspaceState;
class TessalSkillResourceTools;
struct DevelopmentResult;
enum class TessalConversationFailureRoute;
struct TessalConversationFollowUpRequest;
class TessalWebAccessing;
struct TessalConversationInferenceSelection;

class TessalSendingModel : public QObject {
    Q_OBJECT
    // Which responses run, with a change signal of its own (never for a token).
    Q_PROPERTY(tessal::TessalForegroundRunState* run READ run CONSTANT)
public:
    using Interactions = TessalConversationInteractions<TessalAgentQuestionPort>;

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        TessalStatusLines* statusLines = nullptr;
        // The reply's end writes the history on a worker through it.
        TessalHistorySaves* history = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalForegroundRunState* run = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalLinkedChats* linkedChats = nullptr;
        std::shared_ptr<TessalConversationFollowUpRequests> followUpQuestions;
        TessalConversationMessagesModel* selectedMessages = nullptr;
        // Every write of a response's message and its one change notice.
        TessalResponseWriter* writer = nullptr;
        // The send gate; a new chat held in Chat for background work returns to Work once
        // that work ended.
        TessalConversationsModel* conversations = nullptr;
        // Skills a prompt's load installed are announced through it.
        TessalIntegrations* integrations = nullptr;
        TessalAgentRequestsModel* agentRequests = nullptr;
        TessalQueueModel* queue = nullptr;
        TessalVoiceModel* voice = nullptr;
        std::shared_ptr<TessalVoiceTurns> voiceTurns;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalBalancesModel* connectionBalances = nullptr;
        TessalWorkspaceInspectorState* inspector = nullptr;
        TessalWorkspaceState* workspaceState = nullptr;
        TessalComposerAttachmentState* composerAttachments = nullptr;
        MCPConnectionsModel* mcpConnections = nullptr;
        TessalAppNavigationState* appNavigation = nullptr;
        // The hand-off a reply may ask for, and the project a run works in.
        TessalHandoffModel* handoff = nullptr;
        TessalWorkspaceModel* workspace = nullptr;
        std::shared_ptr<Interactions> interactions;
        std::shared_ptr<UserDefaults> preferences;
        std::shared_ptr<TessalChromeBridgeClient> chromeBridge;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };

    TessalSendingModel(TessalSendingHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalForegroundRunState* run() const { return run_; }

    // Sends the draft: a hand-off request is routed, a queued message's edit is saved, a
    // draft behind a running reply is queued; otherwise a response starts and its run
    // leaves for the worker. Nothing when the gate is shut.
    Q_INVOKABLE void send();
    // One-shot: the next send that starts a response makes a plain request. A snapshot
    // offered for discussion sets it; a new chat, a chosen chat or a suggested question
    // taken into the draft clears it.
    bool forceChatNextSend() const { return forceChatNextSend_; }
    void setForceChatNextSend(bool force) { forceChatNextSend_ = force; }
    // Sends `prompt` as if typed, without the composer's field seeing it.
    void sendQueued(const std::string& prompt);
    // The text a send takes: a queued message's, or the draft.
    const std::string& sendDraft() const;
    // The draft as it would be sent, its task attachment's name, and its length check
    // with `fallback` as the text.
    std::string conversationDraftPrompt() const;
    std::optional<std::string> developmentTaskFilename(const std::string& prompt) const;
    std::optional<std::string> conversationPromptLengthError(const std::string& prompt,
                                                             const std::string& fallback) const;
    // The checks of the draft into a submission; none, with the reason in the error line,
    // when refused or queued.
    std::optional<TessalConversationSubmission> prepareConversationSubmission();
    // With `tellViews` false what the views show of the send (the cleared draft and status
    // line, an ordinary message's new rows) is left for the caller: send tells them once the
    // request has left (clearSentDraft, conversationChanged). With `chatRequest` the history
    // handed on holds only the turns a chat request's budget can reach (an agent run's and a
    // compaction's read the whole chat); the ordinary message's save is then also left to
    // the caller, once the request has left.
    std::optional<TessalStartedConversationResponse> beginConversationResponse(
        const TessalConversationSubmission& submission, bool tellViews = true, bool chatRequest = false);
    // The sent draft (unless a queued message was sent in its place) and the last status and
    // error go.
    void clearSentDraft();

    // A new chat's title from its first prompt: a linked chat's title with the rest of
    // the prompt, or the prompt's first characters.
    std::string initialConversationTitle(const std::string& prompt) const;

    // The user's stop of the foreground reply: its activity ends as stopped, a partial
    // reply is kept, the queue's delivery and a pending hand-off end.
    Q_INVOKABLE void stopGeneration();
    // A response from its first piece to its end (main thread). A token batch changes
    // only the message's text.
    void appendToken(std::string_view token, const Uuid& conversationID, const Uuid& messageID);
    void updateMessage(const Uuid& conversationID, const Uuid& messageID, const std::string& content);
    void recordActivity(const std::string& title, const std::optional<std::string>& detail, const Uuid& conversationID,
                        const Uuid& messageID);
    void finishResponseActivity(ResponseActivity::State state, const std::string& title,
                                const std::optional<std::string>& detail, const TessalResponseIdentity& response);
    // Ends the response in the foreground or the background.
    void finishConversationResponse(const TessalResponseIdentity& response, ResponseActivity::State state,
                                    const std::optional<std::string>& detail);
    void finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                          const std::optional<std::string>& detail);
    // The selected chat is left: its reply goes on in the background where it can, and
    // is stopped otherwise.
    void leaveForegroundConversation();
    void requestSuggestedQuestions(const std::shared_ptr<ModelProvider>& provider,
                                   TessalConversationFollowUpRequest request);
    // A run's end on the main thread: an agent run's result (the project's changes are
    // read first when `refreshFirst`), or a failure on `route`.
    void finishAgentRun(const TessalResponseIdentity& identity, const std::stop_token& token,
                        const DevelopmentResult& result, ComposerMode mode,
                        const std::shared_ptr<ModelProvider>& provider, const std::string& prompt, bool refreshFirst);
    void failConversationRun(const std::exception_ptr& failure, TessalConversationFailureRoute route,
                             const TessalResponseIdentity& response, const std::stop_token& token,
                             const std::optional<TessalConversationProjectRun>& project = std::nullopt);
    // Throws TessalSkillContextError when the skill context, the prompt, the system
    // prompt and the images exceed the chat's 24,000 bytes.
    static void validateSkillContext(const std::optional<std::string>& context, const std::string& prompt,
                                     std::size_t imageCount);
    // The agent's tools in the order it is offered them, and the part of the chat an
    // agent run takes along.
    static TessalAgentToolTable agentToolTable(const std::shared_ptr<TessalWebAccessing>& webAccess,
                                               const std::shared_ptr<TessalSkillResourceTools>& skills,
                                               const TessalAgentIntegrations& integrations = {});
    static std::string agentConversationContext(const TessalStartedConversationResponse& started);

    // The rendered-page reader of the main window, installed while it is shown (empty
    // otherwise); the chats' web evidence and the agent's page reading fall back on it.
    void setReadRenderedWebPage(TessalReadRenderedWebPage reader);
    const TessalReadRenderedWebPage& readRenderedWebPage() const { return readRenderedWebPage_; }

    // What a run's work on the generation's worker holds: the pipeline weakly, the main
    // thread and the foreground run.
    struct Run {
        QPointer<TessalSendingModel> pipeline;
        std::shared_ptr<MainExecutor> executor;
        std::weak_ptr<TessalForegroundRun> run;
    };
    // Whether the response still owns the run: not stopped, not quitting, still owned.
    bool isResponseCurrent(const TessalResponseIdentity& identity, const std::stop_token& token) const;
    // Runs `slice` on the main thread when the response is still current; false otherwise.
    static bool onMainIfCurrent(const Run& send, const TessalResponseIdentity& identity,
                                std::function<void(TessalSendingModel&)> slice);

    // The web evidence of a chat request, on the worker: a search or the prompt's links
    // read as pages, or a whole website crawled for an analysis. Throws
    // CancellationError when the response is no longer current.
    static std::string webContext(const Run& send, const std::string& prompt, const TessalResponseIdentity& identity);
    static TessalWebsiteAnalysis analyzeWebsite(const Run& send, const std::string& prompt,
                                                const TessalResponseIdentity& identity);

    // Compaction: the request of a /compact command; throws TessalCompactionError.
    TessalConversationCompactionRequest prepareCompaction(const TessalConversationCompactionCommand& command) const;
    // Stores the summary through the response's message; throws TessalCompactionError
    // (invalidSummary, saveFailed) or CancellationError.
    void saveCompaction(const std::string& text, const TessalResponseIdentity& response, bool limited);
    // The summary call on the worker, and its save in one main-thread slice.
    static void runCompaction(const Run& send, const TessalConversationCompactionSubmission& compaction,
                              const TessalResponseIdentity& identity,
                              const TessalConversationInferenceSelection& inference);

private:
    // Queues `slice` for the main thread without waiting; it runs only if the response is
    // still current then.
    static void postIfCurrent(const Run& send, const TessalResponseIdentity& identity,
                              std::function<void(TessalSendingModel&)> slice);
    static void runSendOperation(const Run& send, const TessalStartedConversationResponse& started,
                                 const TessalConversationSubmission& submission,
                                 const TessalConversationInferenceSelection& inference, ComposerMode mode,
                                 const TessalShownText& location, const std::optional<std::vector<LocalModel>>& models,
                                 const std::shared_ptr<ProjectWorkspace>& workspace,
                                 const std::optional<TessalConversationProjectRun>& agentRun,
                                 TessalAssistantRequestKind requestKind);
    static void runChatResponse(const Run& send, const TessalStartedConversationResponse& started,
                                const std::string& prompt, const std::shared_ptr<ProjectWorkspace>& workspace,
                                const TessalConversationInferenceSelection& inference, ComposerMode mode,
                                const TessalShownText& location, TessalAssistantRequestKind requestKind);
    static void runAgentRoute(const Run& send, const TessalStartedConversationResponse& started,
                              const TessalConversationSubmission& submission,
                              const TessalConversationInferenceSelection& inference, ComposerMode mode,
                              const TessalConversationProjectRun& project);
    static std::string streamConversationReply(const Run& send, ModelProvider& provider,
                                               const TessalChatInferenceRequest& request,
                                               const TessalResponseIdentity& identity);

    struct WebLookup {
        std::shared_ptr<TessalWebAccessing> access;
        TessalReadRenderedWebPage rendered;
        bool scheduled = false;
    };
    static WebLookup beginWebLookup(const Run& send, const TessalResponseIdentity& identity, const std::string& title,
                                    const std::optional<std::string>& detail);
    // Records the line (none for an empty title).
    static void recordWebActivity(const Run& send, const TessalResponseIdentity& identity, const std::string& title,
                                  const std::optional<std::string>& detail);
    static TessalWebPage readWebPage(const Run& send, const TessalResponseIdentity& identity, const WebLookup& lookup,
                                     const std::string& url, bool mayRender,
                                     const std::optional<TessalWebsiteScope>& scope);
    std::optional<std::string> linkedChatTitle(const Uuid& id) const;

    TessalSendingHost& host_;
    const TessalScheduledRunState* scheduledRun_ = nullptr;
    std::shared_ptr<MainExecutor> executor_;
    TessalChatList* chats_ = nullptr;
    TessalQuitState* quitState_ = nullptr;
    TessalStatusLines* statusLines_ = nullptr;
    TessalHistorySaves* history_ = nullptr;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalForegroundRunState* run_ = nullptr;
    TessalComposerModel* composer_ = nullptr;
    TessalAgentToolsModel* computerWork_ = nullptr;
    TessalLinkedChats* linkedChats_ = nullptr;
    std::shared_ptr<TessalConversationFollowUpRequests> followUpQuestions_;
    TessalConversationMessagesModel* selectedMessages_ = nullptr;
    TessalResponseWriter* writer_ = nullptr;
    TessalConversationsModel* conversations_ = nullptr;
    TessalIntegrations* integrations_ = nullptr;
    TessalAgentRequestsModel* agentRequests_ = nullptr;
    TessalQueueModel* queue_ = nullptr;
    TessalVoiceModel* voice_ = nullptr;
    std::shared_ptr<TessalVoiceTurns> voiceTurns_;
    TessalModelSelectionModel* modelSelection_ = nullptr;
    TessalBalancesModel* connectionBalances_ = nullptr;
    TessalWorkspaceInspectorState* inspector_ = nullptr;
    TessalWorkspaceState* workspaceState_ = nullptr;
    TessalComposerAttachmentState* composerAttachments_ = nullptr;
    MCPConnectionsModel* mcpConnections_ = nullptr;
    TessalAppNavigationState* appNavigation_ = nullptr;
    TessalHandoffModel* handoff_ = nullptr;
    TessalWorkspaceModel* workspace_ = nullptr;
    std::shared_ptr<Interactions> interactions_;
    std::shared_ptr<UserDefaults> preferences_;
    std::shared_ptr<TessalChromeBridgeClient> chromeBridge_;
    bool forceChatNextSend_ = false;
    // The text the send takes instead of the draft while a queued message goes out.
    std::optional<std::string> promptOverride_;
    TessalReadRenderedWebPage readRenderedWebPage_;
};

}  // namespace tessal
