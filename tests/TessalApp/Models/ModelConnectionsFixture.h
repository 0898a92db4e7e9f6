/*
 * Wires the sub-models in dependency order: selection first, then manager, feature checks and
 * connections, each given raw pointers to those before it. All of them share one host, one quit
 * state and one key worker. It does not derive from the test base class itself, so a test class
 * inherits from both and names the keyring service in its constructor.
 */
#pragma once

// The models' sub-models up to the connections' one, built over the real model selection
// with a fake host and no application model; `Authentication` is the local
// authentication model the connections and the key backup talk to.

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/SecretStore.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/FakeModelsHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal::test {

// The parameter lets a test put in a recording subclass; it must be default-constructible, as it
// is held by value.
template <typename Authentication = TessalLocalAuthenticationModel>
struct ModelConnectionsFixture : ModelsFixture {
    // `connectionFile` replaces the connection file in the fixture's own folder.
    explicit ModelConnectionsFixture(const std::string& keyringService, std::filesystem::path connectionFile = {}) {
        // Must come before the selection is built and loaded, or the saved connections would
        // already have been looked for elsewhere.
        connectionsFile = std::move(connectionFile);
        // The secrets stay in memory, so tests neither read nor change the keyring of the machine
        // they run on.
        credentialStore =
            std::make_shared<ModelCredentialStore>(keyringService, std::make_shared<InMemorySecretStore>());
        selection = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        // Attached before `load`, so the executor and sleeper are in place for whatever loading
        // sets off.
        selection->attach(executor, sleeper);
        selection->load();
        downloads.attach(executor);
        // The models are ranked for a balanced effort.
        composer.setEffort(AgentEffort::balanced);
        // The engine hooks simply answer true, so no engine process is needed.
        manager = std::make_unique<TessalModelManagerModel>(
            modelsHost, TessalModelManagerModel::Collaborators{
                            executor, selection.get(), &downloads, &features, &composer, &navigation, &modelsHost.quit,
                            &modelsHost.lines, &modelsHost.gate,
                            TessalModelManagerModel::Engine{[] { return true; }, [] { return true; }, 0}});
        featureChecks = std::make_unique<TessalModelFeatureChecks>(
            modelsHost, TessalModelFeatureChecks::Collaborators{executor, selection.get(), &features, &composer,
                                                                &modelsHost.quit, run});
        // Comes last because `get()` on the feature checks or the manager would still be null any
        // earlier.
        connections = std::make_unique<TessalModelConnectionsModel>(
            modelsHost, TessalModelConnectionsModel::Collaborators{executor, selection.get(), &downloads, &features,
                                                                   featureChecks.get(), manager.get(), &authentication,
                                                                   &balances, credentialStore, keyWorker,
                                                                   &modelsHost.quit, &modelsHost.lines});
    }

    // First of the members and so destroyed last: the models below keep references to it and
    // pointers to its quit state, status lines and gate.
    FakeModelsHost modelsHost;
    std::unique_ptr<TessalModelSelectionModel> selection;
    SwitchableDownloads downloads;
    TessalModelFeatureState features;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalAppNavigationState navigation;
    Authentication authentication;
    TessalBalancesModel balances;
    // Shared ownership, so a model a test adds, such as the key backup, can use the same worker.
    std::shared_ptr<TessalKeyWorker> keyWorker = std::make_shared<TessalKeyWorker>();
    std::unique_ptr<TessalModelManagerModel> manager;
    std::unique_ptr<TessalModelFeatureChecks> featureChecks;
    std::unique_ptr<TessalModelConnectionsModel> connections;
};

}  // namespace tessal::test
