// One run of a scheduled task in a new chat. The checks and every write run on the main
// thread; the provider's model list, the project summary and the answer run on the run's
// worker, which reaches the model only through main-thread hops that check the run is
// current.

#include "TessalApp/Schedules/TessalScheduledRuns.h"

#include <QPointer>
#include <QQmlEngine>
#include <algorithm>
#include <filesystem>

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Providers/TessalChatInference.h"
#include "Platform/HttpClient.h"
#include "Platform/MainExecutor.h"
#include "Platform/OneShotGate.h"
#include "Platform/Task.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Schedules/TessalScheduledRunJob.h"
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal {

namespace {

// Both sides are standardized first, so two spellings that standardize alike count as one folder;
// comparing raw strings could reject a folder that is still attached.
bool isSameFolder(const std::string& a, const std::string& b) {
    return sidebar_text::standardizedPath(a) == sidebar_text::standardizedPath(b);
}

// Tells a stop from a real failure. A stop arrives in two shapes: the cancellation that
// isCancellation knows, or an HttpError of kind cancelled. Any other exception ends in the
// catch-all and counts as a failure.
bool isStop(const std::exception_ptr& failure) {
    if (isCancellation(failure)) return true;
    try {
        // Rethrowing is the way to reach the typed error inside the pointer; the null test is
        // needed because rethrowing a null exception_ptr is undefined.
        if (failure) std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        return error.kind() == HttpError::Kind::cancelled;
    } catch (...) {
    }
    return false;
}

}  // namespace

// Of the raw pointers only `running` gets a substitute here; scheduledTasks is dereferenced at
// once, so it must be set.
TessalScheduledRuns::TessalScheduledRuns(TessalScheduledRunsHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {
    // The substitute is a child of this object and dies with it, while a state passed in stays the
    // caller's. It has to exist before the connect below uses it as sender.
    if (!with_.running) with_.running = new TessalScheduledRunState(this);
    connect(with_.running, &TessalScheduledRunState::changed, this,
            &TessalScheduledRuns::isRunningScheduledTaskChanged);
    // The scheduler keeps these two callbacks and may outlive this object. The QPointer turns null
    // on destruction, so a late gate call answers false instead of touching a dead model.
    QPointer<TessalScheduledRuns> weak(this);
    with_.scheduledTasks->canRun = [weak] { return weak && weak->canRunScheduledTask(); };
    with_.scheduledTasks->execute = [weak](const TessalScheduledTask& task, const TessalRunHandle& run,
                                           TessalScheduledTasksModel::Finish finish) {
        // Even without a model the run is marked done and finish is called, so the scheduler still
        // hears of an end.
        if (!weak) {
            run.markDone();
            finish({TessalScheduledTaskRunState::stopped, std::nullopt, std::nullopt});
            return;
        }
        weak->runScheduledTask(task, run, std::move(finish));
    };
}

// Every condition must hold. Testing isRunningScheduledTask keeps scheduled runs to one at a time.
// runScheduledTask does not repeat this list, it looks again only at quitting and cancellation, so
// the gate has to be asked first.
bool TessalScheduledRuns::canRunScheduledTask() const {
    const auto& run = *with_.foregroundRun;
    return !with_.quitState->isQuitting() && !run.isGenerating() && !isRunningScheduledTask() &&
           run.backgroundResponseIdentities().empty() && !run.isStoppingDevelopment() &&
           !with_.computerWork->isComputerWorkActive() && !with_.computerWork->isPlanningControls() &&
           !with_.modelSelection->connectionOperationInProgress() && !with_.modelSelection->isStarting() &&
           !with_.modelDownloads->active() && !with_.workspace->isLoadingWorkspace() &&
           !with_.modelSelection->showsRefresh() && with_.voice->phase() == TessalVoicePhase::idle;
}

TessalScheduledTaskContext TessalScheduledRuns::newTaskContext() const {
    TessalScheduledTaskContext context;
    if (const auto& url = with_.workspace->workspaceURL()) context.workspacePath = url->string();
    // Uses the folder set just above when no project is selected; with neither, both paths stay
    // empty and the task runs without a folder.
    context.projectPath =
        with_.workspace->selectedProjectPath() ? with_.workspace->selectedProjectPath() : context.workspacePath;
    switch (with_.composer->mode()) {
        case ComposerMode::agent:
            context.mode = TessalScheduledTaskMode::agent;
            break;
        case ComposerMode::plan:
            context.mode = TessalScheduledTaskMode::plan;
            break;
        case ComposerMode::chat:
            context.mode = TessalScheduledTaskMode::chat;
            break;
    }
    context.model.connectionID = with_.modelSelection->activeConnectionID();
    context.model.model = with_.modelSelection->selectedModel();
    // Automatic choice is recorded only for the built-in connection, matching runScheduledWork,
    // which applies it only to a task without a connection ID.
    context.model.automaticallySelect =
        with_.modelSelection->isBuiltinConnection() && with_.modelSelection->automaticModelSelection();
    context.model.effort = with_.composer->effort();
    return context;
}

std::optional<TessalScheduledRuns::ReviewableRun> TessalScheduledRuns::reviewableRun() const {
    const auto run = with_.scheduledTasks->reviewableRun();
    if (!run) return std::nullopt;
    return ReviewableRun{run->id, run->output.conversationID};
}

bool TessalScheduledRuns::isRunningScheduledTask() const { return with_.running->isRunning(); }

// The flag lives in the shared state object; its changed signal comes back through the
// constructor's connect as isRunningScheduledTaskChanged.
void TessalScheduledRuns::setRunningScheduledTask(bool running) { with_.running->setRunning(running); }

// The main-thread half of a run: check, create and save the chat, attach it to the run, choose the
// provider, then start the worker. Each way out marks the run done and calls finish once. After
// the running flag is set, each early return must also call endScheduledRun, or the gate would
// stay shut.
void TessalScheduledRuns::runScheduledTask(const TessalScheduledTask& task, const TessalRunHandle& run,
                                           TessalScheduledTasksModel::Finish finish) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // Captures by reference, so it serves only the returns inside this call. It must not be used
    // once finish has been moved away for the worker.
    const auto end = [&run, &finish](TessalScheduledTaskRunResult result) {
        run.markDone();
        finish(std::move(result));
    };
    // lastRun carries the run's ID, which the identity below reads without another test, so a task
    // lacking it ends here. No chat exists yet, hence the empty conversation ID.
    if (with_.quitState->isQuitting() || run.isCancelled() || !task.progress.lastRun) {
        end({TessalScheduledTaskRunState::stopped, std::nullopt, std::nullopt});
        return;
    }
    const auto& context = task.definition.context;
    // A project of the sidebar runs only in one of its source folders.
    if (context.mode != TessalScheduledTaskMode::chat && context.projectPath) {
        const auto& organization = with_.sidebar->sidebarOrganization();
        const auto& projects = organization.allProjects();
        // A path that is not a sidebar project skips the folder check. For a project with source
        // folders /p/a and /p/b, a task in /p/a goes on, while one in /p/c, or with no folder at
        // all, fails before any chat is made.
        if (std::find(projects.begin(), projects.end(), sidebar_text::standardizedPath(*context.projectPath)) !=
            projects.end()) {
            const auto folders = organization.projectSourceFolders(*context.projectPath);
            const bool attached = context.workspacePath &&
                                  std::any_of(folders.begin(), folders.end(), [&context](const std::string& folder) {
                                      return isSameFolder(folder, *context.workspacePath);
                                  });
            if (!attached) {
                end({TessalScheduledTaskRunState::failed, std::nullopt,
                     TessalScheduledTaskLabels::sourceFolderRemoved()});
                return;
            }
        }
    }
    setRunningScheduledTask(true);

    const Date now = Date::now();
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = task.definition.title;
    chat.updatedAt = now;
    chat.workspacePath = context.workspacePath;
    chat.projectPath = context.projectPath ? context.projectPath : context.workspacePath;
    chat.mode = std::string(toRaw(context.mode == TessalScheduledTaskMode::agent  ? ComposerMode::agent
                                  : context.mode == TessalScheduledTaskMode::plan ? ComposerMode::plan
                                                                                  : ComposerMode::chat));
    // Gives the empty reply a status line to show while the worker is busy;
    // finishScheduledResponse adds the last line and closes the activity.
    ResponseActivity activity(now);
    activity.record(TessalAppText::string("preparingScheduled", "Preparing scheduled task"), std::nullopt,
                    ResponseActivity::Entry::Kind::status, now);
    // The order matters: runScheduledWork takes the first message as the prompt, and the identity
    // below takes the last one's ID as the reply to fill in.
    chat.messages.emplace_back(Uuid::random(), TessalChatMessageRole::user, task.definition.prompt);
    chat.messages.emplace_back(Uuid::random(), TessalChatMessageRole::assistant, std::string(), std::move(activity));
    const TessalScheduledResponseIdentity identity{chat.id, chat.messages.back().id, task.progress.lastRun->id};
    host_.insertChat(chat);

    // A chat that could not be saved is withdrawn before it gets a sidebar entry, and the result
    // names no conversation.
    if (!with_.chats->save()) {
        host_.withdrawChat(identity.conversationID);
        endScheduledRun(context.model.connectionID);
        end({TessalScheduledTaskRunState::failed, std::nullopt,
             TessalScheduledExecutionError(TessalScheduledExecutionError::Kind::historyUnavailable).message()});
        return;
    }
    host_.registerSidebarChat(identity.conversationID);
    // By now the chat is saved and listed, so a failure here keeps it: its reply is filled with
    // the error text and the result points to it.
    if (!with_.scheduledTasks->attachConversation(identity.conversationID, identity.runID)) {
        const std::string text = TessalScheduledTaskLabels::storageSaveFailed();
        auto result = finishScheduledResponse(identity, text,
                                              {TessalScheduledTaskRunState::failed, identity.conversationID, text});
        endScheduledRun(context.model.connectionID);
        end(std::move(result));
        return;
    }

    // The values follow the field order of Job. The approval mode is read once here, so changing
    // the setting later does not affect this run.
    Job job{QPointer<TessalScheduledRuns>(this),
            with_.executor,
            with_.keyWorker,
            with_.credentials,
            task,
            identity,
            run,
            nullptr,
            std::nullopt,
            with_.interactions->projectApprovalMode()};
    // Three cases: no connection ID takes the built-in client; the active connection reuses its
    // configured client; any other leaves the provider null and copies the profile. With A active
    // and a task on B, job.profile becomes B and the worker reads its key. If B no longer exists
    // both stay empty, and scheduledProvider throws connectionMissing.
    const auto& selection = context.model;
    const auto& models = *with_.modelSelection;
    if (!selection.connectionID)
        job.provider = models.builtinClient();
    else if (selection.connectionID == models.activeConnectionID() && models.configuredInferenceClient())
        job.provider = models.configuredInferenceClient();
    else
        for (const auto& profile : models.connectionProfiles())
            if (profile.id == *selection.connectionID) job.profile = profile;

    // Both the worker's closure and the one posted to the main thread need the callback, so they
    // share one holder.
    auto shared = std::make_shared<TessalScheduledTasksModel::Finish>(std::move(finish));
    startDetachedWork(run.token(), [job, shared] {
        TessalScheduledTaskRunResult outcome;
        std::string answer;
        std::exception_ptr failure;
        try {
            answer = runScheduledWork(job);
            // A stop that arrives after the answer is complete still counts: this throws inside
            // the try and the answer is dropped.
            task::checkCancellation();
        } catch (...) {
            // Nothing may escape the worker; the exception is kept and turned into text on the
            // main thread.
            failure = std::current_exception();
        }
        // The token is asked first, so an error that merely follows from a stop, such as a broken
        // request, is reported as stopped and not as failed.
        const bool stopped = job.run.isCancelled() || isStop(failure);
        // A plain post, not onScheduledMain: that hop refuses a run that is no longer current,
        // while the outcome of a stopped run must still be delivered.
        job.executor->post([job, shared, answer, failure, stopped] {
            TessalScheduledTaskRunResult result{TessalScheduledTaskRunState::completed, job.identity.conversationID,
                                                TessalScheduledTaskLabels::completed()};
            std::string content = answer;
            if (stopped) {
                content = TessalScheduledTaskLabels::stopped();
                result = {TessalScheduledTaskRunState::stopped, job.identity.conversationID, content};
            } else if (failure) {
                content = TessalScheduledTaskErrorMessage::message(failure);
                result = {TessalScheduledTaskRunState::failed, job.identity.conversationID, content};
            }
            // If the model is gone the chat stays as it was, but finish is still called. Otherwise
            // the reply is written first, then the running flag drops, and only then does the
            // scheduler hear, so its gate no longer sees this run.
            if (job.model) {
                result = job.model->finishScheduledResponse(job.identity, content, std::move(result));
                job.model->endScheduledRun(job.task.definition.context.model.connectionID);
            }
            (*shared)(std::move(result));
        });
        // Comes after the result is queued; the main-thread part may still be pending at this
        // point.
        job.run.markDone();
    });
}

// The task ID alone is not enough, since the same task can run again; the run ID tells an earlier
// run from the present one.
bool TessalScheduledRuns::isScheduledRunCurrent(const Job& job) const {
    if (with_.quitState->isQuitting() || job.run.isCancelled()) return false;
    if (with_.scheduledTasks->activeTaskID() != job.task.id) return false;
    const auto run = with_.scheduledTasks->reviewableRun();
    return run && run->id == job.identity.runID;
}

// The worker waits for the returned bool, which is why slices can fill its locals by reference. A
// refused slice becomes a CancellationError, which ends the run as stopped. The model is tested
// inside the hop, on the thread it belongs to.
void TessalScheduledRuns::onScheduledMain(const Job& job, std::function<void(TessalScheduledRuns&)> slice) {
    const bool current = callOnMain<bool>(*job.executor, job.run.token(), [&job, slice = std::move(slice)] {
        if (!job.model || !job.model->isScheduledRunCurrent(job)) return false;
        slice(*job.model);
        return true;
    });
    if (!current) throw CancellationError();
}

std::shared_ptr<ModelProvider> TessalScheduledRuns::scheduledProvider(const Job& job) {
    if (job.provider) return job.provider;
    if (!job.profile) throw TessalScheduledExecutionError(TessalScheduledExecutionError::Kind::connectionMissing);
    // The keyring may block, so its read waits on the one key worker, never on the main thread.
    auto gate = std::make_shared<OneShotGate<std::string>>();
    // Captures its own copies instead of the job reference, because a stop may end the wait below
    // while this read is still queued or blocked.
    job.keyWorker->enqueue([gate, credentials = job.credentials, id = job.profile->id] {
        try {
            gate->resolve(credentials->key(id));
        } catch (...) {
            // The gate must be settled on failure too, or the waiting run would learn nothing of
            // the error.
            gate->fail(std::current_exception());
        }
    });
    const std::string key = gate->wait(job.run.token());
    std::shared_ptr<ModelProvider> provider;
    onScheduledMain(job, [&provider, &job, &key](TessalScheduledRuns& model) {
        provider = model.with_.modelSelection->providers().configured(*job.profile, key);
    });
    return provider;
}

// Runs on the worker. Agent and Plan tasks branch off once the provider is known; the rest answers
// a Chat task with a single request.
std::string TessalScheduledRuns::runScheduledWork(const Job& job) {
    task::checkCancellation();
    const auto provider = scheduledProvider(job);
    const auto& context = job.task.definition.context;
    if (context.mode != TessalScheduledTaskMode::chat) return runScheduledDevelopment(job, provider);

    // The prompt, with the project's listing when the task has a folder.
    std::vector<ChatMessage> messages;
    std::optional<ChatMessage> first;
    // Read from the chat and not from the task, because the context below is keyed by this
    // message's ID. If the chat has been removed meanwhile, the run fails with historyUnavailable.
    onScheduledMain(job, [&first, &job](TessalScheduledRuns& model) {
        if (const auto* chat = model.with_.chats->edit(job.identity.conversationID); chat && !chat->messages.empty())
            first = chat->messages.front();
    });
    if (!first) throw TessalScheduledExecutionError(TessalScheduledExecutionError::Kind::historyUnavailable);
    if (!context.workspacePath) {
        messages.push_back(*first);
    } else {
        // Appending an empty component adds a trailing separator: /home/p becomes /home/p/. The
        // listing is built here so that reading the folder does not hold up the main thread.
        const ProjectWorkspace workspace(std::filesystem::path(*context.workspacePath) / "");
        const std::string summary = workspace.contextSummary(80);
        task::checkCancellation();
        const std::map<std::string, std::string> contextMap{
            {first->id.text(), TessalConversationRequestContext::contextPrompt(summary, {}).text}};
        // Starts false, so a chat that has disappeared is treated like a failed save.
        bool saved = false;
        onScheduledMain(job, [&saved, &job, &contextMap](TessalScheduledRuns& model) {
            if (auto* chat = model.with_.chats->edit(job.identity.conversationID)) {
                chat->contextByMessageID = contextMap;
                saved = model.with_.chats->save();
            }
        });
        if (!saved) throw TessalScheduledExecutionError(TessalScheduledExecutionError::Kind::historyUnavailable);
        // Only the prompt goes in; the empty reply waiting in the chat is not part of the request.
        messages = TessalConversationRequestContext::boundedHistory({*first}, contextMap, std::nullopt).messages;
    }

    const auto& selection = context.model;
    std::string modelName = selection.model;
    // With a connection ID the stored model name is used as it is. Otherwise the router picks from
    // the provider's list, and finding none fails the run.
    if (selection.automaticallySelect && !selection.connectionID) {
        const auto chosen = AgentModelRouter::selectModel(provider->models(), selection.model, selection.effort);
        if (!chosen) throw TessalScheduledExecutionError(TessalScheduledExecutionError::Kind::noAutomaticModel);
        modelName = chosen->name;
    }
    // Fetching the list can take a while, so a stop made meanwhile ends the run before the answer
    // is requested.
    task::checkCancellation();
    TessalChatInferenceRequest request{
        modelName, std::move(messages),
        TessalChatInferenceConfiguration(std::string(TessalConversationRequestContext::chatSystemPrompt()),
                                         selection.effort)};
    // No partial text: the chat shows the answer once it is whole.
    return TessalChatInference::response(*provider, request, [](std::string_view) {});
}

// Writes the outcome into the reply and returns the result to report. That is the one passed in,
// unless the save fails: a completed run then becomes failed with the storage message. If the chat
// or reply is gone, nothing is written and the result passes through.
TessalScheduledTaskRunResult TessalScheduledRuns::finishScheduledResponse(
    const TessalScheduledResponseIdentity& identity, const std::string& content, TessalScheduledTaskRunResult result) {
    auto* chat = with_.chats->edit(identity.conversationID);
    auto* found = with_.chats->editMessage(identity.conversationID, identity.messageID);
    if (!chat || !found) return result;
    found->content = content;
    if (found->activity) {
        const Date now = Date::now();
        found->activity->record(result.detail.value_or(TessalScheduledTaskLabels::completed()), std::nullopt,
                                ResponseActivity::Entry::Kind::status, now);
        found->activity->finish(
            result.state == TessalScheduledTaskRunState::completed ? ResponseActivity::State::completed
            : result.state == TessalScheduledTaskRunState::stopped ? ResponseActivity::State::stopped
                                                                   : ResponseActivity::State::failed,
            now);
    }
    chat->updatedAt = Date::now();
    with_.chats->announce(identity.conversationID);
    with_.writer->messageChanged(identity.conversationID, identity.messageID);
    // Saved after the views were told, so after a failed save the answer still shows in memory and
    // only the reported result changes.
    if (with_.chats->save()) return result;
    return {TessalScheduledTaskRunState::failed, identity.conversationID,
            TessalScheduledTaskLabels::storageSaveFailed()};
}

// Counterpart of setting the running flag, called for stopped and failed runs as well as completed
// ones.
void TessalScheduledRuns::endScheduledRun(const std::optional<Uuid>& connectionID) {
    setRunningScheduledTask(false);
    // The run spent from the connection's balance, as a reply in the window does.
    with_.balances->responseCompleted(connectionID);
    host_.refreshProject();
}

}  // namespace tessal
