#pragma once

// The active connection and model, the model list and its periodic refresh. Start-up
// asks it to prepare the active connection and starts the periodic refresh; shut-down
// stops it. So far it answers as a built-in connection with nothing to prepare.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include <QObject>
#include <QString>

#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalModelSelectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString connectionLabel READ connectionLabel NOTIFY changed)
public:
    // Reads the API key of a connection off the main thread; the reply comes back on it.
    using KeyReader = std::function<void(Uuid connectionID, std::function<void(std::optional<std::string>)> reply)>;

    explicit TessalModelSelectionModel(QObject* parent = nullptr);

    // The status text of the active model connection.
    virtual QString connectionLabel() const { return {}; }
    virtual bool isBuiltinConnection() const { return true; }

    // Restores the saved selection (construction).
    virtual void load() {}
    // Reads the active connection's key and builds its provider; `done` runs on the
    // main thread when it has finished or given up.
    virtual void prepareActiveConnection(KeyReader readKey, std::function<bool()> canApply, std::function<void()> done);
    // Runs `body` every ten seconds while not stopped.
    virtual void startPeriodicRefresh(std::function<void()> body);
    // Shut-down: no refresh starts any more, and the running one is cancelled.
    virtual void stop();
    bool stopped() const { return stopped_; }

signals:
    void changed();

protected:
    bool stopped_ = false;
};

}  // namespace tessal
