/*
 * Turns what a feature asks through its host interface into a call on another sub-model, or on the
 * application model when the step spans several of them. Features thus work together without
 * holding each other: a request enters through an interface, passes one override and reaches the
 * sub-models in the application's parts, with the answer coming back the same way. The object
 * keeps no state besides its reference to the application, so what two features read through it is
 * the same shared state, such as the chat list and the selection. The parts have to be in place
 * before a feature makes its first call.
 */
#pragma once

// The application model as every feature's host: each host interface that a sub-model
// takes is implemented here once, over the application model's own state, so that the
// model itself keeps only what it builds and owns. Private to Core/; a feature reaches
// the application only through its own host interface.

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Core/AppModelParts.h"

namespace tessal {

// One object converts to each of the listed interfaces, so the same instance can be handed to
// every sub-model. Where two interfaces declare a method with the same signature, the single
// override here answers both; a change for one feature then changes the other too. As a nested
// class it may use the application model's private members, which is how the overrides reach its
// parts and its history.
class AppModel::Hosts final : public TessalComposerControlsHost,
                              public TessalAttachmentsHost,
                              public TessalVoiceTurnsHost,
                              public TessalIntegrationsHost,
                              public TessalLinkedChatsHost,
                              public TessalQueueHost,
                              public TessalAgentRequestsHost,
                              public TessalSideChatsHost,
                              public TessalChatActionsHost,
                              public TessalSchedulesHost,
                              public TessalScheduledRunsHost,
                              public TessalComputerWorkHost,
                              public TessalAutomationHost,
                              public TessalTaskOverviewHost,
                              public TessalWorkspacePanelHost,
                              public TessalModelsHost,
                              public TessalHandoffHost,
                              public TessalProjectsHost,
                              public TessalSidebarHost,
                              public TessalWorkspaceHost,
                              public TessalNotificationsHost,
                              public TessalConversationsHost,
                              public TessalConversationWindowsHost,
                              public TessalSendingHost,
                              public TessalHistorySavesHost {
public:
    // Only stores the reference, so it can run while the application model is still being built.
    // The forwarding methods read the parts at the time of the call and need them filled by then.
    explicit Hosts(AppModel& app) : app_(app) {}

    // Core/AppModelAgentRequestsHost.cpp.
    std::optional<TessalAgentRequestsHost::ScheduledRun> reviewableScheduledRun() const override;
    void hideScheduledTasks() override;
    std::optional<std::string> fallbackWorkspacePath() const override;

    // Core/AppModelAutomationHost.cpp.
    bool canStartAgentGoal(const Uuid& id) const override;
    // The goal calls down to finishComputerActivity go to the computer work's runs, not to the
    // automation model, so a goal's start, progress and end are recorded in one place.
    void agentGoalStarted(const Uuid& id) override;
    void reportAgentProgress(const Uuid& requestID, const std::string& state, const std::vector<std::string>& trace,
                             bool finished) override;
    void finishComputerActivity(const Uuid& requestID, ResponseActivity::State state) override;
    // Comes back round to this object: the application configures the model with its hosts as the
    // model's host, together with the model selection, downloads, computer work, foreground run
    // and chat actions. The hosts and those parts must therefore exist before a centre is bound.
    void bindAutomationModel(AutomationModel& model) override;

    // Core/AppModelChatActionsHost.cpp.
    bool canLeaveForegroundChat() const override;
    bool isSideChatAnswering(const Uuid& id) const override;
    bool isChatActiveInSidebar(const Uuid& id) const override;
    bool canOpenSideChatFrom(const Uuid& id) const override;
    bool canContinueChatElsewhere(const Uuid& id) const override;
    bool canScheduleChatNow(const Uuid& id) const override;
    void openChatHandoff(const Uuid& id) override;
    void continueChatIn(const Uuid& id, ComposerMode mode) override;
    void toggleSidebarItemPin(const SidebarItem& item) override;
    bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) override;
    bool moveSidebarItemTo(const SidebarItem& item, const std::optional<Uuid>& folderID) override;
    bool setChatUnreadMark(const Uuid& id, bool unread) override;
    void startNewChat() override;
    void selectChatWithProject(const Uuid& id) override;
    // False means that the chat is still in the list, at its old place. A caller should do the
    // rest of a removal, such as forgetSidebarChat, only after true.
    bool eraseChat(const Uuid& id) override;
    void forgetSidebarChat(const Uuid& id) override;
    void revealFolder(const std::string& folder) override;
    bool hasFolderEditor(const std::string& preferred) const override;
    void openFolderInEditor(const std::string& preferred, const std::string& folder,
                            std::function<void(std::string failure)> done) override;

    // Core/AppModelChats.cpp.
    void historyWritten() override;

    // Core/AppModelComposerControlsHost.cpp.
    TessalModelSelectionModel::KeyReader keyReader() override;
    // Shares its sub-model call with carryConnectionFeatures; here the updated connection is
    // passed along, there none is.
    void retainFeatureChecks(const TessalModelFeatureSelection& previous,
                             const ModelConnectionProfile& updated) override;
    // Worked out from the current draft on each call: the send pipeline first builds the draft's
    // prompt and then looks for a file name in it. Nothing is cached, so the answer follows the
    // draft.
    std::optional<std::string> draftTaskFilename() const override;

    // Core/AppModelComputerWorkHost.cpp.
    void finishQueuedMessageRun(bool automaticallyContinue) override;

    // Core/AppModelConversationWindowsHost.cpp.
    std::optional<Uuid> startSideChat(const Uuid& id) override;
    void closeSideChatWindow(const Uuid& id) override;

    // Core/AppModelConversationsHost.cpp.
    void leaveForegroundChat() override;
    bool canQueueFollowUp() const override;

    // Core/AppModelHandoffHost.cpp.
    bool canMoveChatToProject() const override;
    // The pointers do not own the chats. Inserting, withdrawing or erasing a chat edits the list,
    // so read them at once and ask again after such a change.
    std::vector<const Conversation*> allSidebarProjectChats(const std::string& path) const override;
    // Puts the chat at the front of the list, marks it for the next save and announces it at once.
    // It neither selects the chat nor asks for a save, and it does not look for a chat with the
    // same id.
    void insertChat(const Conversation& chat) override;
    // Passes on the chat actions' own answer, so the hand-off is held to the same gates as the
    // chat actions; an empty result has to be handled as well.
    std::optional<TessalChatActionAvailability> chatActionAvailability(const Uuid& id) const override;

    // Core/AppModelIntegrationsHost.cpp.
    bool responseIsOnScreen(const TessalResponseIdentity& response) const override;

    // Core/AppModelLinkedChatsHost.cpp.

    // Core/AppModelModelsHost.cpp.
    void startEngine(std::function<void()> done) override;
    // Takes done by value and moves it on, so a caller may pass a temporary. The same holds for
    // startEngine and the connection operations.
    void refreshInstalledModels(bool quiet, std::function<void()> done) override;
    bool periodicRefreshBlocked() const override;
    void verifySelectedModelFeatures() override;
    void retrySelectedModelFeatures() override;
    TessalModelFeatureReport selectedModelFeatures() const override;
    bool canChooseComposerMode(ComposerMode mode) const override;
    void chooseComposerMode(ComposerMode mode) override;
    void activateConnection(std::optional<Uuid> id, std::function<void()> done) override;
    void deleteConnection(Uuid id, std::function<void()> done) override;
    void endVoiceMode() override;
    bool hasProjectFolder() const override;
    void synchronizeLocalCredentials() override;
    void checkConnectionFeatures(std::shared_ptr<ModelProvider> provider, TessalModelFeatureSelection selection,
                                 std::stop_token stop,
                                 std::function<void(std::optional<TessalNativeToolVerification>)> done) override;
    void carryConnectionFeatures(const TessalModelFeatureSelection& source) override;
    TessalModelFeatureReport connectionFeatureReport(const ModelConnectionProfile& connection,
                                                     const LocalModel& model) const override;

    // Core/AppModelNotificationsHost.cpp.
    bool ownsInteractiveWorkResponse(const TessalResponseIdentity& response) const override;
    bool isLiveResponse(const TessalNotificationResponseID& id) const override;
    void openActivityPanel(const Uuid& conversationID, const Uuid& messageID) override;
    bool canOpenSideChatInMain(const Uuid& id) const override;

    // Core/AppModelProjectsHost.cpp.
    void openChosenProjectFolder(const std::filesystem::path& folder) override;
    void loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) override;
    bool canEditProjectSourceFolders(const std::string& projectPath) const override;
    bool canChangeProjectApprovalMode() const override;
    void applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) override;

    // Core/AppModelQueueHost.cpp.
    bool canAcceptCompactionCommand() const override;
    void sendQueued(const std::string& prompt) override;
    std::string draftPrompt() const override;
    std::optional<std::string> promptLengthError(const std::string& prompt, const std::string& fallback) const override;
    TessalSkillContextRequest skillContextRequest(const std::string& prompt, ComposerMode mode) const override;

    // Core/AppModelScheduledRunsHost.cpp.
    void registerSidebarChat(const Uuid& id) override;
    // Takes the chat out of the list, has the history forget it and then announces the change.
    // Unlike eraseChat it asks for no save and has no way back, so it reports no result.
    void withdrawChat(const Uuid& id) override;

    // Core/AppModelSendingHost.cpp.
    void openNewChat(const Conversation& chat) override;
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillLoader() const override;
    void announceInstalledSkills() override;
    bool isChatModeCompatible(ComposerMode mode) const override;
    void startComputerWork(const std::string& prompt, AgentEffort effort,
                           const TessalResponseIdentity& response) override;
    TessalMacWorkRun makeMacWorkRun(const TessalMacWorkContext& context, const TessalResponseIdentity& response,
                                    std::stop_token cancel) override;
    void stopComputerWork() override;
    void send() override;
    void stopGeneration() override;
    void finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                          const std::optional<std::string>& detail) override;
    // A reference, where draftPrompt returns a string of its own. Copy it before anything that may
    // change or clear the draft, as selecting another chat does.
    const std::string& sendDraft() const override;

    // Core/AppModelSideChatsHost.cpp.
    void insertChatBeforeSave(const Conversation& chat) override;

    // Core/AppModelTaskOverviewHost.cpp.
    void openProjectFile(const std::string& path) override;
    // An overload of the two-argument openActivityPanel, not a default argument of it. The number
    // of arguments picks the override, so a caller without a subagent passes an empty optional to
    // reach this one.
    void openActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                           const std::optional<Uuid>& subagentID) override;

    // Core/AppModelWorkspaceHost.cpp.
    void initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) override;
    bool selectedProjectBindingMatches() const override;
    bool selectedProjectSourceFolderIsAttached() const override;
    void clearWorkspace() override;
    Uuid prepareWorkspaceSelection(const std::filesystem::path& folder,
                                   const std::optional<std::string>& projectPath) override;
    void loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid> expectedConversationID,
                             std::optional<Uuid> expectedSelectionID, std::optional<std::string> projectPath,
                             std::function<void()> done) override;
    void refreshProject() override;
    bool isScheduledTaskExecuting() const override;
    bool canManageModelSelection() const override;

    // The application model's own operations, as every host names them (Core/AppModelHosts.cpp).
    void setSelectedChatID(std::optional<Uuid> id) override;
    // Takes the mode as an argument, so a feature can ask about a mode other than the composer's
    // present one; canSend has no such argument.
    bool canAcceptChatMessage(ComposerMode mode) const override;
    // Takes the id of a chat to leave out, so that a text which refers to its own chat does not
    // bring that chat in as context.
    std::optional<std::string> linkedChatContext(std::string_view text,
                                                 const Uuid& excludingConversationID) const override;
    // Switches the whole composer to another chat. The foreground chat is left and a queued
    // message's edit is cancelled before the selection changes; the mode, draft, attachments,
    // running reply and project follow afterwards, as they belong to the new chat. Without a
    // restored mode the composer falls back to agent. An empty id, a chat whose unread mark cannot
    // be cleared, or the chat already selected stops early, though the workspace is shown in each
    // case.
    void selectChatID(std::optional<Uuid> id, bool loadProject) override;
    bool canSend() const override;
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                const Uuid& messageID) override;
    const std::shared_ptr<TessalWebAccessing>& webAccess() const override;
    bool historyIsWritable() const override;
    bool isImportingAttachments() const override;
    // The send pipeline's chance to divert a message: the hand-off model decides, and the result
    // tells whether it took the request.
    bool routeChatHandoffIfRequested() override;

private:
    // Not owned: the application model must outlive this object and every feature that holds it as
    // a host. Constness stops at the reference, so a const override could still change the
    // application; keep the queries free of side effects by hand.
    AppModel& app_;
};

}  // namespace tessal
