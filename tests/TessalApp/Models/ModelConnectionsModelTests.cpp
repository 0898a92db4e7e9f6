/*
 * Drives the connections model through its public operations and reads the outcome in three
 * places: the completion, the selection's error or status, and the host's call record. Refusals
 * and activations are checked straight after the call, since they finish without the executor
 * being run. Reading a key is the exception and has to be waited for.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Error.h"
#include "TessalApp/Models/ModelConnectionsFixture.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"

namespace tessal::test {
namespace {

const char* refusalText = "Finish or stop the current task or download before changing model connections.";

class ModelConnectionsModel : public ::testing::Test, public ModelConnectionsFixture<> {
public:
    ModelConnectionsModel() : ModelConnectionsFixture("tests.tessal.connections.alone") {}
    // An absent error reads as an empty string, which keeps the comparisons simple.
    std::string error() const { return selection->connectionError().value_or(""); }

    FakeModelsHost& host = modelsHost;
};

// Each pass sets one cause only, first a running task and then a transfer, so either is shown to
// be enough by itself.
TEST_F(ModelConnectionsModel, EveryOperationRefusesWhileATaskOrATransferRuns) {
    for (const bool transfer : {false, true}) {
        host.block(!transfer);
        downloads.active = transfer;
        EXPECT_TRUE(connections->connectionsBusy());
        const auto saved = connectionProfile("Server", ModelProviderKind::openAICompatible, "small");
        // Collects four refusals: discovering, testing and saving hand theirs to the callback,
        // while saving the built-in settings throws. The size of the expected vector also proves
        // that each reported exactly once.
        std::vector<std::string> thrown;
        connections->discoverConnectionModels(saved, "k", {},
                                              [&](std::exception_ptr e, auto) { thrown.push_back(errorSentence(e)); });
        connections->testConnection(saved, "k", {},
                                    [&](std::exception_ptr e, auto) { thrown.push_back(errorSentence(e)); });
        connections->saveConnection(saved, "k", {}, [&](std::exception_ptr e) { thrown.push_back(errorSentence(e)); });
        try {
            connections->saveBuiltinModelSettings({});
        } catch (...) {
            thrown.push_back(errorSentence(std::current_exception()));
        }
        EXPECT_EQ(thrown, std::vector<std::string>(4, refusalText)) << transfer;
        for (const bool deleting : {false, true}) {
            // Cleared so that the text found below comes from this operation and not from the one
            // before.
            selection->setConnectionError(std::nullopt);
            bool done = false;
            if (deleting)
                connections->deleteConnection(saved.id, [&] { done = true; });
            else
                connections->activateConnection(saved.id, [&] { done = true; });
            EXPECT_TRUE(done);
            EXPECT_EQ(error(), refusalText);
        }
        // The refusal comes before an operation begins. That is why not even the closing "verify"
        // is recorded, unlike for a connection that is gone.
        EXPECT_FALSE(selection->connectionOperationInProgress());
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST_F(ModelConnectionsModel, TheBuiltInEngineIsSavedThenStarted) {
    bool done = false;
    // No id stands for the built-in engine.
    connections->activateConnection(std::nullopt, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(std::filesystem::exists(folder / "model-connections.json"));
    // The order matters: the features are verified only after the engine has started.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"startEngine", "verify"}));
    EXPECT_TRUE(host.status() && host.status()->starts_with("Using ")) << host.status().value_or("");
    EXPECT_FALSE(selection->connectionOperationInProgress());
}

TEST_F(ModelConnectionsModel, AConnectionThatIsGoneIsRefused) {
    bool done = false;
    connections->activateConnection(Uuid::random(), [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(error(), "This model connection is no longer available.");
    // Here the operation did begin, so it must run its ending too: verify, complete and clear the
    // in-progress flag, or later operations would be held up.
    EXPECT_EQ(host.calls, std::vector<std::string>{"verify"}) << "the operation ends as any other";
    EXPECT_FALSE(selection->connectionOperationInProgress());
}

TEST_F(ModelConnectionsModel, TheBuiltInSettingsAreSavedAndChecked) {
    connections->saveBuiltinModelSettings(selection->builtinModelSettings());
    EXPECT_EQ(selection->connectionStatus(), "Saved settings for models on this computer.");
    EXPECT_EQ(host.calls, std::vector<std::string>{"verify"});
}

TEST_F(ModelConnectionsModel, AKeyIsReadOnTheKeyWorker) {
    const Uuid id = Uuid::random();
    credentialStore->setKey("secret", id);
    // Optional, so that the wait can tell an answer not yet given from an empty key.
    std::optional<std::string> key;
    connections->readConnectionKey(id, [&](std::exception_ptr failure, std::string value) {
        EXPECT_FALSE(failure);
        key = value;
    });
    runUntil([&] { return key.has_value(); });
    EXPECT_EQ(key, "secret");
}

}  // namespace
}  // namespace tessal::test
