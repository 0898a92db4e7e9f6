/*
 * Plays the authentication side of the key backup by hand. `synchronize` on the backup hands over
 * connection ids and a set of actions, which the recording double keeps; the tests then call those
 * actions as a real restore would and look at the credential store and the host. An action can
 * therefore be used only after a synchronisation has supplied it.
 */
#include <gtest/gtest.h>

#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Models/ModelConnectionsFixture.h"
#include "TessalApp/Models/TessalKeyBackupModel.h"

namespace tessal::test {
namespace {

// The backup's requests, kept for the test to answer.
class RecordingAuthentication : public TessalLocalAuthenticationModel {
public:
    // One entry for each synchronisation, so its size counts the requests.
    std::vector<std::vector<Uuid>> requests;
    // Replaced at every request; only the latest callbacks can be called.
    TessalLocalCredentialRestoreActions actions;
    void synchronize(std::vector<Uuid> connectionIDs, TessalLocalCredentialRestoreActions given) override {
        requests.push_back(std::move(connectionIDs));
        actions = std::move(given);
    }
};

class KeyBackupModel : public ::testing::Test, public ModelConnectionsFixture<RecordingAuthentication> {
public:
    KeyBackupModel() : ModelConnectionsFixture("tests.tessal.keybackup.alone") {
        // Built in the body because the base constructor has by then made the selection, manager
        // and connections whose raw pointers it takes.
        backup = std::make_unique<TessalKeyBackupModel>(
            TessalKeyBackupModel::Collaborators{executor, selection.get(), &downloads, manager.get(), connections.get(),
                                                &authentication, &balances, credentialStore, keyWorker, &quit, run});
        saved = connectionProfile("Server", ModelProviderKind::openAICompatible, "small");
        // Set after the backup was built, yet its requests name this connection: the profiles are
        // read at each synchronisation, not at construction.
        selection->setConnectionProfiles({saved});
    }
    // The answer of one restore request.
    std::pair<bool, bool> restore(const Uuid& id, const std::string& key) {
        std::optional<std::pair<bool, bool>> answer;
        // The callback writes to a local by reference, so the wait below must see the answer
        // before this function returns.
        authentication.actions.restore({id, key}, [&](bool written, std::exception_ptr failure) {
            answer = {written, failure != nullptr};
        });
        runUntil([&] { return answer.has_value(); });
        return *answer;
    }

    // Separate from the host's quit state, which the connections model uses; beginning this one
    // stops the backup alone.
    TessalQuitState quit;
    // Declared after `quit`, so it is destroyed first and its pointer never outlives the state.
    std::unique_ptr<TessalKeyBackupModel> backup;
    ModelConnectionProfile saved;
};

TEST_F(KeyBackupModel, ASynchronisationCoversEverySavedConnectionButNotAtQuit) {
    backup->synchronize();
    ASSERT_EQ(authentication.requests.size(), 1u);
    EXPECT_EQ(authentication.requests.front(), std::vector<Uuid>{saved.id});
    quit.beginQuit();
    backup->synchronize();
    EXPECT_EQ(authentication.requests.size(), 1u);
}

// The pair reads (written, failed). Declining to write is not a failure: an existing key and an
// unknown connection both give (false, false).
TEST_F(KeyBackupModel, AKeyIsPutBackOnlyWhereTheKeyringHasNone) {
    backup->synchronize();
    EXPECT_EQ(restore(saved.id, "restored"), std::make_pair(true, false));
    EXPECT_EQ(credentialStore->key(saved.id), "restored");
    EXPECT_EQ(restore(saved.id, "other"), std::make_pair(false, false)) << "the keyring's key stays";
    EXPECT_EQ(credentialStore->key(saved.id), "restored");
    EXPECT_EQ(restore(Uuid::random(), "gone"), std::make_pair(false, false)) << "no such connection";
}

TEST_F(KeyBackupModel, AKeyChangedSinceTheRequestIsNotWritten) {
    backup->synchronize();
    // Renewed between request and answer, as a key edit in the meantime would do, which makes the
    // pending answer stale.
    authentication.renewMutationToken(saved.id);
    EXPECT_EQ(restore(saved.id, "stale"), std::make_pair(false, false));
    EXPECT_EQ(credentialStore->key(saved.id), "");
}

TEST_F(KeyBackupModel, ARestoredKeyOfAConnectionNotInUseSwitchesNothing) {
    backup->synchronize();
    bool done = false;
    authentication.actions.didRestore({saved.id}, [&] { done = true; });
    EXPECT_TRUE(done) << "the built-in engine is active";
    EXPECT_TRUE(modelsHost.calls.empty());
}

}  // namespace
}  // namespace tessal::test
