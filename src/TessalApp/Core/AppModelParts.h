/*
 * Gives the application model, its hosts and its start and shut-down steps one table through which
 * they reach each other's sub-models. Shared and unique pointers keep their objects alive from
 * here, while the raw pointers own nothing and leave deletion to others. Every raw pointer begins
 * null, and most forwarding calls use theirs unchecked, so a sub-model must be in place before a
 * host call can reach it.
 */
#pragma once

// What the application model holds: the engine objects, the shared state and every
// feature's sub-model, in the order they are made (and, in reverse, gone). Private to
// Core/; the header names only what callers reach.

#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {

struct AppModel::Parts {
    // Start and shut-down assert that they run on this executor's thread. The keyring reader's
    // worker copies the pointer to post its reply back there.
    std::shared_ptr<MainExecutor> executor;
    std::shared_ptr<TessalAppSleeper> sleeper;
    std::shared_ptr<UserDefaults> preferences;

    TessalChatList* chats = nullptr;
    TessalQuitState* quitState = nullptr;
    TessalStatusLines* statusLines = nullptr;

    TessalAppNavigationState* appNavigation = nullptr;
    TessalWorkspaceState* workspaceState = nullptr;
    TessalWorkspaceInspectorState* inspector = nullptr;
    TessalProjectsModel* projects = nullptr;
    TessalWorkspaceModel* workspace = nullptr;
    TessalSidebarModel* sidebar = nullptr;
    TessalComposerModel* composer = nullptr;
    TessalComposerAttachmentState* composerAttachments = nullptr;
    TessalAttachmentsModel* attachments = nullptr;
    TessalComposerSkillsModel* composerSkills = nullptr;
    TessalSkillsPresentation* skills = nullptr;
    TessalIntegrations* integrations = nullptr;
    std::shared_ptr<TessalForegroundRun> foregroundRun;
    TessalSendingModel* sending = nullptr;
    std::shared_ptr<TessalConversationFollowUpRequests> followUpQuestions;
    std::shared_ptr<Interactions> interactions;
    TessalNotificationsModel* notifications = nullptr;
    TessalNotifications* notificationCentre = nullptr;
    TessalHandoffModel* chatHandoff = nullptr;
    TessalAgentToolsModel* computerWork = nullptr;
    TessalComputerWorkRuns* computerWorkRuns = nullptr;
    TessalAutomation* automation = nullptr;
    TessalModelSelectionModel* modelSelection = nullptr;
    TessalModelDownloads* modelDownloads = nullptr;
    // Null until the manager is built. The workspace's gate may ask earlier, so it tests this
    // pointer first.
    TessalModelManagerModel* modelManager = nullptr;
    TessalModelConnectionsModel* modelConnections = nullptr;
    TessalModelFeatureChecks* modelFeatureChecks = nullptr;
    TessalModelFeatureState* modelFeatures = nullptr;
    TessalBalancesModel* connectionBalances = nullptr;
    TessalLocalAuthenticationModel* localAuthentication = nullptr;
    TessalKeyBackupModel* keyBackup = nullptr;
    TessalModels* models = nullptr;
    MCPConnectionsModel* mcpConnections = nullptr;
    TessalScheduledTasksModel* scheduledTasks = nullptr;
    TessalScheduledRuns* scheduledRuns = nullptr;
    TessalSchedulesModel* schedules = nullptr;
    TessalVoiceModel* voice = nullptr;
    std::shared_ptr<TessalVoiceTurns> voiceTurns;
    std::shared_ptr<ModelCredentialStore> modelCredentialStore;
    std::shared_ptr<TessalModelCredentialReader> modelCredentialReader;
    std::shared_ptr<TessalKeyWorker> keyWorker;
    std::shared_ptr<TessalLocalCredentialBackup> credentialBackup;
    std::shared_ptr<LocalRuntimeManager> runtime;
    std::shared_ptr<TessalWebAccessing> webAccess;
    std::shared_ptr<TessalChromeBridgeClient> chromeBridge;
    // Turns true only when every awaited run has ended. If 200 polls of 10 ms (about 2 s) pass
    // first, it stays false and the shut-down goes on after a further 1.2 s pause.
    bool shutdownTasksSettled = false;
    // Shut-down takes the handle of the running attempt before it calls stop(), so that the
    // attempt can still be awaited.
    std::shared_ptr<TessalAppStartup> startup;
    // Called without a test for empty just before the last save, so it must be set before any
    // shut-down.
    std::function<void()> stopOwnedRuntime;
    std::function<bool()> startRuntime;
    std::function<bool()> engineExecutableFound;
    // Sending state.
    TessalConversationMessagesModel* selectedMessages = nullptr;
    TessalConversationWindowsModel* conversationWindows = nullptr;
    // The views of a message and the one writer of every response over them.
    std::unique_ptr<TessalShownMessages> shownMessages;
    // Declared after shownMessages, so it is destroyed first and the views outlive their writer.
    std::unique_ptr<TessalResponseWriter> responseWriter;
    TessalSideChatsModel* sideChats = nullptr;
    TessalQueueModel* queue = nullptr;
    TessalLinkedChats* linkedChats = nullptr;
    TessalAgentRequestsModel* agentRequests = nullptr;
    TessalActivityModel* activity = nullptr;
    TessalChatActionsState* chatActions = nullptr;
    TessalConversationsModel* conversationsModel = nullptr;
};

}  // namespace tessal
