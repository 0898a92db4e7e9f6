#include <QPointer>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

constexpr std::chrono::milliseconds kSettlePollInterval{100};
constexpr int kMaximumSettlePolls = 20;
constexpr std::chrono::milliseconds kFinalPause{1200};

}  // namespace

void AppModel::shutdownAsync(std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (quitState_->isQuitting()) return;
    quitState_->beginQuit();

    std::vector<TessalRunHandle> awaited;
    auto remember = [&awaited](const std::optional<TessalRunHandle>& task) {
        if (task) awaited.push_back(*task);
    };
    remember(startup_->attempt());
    startup_->stop();
    remember(localAuthentication_->task());
    localAuthentication_->stop();
    connectionBalances_->shutdown(false);
    const auto sideChatTasks = stopSideChatsForShutdown();

    const std::string stoppedTitle = TessalAppText::string("statusStoppedOnQuit", "Stopped when Tessal quit");
    const std::string developmentText = TessalAppText::string(
        "statusDevelopmentStoppedOnQuit",
        "Development stopped when Tessal quit. Completed edits remain on disk; review them before continuing.");
    for (const auto& identity : foregroundRun_->backgroundResponseIdentities())
        finishStoppedResponse(identity, stoppedTitle,
                              foregroundRun_->steering(identity) ? std::optional(developmentText) : std::nullopt);

    composerAttachments_->resetScreenshotDraft();
    composerAttachments_->resetFolderAttachmentDraft();
    agentRequests_->cancelPendingUserInput(std::nullopt);
    voice_->end(false);
    voice_->clearGenerationID();
    queue_->stopQueuedMessageDelivery();
    scheduledTasks_->shutdown();
    mcpConnections_->shutdown();
    remember(modelFeatures_->verificationTask());
    // Its request may still be reading a reply: awaited, as every worker stopped here is.
    remember(followUpQuestions_->cancel());
    modelSelection_->stop();
    modelFeatures_->cancelVerification();
    remember(modelDownloads_->stop());
    interactions_->respondToCommandApproval(false, std::nullopt);
    if (const auto active = foregroundRun_->activeResponse())
        finishStoppedResponse(*active, stoppedTitle,
                              foregroundRun_->isDeveloping() ? std::optional(developmentText) : std::nullopt);

    if (computerWork_->stopAutomation) computerWork_->stopAutomation();
    computerWork_->clearOverlay();
    if (const auto goal = computerWork_->agentConversation)
        computerWorkRuns_->reportAgentProgress(
            *goal, TessalAppText::string("statusComputerWorkStoppedOnQuit", "Computer work stopped when Tessal quit."));
    computerWork_->setPendingAgentGoal(std::nullopt);

    const auto runTasks = foregroundRun_->shutdown();
    awaited.insert(awaited.end(), runTasks.begin(), runTasks.end());
    awaited.insert(awaited.end(), sideChatTasks.begin(), sideChatTasks.end());
    remember(scheduledTasks_->execution());
    if (auto seeding = history_->stopSeeding()) awaited.push_back(*seeding);
    settleAfterShutdown(std::move(awaited), 0, std::move(done));
}

// The settle check stands for a task that awaits every remembered one; it is looked at
// first before any poll, so even work that already ended costs one interval.
void AppModel::settleAfterShutdown(std::vector<TessalRunHandle> tasks, int polls, std::function<void()> done) {
    if (!shutdownTasksSettled_ && polls < kMaximumSettlePolls) {
        QPointer<AppModel> weak(this);
        sleeper_->after(kSettlePollInterval, [weak, tasks = std::move(tasks), polls, done = std::move(done)]() mutable {
            if (!weak) return;
            if (std::all_of(tasks.begin(), tasks.end(), [](const TessalRunHandle& task) { return task.isDone(); }))
                weak->shutdownTasksSettled_ = true;
            weak->settleAfterShutdown(std::move(tasks), polls + 1, std::move(done));
        });
        return;
    }
    QPointer<AppModel> weak(this);
    sleeper_->after(kFinalPause, [weak, done = std::move(done)]() mutable {
        if (weak) weak->finishShutdown(std::move(done));
    });
}

void AppModel::finishShutdown(std::function<void()> done) {
    stopOwnedRuntime_();
    saveHistory();
    done();
}

}  // namespace tessal
