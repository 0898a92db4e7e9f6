#pragma once

// Synchronises the encrypted backup of API keys with the local credential service.
// Start-up asks for a synchronisation and shut-down stops it and waits for its task;
// so far it synchronises nothing.

#include <QObject>
#include <optional>

#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalLocalAuthenticationModel : public QObject {
    Q_OBJECT
public:
    explicit TessalLocalAuthenticationModel(QObject* parent = nullptr) : QObject(parent) {}

    virtual void requestSynchronization() {}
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
