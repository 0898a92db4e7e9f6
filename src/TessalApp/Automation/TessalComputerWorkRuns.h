#pragma once

// The agent's desktop tools and computer work handed to the automation centre: the run
// of one agent response, tied to that response by the run check; the screenshots it
// stores in the reply; and the chat message that mirrors the centre's progress until the
// work ends. Main thread only.

#include <QObject>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/Uuid.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Automation/TessalComputerWorkHost.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class TessalScheduledRunState;

class MainExecutor;
class MCPConnectionsModel;
class TessalAgentRequestsModel;
class TessalAppNavigationState;
class TessalChatList;
class TessalAttachmentsModel;
class TessalForegroundRun;
class TessalModelSelectionModel;
class TessalQuitState;
class TessalResponseWriter;
class TessalStatusLines;
class TessalVoiceModel;
struct TessalImageAttachment;
struct TessalMacWorkContext;
struct TessalMacWorkRun;

class TessalComputerWorkRuns : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalAgentToolsModel* computerWork = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalVoiceModel* voice = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalAgentRequestsModel* agentRequests = nullptr;
        MCPConnectionsModel* mcpConnections = nullptr;
        TessalAttachmentsModel* attachments = nullptr;
        // The reply the work is mirrored into.
        TessalResponseWriter* writer = nullptr;
        // Whether a scheduled task's run executes; always the application's one value.
        const TessalScheduledRunState& scheduledRun;
    };
    TessalComputerWorkRuns(TessalComputerWorkHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // The desktop tools of one agent response, each step checked against that response.
    TessalMacWorkRun makeMacWorkRun(const TessalMacWorkContext& context, const TessalResponseIdentity& response,
                                    std::stop_token cancel);
    // Hands the response's request to the automation centre, or refuses it in the reply.
    void startComputerWork(const std::string& prompt, AgentEffort effort, const TessalResponseIdentity& response);
    bool canStartAgentGoal(const Uuid& id) const;
    void agentGoalStarted(const Uuid& id);
    // Mirrors the centre's state and trace into the goal's reply; `finished` ends the work.
    void reportAgentProgress(const Uuid& requestID, const std::string& state, const std::vector<std::string>& trace,
                             bool finished);
    // A last report of `goal` that ends it (stop and quit paths).
    void reportAgentProgress(const PendingAgentGoal& goal, const std::string& state);
    void finishComputerActivity(const Uuid& requestID, ResponseActivity::State state);
    void stopComputerWork();
    static std::string computerWorkText(const std::string& state, const std::vector<std::string>& trace);

private:
    bool isMacWorkResponseLive(const TessalResponseIdentity& response) const;
    void recordMacWorkScreenshot(const TessalImageAttachment& image, const TessalResponseIdentity& response);

    TessalComputerWorkHost& host_;
    Collaborators with_;
};

}  // namespace tessal
