/*
 * Drives the key backup model directly. A recording authentication model captures the restore
 * actions that synchronize() hands over, and the tests then play the backup's part by calling
 * those actions themselves. The fixture builds the selection, manager and connections models
 * around one in-memory credential store, so a test can compare what an answer claims with what the
 * store holds. backup->synchronize() has to come before restore() or didRestore, because no
 * actions are recorded until then.
 */
#include <gtest/gtest.h>

#include "Platform/SecretStore.h"
#include "TessalApp/Balances/TessalConnectionBalancesModel.h"
#include "TessalApp/Balances/TessalKeyBackupHost.h"
#include "TessalApp/Balances/TessalKeyBackupModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Core/TessalAppNavigationState.h"
#include "TessalApp/Models/FakeModelsHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal::test {
namespace {

// Starts out neither quitting nor answering. The flags are public so that a test can flip them
// between two calls on the same backup.
class FakeKeyBackupHost : public TessalKeyBackupHost {
public:
    bool quitting = false;
    bool answering = false;
    bool isQuitting() const override { return quitting; }
    bool isAnswering() const override { return answering; }
};

// The backup's requests, kept for the test to answer.
class RecordingAuthentication : public TessalLocalAuthenticationModel {
public:
    std::vector<std::vector<Uuid>> requests;
    TessalLocalCredentialRestoreActions actions;
    // Replaces the base method without calling it, so no backing has to be attached. Each call
    // adds an entry to requests, while the actions of the latest call overwrite the earlier ones.
    void synchronize(std::vector<Uuid> connectionIDs, TessalLocalCredentialRestoreActions given) override {
        requests.push_back(std::move(connectionIDs));
        actions = std::move(given);
    }
};

class KeyBackupModel : public ::testing::Test, public ModelsFixture {
public:
    KeyBackupModel() {
        credentialStore = std::make_shared<ModelCredentialStore>("tests.tessal.keybackup.alone",
                                                                 std::make_shared<InMemorySecretStore>());
        selection = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        selection->attach(executor, sleeper);
        selection->load();
        downloads.attach(executor);
        manager = std::make_unique<TessalModelManagerModel>(
            modelsHost, selection.get(), &downloads, &features, &composer, &navigation, executor,
            TessalModelManagerModel::Engine{[] { return true; }, [] { return true; }, 0});
        // The connections model and the backup get the same worker as well as the same credential
        // store, so a key put back by one is the key the other sees.
        auto keyWorker = std::make_shared<TessalKeyWorker>();
        connections = std::make_unique<TessalModelConnectionsModel>(modelsHost, selection.get(), &downloads, &features,
                                                                    manager.get(), &authentication, &balances,
                                                                    credentialStore, keyWorker, executor);
        backup =
            std::make_unique<TessalKeyBackupModel>(host, selection.get(), &downloads, manager.get(), connections.get(),
                                                   &authentication, &balances, credentialStore, keyWorker, executor);
        saved = connectionProfile("Server", ModelProviderKind::openAICompatible, "small");
        // Exactly one connection is saved, so a synchronisation that covers every connection asks
        // for one id.
        selection->setConnectionProfiles({saved});
    }
    // The answer of one restore request.
    std::pair<bool, bool> restore(const Uuid& id, const std::string& key) {
        std::optional<std::pair<bool, bool>> answer;
        authentication.actions.restore({id, key}, [&](bool written, std::exception_ptr failure) {
            answer = {written, failure != nullptr};
        });
        runUntil([&] { return answer.has_value(); });
        return *answer;
    }

    // The order of the members matters: they are destroyed in reverse, so backup, connections and
    // manager go before the selection, downloads and authentication whose raw pointers they hold.
    FakeKeyBackupHost host;
    FakeModelsHost modelsHost;
    std::unique_ptr<TessalModelSelectionModel> selection;
    SwitchableDownloads downloads;
    TessalModelFeatureState features;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalAppNavigationState navigation;
    RecordingAuthentication authentication;
    TessalConnectionBalancesModel balances;
    std::unique_ptr<TessalModelManagerModel> manager;
    std::unique_ptr<TessalModelConnectionsModel> connections;
    std::unique_ptr<TessalKeyBackupModel> backup;
    ModelConnectionProfile saved;
};

TEST_F(KeyBackupModel, ASynchronisationCoversEverySavedConnectionButNotAtQuit) {
    backup->synchronize();
    ASSERT_EQ(authentication.requests.size(), 1u);
    EXPECT_EQ(authentication.requests.front(), std::vector<Uuid>{saved.id});
    // The host is asked at each call, so the flag takes effect on the existing backup: the second
    // call adds no request and the count stays at 1.
    host.quitting = true;
    backup->synchronize();
    EXPECT_EQ(authentication.requests.size(), 1u);
}

TEST_F(KeyBackupModel, AKeyIsPutBackOnlyWhereTheKeyringHasNone) {
    backup->synchronize();
    EXPECT_EQ(restore(saved.id, "restored"), std::make_pair(true, false));
    EXPECT_EQ(credentialStore->key(saved.id), "restored");
    // A refusal is not a failure: (false, false) means nothing was written and no exception was
    // passed.
    EXPECT_EQ(restore(saved.id, "other"), std::make_pair(false, false)) << "the keyring's key stays";
    EXPECT_EQ(credentialStore->key(saved.id), "restored");
    EXPECT_EQ(restore(Uuid::random(), "gone"), std::make_pair(false, false)) << "no such connection";
}

TEST_F(KeyBackupModel, AKeyChangedSinceTheRequestIsNotWritten) {
    backup->synchronize();
    // The store is still empty here, and an empty slot accepts a key in the test above, so the
    // refusal can only come from the renewed token.
    authentication.renewMutationToken(saved.id);
    EXPECT_EQ(restore(saved.id, "stale"), std::make_pair(false, false));
    EXPECT_EQ(credentialStore->key(saved.id), "");
}

TEST_F(KeyBackupModel, ARestoredKeyOfAConnectionNotInUseSwitchesNothing) {
    backup->synchronize();
    bool done = false;
    // Nothing is pumped after this call, so done has to be called before didRestore returns, even
    // when there is no connection to switch.
    authentication.actions.didRestore({saved.id}, [&] { done = true; });
    EXPECT_TRUE(done) << "the built-in engine is active";
    EXPECT_TRUE(modelsHost.calls.empty());
}

}  // namespace
}  // namespace tessal::test
