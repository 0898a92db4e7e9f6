#pragma once

// The runs of scheduled tasks: whether a due task may start now, one run of a task in a
// new chat, the provider and the development agent of that run on its worker, its
// command reviews nobody watches, and its answer written back into the chat. The checks
// and every write run on the main thread; the worker reaches this model only through
// main-thread hops that check the run is still the scheduler's current one.

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/OneShotGate.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/Basics/TessalAgentToolTable.h"
#include "TessalApp/Schedules/TessalScheduledRunsHost.h"
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalCore/Agent/DevelopmentResult.h"

namespace tessal {

class MainExecutor;
class MCPConnectionsModel;
class ModelCredentialStore;
class ModelProvider;
class TessalAppNavigationState;
class TessalAppSleeper;
class TessalChatList;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalBalancesModel;
class TessalForegroundRun;
class TessalKeyWorker;
class TessalModelDownloads;
class TessalModelFeatureChecks;
class TessalModelSelectionModel;
class TessalQuitState;
class TessalResponseWriter;
class TessalScheduledRunState;
class TessalSidebarState;
class TessalVoiceModel;
class TessalWorkspaceState;
struct CommandApproval;
struct TessalAgentIntegrations;

class TessalScheduledRuns : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunningScheduledTask READ isRunningScheduledTask NOTIFY isRunningScheduledTaskChanged)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalAppSleeper> sleeper;
        // The chats a run writes its answer into (the next save copies them again).
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        TessalScheduledTasksModel* scheduledTasks = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalSidebarState* sidebar = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalModelDownloads* modelDownloads = nullptr;
        TessalVoiceModel* voice = nullptr;
        TessalBalancesModel* balances = nullptr;
        std::shared_ptr<TessalKeyWorker> keyWorker;
        std::shared_ptr<ModelCredentialStore> credentials;
        std::shared_ptr<TessalAgentRequestsModel::Interactions> interactions;
        // What an Agent or Plan run needs besides.
        TessalModelFeatureChecks* modelFeatureChecks = nullptr;
        MCPConnectionsModel* mcpConnections = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalAgentRequestsModel* agentRequests = nullptr;
        std::function<TessalAgentToolTable(const TessalAgentIntegrations&)> agentTools;
        // The reply's activity lines and the look of its end.
        TessalResponseWriter* writer = nullptr;
        // Whether a run executes, which these runs set; their own when not given.
        TessalScheduledRunState* running = nullptr;
    };
    // The scheduler's run gate and its execution are this model's from here on.
    TessalScheduledRuns(TessalScheduledRunsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    bool isRunningScheduledTask() const;
    // The announced value of it, which these runs set.
    TessalScheduledRunState* runningState() const { return with_.running; }
    // Nothing else runs, starts or loads that a run would disturb.
    bool canRunScheduledTask() const;
    // What a new task takes from the composer and the open project.
    TessalScheduledTaskContext newTaskContext() const;
    // The run that may put approvals up (its id is the generation its agent's hooks
    // carry), with its output chat.
    struct ReviewableRun {
        Uuid id;
        std::optional<Uuid> conversationID;
    };
    std::optional<ReviewableRun> reviewableRun() const;

    // The answer of a scheduled agent run with its command blocks.
    static std::string scheduledAnswer(const DevelopmentResult& result);
    // An approval of a scheduled run nobody answers within it is declined.
    static inline std::chrono::milliseconds scheduledReviewLimit = std::chrono::minutes(15);

signals:
    void isRunningScheduledTaskChanged();

private:
    struct Job;

    void runScheduledTask(const TessalScheduledTask& task, const TessalRunHandle& run,
                          TessalScheduledTasksModel::Finish finish);
    bool isScheduledRunCurrent(const Job& job) const;
    static void onScheduledMain(const Job& job, std::function<void(TessalScheduledRuns&)> slice);
    static std::shared_ptr<ModelProvider> scheduledProvider(const Job& job);
    static std::string runScheduledWork(const Job& job);
    static std::string runScheduledDevelopment(const Job& job, const std::shared_ptr<ModelProvider>& provider);
    void reviewScheduledCommand(const CommandApproval& approval, const TessalScheduledResponseIdentity& identity,
                                const TessalRunHandle& run, OneShotReply<bool> reply);
    TessalScheduledTaskRunResult finishScheduledResponse(const TessalScheduledResponseIdentity& identity,
                                                         const std::string& content,
                                                         TessalScheduledTaskRunResult result);
    void endScheduledRun(const std::optional<Uuid>& connectionID);
    void setRunningScheduledTask(bool running);

    TessalScheduledRunsHost& host_;
    Collaborators with_;
};

}  // namespace tessal
