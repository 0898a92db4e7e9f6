#pragma once

// The operations on model connections: listing and testing a connection being edited,
// saving it with its key, switching and deleting, and the built-in engine's settings.
// Keys are read and written only on the key worker, and every answer of a worker comes
// back in one main-thread slice that checks this model, the shut-down and the caller's
// token before it writes. Saving writes the keyring before the file, deleting the file
// before the keyring, and the published list changes last; a failed second write undoes
// the first. Main thread.

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"

namespace tessal {

class MainExecutor;
class ModelCredentialStore;
class TessalBalancesModel;
class TessalKeyWorker;
class TessalLocalAuthenticationModel;
class TessalModelDownloads;
class TessalModelFeatureChecks;
class TessalModelFeatureState;
class TessalModelManagerModel;
class TessalModelSelectionModel;
class TessalModelsHost;
class TessalQuitState;
class TessalStatusLines;
struct ModelSettings;

class TessalModelConnectionsModel : public QObject {
    Q_OBJECT
public:
    using ConnectionDone = std::function<void(std::exception_ptr)>;

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalModelSelectionModel* selection = nullptr;
        TessalModelDownloads* downloads = nullptr;
        TessalModelFeatureState* features = nullptr;
        TessalModelFeatureChecks* featureChecks = nullptr;
        TessalModelManagerModel* manager = nullptr;
        TessalLocalAuthenticationModel* localAuthentication = nullptr;
        TessalBalancesModel* balances = nullptr;
        std::shared_ptr<ModelCredentialStore> credentialStore;
        std::shared_ptr<TessalKeyWorker> keyWorker;
        TessalQuitState* quit = nullptr;
        TessalStatusLines* statusLines = nullptr;
    };

    TessalModelConnectionsModel(TessalModelsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // Each runs its busy guard on the main thread, works on workers (keys on the one key
    // worker) and answers on the main thread; a refused or failed operation answers with
    // its error. `stop` cancels the caller's interest; nothing is written after it.
    void discoverConnectionModels(ModelConnectionProfile profile, std::string apiKey, std::stop_token stop,
                                  std::function<void(std::exception_ptr, std::vector<LocalModel>)> done);
    // The test's verdict is kept as a shown text (none on failure), so that it follows the language.
    void testConnection(ModelConnectionProfile profile, std::string apiKey, std::stop_token stop,
                        std::function<void(std::exception_ptr, std::optional<TessalShownText>)> done);
    void saveConnection(ModelConnectionProfile profile, std::string apiKey, std::stop_token stop, ConnectionDone done);
    // Outcome in the selection's connection error or the status line.
    void activateConnection(std::optional<Uuid> id, std::function<void()> done);
    void deleteConnection(Uuid id, std::function<void()> done);
    // Throws the busy text or the settings' validation or store error.
    void saveBuiltinModelSettings(const ModelSettings& settings);
    // Reads a saved connection's key on the key worker; `done` gets it or the error.
    void readConnectionKey(Uuid id, std::function<void(std::exception_ptr, std::string)> done);

    // A task, a transfer or the engine start holds the connections.
    bool connectionsBusy() const;
    // The built-in engine with the saved choice.
    TessalModelConnectionActivation builtinActivation() const;
    void switchInferenceConnection(TessalModelConnectionActivation activation, std::function<void()> done);

    // The built-in engine's settings section over these operations, owned by `owner` (the
    // section on screen).
    Q_INVOKABLE QObject* makeBuiltinSettingsSection(QObject* owner);
    // A connection editor over these operations, owned by `owner` (its window).
    Q_INVOKABLE QObject* makeConnectionEditor(QObject* owner);

private:
    void endConnectionOperation();

    TessalModelsHost& host_;
    TessalModelSelectionModel* selection_;
    TessalModelDownloads* downloads_;
    TessalModelFeatureState* features_;
    TessalModelFeatureChecks* featureChecks_;
    TessalModelManagerModel* manager_;
    TessalLocalAuthenticationModel* localAuthentication_;
    TessalBalancesModel* connectionBalances_;
    std::shared_ptr<ModelCredentialStore> modelCredentialStore_;
    std::shared_ptr<TessalKeyWorker> keyWorker_;
    TessalQuitState* quit_;
    TessalStatusLines* statusLines_;
    std::shared_ptr<MainExecutor> executor_;
};

}  // namespace tessal
