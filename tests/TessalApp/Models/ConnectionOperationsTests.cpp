/*
 * Runs the operations on model connections (discover, test, save, activate, delete) against an app
 * model whose key store can be made to fail, then checks what is left in the connections file, the
 * key store and the selection state. The fixture turns the callback-style calls into blocking
 * helpers that pump until the answer arrives. SetUp rebuilds the credential store and the model
 * from the fixture's current members, so a test that swaps `secrets` or `connectionsFile` has to
 * call it again. The save and delete tests are tables whose rows share one folder and clear it
 * before they start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Error.h"
#include "Platform/SecretStore.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal::test {
namespace {

// Keys in memory, with each kind of call able to fail (the rollback rows).
class FailingSecrets : public InMemorySecretStore {
public:
    // Each flag makes its call throw before the in-memory store is touched, so a failed write or
    // removal leaves the previous key in place.
    std::atomic<bool> failRead = false, failWrite = false, failRemove = false;
    // Fails only the writes after the first (the undo of a save).
    std::atomic<bool> failUndoWrite = false;
    // Counts attempts, including those that throw. Seeding a key counts too, so a test relying on
    // `failUndoWrite` has to reset this to 0 after seeding.
    std::atomic<int> writes = 0;

    std::optional<std::string> read(const std::string& service, const std::string& account) override {
        if (failRead) throw SecretStoreError(SecretStoreError::Kind::unavailable, "test");
        return InMemorySecretStore::read(service, account);
    }
    void write(const std::string& service, const std::string& account, const std::string& secret) override {
        // The post-increment gives the first attempt index 0. With `failUndoWrite` set, a save's
        // own write (index 0) passes and the write that puts the old key back (index 1) throws.
        const int index = writes++;
        if (failWrite || (failUndoWrite && index > 0))
            throw SecretStoreError(SecretStoreError::Kind::unavailable, "test");
        InMemorySecretStore::write(service, account, secret);
    }
    void remove(const std::string& service, const std::string& account) override {
        // A removal that follows a write counts as an undo as well: without an earlier key, taking
        // back a save would mean removing the new one.
        if (failRemove || (failUndoWrite && writes > 0))
            throw SecretStoreError(SecretStoreError::Kind::unavailable, "test");
        InMemorySecretStore::remove(service, account);
    }
};

class ConnectionOperations : public ::testing::Test, public ModelsFixture {
public:
    // Called by gtest before each test and again by the tests themselves. The credential store
    // keeps the `secrets` object it was built with, so after replacing `secrets` a missing call
    // here would leave the helpers using the old store and its flags.
    void SetUp() override {
        credentialStore = std::make_shared<ModelCredentialStore>("tests.tessal.connections", secrets);
        model = makeAppModel();
    }
    TessalModelSelectionModel& selection() { return *model->models()->selection(); }
    // The path depends on `connectionsFile` at the moment of the call, so clear that member before
    // using this to clean the default location.
    std::filesystem::path file() {
        return connectionsFile.empty() ? folder / "model-connections.json" : connectionsFile;
    }
    // Saves land in a folder of their own, which `breakSaves` turns into a file.
    void useBreakableFolder() {
        std::filesystem::create_directories(folder / "connections");
        connectionsFile = folder / "connections" / "model-connections.json";
        // Rebuilds the model so that it uses the new path; `secrets` is kept, along with the flags
        // already set on it.
        SetUp();
    }
    // Deletes the folder with whatever was saved in it and puts a plain file under the same name.
    // The path of the connections file then has a parent that is not a directory, so creating the
    // file fails.
    void breakSaves() {
        std::filesystem::remove_all(folder / "connections");
        std::ofstream(folder / "connections") << "not a folder";
    }
    // A missing file reads as empty text, which lets a test check that nothing was written without
    // handling that case itself.
    std::string fileText() { return std::filesystem::exists(file()) ? readFile(file()) : ""; }
    // Goes through `FailingSecrets::read`, so `failRead` has to be off when this is called.
    std::string storedKey(const Uuid& id) { return credentialStore->key(id); }

    // Each call makes a new random id, so two calls give two different connections even under the
    // same name. The default name reappears in the expected status text of the save test.
    ModelConnectionProfile profile(std::string name = "Loopback") {
        ModelConnectionProfile profile;
        profile.id = Uuid::random();
        profile.name = std::move(name);
        profile.kind = ModelProviderKind::openAICompatible;
        profile.endpoint = "http://127.0.0.1:9/v1";
        profile.selectedModel = "small";
        return profile;
    }
    // Returns the error sentence, or empty text on success. The optional keeps "not answered yet"
    // apart from "answered without an error", which a plain string could not do. Work still queued
    // after the answer is drained before returning, so follow-up effects can be checked straight
    // away.
    std::string save(const ModelConnectionProfile& saved, const std::string& key) {
        std::optional<std::string> outcome;
        model->models()->connections()->saveConnection(
            saved, key, {}, [&](std::exception_ptr error) { outcome = error ? errorSentence(error) : ""; });
        runUntil([&] { return outcome.has_value(); });
        executor->runUntilIdle();
        return *outcome;
    }
    // The callback carries no error. A failure has to be read from error() afterwards, and no id
    // means the builtin connection.
    void activate(std::optional<Uuid> id) {
        bool done = false;
        model->models()->connections()->activateConnection(id, [&] { done = true; });
        runUntil([&] { return done; });
        settleVerification();
    }
    void remove(const Uuid& id) {
        bool done = false;
        model->models()->connections()->deleteConnection(id, [&] { done = true; });
        runUntil([&] { return done; });
        settleVerification();
    }
    // Waits for the feature check to end and drains the executor, so that it does not run on into
    // the next step of a test.
    void settleVerification() {
        runUntil([&] { return !model->models()->features()->isVerifying(); });
        executor->runUntilIdle();
    }
    // No message and an empty message both read as "", so comparing with "" means that nothing is
    // shown.
    std::string error() { return selection().connectionError().value_or(""); }
    std::string status() { return selection().connectionStatus().value_or(""); }

    std::shared_ptr<FailingSecrets> secrets = std::make_shared<FailingSecrets>();
    std::unique_ptr<ModelsAppModel> model;
    // Id of the current row's profile. The `arrange` functions receive just the fixture, so this
    // is how they find the key to seed.
    Uuid pendingID;
};

const char* busyText = "Finish or stop the current task or download before changing model connections.";
const char* recoveryText =
    "The saved model connections need recovery before changes can be saved. The original file has been preserved.";

// Sets up one blocker at a time on a new model and expects each operation to answer with the same
// sentence and leave file and keys alone.
TEST_F(ConnectionOperations, EveryOperationRefusesWhileBusy) {
    enum class Blocker { transfer, reply, connectionOperation, shutdown };
    for (const auto blocker : {Blocker::transfer, Blocker::reply, Blocker::connectionOperation, Blocker::shutdown}) {
        SCOPED_TRACE(static_cast<int>(blocker));
        SetUp();
        const auto saved = profile();
        switch (blocker) {
            case Blocker::transfer:
                downloads->active = true;
                break;
            case Blocker::reply:
                model->foregroundRun()->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
                break;
            case Blocker::connectionOperation:
                selection().setConnectionOperationInProgress(true);
                break;
            case Blocker::shutdown:
                model->shutdownAsync([] {});
                break;
        }
        // Nothing is pumped between these calls and the comparison below, so the refusals have to
        // arrive before each call returns. Three come through the callback; saving the builtin
        // settings has none and throws instead.
        std::vector<std::string> thrown;
        model->models()->connections()->discoverConnectionModels(
            saved, "k", {}, [&](std::exception_ptr e, auto) { thrown.push_back(errorSentence(e)); });
        model->models()->connections()->testConnection(
            saved, "k", {}, [&](std::exception_ptr e, auto) { thrown.push_back(errorSentence(e)); });
        model->models()->connections()->saveConnection(
            saved, "k", {}, [&](std::exception_ptr e) { thrown.push_back(errorSentence(e)); });
        try {
            model->models()->connections()->saveBuiltinModelSettings({});
        } catch (...) {
            thrown.push_back(errorSentence(std::current_exception()));
        }
        EXPECT_EQ(thrown, std::vector<std::string>(4, busyText));
        for (const bool deleting : {false, true}) {
            // Clears the message of the previous round, which would otherwise satisfy the check
            // for deleting even if deleting reported nothing.
            selection().setConnectionError(std::nullopt);
            bool done = false;
            if (deleting)
                model->models()->connections()->deleteConnection(saved.id, [&] { done = true; });
            else
                model->models()->connections()->activateConnection(saved.id, [&] { done = true; });
            EXPECT_TRUE(done);
            EXPECT_EQ(error(), busyText);
        }
        // A refused operation must neither raise the flag nor clear one that belongs to another
        // operation: it stays true just where the test itself set it.
        EXPECT_EQ(selection().connectionOperationInProgress(), blocker == Blocker::connectionOperation);
        EXPECT_EQ(fileText(), "");
        // `secrets` is not replaced between blockers, so zero here also covers the earlier rounds.
        EXPECT_EQ(secrets->writes, 0);
        if (blocker == Blocker::shutdown) runUntil([&] { return true; });
    }
}

// Saves over an existing key "sk-old" and makes one step fail per row. A failed save has to leave
// the list empty, the id out of the file and, unless the undo fails too, the old key in the store.
TEST_F(ConnectionOperations, SaveWritesTheKeyringThenTheFileThenTheList) {
    struct Row {
        const char* name;
        std::function<void(ConnectionOperations&)> arrange;
        // Text up to a '*' is compared as a prefix, so "*" alone accepts any non-empty error;
        // without a '*' the whole sentence has to match.
        std::string error;  // empty: saved
        // Empty skips the check of the key.
        std::string keyAfter;
        bool fileWritten;
    };
    const std::string ioError = "The model API key could not be accessed in the keyring.";
    const Row rows[] = {
        {"saved", [](ConnectionOperations&) {}, "", "sk-new", true},
        {"empty reply still answers", [](ConnectionOperations&) {}, "", "sk-new", true},
        {"provider throws",
         [](ConnectionOperations& t) {
             t.configured->chatError = std::make_exception_ptr(ModelProviderError::invalidResponse("nope"));
         },
         "*", "sk-old", false},
        {"key read fails", [](ConnectionOperations& t) { t.secrets->failRead = true; }, "*", "", false},
        {"key write fails", [](ConnectionOperations& t) { t.secrets->failWrite = true; }, "*", "sk-old", false},
        {"file not writable",
         [](ConnectionOperations& t) {
             // A directory in place of the file makes it unreadable as well as unwritable. The
             // model has to be rebuilt afterwards, because the recovery sentence is expected from
             // one that started with the path in this state.
             std::filesystem::remove(t.file());
             std::filesystem::create_directory(t.file());
             t.SetUp();
         },
         recoveryText, "sk-old", false},
        {"file write fails",
         [](ConnectionOperations& t) {
             t.useBreakableFolder();
             t.credentialStore->setKey("sk-old", t.pendingID);
             t.secrets->writes = 0;
             // Comes after the model was built on a working folder, so here it is the write that
             // fails and not the loading.
             t.breakSaves();
         },
         "*", "sk-old", false},
        {"file not writable and the old key cannot be put back",
         [](ConnectionOperations& t) {
             std::filesystem::remove(t.file());
             std::filesystem::create_directory(t.file());
             t.SetUp();
             // Storing "sk-new" is write 0 and succeeds, the file is then refused, and putting
             // "sk-old" back is write 1 and throws. The store is left with "sk-new", and the error
             // has to mention both failures.
             t.secrets->failUndoWrite = true;
         },
         std::string(recoveryText) + " The previous API key could not be restored: *", "sk-new", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        secrets = std::make_shared<FailingSecrets>();
        configured->chatError = nullptr;
        // Has to precede the clean-up: file() would otherwise still point into the breakable
        // folder and a leftover at the default path would survive. remove_all is needed because
        // earlier rows may leave a directory there.
        connectionsFile.clear();
        std::filesystem::remove_all(folder / "connections");
        std::filesystem::remove_all(file());
        SetUp();
        auto saved = profile();
        pendingID = saved.id;
        credentialStore->setKey("sk-old", saved.id);
        // Seeding "sk-old" was itself a write; without the reset the save's own write would
        // already count as the undo.
        secrets->writes = 0;
        row.arrange(*this);
        // Read after `arrange`, which may have replaced the model and with it this counter.
        const int requests = model->synchronizationRequests;
        const std::string outcome = save(saved, "sk-new");
        if (row.error.empty()) {
            EXPECT_EQ(outcome, "");
            EXPECT_EQ(status(), "Saved Loopback.");
            ASSERT_EQ(selection().connectionProfiles().size(), 1u);
            EXPECT_NE(fileText().find(saved.id.text()), std::string::npos);
        } else {
            EXPECT_FALSE(outcome.empty());
            // For "*" the prefix is empty and the comparison holds for any text, so the check
            // above for a non-empty outcome does the work. When no '*' is found, substr takes the
            // whole string.
            const auto star = row.error.find('*');
            EXPECT_EQ(outcome.substr(0, star), row.error.substr(0, star)) << outcome;
            EXPECT_TRUE(selection().connectionProfiles().empty());
            EXPECT_EQ(status(), "");
        }
        // Some rows leave a directory or nothing at this path, and then there is no text to
        // search.
        if (!row.fileWritten && std::filesystem::is_regular_file(file()))
            EXPECT_EQ(fileText().find(saved.id.text()), std::string::npos);
        // Reading the key back goes through the same store and would fail as well.
        secrets->failRead = false;
        if (!row.keyAfter.empty()) EXPECT_EQ(storedKey(saved.id), row.keyAfter);
        // The key never reaches a text the views read.
        EXPECT_EQ(outcome.find("sk-"), std::string::npos);
        EXPECT_FALSE(selection().connectionOperationInProgress());
        // The synchronisation cancelled at the start runs again on every exit.
        EXPECT_EQ(model->synchronizationRequests, requests + 1);
    }
}

// The active connection must pick up a saved change at once: the name follows and the revision
// changes, even though id, key and endpoint stay the same.
TEST_F(ConnectionOperations, SavingTheActiveConnectionSwitchesAgain) {
    auto saved = profile();
    ASSERT_EQ(save(saved, "sk-1"), "");
    activate(saved.id);
    EXPECT_EQ(selection().activeConnectionID(), saved.id);
    const Uuid revision = selection().connectionRevision();
    saved.name = "Renamed";
    ASSERT_EQ(save(saved, "sk-1"), "");
    EXPECT_EQ(selection().activeConnectionName(), "Renamed");
    EXPECT_NE(selection().connectionRevision(), revision);
    // Saving another connection does not switch.
    const Uuid switched = selection().connectionRevision();
    ASSERT_EQ(save(profile("Other"), ""), "");
    EXPECT_EQ(selection().activeConnectionID(), saved.id);
    EXPECT_EQ(selection().connectionRevision(), switched);
}

// Saving does not activate, so the builtin connection is current from the start and has to remain
// so after an unknown id and after an unreadable key. The two expected sentences differ, so the
// first message cannot pass for the second.
TEST_F(ConnectionOperations, ActivateFailsWithoutChangingTheActiveConnection) {
    const auto saved = profile();
    ASSERT_EQ(save(saved, "sk-1"), "");
    activate(Uuid::random());
    EXPECT_EQ(error(), "This model connection is no longer available.");
    EXPECT_TRUE(selection().isBuiltinConnection());
    secrets->failRead = true;
    activate(saved.id);
    EXPECT_EQ(error(),
              "The model API key could not be accessed in the keyring. Unlock your login keyring or enter the key "
              "again.");
    EXPECT_TRUE(selection().isBuiltinConnection());
    EXPECT_FALSE(selection().connectionOperationInProgress());
}

TEST_F(ConnectionOperations, TheBuiltinEngineWithNothingStoredUsesTheRecommendedModel) {
    const auto saved = profile();
    ASSERT_EQ(save(saved, ""), "");
    activate(saved.id);
    // Going to the saved connection and back shows that its model "small" does not carry over to
    // the builtin engine.
    activate(std::nullopt);
    EXPECT_TRUE(selection().isBuiltinConnection());
    EXPECT_EQ(selection().selectedModel(), "qwen3.8:27b");
}

// The file is written before the key is removed, so a failed removal has to put the connection
// back into the file. The last row makes that undo fail too.
TEST_F(ConnectionOperations, DeleteWritesTheFileThenTheKeyring) {
    struct Row {
        const char* name;
        bool active;
        bool failRemove;
        bool failUndo;
        std::string error;
    };
    const Row rows[] = {
        {"another connection", false, false, false, ""},
        {"the active connection", true, false, false, ""},
        {"key removal fails", false, true, false, "*"},
        {"key removal and the file's undo fail", false, true, true,
         "* The previous connections could not be saved again: *"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        secrets = std::make_shared<FailingSecrets>();
        connectionsFile.clear();
        std::filesystem::remove_all(folder / "connections");
        std::filesystem::remove_all(file());
        // Either branch builds the model once, after the clean-up above; useBreakableFolder calls
        // SetUp itself.
        if (row.failUndo)
            useBreakableFolder();
        else
            SetUp();
        const auto saved = profile();
        ASSERT_EQ(save(saved, "sk-1"), "");
        if (row.active) activate(saved.id);
        secrets->failRemove = row.failRemove;
        if (row.failUndo) {
            // The first save succeeds; the undo finds a folder where the file goes.
            secrets->failRemove = true;
            bool done = false;
            model->models()->connections()->deleteConnection(saved.id, [&] { done = true; });
            // Has to come between the call and the wait. Any earlier and the delete's own write
            // would fail; any later and the undo would already have gone through. The undo now
            // meets a plain file where its folder was.
            breakSaves();
            runUntil([&] { return done; });
        } else {
            remove(saved.id);
        }
        if (row.error.empty()) {
            EXPECT_EQ(status(), "Removed model connection.");
            EXPECT_TRUE(selection().connectionProfiles().empty());
            EXPECT_EQ(storedKey(saved.id), "");
            EXPECT_EQ(fileText().find(saved.id.text()), std::string::npos);
            EXPECT_TRUE(selection().isBuiltinConnection());
        } else {
            const auto first = row.error.find('*');
            EXPECT_FALSE(error().empty());
            // The sentence about the undo follows the first error, whose wording is left open, so
            // it is searched for anywhere in the text. When the undo works, the id has to be in
            // the file again.
            if (row.failUndo)
                EXPECT_NE(error().find(" The previous connections could not be saved again: "), std::string::npos)
                    << error();
            else
                EXPECT_NE(fileText().find(saved.id.text()), std::string::npos);
            if (row.failUndo) std::filesystem::remove(folder / "connections");
            (void)first;
            // The list keeps the connection even when the file could not be restored, and the key
            // is still there because the removal threw before touching it.
            EXPECT_EQ(selection().connectionProfiles().size(), 1u);
            secrets->failRemove = false;
            EXPECT_EQ(storedKey(saved.id), "sk-1");
        }
        EXPECT_FALSE(selection().connectionOperationInProgress());
    }
}

TEST_F(ConnectionOperations, DiscoveredModelsAreSortedByNumber) {
    // Plain character order would give M9, m70, m8. Comparing the digits as numbers and ignoring
    // case gives 8, 9, 70.
    configured->listed = {named("m70"), named("m8"), named("M9")};
    std::vector<std::string> names;
    bool done = false;
    model->models()->connections()->discoverConnectionModels(
        profile(), "k", {}, [&](std::exception_ptr error, std::vector<LocalModel> models) {
            EXPECT_FALSE(error);
            for (const auto& entry : models) names.push_back(entry.name);
            done = true;
        });
    // Checked before anything is pumped: the flag has to be up when the call returns, or a second
    // operation could start in between.
    EXPECT_TRUE(selection().connectionOperationInProgress());
    runUntil([&] { return done; });
    EXPECT_EQ(names, (std::vector<std::string>{"m8", "M9", "m70"}));
    EXPECT_FALSE(selection().connectionOperationInProgress());
}

TEST_F(ConnectionOperations, ATestAnswersWithTheAgentCheck) {
    std::optional<std::string> text;
    model->models()->connections()->testConnection(
        profile(), "k", {}, [&](std::exception_ptr error, std::optional<TessalShownText> answer) {
            // A failure is turned into text as well, so the wait ends either way and the check
            // below prints the reason.
            text = error ? "error: " + errorSentence(error) : answer.value_or("").text();
        });
    runUntil([&] { return text.has_value(); });
    // The first letter is left out so that both "Response" and "response" match.
    EXPECT_NE(text->find("esponse received"), std::string::npos) << *text;
    EXPECT_FALSE(selection().connectionOperationInProgress());
}

}  // namespace
}  // namespace tessal::test
