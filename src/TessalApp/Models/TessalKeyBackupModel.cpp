/*
 * Connects the key backup and the balances to the rest of the application. A synchronisation
 * records the state it started from, and each later step compares the present state with that
 * record before it acts. A returned key goes from the main thread to the key worker and back; once
 * restored, the connection may be activated again. Every early exit still calls its completion, so
 * the caller is not left waiting.
 */
#include "TessalApp/Models/TessalKeyBackupModel.h"

#include <QPointer>
#include <algorithm>

#include "Platform/Clock.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal {

TessalKeyBackupModel::TessalKeyBackupModel(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      selection_(collaborators.selection),
      downloads_(collaborators.downloads),
      manager_(collaborators.manager),
      connections_(collaborators.connections),
      localAuthentication_(collaborators.localAuthentication),
      balances_(collaborators.balances),
      credentialStore_(std::move(collaborators.credentialStore)),
      keyWorker_(std::move(collaborators.keyWorker)),
      quit_(collaborators.quit),
      run_(std::move(collaborators.run)),
      executor_(std::move(collaborators.executor)) {
    if (collaborators.services) attachServices(std::move(*collaborators.services));
}

void TessalKeyBackupModel::attachServices(Services given) {
    // The backup is attached even without a replacement; only the balances go without services
    // then.
    localAuthentication_->attach(TessalLocalCredentialBacking::over(std::move(given.backup)), executor_);
    if (!given.replacement) return;
    auto services = std::move(*given.replacement);
    // The default services capture shared pointers rather than this model, so a job still running
    // can use them after the model is gone.
    if (!services.credential)
        services.credential = [store = credentialStore_](const Uuid& id) { return store->key(id); };
    if (!services.onKeyWorker)
        services.onKeyWorker = [worker = keyWorker_](std::function<void()> job) { worker->enqueue(std::move(job)); };
    if (!services.onWorker)
        services.onWorker = [](std::stop_token stop, std::function<void()> job) {
            startDetachedWork(std::move(stop), std::move(job));
        };
    if (!services.onMain)
        services.onMain = [executor = executor_](std::function<void()> job) { executor->post(std::move(job)); };
    // `now` and `sleep` are filled separately, so a clock given with only one of them keeps that
    // one.
    if (!services.clock.now || !services.clock.sleep) {
        const auto continuous = TessalConnectionBalanceClock::continuous(Clock::system(), this);
        if (!services.clock.now) services.clock.now = continuous.now;
        if (!services.clock.sleep) services.clock.sleep = continuous.sleep;
    }
    balances_->attach(std::move(services));
}

void TessalKeyBackupModel::observeConnectionList() {
    struct Last {
        std::vector<ModelConnectionProfile> profiles;
        std::optional<Uuid> active;
        bool configured = false;
    };
    // Shared because `connect` stores a copy of the lambda: the first direct call and the later
    // signals must remember the same last values.
    auto last = std::make_shared<Last>();
    auto configure = [selection = QPointer(selection_), balances = QPointer(balances_), last] {
        if (!selection || !balances) return;
        const auto& profiles = selection->connectionProfiles();
        const auto& active = selection->activeConnectionID();
        // The flag matters on the first call: an empty list with no active connection equals a
        // fresh `Last` and would otherwise be skipped.
        if (last->configured && last->profiles == profiles && last->active == active) return;
        last->profiles = profiles;
        last->active = active;
        last->configured = true;
        balances->configure(profiles, active);
    };
    // With `balances_` as the context object, Qt drops the connection when either side is
    // destroyed.
    connect(selection_, &TessalModelSelectionModel::changed, balances_, configure);
    configure();
}

void TessalKeyBackupModel::synchronize() {
    if (quit_->isQuitting()) return;
    std::vector<Uuid> ids;
    for (const auto& profile : selection_->connectionProfiles()) ids.push_back(profile.id);
    // The state at the start, carried by both actions, so that late answers can tell whether the
    // user has changed something meanwhile.
    const TessalLocalCredentialRestoreContext context{selection_->activeConnectionID(),
                                                      selection_->connectionRevision(),
                                                      localAuthentication_->mutationSnapshot(ids)};
    QPointer<TessalKeyBackupModel> weak(this);
    TessalLocalCredentialRestoreActions actions;
    actions.restore = [weak, context](const TessalLocalCredentialRestoration& restoration,
                                      TessalLocalCredentialRestoreActions::Answer answer) {
        // The model may be gone when the backup answers; the answer is still given, as not
        // restored and without an error.
        if (!weak) return answer(false, nullptr);
        weak->restoreLocalCredential(restoration, context, std::move(answer));
    };
    actions.didRestore = [weak, context](std::vector<Uuid> restored, std::function<void()> done) {
        if (!weak) return done();
        weak->refreshRestoredConnection(restored, context, std::move(done));
    };
    localAuthentication_->synchronize(std::move(ids), std::move(actions));
}

void TessalKeyBackupModel::restoreLocalCredential(const TessalLocalCredentialRestoration& restoration,
                                                  const TessalLocalCredentialRestoreContext& context,
                                                  TessalLocalCredentialRestoreActions::Answer answer) {
    const Uuid id = restoration.connectionID;
    if (quit_->isQuitting()) return answer(false, nullptr);
    const auto& profiles = selection_->connectionProfiles();
    // The connection may have been removed since the synchronisation began, and a key must not be
    // written for it.
    if (std::none_of(profiles.begin(), profiles.end(), [&](const auto& profile) { return profile.id == id; }))
        return answer(false, nullptr);
    const auto snapshot = context.mutations.find(id);
    // A connection without a snapshot entry is compared as "no token", which is distinct from any
    // recorded one.
    const auto token = snapshot == context.mutations.end() ? std::nullopt : std::optional(snapshot->second);
    if (!localAuthentication_->matchesMutation(id, token)) return answer(false, nullptr);
    QPointer<TessalKeyBackupModel> weak(this);
    // The token and the key are copied into the job, since `restoration` and `context` are
    // references that need not outlive this call.
    keyWorker_->enqueue([store = credentialStore_, executor = executor_, weak, id, key = restoration.key, token,
                         answer = std::move(answer)] {
        bool written = false;
        bool failed = false;
        try {
            // A stored key of nothing but white space counts as missing. `written` stays false
            // when a real key is there, so that key wins.
            if (text::isWhitespaceOrEmpty(store->key(id))) written = store->restoreKeyIfMissing(key, id);
        } catch (...) {
            // The keyring's own error is not passed on: only that it failed.
            failed = true;
        }
        // `weak` is carried through the worker but tested only here, on the main thread, where the
        // model lives.
        executor->post([weak, id, token, written, failed, answer] {
            // Reported before the model is looked at, because a failure needs nothing from it.
            if (failed)
                return answer(false, std::make_exception_ptr(
                                         TessalLocalAuthError(TessalLocalAuthError::Kind::credentialsUnavailable)));
            // The checks are repeated since the shut-down or another key change may have come
            // while the job waited in the queue.
            if (!weak || !written || weak->quit_->isQuitting() ||
                !weak->localAuthentication_->matchesMutation(id, token))
                return answer(false, nullptr);
            // The balances hear of the new key before the backup gets its answer.
            weak->balances_->credentialChanged(id);
            answer(true, nullptr);
        });
    });
}

void TessalKeyBackupModel::refreshRestoredConnection(const std::vector<Uuid>& restored,
                                                     const TessalLocalCredentialRestoreContext& context,
                                                     std::function<void()> done) {
    const auto& active = context.activeConnectionID;
    // Only the connection that was active at the start matters: with A restored and B active,
    // nothing is switched.
    if (quit_->isQuitting() || !active || std::find(restored.begin(), restored.end(), *active) == restored.end())
        return done();
    // The same ID is not enough; a changed revision also means the selection has moved on since
    // the start.
    if (selection_->activeConnectionID() != active || selection_->connectionRevision() != context.connectionRevision)
        return done();
    // The switch is dropped, not postponed, while any of these is under way, so it cannot disturb
    // them.
    if (!manager_->canManageModelSelection() || selection_->connectionOperationInProgress() ||
        downloads_->hasActiveTransfer() || run_->isGenerating())
        return done();
    connections_->activateConnection(active, std::move(done));
}

}  // namespace tessal
