// The application model's side of the local engine and the model list: starting the
// engine and refreshing the list (once and every ten seconds).

#include <QPointer>
#include <algorithm>

#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "TessalRuntime/LocalRuntimeError.h"

namespace tessal {

// For the built-in connection this runs the start function on a detached worker, then returns to
// the main thread to refresh the list or report the failure. Any other connection has no engine to
// start and is only refreshed. The early returns call done too, so a caller is not left waiting.
void AppModel::startEngine(std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *modelSelection_;
    if (isShuttingDown_) {
        done();
        return;
    }
    if (!selection.isBuiltinConnection()) {
        refreshModels(false, std::move(done));
        return;
    }
    if (selection.isStarting()) {
        done();
        return;
    }
    // Raised before the work leaves the main thread, so a second call meanwhile ends at the test
    // above. Each way out of the posted callback has to lower it again, or the engine could not be
    // started any more; only when the model is gone is there nothing to lower.
    selection.setIsStarting(true);

    // The start can wait up to a minute for the engine: never on the main thread.
    QPointer<AppModel> weak(this);
    // The executor and the start function are copied into locals so that the worker does not touch
    // this object, which may be destroyed while the start is waiting. The weak pointer travels
    // along but is read only back on the main thread.
    auto executor = executor_;
    auto start = startRuntime_;
    startDetachedWork(selection.workToken(), [weak, executor, start, done = std::move(done)] {
        // An exception must not leave the worker, so it is stored and handed to the main thread,
        // where the cases are told apart.
        std::exception_ptr failure;
        try {
            start();
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, failure, done] {
            if (!weak) {
                done();
                return;
            }
            auto& model = *weak;
            auto& selection = *model.modelSelection_;
            if (!failure) {
                // A start that succeeded during shutdown is not followed by a refresh.
                if (model.isShuttingDown_) {
                    selection.setIsStarting(false);
                    done();
                    return;
                }
                // The starting flag stays up until the refresh ends, so the views see one
                // continuous start. The pointer is tested again because the model may be gone by
                // then.
                model.refreshModels(false, [weak, done] {
                    if (weak) weak->modelSelection_->setIsStarting(false);
                    done();
                });
                return;
            }
            // A cancelled start or a shutdown is not a failure to report: the connection state and
            // both messages stay as they were.
            if (isCancellation(failure) || model.isShuttingDown_) {
                selection.setIsStarting(false);
                done();
                return;
            }
            selection.setIsConnected(false);
            // A listener the check refused is no engine to start: its sentence says so,
            // whether or not an engine is installed.
            bool refused = false;
            // Rethrowing is how the type of a stored exception is found out; the second handler
            // swallows all other types, which leaves refused false.
            try {
                std::rethrow_exception(failure);
            } catch (const OllamaUntrustedEngineError&) {
                refused = true;
            } catch (...) {
            }
            model.setStatusMessage(refused ? std::nullopt
                                           : std::optional(TessalAppText::string(
                                                 "statusStartOllama", "Start Ollama to connect your local models.")));
            // Without an installed engine the status line is enough. The error sentence is added
            // when an engine is installed but failed to start, or when the listener was refused.
            if (refused || model.engineExecutableFound_()) model.setErrorMessage(errorSentence(failure));
            selection.setIsStarting(false);
            done();
        });
    });
}

void AppModel::refreshModels(bool quiet, std::function<void()> done) {
    refreshModelList(quiet, TessalModelSelectionModel::Progress::shown, std::move(done));
}

// Quiet decides whether the outcome may set messages, while progress is passed on to the selection
// model. A call during a running refresh is dropped and its done runs at once, so done does not
// promise a fresh list.
void AppModel::refreshModelList(bool quiet, TessalModelSelectionModel::Progress progress, std::function<void()> done,
                                std::stop_token caller) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *modelSelection_;
    if (selection.isRefreshing()) {
        done();
        return;
    }
    // Remembered so that the callback can recognise an answer that belongs to an earlier
    // connection: if the revision has changed by then, the result is discarded and only done is
    // called.
    const Uuid revision = selection.connectionRevision();
    // The free space shown next to the downloads follows each refresh.
    if (selection.isBuiltinConnection()) modelDownloads_->refreshStorageCapacity();
    QPointer<AppModel> weak(this);
    selection.refreshCatalog(
        [weak, quiet, revision, done = std::move(done)](TessalModelCatalogRefresh outcome) {
            if (!weak) {
                done();
                return;
            }
            auto& model = *weak;
            auto& selection = *model.modelSelection_;
            if (selection.connectionRevision() != revision || model.isShuttingDown_) {
                done();
                return;
            }
            switch (outcome.kind) {
                case TessalModelCatalogRefresh::Kind::skipped:
                    break;
                case TessalModelCatalogRefresh::Kind::refreshed:
                    if (selection.isBuiltinConnection()) {
                        const auto& installed = selection.models();
                        // Tags are matched with the catalogue's own name comparison and not by
                        // plain equality. The predicate holds a reference to the installed list,
                        // so it must be used before that list is replaced.
                        model.modelDownloads_->reconcileInstalledModels([&installed](const std::string& tag) {
                            return std::any_of(installed.begin(), installed.end(), [&tag](const LocalModel& entry) {
                                return ModelCatalog::sameInstalledName(entry.name, tag);
                            });
                        });
                    }
                    // A refresh that is not quiet owns the status line and sets or clears it
                    // outright. A quiet one removes only a message about an absent engine and
                    // leaves other texts standing.
                    if (!quiet) {
                        if (selection.models().empty())
                            model.setStatusMessage(
                                TessalAppText::string("statusDownloadToBegin", "Download a model to begin."));
                        else
                            model.setStatusMessage(std::nullopt);
                    } else {
                        model.clearEngineAbsenceStatus();
                    }
                    model.requestModelFeatureVerification();
                    break;
                case TessalModelCatalogRefresh::Kind::failed:
                    // A failed background refresh changes no message, so an engine that is away
                    // does not bring up a notice every ten seconds.
                    if (quiet) break;
                    model.setStatusMessage(TessalAppText::bundle().format(
                        "statusConnectionNotResponding", "%@ is not responding.", {selection.activeConnectionName()}));
                    if (!selection.isBuiltinConnection()) selection.setConnectionError(outcome.message);
                    break;
            }
            // Comes last so that the caller finds the messages and the reconciled downloads
            // already updated.
            done();
        },
        progress, std::move(caller));
}

// A status that only said the engine was away is stale once a refresh reached it.
void AppModel::clearEngineAbsenceStatus() {
    if (!statusMessage_) return;
    // The status is recognised by its text, rebuilt here from the same keys and the current
    // connection name. Wording or keys changed in startEngine or refreshModelList must be changed
    // here too, or the old status would remain.
    const std::string absent[] = {
        TessalAppText::string("statusStartOllama", "Start Ollama to connect your local models."),
        TessalAppText::bundle().format("statusConnectionNotResponding", "%@ is not responding.",
                                       {modelSelection_->activeConnectionName()})};
    if (std::find(std::begin(absent), std::end(absent), *statusMessage_) != std::end(absent))
        setStatusMessage(std::nullopt);
}

void AppModel::startRefreshingModels() {
    QPointer<AppModel> weak(this);
    // The callback holds only a weak pointer, so the periodic refresh does not keep the
    // application model alive; done is called even when the model is gone.
    modelSelection_->startPeriodicRefresh([weak](std::function<void()> done) {
        if (!weak) {
            done();
            return;
        }
        weak->runPeriodicModelRefresh(std::move(done));
    });
}

void AppModel::runPeriodicModelRefresh(std::function<void()> done) {
    // A round that meets a shutdown, a run, a connection change, a transfer or a scheduled task is
    // skipped whole and not queued; the list is then refreshed in a later round.
    const bool blocked = isShuttingDown_ || foregroundRun_->isGenerating() ||
                         modelSelection_->connectionOperationInProgress() || computerWork_->isPlanningControls() ||
                         modelDownloads_->hasActiveTransfer() || foregroundRun_->isStoppingDevelopment() ||
                         isRunningScheduledTask_;
    if (blocked) {
        done();
        return;
    }
    // Every ten seconds: an unchanged list must not redraw the views.
    refreshModelList(true, TessalModelSelectionModel::Progress::hidden, std::move(done));
}

}  // namespace tessal
