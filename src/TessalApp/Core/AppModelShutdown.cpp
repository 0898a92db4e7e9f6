#include <QPointer>

#include "Platform/MainExecutor.h"
#include "Platform/StoreWrites.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Core/AppModelParts.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Runs that were stopped end within milliseconds: they are looked at this often, for at
// most the two seconds the wait always allowed them.
constexpr std::chrono::milliseconds kSettlePollInterval{10};
constexpr int kMaximumSettlePolls = 200;
// Runs still going after that are given this much longer before the history is saved
// without them.
constexpr std::chrono::milliseconds kFinalPause{1200};

}  // namespace

void AppModel::shutdownAsync(std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*parts_->executor);
    if (parts_->quitState->isQuitting()) return;
    parts_->quitState->beginQuit();

    std::vector<TessalRunHandle> awaited;
    auto remember = [&awaited](const std::optional<TessalRunHandle>& task) {
        if (task) awaited.push_back(*task);
    };
    remember(parts_->startup->attempt());
    parts_->startup->stop();
    remember(parts_->localAuthentication->task());
    parts_->localAuthentication->stop();
    parts_->connectionBalances->shutdown(false);
    const auto sideChatTasks = stopSideChatsForShutdown();

    const std::string stoppedTitle = TessalAppText::string("statusStoppedOnQuit", "Stopped when Tessal quit");
    const std::string developmentText = TessalAppText::string(
        "statusDevelopmentStoppedOnQuit",
        "Development stopped when Tessal quit. Completed edits remain on disk; review them before continuing.");
    for (const auto& identity : parts_->foregroundRun->backgroundResponseIdentities())
        finishStoppedResponse(
            identity, stoppedTitle,
            parts_->foregroundRun->steering(identity) ? std::optional(developmentText) : std::nullopt);

    parts_->composerAttachments->resetScreenshotDraft();
    parts_->composerAttachments->resetFolderAttachmentDraft();
    parts_->agentRequests->cancelPendingUserInput(std::nullopt);
    parts_->voice->end(false);
    parts_->voice->clearGenerationID();
    parts_->queue->stopQueuedMessageDelivery();
    parts_->scheduledTasks->shutdown();
    parts_->mcpConnections->shutdown();
    remember(parts_->modelFeatures->verificationTask());
    // Its request may still be reading a reply: awaited, as every worker stopped here is.
    remember(parts_->followUpQuestions->cancel());
    parts_->modelSelection->stop();
    parts_->modelFeatures->cancelVerification();
    remember(parts_->modelDownloads->stop());
    parts_->interactions->respondToCommandApproval(false, std::nullopt);
    if (const auto active = parts_->foregroundRun->activeResponse())
        finishStoppedResponse(*active, stoppedTitle,
                              parts_->foregroundRun->isDeveloping() ? std::optional(developmentText) : std::nullopt);

    if (parts_->computerWork->stopAutomation) parts_->computerWork->stopAutomation();
    parts_->computerWork->clearOverlay();
    if (const auto goal = parts_->computerWork->agentConversation)
        parts_->computerWorkRuns->reportAgentProgress(
            *goal, TessalAppText::string("statusComputerWorkStoppedOnQuit", "Computer work stopped when Tessal quit."));
    parts_->computerWork->setPendingAgentGoal(std::nullopt);

    const auto runTasks = parts_->foregroundRun->shutdown();
    awaited.insert(awaited.end(), runTasks.begin(), runTasks.end());
    awaited.insert(awaited.end(), sideChatTasks.begin(), sideChatTasks.end());
    remember(parts_->scheduledTasks->execution());
    if (auto seeding = history_->stopSeeding()) awaited.push_back(*seeding);
    settleAfterShutdown(std::move(awaited), 0, std::move(done));
}

// Runs that have all ended are not waited for: the shut-down goes on once the main
// thread has handled what they left queued for it (a reply's last piece among it), so
// that the saved history holds it.
void AppModel::settleAfterShutdown(std::vector<TessalRunHandle> tasks, int polls, std::function<void()> done) {
    QPointer<AppModel> weak(this);
    if (std::all_of(tasks.begin(), tasks.end(), [](const TessalRunHandle& task) { return task.isDone(); })) {
        parts_->shutdownTasksSettled = true;
        parts_->sleeper->after(std::chrono::milliseconds(0), [weak, done = std::move(done)]() mutable {
            if (weak) weak->finishShutdown(std::move(done));
        });
        return;
    }
    if (polls < kMaximumSettlePolls) {
        parts_->sleeper->after(kSettlePollInterval,
                               [weak, tasks = std::move(tasks), polls, done = std::move(done)]() mutable {
                                   if (weak) weak->settleAfterShutdown(std::move(tasks), polls + 1, std::move(done));
                               });
        return;
    }
    parts_->sleeper->after(kFinalPause, [weak, done = std::move(done)]() mutable {
        if (weak) weak->finishShutdown(std::move(done));
    });
}

void AppModel::finishShutdown(std::function<void()> done) {
    parts_->stopOwnedRuntime();
    // The last save, after every other: the process ends once it is written, and once the
    // small stores (the settings, the sidebar) have written theirs.
    QPointer<AppModel> weak(this);
    history_->saveAtQuit([weak, done = std::move(done)]() mutable {
        if (!weak) return done();
        weak->leaveOnceWritten(std::move(done));
    });
}

// A change made while the last writes run starts a write of its own: the process ends
// only once the history and the small stores have none left.
void AppModel::leaveOnceWritten(std::function<void()> done) {
    QPointer<AppModel> weak(this);
    store_writes::afterPending([weak, executor = parts_->executor, done = std::move(done)]() mutable {
        executor->post([weak, done = std::move(done)]() mutable {
            if (!weak) return done();
            if (weak->history_->writesInFlight() > 0 || !store_writes::idle())
                return weak->history_->afterWrites([weak, done = std::move(done)]() mutable {
                    if (!weak) return done();
                    weak->leaveOnceWritten(std::move(done));
                });
            done();
        });
    });
}

}  // namespace tessal
