#pragma once

// Drives the encrypted backup of the connections' API keys in the local credential
// service: one request at a time (a synchronisation of all keys, or the removal of one
// connection's copy), its status and last failure for the "Local authentication" row,
// and every key the backup hands back offered to the application one at a time. A
// generation drops the results of a superseded, cancelled or late request, and a
// mutation token per connection lets the application refuse a key for a connection
// saved or deleted since the synchronisation began. Main thread; the backup's blocking
// calls run on a worker.

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalRunHandle.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalCredentialRestoration.h"

namespace tessal {

class MainExecutor;
class TessalLocalCredentialBackup;

// The credential backup as the model reaches it; both calls block and throw
// TessalLocalAuthError, CancellationError or anything else.
class TessalLocalCredentialBacking {
public:
    virtual ~TessalLocalCredentialBacking() = default;
    virtual TessalLocalCredentialBackupResult synchronize(const std::vector<Uuid>& connectionIDs) = 0;
    virtual TessalLocalAuthStatus remove(const Uuid& connectionID) = 0;

    static std::shared_ptr<TessalLocalCredentialBacking> over(std::shared_ptr<TessalLocalCredentialBackup> backup);
};

// What a synchronisation does with the keys it gets back, on the main thread.
struct TessalLocalCredentialRestoreActions {
    using Answer = std::function<void(bool written, std::exception_ptr failure)>;
    // Writes the key or declines; answers once, on the main thread.
    std::function<void(const TessalLocalCredentialRestoration& restoration, Answer answer)> restore;
    // The connections whose keys were written, in order; `done` once finished.
    std::function<void(std::vector<Uuid> restored, std::function<void()> done)> didRestore;
};

// What the application knew when it asked for a synchronisation; every decision about a
// key that comes back refers to it.
struct TessalLocalCredentialRestoreContext {
    std::optional<Uuid> activeConnectionID;
    Uuid connectionRevision;
    std::map<Uuid, Uuid> mutations;
};

class TessalLocalAuthenticationModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString detailText READ detailText NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
public:
    using Worker = std::function<void(std::stop_token stop, std::function<void()> job)>;

    explicit TessalLocalAuthenticationModel(QObject* parent = nullptr);

    // Without a backup every request is left alone and the status stays "Not configured".
    void attach(std::shared_ptr<TessalLocalCredentialBacking> backup, std::shared_ptr<MainExecutor> executor,
                Worker onWorker = {});

    virtual void synchronize(std::vector<Uuid> connectionIDs, TessalLocalCredentialRestoreActions actions);
    // Removes a deleted connection's copy; `done` runs on the main thread once the
    // request has ended, however it ended.
    virtual void remove(const Uuid& connectionID, std::function<void()> done);
    std::map<Uuid, Uuid> mutationSnapshot(const std::vector<Uuid>& connectionIDs);
    bool matchesMutation(const Uuid& connectionID, const std::optional<Uuid>& token) const;
    // A connection's key changes: a synchronisation that began earlier must not write it.
    void renewMutationToken(const Uuid& connectionID);
    void cancelCurrentRequest();
    // The worker of the running request, for the shut-down to wait for.
    virtual std::optional<TessalRunHandle> task() const { return task_; }
    // Shut-down: no request starts any more, and the current one is cancelled.
    virtual void stop();
    bool stopped() const { return stopped_; }

    TessalLocalAuthStatus status() const { return status_; }
    std::optional<TessalLocalAuthError::Kind> failure() const { return failure_; }
    QString statusText() const;
    QString detailText() const;
    bool connecting() const { return status_ == TessalLocalAuthStatus::connecting; }

signals:
    void changed();

private:
    struct Run;

    bool isCurrent(const Uuid& generation) const { return !stopped_ && generation_ == generation; }
    Uuid beginRequest();
    void offer(const std::shared_ptr<Run>& run, std::size_t index);
    void fail(std::exception_ptr error, const Uuid& generation);
    void settle(TessalLocalAuthStatus status);
    void set(TessalLocalAuthStatus status, std::optional<TessalLocalAuthError::Kind> failure);

    TessalLocalAuthStatus status_ = TessalLocalAuthStatus::notConfigured;
    std::optional<TessalLocalAuthError::Kind> failure_;
    std::shared_ptr<TessalLocalCredentialBacking> backup_;
    std::shared_ptr<MainExecutor> executor_;
    Worker onWorker_;
    std::optional<TessalRunHandle> task_;
    Uuid generation_ = Uuid::random();
    std::map<Uuid, Uuid> mutations_;
    TessalLocalAuthStatus settledStatus_ = TessalLocalAuthStatus::notConfigured;
    bool stopped_ = false;
};

}  // namespace tessal
