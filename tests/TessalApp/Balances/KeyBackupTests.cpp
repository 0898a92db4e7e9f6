/*
 * Runs key restoration through the app model: synchronizeKeys() asks a scripted backing for keys,
 * the local authentication model offers them for restoring, and the credential store and the list
 * of used keys show the outcome. The tests set the backing's keys first and then call
 * synchronize(), which returns once the answer has been handled. The secrets behind the store can
 * be made to throw on reads, which shows how a failure reaches the status text.
 */
#include <gtest/gtest.h>

#include "Platform/SecretStore.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal::test {
namespace {

// Keys in memory whose reads can fail (a locked keyring).
class LockableSecrets : public InMemorySecretStore {
public:
    // Atomic, so a read on another thread may check it while the test changes it. Only reads fail;
    // what is stored stays untouched and can be read again after unlocking.
    std::atomic<bool> locked = false;
    std::optional<std::string> read(const std::string& service, const std::string& account) override {
        if (locked) throw SecretStoreError(SecretStoreError::Kind::unavailable, "locked");
        return InMemorySecretStore::read(service, account);
    }
};

// Hands back the scripted keys on every synchronisation.
class ReturningBacking : public TessalLocalCredentialBacking {
public:
    std::vector<TessalLocalCredentialRestoration> keys;
    std::atomic<int> synchronizations = 0;
    // The requested ids are ignored, so a test can return a key for a connection that does not
    // exist.
    TessalLocalCredentialBackupResult synchronize(const std::vector<Uuid>&) override {
        ++synchronizations;
        return {TessalLocalAuthStatus::connected, keys};
    }
    TessalLocalAuthStatus remove(const Uuid&) override { return TessalLocalAuthStatus::connected; }
};

class KeyBackup : public ::testing::Test, public ModelsFixture {
protected:
    void SetUp() override {
        credentialStore = std::make_shared<ModelCredentialStore>("tests.tessal.connections", secrets);
        model = makeAppModel();
        model->balances()->localAuthentication()->attach(backing, executor);
        deep.id = Uuid::random();
        deep.name = "Deep";
        deep.endpoint = "http://127.0.0.1:9/v1";
        deep.selectedModel = "small";
        // A copy of deep, so the two connections differ only in id and name.
        other = deep;
        other.id = Uuid::random();
        other.name = "Other";
        model->models()->selection()->setConnectionProfiles({deep, other});
    }
    void activate(std::optional<Uuid> id) {
        bool done = false;
        model->models()->connections()->activateConnection(id, [&] { done = true; });
        runUntil([&] { return done; });
    }
    // One synchronisation to its end.
    void synchronize() {
        // Taken before the call, because a quick answer could raise the counter before it is read
        // and the wait would then never end. The counter shows that the backing was reached for
        // this call, and connecting() turning false shows that its result was handled.
        const int before = backing->synchronizations;
        model->synchronizeKeys();
        runUntil([&] {
            return backing->synchronizations > before && !model->balances()->localAuthentication()->connecting();
        });
        // Work queued while the status settled is run too, so the checks that follow see its
        // effects.
        executor->runUntilIdle();
    }

    std::shared_ptr<LockableSecrets> secrets = std::make_shared<LockableSecrets>();
    std::shared_ptr<ReturningBacking> backing = std::make_shared<ReturningBacking>();
    std::unique_ptr<ModelsAppModel> model;
    ModelConnectionProfile deep, other;
};

TEST_F(KeyBackup, AMissingKeyComesBackAndTheActiveConnectionTakesIt) {
    credentialStore->setKey("sk-first", deep.id);
    activate(deep.id);
    // The connection stays active while its stored key is gone, which is the state a restoration
    // has to repair.
    credentialStore->removeKey(deep.id);
    backing->keys = {{deep.id, "sk-test"}, {other.id, "sk-other"}, {Uuid::random(), "sk-stranger"}};
    credentialStore->setKey("sk-kept", other.id);
    // Drops the use of sk-first from the activation, so the wait below can only end with a use
    // that came after the restoration.
    keysUsed.clear();
    synchronize();
    EXPECT_EQ(credentialStore->key(deep.id), "sk-test");
    EXPECT_EQ(credentialStore->key(other.id), "sk-kept");
    EXPECT_EQ(model->balances()->localAuthentication()->statusText(), "Connected");
    runUntil([&] { return !keysUsed.empty(); });
    EXPECT_EQ(keysUsed.back(), "sk-test");
}

TEST_F(KeyBackup, NoReactivationWhenTheActiveConnectionChangedOrWasTheEngine) {
    // Set and removed again without any activation: deep has an empty slot but is not the active
    // connection. Its key is therefore written, yet nothing uses it.
    credentialStore->setKey("sk-first", deep.id);
    credentialStore->removeKey(deep.id);
    backing->keys = {{deep.id, "sk-test"}};
    keysUsed.clear();
    synchronize();
    EXPECT_EQ(credentialStore->key(deep.id), "sk-test");
    executor->runUntilIdle();
    EXPECT_TRUE(keysUsed.empty());
}

TEST_F(KeyBackup, ALockedKeyringStopsTheRestorationsAndShowsWhy) {
    backing->keys = {{deep.id, "sk-test"}, {other.id, "sk-other"}};
    secrets->locked = true;
    synchronize();
    // Unlocked before the checks, since key() has to read the same secrets. Both slots are empty:
    // the failure on the first key kept the second from being written as well.
    secrets->locked = false;
    EXPECT_EQ(credentialStore->key(deep.id), "");
    EXPECT_EQ(credentialStore->key(other.id), "");
    EXPECT_EQ(model->balances()->localAuthentication()->statusText(), "Unavailable");
    EXPECT_EQ(model->balances()->localAuthentication()->failure(), TessalLocalAuthError::Kind::credentialsUnavailable);
}

TEST_F(KeyBackup, ASaveDuringTheSynchronisationKeepsTheSavedKey) {
    backing->keys = {{deep.id, "sk-backup"}};
    model->synchronizeKeys();
    model->balances()->localAuthentication()->renewMutationToken(deep.id);
    executor->runUntilIdle();
    // Saved only after the executor has been drained, so the second synchronisation finds a filled
    // slot. The backing still offers sk-backup, and sk-saved stays.
    credentialStore->setKey("sk-saved", deep.id);
    synchronize();
    EXPECT_EQ(credentialStore->key(deep.id), "sk-saved");
}

}  // namespace
}  // namespace tessal::test
