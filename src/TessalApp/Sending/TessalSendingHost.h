#pragma once

// What the send pipeline needs of the rest of the application beyond its collaborators:
// a new chat with its selection, whether a scheduled task runs, the model's own seams
// (the hand-off diversion, the skills' loader, the web), and the computer work that a
// run starts and a stop ends.

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/Uuid.h"
#include "TessalApp/AgentTools/TessalMacWorkContext.h"
#include "TessalApp/AgentTools/TessalMacWorkRun.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class TessalWebAccessing;
struct TessalLoadedSkillContext;
struct TessalSkillContextRequest;

class TessalSendingHost {
public:
    virtual ~TessalSendingHost() = default;

    // A new chat goes first in the list and becomes the selected one.
    virtual void openNewChat(const Conversation& chat) = 0;

    // A send's hand-off request is routed instead of the send (true when it was).
    virtual bool routeChatHandoffIfRequested() = 0;
    // Loads the skills a prompt names, on the worker; empty: none are loaded.
    virtual std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillLoader() const = 0;
    // Read when a run starts: tests replace it after the model is built.
    virtual const std::shared_ptr<TessalWebAccessing>& webAccess() const = 0;

    // The desktop work a run hands over, its run for the agent's tools, and its stop at a
    // response's end or the user's stop (main thread).
    virtual void startComputerWork(const std::string& prompt, AgentEffort effort,
                                   const TessalResponseIdentity& response) = 0;
    virtual TessalMacWorkRun makeMacWorkRun(const TessalMacWorkContext& context, const TessalResponseIdentity& response,
                                            std::stop_token cancel) = 0;
    virtual void stopComputerWork() = 0;
};

}  // namespace tessal
