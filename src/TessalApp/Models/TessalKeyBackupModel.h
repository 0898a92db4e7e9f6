#pragma once

// The application's side of the key backup and the balances: the services the balances
// model runs on, its subscription to the connection list, which saved connections a
// synchronisation covers, and what becomes of each key the backup hands back (written
// only where the keyring has none, then the active connection switched again). Main
// thread; keys are read and written on the key worker.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Balances/TessalConnectionBalanceState.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"

namespace tessal {

class MainExecutor;
class ModelCredentialStore;
class TessalBalancesModel;
class TessalForegroundRun;
class TessalKeyWorker;
class TessalLocalCredentialBackup;
class TessalModelConnectionsModel;
class TessalModelDownloads;
class TessalModelManagerModel;
class TessalModelSelectionModel;
class TessalQuitState;

class TessalKeyBackupModel : public QObject {
    Q_OBJECT
public:
    // The backup the local authentication talks to, and the balances' services. Services
    // that the storage set-up or an override left out are the application's own: keys
    // from the keyring on the key worker, requests on workers of their own, waits on the
    // event loop. Without a replacement (as tests build the application) the balances get
    // nothing.
    struct Services {
        std::shared_ptr<TessalLocalCredentialBackup> backup;
        std::optional<TessalConnectionBalanceDependencies> replacement;
    };

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalModelSelectionModel* selection = nullptr;
        TessalModelDownloads* downloads = nullptr;
        TessalModelManagerModel* manager = nullptr;
        TessalModelConnectionsModel* connections = nullptr;
        TessalLocalAuthenticationModel* localAuthentication = nullptr;
        TessalBalancesModel* balances = nullptr;
        std::shared_ptr<ModelCredentialStore> credentialStore;
        std::shared_ptr<TessalKeyWorker> keyWorker;
        TessalQuitState* quit = nullptr;
        // A restored key switches the active connection only while no reply runs.
        std::shared_ptr<TessalForegroundRun> run;
        // Given, they are attached to the local authentication and the balances at once.
        std::optional<Services> services;
    };

    explicit TessalKeyBackupModel(Collaborators collaborators, QObject* parent = nullptr);
    // Once, with the current values at once, then at every change of the list or the
    // active connection.
    void observeConnectionList();
    // Hands every saved connection to the key backup; nothing during the shut-down.
    Q_INVOKABLE void synchronize();

private:
    void attachServices(Services services);
    // The checks on the main thread; the read and the add-only write together as one job
    // of the key worker, so no other key job comes between them; the answer on the main
    // thread.
    void restoreLocalCredential(const TessalLocalCredentialRestoration& restoration,
                                const TessalLocalCredentialRestoreContext& context,
                                TessalLocalCredentialRestoreActions::Answer answer);
    void refreshRestoredConnection(const std::vector<Uuid>& restored,
                                   const TessalLocalCredentialRestoreContext& context, std::function<void()> done);

    TessalModelSelectionModel* selection_;
    TessalModelDownloads* downloads_;
    TessalModelManagerModel* manager_;
    TessalModelConnectionsModel* connections_;
    TessalLocalAuthenticationModel* localAuthentication_;
    TessalBalancesModel* balances_;
    std::shared_ptr<ModelCredentialStore> credentialStore_;
    std::shared_ptr<TessalKeyWorker> keyWorker_;
    TessalQuitState* quit_;
    std::shared_ptr<TessalForegroundRun> run_;
    std::shared_ptr<MainExecutor> executor_;
};

}  // namespace tessal
