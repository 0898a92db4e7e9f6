#pragma once

// Synchronises the encrypted backup of API keys with the local credential service.
// Start-up asks for a synchronisation and shut-down stops it and waits for its task;
// so far it synchronises nothing.

#include <QObject>
#include <functional>
#include <optional>

#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalLocalAuthenticationModel : public QObject {
    Q_OBJECT
public:
    explicit TessalLocalAuthenticationModel(QObject* parent = nullptr) : QObject(parent) {}

    virtual void requestSynchronization() {}
    // A connection's key changes: a synchronisation that began earlier must not write
    // it any more.
    virtual void renewMutationToken(const Uuid& connectionID) { (void)connectionID; }
    virtual void cancelCurrentRequest() {}
    // Removes a deleted connection's key from the backup; `done` runs on the main thread.
    virtual void remove(const Uuid& connectionID, std::function<void()> done) {
        (void)connectionID;
        done();
    }
    virtual std::optional<TessalRunHandle> task() const { return std::nullopt; }
    // Shut-down: no request starts any more, and the current one is cancelled.
    virtual void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

protected:
    bool stopped_ = false;

signals:
    void changed();
};

}  // namespace tessal
