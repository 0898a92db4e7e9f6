// The application model's side of the key backup and the balances: the services the
// balances model runs on, its subscription to the connection list, and what becomes of
// each key the backup hands back.

#include <QPointer>
#include <algorithm>

#include "Platform/Clock.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal {

// Services that the storage set-up or an override left out are the application's own:
// keys from the keyring on the key worker, requests on workers of their own, waits on
// the event loop. The main initializer alone (as tests build it) attaches nothing.
void AppModel::attachBalanceServices(std::optional<TessalConnectionBalanceDependencies> replacement) {
    localAuthentication_->attach(TessalLocalCredentialBacking::over(credentialBackup_), executor_);
    if (!replacement) return;
    auto services = std::move(*replacement);
    if (!services.credential)
        services.credential = [store = modelCredentialStore_](const Uuid& id) { return store->key(id); };
    if (!services.onKeyWorker)
        services.onKeyWorker = [worker = keyWorker_](std::function<void()> job) { worker->enqueue(std::move(job)); };
    if (!services.onWorker)
        services.onWorker = [](std::stop_token stop, std::function<void()> job) {
            startDetachedWork(std::move(stop), std::move(job));
        };
    if (!services.onMain)
        services.onMain = [executor = executor_](std::function<void()> job) { executor->post(std::move(job)); };
    if (!services.clock.now || !services.clock.sleep) {
        const auto continuous = TessalConnectionBalanceClock::continuous(Clock::system(), this);
        if (!services.clock.now) services.clock.now = continuous.now;
        if (!services.clock.sleep) services.clock.sleep = continuous.sleep;
    }
    connectionBalances_->attach(std::move(services));
}

// Once, with the current values at once, then at every change of the list or the
// active connection.
void AppModel::configureConnectionBalanceObservers() {
    struct Last {
        std::vector<ModelConnectionProfile> profiles;
        std::optional<Uuid> active;
        bool configured = false;
    };
    auto last = std::make_shared<Last>();
    auto configure = [selection = QPointer(modelSelection_), balances = QPointer(connectionBalances_), last] {
        if (!selection || !balances) return;
        const auto& profiles = selection->connectionProfiles();
        const auto& active = selection->activeConnectionID();
        if (last->configured && last->profiles == profiles && last->active == active) return;
        last->profiles = profiles;
        last->active = active;
        last->configured = true;
        balances->configure(profiles, active);
    };
    connect(modelSelection_, &TessalModelSelectionModel::changed, connectionBalances_, configure);
    configure();
}

void AppModel::requestLocalCredentialSynchronization() {
    if (isShuttingDown_) return;
    std::vector<Uuid> ids;
    for (const auto& profile : modelSelection_->connectionProfiles()) ids.push_back(profile.id);
    const TessalLocalCredentialRestoreContext context{modelSelection_->activeConnectionID(),
                                                      modelSelection_->connectionRevision(),
                                                      localAuthentication_->mutationSnapshot(ids)};
    QPointer<AppModel> weak(this);
    TessalLocalCredentialRestoreActions actions;
    actions.restore = [weak, context](const TessalLocalCredentialRestoration& restoration,
                                      TessalLocalCredentialRestoreActions::Answer answer) {
        if (!weak) return answer(false, nullptr);
        weak->restoreLocalCredential(restoration, context, std::move(answer));
    };
    actions.didRestore = [weak, context](std::vector<Uuid> restored, std::function<void()> done) {
        if (!weak) return done();
        weak->refreshRestoredConnection(restored, context, std::move(done));
    };
    localAuthentication_->synchronize(std::move(ids), std::move(actions));
}

// The checks on the main thread; the read and the add-only write together as one job of
// the key worker, so no other key job comes between them; the answer on the main thread.
void AppModel::restoreLocalCredential(const TessalLocalCredentialRestoration& restoration,
                                      const TessalLocalCredentialRestoreContext& context,
                                      TessalLocalCredentialRestoreActions::Answer answer) {
    const Uuid id = restoration.connectionID;
    if (isShuttingDown_) return answer(false, nullptr);
    const auto& profiles = modelSelection_->connectionProfiles();
    if (std::none_of(profiles.begin(), profiles.end(), [&](const auto& profile) { return profile.id == id; }))
        return answer(false, nullptr);
    const auto snapshot = context.mutations.find(id);
    const auto token = snapshot == context.mutations.end() ? std::nullopt : std::optional(snapshot->second);
    if (!localAuthentication_->matchesMutation(id, token)) return answer(false, nullptr);
    QPointer<AppModel> weak(this);
    keyWorker_->enqueue([store = modelCredentialStore_, executor = executor_, weak, id, key = restoration.key, token,
                         answer = std::move(answer)] {
        bool written = false;
        bool failed = false;
        try {
            if (text::isWhitespaceOrEmpty(store->key(id))) written = store->restoreKeyIfMissing(key, id);
        } catch (...) {
            // The keyring's own error is not passed on: only that it failed.
            failed = true;
        }
        executor->post([weak, id, token, written, failed, answer] {
            if (failed)
                return answer(false, std::make_exception_ptr(
                                         TessalLocalAuthError(TessalLocalAuthError::Kind::credentialsUnavailable)));
            if (!weak || !written || weak->isShuttingDown_ || !weak->localAuthentication_->matchesMutation(id, token))
                return answer(false, nullptr);
            weak->connectionBalances_->credentialChanged(id);
            answer(true, nullptr);
        });
    });
}

void AppModel::refreshRestoredConnection(const std::vector<Uuid>& restored,
                                         const TessalLocalCredentialRestoreContext& context,
                                         std::function<void()> done) {
    const auto& active = context.activeConnectionID;
    if (isShuttingDown_ || !active || std::find(restored.begin(), restored.end(), *active) == restored.end())
        return done();
    if (modelSelection_->activeConnectionID() != active ||
        modelSelection_->connectionRevision() != context.connectionRevision)
        return done();
    if (!modelManager_->canManageModelSelection() || modelSelection_->connectionOperationInProgress() ||
        modelDownloads_->hasActiveTransfer() || isGenerating())
        return done();
    modelConnections_->activateConnection(active, std::move(done));
}

}  // namespace tessal
