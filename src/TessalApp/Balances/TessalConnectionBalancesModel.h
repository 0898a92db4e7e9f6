#pragma once

// Provider balances and their estimates, polled with a back-off. Start-up starts the
// polling and shut-down stops it; so far it polls nothing.

#include <QObject>

#include "Platform/Uuid.h"

namespace tessal {

class TessalConnectionBalancesModel : public QObject {
    Q_OBJECT
public:
    explicit TessalConnectionBalancesModel(QObject* parent = nullptr) : QObject(parent) {}

    virtual void start() {}
    virtual void shutdown(bool waitForUsage) { (void)waitForUsage; }
    // A connection's key was replaced: its balance starts over.
    virtual void credentialChanged(const Uuid& connectionID) { (void)connectionID; }

signals:
    void changed();
};

}  // namespace tessal
