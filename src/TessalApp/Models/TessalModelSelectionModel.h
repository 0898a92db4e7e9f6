#pragma once

// The active connection and model, the model list and its periodic refresh. Start-up
// asks it to prepare the active connection and starts the periodic refresh; shut-down
// stops it. So far it answers as a built-in connection with nothing to prepare.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "ModelDomain/Providers/LocalModel.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class ModelProvider;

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

    // What a send reads. The provider of a configured connection, else none; the
    // built-in engine's client; the model a chat uses, the installed models, and where
    // replies are computed. Null values so far: the built-in engine with the model
    // stored under "selectedLocalModel".
    virtual std::shared_ptr<ModelProvider> configuredInferenceClient() const { return nullptr; }
    virtual std::shared_ptr<ModelProvider> builtinClient() const;
    virtual std::string selectedModel() const;
    virtual std::vector<LocalModel> models() const { return {}; }
    virtual bool automaticModelSelection() const { return false; }
    virtual std::string inferenceLocationLabel() const;
    virtual std::string activeConnectionName() const;
    virtual std::optional<Uuid> activeConnectionID() const { return std::nullopt; }
    virtual bool connectionOperationInProgress() const { return false; }
    virtual bool isConnected() const { return true; }
    virtual bool modelIsAvailable() const { return true; }
    void setSelectedModel(std::string model);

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

private:
    mutable std::shared_ptr<ModelProvider> builtinClient_;
    std::optional<std::string> selectedModel_;
};

}  // namespace tessal
