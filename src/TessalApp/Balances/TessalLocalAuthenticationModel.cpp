/*
 * Runs one backup request at a time and turns its outcome into a status, a failure and the texts
 * for them. A request starts in beginRequest, blocks on a worker, and posts its result to the main
 * thread, where offer, settle or fail take it up. The worker does not touch the model; it uses
 * captured copies and a shared Run. A new request cancels the previous one, and a result counts
 * only while its generation is current and its handle is not cancelled. attach has to come first,
 * as a request without backup or executor ends at once.
 */
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"

#include <QPointer>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/Credentials/TessalLocalCredentialBackup.h"

namespace tessal {
namespace {

// Passes both calls straight through and shares ownership, so a worker still inside a call keeps
// the backup alive after the model is gone.
class BackupBacking : public TessalLocalCredentialBacking {
public:
    explicit BackupBacking(std::shared_ptr<TessalLocalCredentialBackup> backup) : backup_(std::move(backup)) {}
    TessalLocalCredentialBackupResult synchronize(const std::vector<Uuid>& connectionIDs) override {
        return backup_->synchronize(connectionIDs);
    }
    TessalLocalAuthStatus remove(const Uuid& connectionID) override { return backup_->remove(connectionID); }

private:
    std::shared_ptr<TessalLocalCredentialBackup> backup_;
};

}  // namespace

std::shared_ptr<TessalLocalCredentialBacking> TessalLocalCredentialBacking::over(
    std::shared_ptr<TessalLocalCredentialBackup> backup) {
    // A null backup gives a null backing, which synchronize and remove take as nothing to do.
    return backup ? std::make_shared<BackupBacking>(std::move(backup)) : nullptr;
}

// One synchronisation after the backup answered: the keys offered so far and those
// written.
struct TessalLocalAuthenticationModel::Run {
    Uuid generation;
    TessalRunHandle handle;
    TessalLocalCredentialBackupResult result;
    TessalLocalCredentialRestoreActions actions;
    std::vector<Uuid> restored;
};

TessalLocalAuthenticationModel::TessalLocalAuthenticationModel(QObject* parent) : QObject(parent) {}

void TessalLocalAuthenticationModel::attach(std::shared_ptr<TessalLocalCredentialBacking> backup,
                                            std::shared_ptr<MainExecutor> executor, Worker onWorker) {
    backup_ = std::move(backup);
    executor_ = std::move(executor);
    onWorker_ = onWorker ? std::move(onWorker) : Worker([](std::stop_token stop, std::function<void()> job) {
        startDetachedWork(std::move(stop), std::move(job));
    });
}

void TessalLocalAuthenticationModel::set(TessalLocalAuthStatus status,
                                         std::optional<TessalLocalAuthError::Kind> failure) {
    if (status_ == status && failure_ == failure) return;
    status_ = status;
    failure_ = failure;
    emit changed();
}

// Records the status as the one to fall back to when a later request is cancelled. failure_ was
// cleared when the request began, so a request that settles shows no failure.
void TessalLocalAuthenticationModel::settle(TessalLocalAuthStatus status) {
    settledStatus_ = status;
    set(status, failure_);
}

void TessalLocalAuthenticationModel::cancelCurrentRequest() {
    // A fresh generation makes late answers fail isCurrent; cancelling the handle as well lets the
    // worker learn of it through its stop token.
    generation_ = Uuid::random();
    if (task_) {
        task_->cancel();
        task_.reset();
    }
    // Connecting is no lasting status: after an earlier connected, a request cancelled midway
    // shows connected again. When nothing is connecting, status and failure stay as they are.
    if (status_ == TessalLocalAuthStatus::connecting) set(settledStatus_, failure_);
}

Uuid TessalLocalAuthenticationModel::beginRequest() {
    // Has to come first: it draws the generation returned below and clears the old handle before a
    // new one is stored.
    cancelCurrentRequest();
    set(TessalLocalAuthStatus::connecting, std::nullopt);
    task_ = TessalRunHandle();
    return generation_;
}

void TessalLocalAuthenticationModel::synchronize(std::vector<Uuid> connectionIDs,
                                                 TessalLocalCredentialRestoreActions actions) {
    if (stopped_) return;
    if (!backup_ || !executor_) return cancelCurrentRequest();
    const Uuid generation = beginRequest();
    // A copy for the worker, as task_ may be reset or replaced meanwhile; the later checks rely on
    // copies sharing the cancelled state.
    const TessalRunHandle handle = *task_;
    QPointer<TessalLocalAuthenticationModel> weak(this);
    // Made here, filled by the worker, read again only after the worker posted.
    auto run = std::make_shared<Run>(Run{generation, handle, {}, std::move(actions), {}});
    onWorker_(handle.token(), [backup = backup_, executor = executor_, weak, run, ids = std::move(connectionIDs)] {
        const TessalRunHandle handle = run->handle;
        std::exception_ptr failure;
        try {
            run->result = backup->synchronize(ids);
        } catch (...) {
            failure = std::current_exception();
        }
        // Marked on the worker, before posting, so waiting for the handle does not depend on the
        // main thread getting to the posted job.
        handle.markDone();
        executor->post([weak, run, failure] {
            if (!weak || run->handle.isCancelled()) return;
            if (failure) return weak->fail(failure, run->generation);
            weak->offer(run, 0);
        });
    });
}

// The keys one at a time: the next only after the previous one was answered.
void TessalLocalAuthenticationModel::offer(const std::shared_ptr<Run>& run, std::size_t index) {
    if (!isCurrent(run->generation) || run->handle.isCancelled()) return;
    const auto& restorations = run->result.restorations;
    // With two restorations the calls run with index 0, 1 and 2; the last finds no key left and
    // settles. An empty result settles on the first call.
    if (index == restorations.size()) {
        settle(run->result.status);
        // The handle stays in task_ until didRestore has reported back, and is cleared only if no
        // newer request has put its own there.
        QPointer<TessalLocalAuthenticationModel> weak(this);
        auto finished = [weak, run] {
            if (weak && weak->isCurrent(run->generation)) weak->task_.reset();
        };
        if (run->restored.empty() || !run->actions.didRestore) return finished();
        return run->actions.didRestore(run->restored, finished);
    }
    QPointer<TessalLocalAuthenticationModel> weak(this);
    // The answer holds run, which keeps the restoration alive while the application decides. A
    // declined key is skipped and the next one offered; a failure ends the run.
    run->actions.restore(restorations[index], [weak, run, index](bool written, std::exception_ptr failure) {
        if (!weak) return;
        if (failure) return weak->fail(failure, run->generation);
        if (written) run->restored.push_back(run->result.restorations[index].connectionID);
        weak->offer(run, index + 1);
    });
}

// Each way out calls done: at once when stopped or without a backup, otherwise from the posted
// job, even if the model is gone or the request was cancelled.
void TessalLocalAuthenticationModel::remove(const Uuid& connectionID, std::function<void()> done) {
    if (stopped_) return done();
    if (!backup_ || !executor_) {
        cancelCurrentRequest();
        return done();
    }
    const Uuid generation = beginRequest();
    const TessalRunHandle handle = *task_;
    QPointer<TessalLocalAuthenticationModel> weak(this);
    onWorker_(handle.token(),
              [backup = backup_, executor = executor_, weak, generation, handle, connectionID, done = std::move(done)] {
                  TessalLocalAuthStatus status = TessalLocalAuthStatus::unavailable;
                  std::exception_ptr failure;
                  try {
                      status = backup->remove(connectionID);
                  } catch (...) {
                      failure = std::current_exception();
                  }
                  handle.markDone();
                  executor->post([weak, generation, handle, status, failure, done] {
                      if (weak && !handle.isCancelled()) {
                          if (failure) {
                              weak->fail(failure, generation);
                          } else if (weak->isCurrent(generation)) {
                              weak->settle(status);
                              weak->task_.reset();
                          }
                      }
                      done();
                  });
              });
}

void TessalLocalAuthenticationModel::fail(std::exception_ptr error, const Uuid& generation) {
    if (!isCurrent(generation)) return;
    TessalLocalAuthError::Kind kind = TessalLocalAuthError::Kind::unavailable;
    // Rethrown to sort it by type: a TessalLocalAuthError brings its own kind, and an unrecognised
    // error stays unavailable.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return;
    } catch (const TessalLocalAuthError& failure) {
        kind = failure.kind();
    } catch (...) {
    }
    // Kept as the settled status too, so cancelling a later request shows unavailable again, not
    // the status from before the failure.
    settledStatus_ = TessalLocalAuthStatus::unavailable;
    set(TessalLocalAuthStatus::unavailable, kind);
    task_.reset();
}

std::map<Uuid, Uuid> TessalLocalAuthenticationModel::mutationSnapshot(const std::vector<Uuid>& connectionIDs) {
    std::map<Uuid, Uuid> snapshot;
    // try_emplace keeps a token that exists, so repeated snapshots agree until the key changes; a
    // connection seen for the first time gets a new one.
    for (const auto& id : connectionIDs) snapshot[id] = mutations_.try_emplace(id, Uuid::random()).first->second;
    return snapshot;
}

bool TessalLocalAuthenticationModel::matchesMutation(const Uuid& connectionID, const std::optional<Uuid>& token) const {
    // No token, or a connection without a stored one, counts as no match.
    if (!token) return false;
    const auto found = mutations_.find(connectionID);
    return found != mutations_.end() && found->second == *token;
}

void TessalLocalAuthenticationModel::renewMutationToken(const Uuid& connectionID) {
    // If a snapshot holds T1 and this stores T2, matchesMutation with T1 is false from now on. The
    // running request is cancelled as well, whichever connections it covers.
    mutations_[connectionID] = Uuid::random();
    cancelCurrentRequest();
}

void TessalLocalAuthenticationModel::stop() {
    // Set before cancelling, since that can emit changed and a slot might ask for a new request,
    // which is now turned away.
    stopped_ = true;
    cancelCurrentRequest();
}

QString TessalLocalAuthenticationModel::statusText() const {
    switch (status_) {
        case TessalLocalAuthStatus::notConfigured:
            return QString::fromStdString(TessalAppText::string("localAuthNotConfigured", "Not configured"));
        case TessalLocalAuthStatus::connecting:
            return QString::fromStdString(TessalAppText::string("localAuthConnecting", "Connecting…"));
        case TessalLocalAuthStatus::connected:
            return QString::fromStdString(TessalAppText::string("localAuthConnected", "Connected"));
        case TessalLocalAuthStatus::unavailable:
            break;
    }
    return QString::fromStdString(TessalAppText::string("localAuthUnavailable", "Unavailable"));
}

QString TessalLocalAuthenticationModel::detailText() const {
    using Kind = TessalLocalAuthError::Kind;
    std::string text;
    // A status of unavailable that the backup returned without throwing has no failure, so it is
    // shown with the general description.
    if (!failure_) {
        text = TessalAppText::string(
            "localAuthDescription",
            "Connects automatically on this computer. Keys stay in the keyring with an encrypted local backup.");
    } else {
        switch (*failure_) {
            case Kind::invalidConfiguration:
                text = TessalAppText::string("localAuthInvalidConfiguration",
                                             "Could not read the local authentication settings. Check the setup.");
                break;
            case Kind::credentialsUnavailable:
                text = TessalAppText::string(
                    "localAuthCredentialsUnavailable",
                    "Could not access device credentials in the keyring. Unlock the keyring and retry.");
                break;
            case Kind::encryptionKeyMissing:
                text = TessalAppText::string(
                    "localAuthEncryptionKeyMissing",
                    "The existing backup’s encryption key is missing. Saved API keys were preserved.");
                break;
            case Kind::unauthorized:
                text = TessalAppText::string(
                    "localAuthUnauthorized",
                    "The local service rejected this computer. Check the local authentication setup.");
                break;
            case Kind::integrityFailed:
                text =
                    TessalAppText::string("localAuthIntegrityFailed",
                                          "The encrypted backup could not be verified. Saved API keys were preserved.");
                break;
            case Kind::invalidResponse:
            case Kind::unavailable:
            case Kind::conflict:
                text = TessalAppText::string(
                    "localAuthServiceUnavailable",
                    "Start the local Docker service and retry. Saved model connections remain available.");
                break;
        }
    }
    return QString::fromStdString(text);
}

}  // namespace tessal
