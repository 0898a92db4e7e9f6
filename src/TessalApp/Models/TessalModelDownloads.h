#pragma once

// One model download or import at a time. The rail follows whether a transfer runs,
// and shut-down stops it and waits for its task; so far no transfer ever runs.

#include <QObject>
#include <QString>
#include <optional>

#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalModelDownloads : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasActiveTransfer READ hasActiveTransfer NOTIFY activeChanged)
    Q_PROPERTY(QString activeTag READ activeTag NOTIFY activeChanged)
public:
    explicit TessalModelDownloads(QObject* parent = nullptr) : QObject(parent) {}

    virtual bool hasActiveTransfer() const { return false; }
    // The model tag of the running transfer.
    virtual QString activeTag() const { return {}; }
    // Shut-down: no transfer starts any more, and the running one is cancelled (a pull
    // is remembered as paused).
    virtual void stop() { stopped_ = true; }
    virtual std::optional<TessalRunHandle> task() const { return std::nullopt; }
    bool stopped() const { return stopped_; }

signals:
    // A transfer started or ended (not its progress).
    void activeChanged();

protected:
    bool stopped_ = false;
};

}  // namespace tessal
