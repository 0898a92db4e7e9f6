#pragma once

// What the send pipeline needs of the rest of the application: the chats, the selection
// and their saves, whether it quits or a scheduled task runs, the send gate and the
// selected chat's mode rules, the web, the error and status lines, and what the other
// features give a run (a hand-off, the desktop work, the project's events and folders)
// and do when it ends.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/OneShotGate.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"
#include "TessalApp/AgentTools/TessalMacWorkContext.h"
#include "TessalApp/AgentTools/TessalMacWorkRun.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"
#include "TessalApp/Handoff/TessalChatHandoffRecords.h"
#include "TessalApp/Handoff/TessalChatHandoffTools.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class DevelopmentWorkspace;
class TessalChromeBridgeClient;
class TessalWebAccessing;
struct TessalLoadedSkillContext;
struct TessalSkillContextRequest;

class TessalSendingHost {
public:
    virtual ~TessalSendingHost() = default;

    virtual bool isQuitting() const = 0;
    // Requested with the quit: an agent run checks it before each model request.
    virtual std::stop_token quitToken() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    virtual const std::vector<Conversation>& chats() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual const Conversation* selectedConversation() const = 0;
    // The chat or message for writing (the next save copies the chat again), or null.
    virtual Conversation* conversation(const Uuid& id) = 0;
    virtual ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) = 0;
    // A message was added to or changed in the chat.
    virtual void conversationChanged(const Uuid& conversationID) = 0;
    // One message's look changed: the selected chat's rows and any window showing it.
    virtual void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void sortConversationsNewestFirst() = 0;
    // True when saved; a failure is in the error line.
    virtual bool saveHistory() = 0;
    // A new chat goes first in the list and becomes the selected one.
    virtual void openNewChat(const Conversation& chat) = 0;
    virtual std::optional<std::string> sidebarActiveProjectPath() const = 0;
    // Writes at most once per 250 ms, always the latest state.
    virtual void requestHistorySave() = 0;
    // Writes the chats as they are now, on a worker; ordered with every other save.
    virtual void saveHistoryInBackground() = 0;
    virtual void setStatusMessage(std::optional<TessalShownText> message) = 0;
    virtual void setWorkspaceError(std::optional<TessalWorkspaceError> error) = 0;
    virtual void setErrorMessage(std::optional<TessalShownText> message) = 0;

    // The send: a hand-off request is routed instead (true when it was), and the gate.
    virtual bool routeChatHandoffIfRequested() = 0;
    virtual bool canSend() const = 0;
    // One-shot: the next send that starts a response makes a plain request.
    virtual bool forceConversationNextSend() const = 0;
    virtual void setForceConversationNextSend(bool force) = 0;
    virtual std::optional<TessalChatHandoffIntent> chatHandoffIntent(std::string_view prompt) const = 0;
    // Loads the skills a prompt names, on the worker; empty: none are loaded.
    virtual std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillLoader() const = 0;
    virtual void announceInstalledSkills() = 0;

    // The selected chat: whether its mode is fixed, and which modes it may run in now.
    virtual bool isConversationModeLocked() const = 0;
    virtual bool isConversationModeCompatible(ComposerMode mode) const = 0;
    virtual bool canRunInSelectedConversation(ComposerMode mode) const = 0;
    // A new chat held in Chat for background work returns to Work once that work ended.
    virtual void releaseNewChatMode() = 0;

    virtual const std::shared_ptr<TessalWebAccessing>& webAccess() const = 0;
    virtual const std::shared_ptr<TessalChromeBridgeClient>& chromeBridge() const = 0;

    // What a run gets of the other features (main thread).
    virtual void startComputerWork(const std::string& prompt, AgentEffort effort,
                                   const TessalResponseIdentity& response) = 0;
    virtual TessalMacWorkRun makeMacWorkRun(const TessalMacWorkContext& context, const TessalResponseIdentity& response,
                                            std::stop_token cancel) = 0;
    virtual TessalChatHandoffToolContext chatHandoffToolContext(const TessalResponseIdentity& response) const = 0;
    virtual std::optional<TessalChatHandoffSelection> conversationMoveDestination(std::string_view prompt) const = 0;
    // Throws CancellationError when the response no longer owns the run.
    virtual DevelopmentExternalResult executeChatHandoffTool(const DevelopmentToolCall& call,
                                                             const TessalChatHandoffToolContext& context) = 0;
    virtual void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                        const Uuid& messageID) = 0;
    virtual void adoptCreatedProject(std::shared_ptr<DevelopmentWorkspace> workspace, const Uuid& generationID,
                                     const Uuid& conversationID, OneShotReply<std::monostate> reply) = 0;

    // What a response's end and the user's stop ask of other features: the handed-over
    // computer work stops; a reply that asked for a hand-off shows it (true when shown)
    // or drops it.
    virtual void stopComputerWork() = 0;
    virtual bool presentPendingChatHandoff(const Uuid& generationID, bool completed) = 0;
    virtual bool hasPendingChatHandoff(const Uuid& generationID) const = 0;
    virtual void dismissPendingChatHandoff(const Uuid& generationID) = 0;
    // Reads the project's changes again, then runs `done` (main thread); an agent run's
    // end shows what the run left behind first.
    virtual void refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>& project,
                                         const std::optional<std::filesystem::path>& expectedURL,
                                         std::function<void()> done) = 0;
    // A reply's suggested questions arrived: the composer's suggestion reads them.
    virtual void suggestedQuestionsChanged() = 0;
};

}  // namespace tessal
