#pragma once

// What the send pipeline needs of the rest of the application beyond its collaborators
// (the chats, the quit, the status lines): the chats' order and a new chat, whether a
// scheduled task runs, the send gate, the web, and what the other features give a run (a
// hand-off, the desktop work, the project's events and folders) and do when it ends.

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
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"
#include "TessalApp/Handoff/TessalChatHandoffRecords.h"
#include "TessalApp/Handoff/TessalChatHandoffTools.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class DevelopmentWorkspace;
class TessalWebAccessing;
struct TessalLoadedSkillContext;
struct TessalSkillContextRequest;

class TessalSendingHost {
public:
    virtual ~TessalSendingHost() = default;

    virtual bool isRunningScheduledTask() const = 0;
    // One message's look changed: the selected chat's rows and any window showing it.
    virtual void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void sortConversationsNewestFirst() = 0;
    // A new chat goes first in the list and becomes the selected one.
    virtual void openNewChat(const Conversation& chat) = 0;
    virtual std::optional<std::string> sidebarActiveProjectPath() const = 0;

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

    // A new chat held in Chat for background work returns to Work once that work ended.
    virtual void releaseNewChatMode() = 0;

    // Read when a run starts: tests replace it after the model is built.
    virtual const std::shared_ptr<TessalWebAccessing>& webAccess() const = 0;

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
};

}  // namespace tessal
