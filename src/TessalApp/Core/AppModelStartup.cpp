#include <QPointer>

#include "Platform/Task.h"
#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"
#include "TessalApp/Core/AppModelParts.h"
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal {

void AppModel::start(std::optional<KeyReader> readKey, std::stop_token caller, std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*parts_->executor);
    if (parts_->quitState->isQuitting() || caller.stop_requested()) {
        done();
        return;
    }
    KeyReader reader = readKey ? std::move(*readKey) : keyringReader();
    // The hand-off phrases every send checks are compiled off the main thread meanwhile.
    startDetachedWork({}, [] { TessalChatHandoffIntent::prepare(); });
    // So are the installed applications' names the request classifier knows.
    startDetachedWork({}, [] { TessalInstalledApplicationNames::read(); });
    QPointer<AppModel> weak(this);
    parts_->startup->run(
        [weak, reader](std::stop_token token, TessalAppStartup::Finished finished) {
            if (!weak) {
                finished(false);
                return;
            }
            weak->prepareStartup(reader, token, std::move(finished));
        },
        caller, std::move(done));
}

AppModel::KeyReader AppModel::keyringReader() {
    // The keyring may wait on an unlock prompt: never on the main thread.
    return [reader = parts_->modelCredentialReader, executor = parts_->executor](
               Uuid connectionID, std::function<void(TessalKeyReadResult)> reply) {
        startDetachedWork({}, [reader, executor, connectionID, reply = std::move(reply)] {
            // No key outside the keyring: a read that fails carries its error, and the
            // connection then stays closed with that sentence.
            TessalKeyReadResult result;
            try {
                result = TessalKeyReadResult(reader->key(connectionID));
            } catch (...) {
                result = TessalKeyReadResult::failure(std::current_exception());
            }
            executor->post([reply, result = std::move(result)] { reply(result); });
        });
    };
}

// Checks the shut-down and the attempt's cancellation at four points only; between
// them the steps run and report their own failures.
void AppModel::prepareStartup(KeyReader readKey, std::stop_token token, TessalAppStartup::Finished finished) {
    QPointer<AppModel> weak(this);
    auto stopped = [weak, token] { return !weak || weak->parts_->quitState->isQuitting() || token.stop_requested(); };
    if (stopped()) {
        finished(false);
        return;
    }
    requestLocalCredentialSynchronization();

    auto lastSteps = [weak, stopped, finished] {
        if (stopped()) {
            finished(false);
            return;
        }
        weak->startRefreshingModels();
        weak->parts_->scheduledTasks->start();
        finished(true);
    };
    auto engineOrRefresh = [weak, stopped, finished, lastSteps] {
        if (stopped()) {
            finished(false);
            return;
        }
        if (weak->parts_->modelSelection->isBuiltinConnection())
            weak->startEngine(lastSteps);
        else
            weak->refreshModels(false, lastSteps);
    };
    auto afterConnection = [weak, stopped, finished, engineOrRefresh] {
        if (stopped()) {
            finished(false);
            return;
        }
        weak->parts_->connectionBalances->start();
        const auto& workspace = *weak->parts_->workspaceState;
        if (workspace.workspaceURL() && !workspace.developmentWorkspace)
            weak->loadWorkspace(*workspace.workspaceURL(), workspace.selectedProjectPath(), engineOrRefresh);
        else
            engineOrRefresh();
    };
    parts_->modelSelection->prepareActiveConnection(
        std::move(readKey), [weak] { return weak && !weak->parts_->quitState->isQuitting(); }, afterConnection);
}

}  // namespace tessal
