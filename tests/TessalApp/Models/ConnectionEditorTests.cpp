/*
 * Tests the connection editor from an opened profile through edits to discovery, test and save.
 * The fixture makes a chain of models in which the editor works on the connections model, which in
 * turn uses the selection, the feature checks and a worker that reads keys. An operation marks the
 * editor busy and its answer comes back through the executor, so tests hold the provider,
 * interrupt, release it and run the executor before they look at the result. Tests with several
 * rows call SetUp again for each row, which replaces the editor and the models.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/Crypto.h"
#include "Platform/Error.h"
#include "Platform/SecretStore.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/FakeModelsHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelConnectionEditor.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"
#include "TessalModelData/Connections/TessalClaudeConnectionPreset.h"
#include "TessalModelData/Connections/TessalDeepSeekConnectionPreset.h"

// The connection editor over the model sub-models and the real model selection, with
// keys in memory: which check stops an operation, what the fingerprint notices, that
// opening an editor forgets nothing, that late results change nothing, and the resets
// that edits (and only edits) cause.

namespace tessal::test {
namespace {

// Keys in memory; reads can fail from a given read on.
class Secrets : public InMemorySecretStore {
public:
    // Counts failed reads too. Atomic, so that a read on another thread than the test's is counted
    // correctly.
    std::atomic<int> reads = 0;
    // The index of the first read that fails, with all later ones failing as well. At 0 the next
    // read fails however many came before, and a negative value lets all pass.
    std::atomic<int> failReadsFrom = -1;
    std::optional<std::string> read(const std::string& service, const std::string& account) override {
        const int index = reads++;
        if (failReadsFrom >= 0 && index >= failReadsFrom)
            throw SecretStoreError(SecretStoreError::Kind::unavailable, "test");
        return InMemorySecretStore::read(service, account);
    }
};

const char* keyringText =
    "The model API key could not be accessed in the keyring. Unlock your login keyring or enter the key again.";

// The model sub-models' host, with the connection checks of the real feature checks.
class EditorHost : public FakeModelsHost {
public:
    // Stays null until EditorModels has made the feature checks, which themselves need this host
    // first. The three overrides below must not be called before that.
    TessalModelFeatureChecks* checks = nullptr;
    void checkConnectionFeatures(std::shared_ptr<ModelProvider> provider, TessalModelFeatureSelection selection,
                                 std::stop_token stop,
                                 std::function<void(std::optional<TessalNativeToolVerification>)> done) override {
        checks->verifyConnectionFeatures(std::move(provider), std::move(selection), std::move(stop), std::move(done));
    }
    void carryConnectionFeatures(const TessalModelFeatureSelection& source) override {
        checks->retainConnectionFeatureVerification(source, std::nullopt);
    }
    TessalModelFeatureReport connectionFeatureReport(const ModelConnectionProfile& connection,
                                                     const LocalModel& model) const override {
        return checks->featureReport(connection, model);
    }
};

// The model sub-models the editor works with, built over the real model selection.
struct EditorModels {
    // The order matters: each model is given pointers to those made before it, and the selection
    // is attached and loaded before another model uses it.
    explicit EditorModels(ModelsFixture& fixture) {
        selection = std::make_unique<TessalModelSelectionModel>(fixture.selectionDependencies());
        selection->attach(fixture.executor, fixture.sleeper);
        selection->load();
        downloads.attach(fixture.executor);
        // Gives the fixture access to the same downloads, so that a test can switch a transfer on.
        fixture.downloads = &downloads;
        // The models are ranked for a balanced effort.
        composer.setEffort(AgentEffort::balanced);
        manager = std::make_unique<TessalModelManagerModel>(
            host,
            TessalModelManagerModel::Collaborators{
                fixture.executor, selection.get(), &downloads, &features, &composer, &navigation, &host.quit,
                &host.lines, &host.gate, TessalModelManagerModel::Engine{[] { return true; }, [] { return true; }, 0}});
        featureChecks = std::make_unique<TessalModelFeatureChecks>(
            host, TessalModelFeatureChecks::Collaborators{fixture.executor, selection.get(), &features, &composer,
                                                          &host.quit, fixture.run});
        // Closes the circle between the host and its checks, before the connections model is made
        // over both.
        host.checks = featureChecks.get();
        connections = std::make_unique<TessalModelConnectionsModel>(
            host, TessalModelConnectionsModel::Collaborators{
                      fixture.executor, selection.get(), &downloads, &features, featureChecks.get(), manager.get(),
                      &authentication, &balances, fixture.credentialStore, keyWorker, &host.quit, &host.lines});
    }

    // The members the models point to come first and the models last, so that destruction takes
    // the models away while what they use still exists.
    EditorHost host;
    SwitchableDownloads downloads;
    TessalModelFeatureState features;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalAppNavigationState navigation;
    TessalLocalAuthenticationModel authentication;
    TessalBalancesModel balances;
    std::shared_ptr<TessalKeyWorker> keyWorker = std::make_shared<TessalKeyWorker>();
    std::unique_ptr<TessalModelSelectionModel> selection;
    std::unique_ptr<TessalModelManagerModel> manager;
    std::unique_ptr<TessalModelFeatureChecks> featureChecks;
    std::unique_ptr<TessalModelConnectionsModel> connections;
};

class ConnectionEditor : public ::testing::Test, public ModelsFixture {
public:
    // Also called by the tests themselves, once for each row. The credential store is made over
    // the present secrets, so a row that wants fresh ones must replace them before the call.
    void SetUp() override {
        credentialStore = std::make_shared<ModelCredentialStore>("tests.tessal.editor", secrets);
        // The editor goes before the models it was made from.
        editor.reset();
        models.reset();
        models = std::make_unique<EditorModels>(*this);
        // Made without a parent, so the pointer here is the owner.
        editor.reset(static_cast<TessalModelConnectionEditor*>(models->connections->makeConnectionEditor(nullptr)));
    }
    TessalModelSelectionModel& selection() { return *models->selection; }

    // Each call makes a new ID, so keys and checks of one profile never count for another.
    static ModelConnectionProfile server(std::string endpoint = "http://127.0.0.1:9/v1") {
        ModelConnectionProfile profile;
        profile.id = Uuid::random();
        profile.name = "Loopback";
        profile.kind = ModelProviderKind::openAICompatible;
        profile.endpoint = std::move(endpoint);
        profile.selectedModel = "small";
        return profile;
    }
    // A saved connection with its key, listed by the selection.
    ModelConnectionProfile saved(const std::string& key) {
        auto profile = server();
        // An empty key is not stored at all, which gives the case of a connection without an
        // entry.
        if (!key.empty()) credentialStore->setKey(key, profile.id);
        selection().setConnectionProfiles({profile});
        return profile;
    }
    // A tool check recorded for `profile`, as a test or the verification leaves one.
    void recordCheck(const ModelConnectionProfile& profile) {
        // The check carries the present connection revision and the profile as it is now, as a
        // check made by an operation would.
        models->features.record(TessalNativeToolVerification::verified,
                                {profile, profile.selectedModel, selection().connectionRevision()});
    }
    // Goes by the connection's ID alone, whatever model the check was made for.
    bool hasCheck(const ModelConnectionProfile& profile) {
        for (const auto& check : models->features.toolChecks())
            if (check.selection.connection && check.selection.connection->id == profile.id) return true;
        return false;
    }
    // Waits until the key worker has answered everything asked of it so far: it is serial.
    void drainKeyWorker() {
        // Asks for the key of an ID that nobody uses. Only the position in the queue counts: once
        // this is answered, whatever was asked earlier has been answered too.
        bool answered = false;
        models->connections->readConnectionKey(Uuid::random(),
                                               [&](std::exception_ptr, std::string) { answered = true; });
        runUntil([&] { return answered; });
    }
    // Runs main-thread slices until nothing is pending and no operation runs.
    void settle() {
        // Waiting for busy alone is not enough, as work queued at the end of the operation may
        // still be pending. The idle run delivers it.
        runUntil([&] { return !editor->busy(); });
        executor->runUntilIdle();
    }

    std::shared_ptr<Secrets> secrets = std::make_shared<Secrets>();
    std::unique_ptr<EditorModels> models;
    std::unique_ptr<TessalModelConnectionEditor> editor;
};

using Blocker = TessalModelConnectionEditor::Blocker;

TEST_F(ConnectionEditor, CanOperateStopsAtTheFirstFailingCheck) {
    struct Row {
        const char* name;
        ModelConnectionProfile (*profile)();
        const char* key;
        bool busy, reply, transfer, connectionOperation;
        Blocker expected;
    };
    const auto claude = [] { return TessalClaudeConnectionPreset::makeProfile(); };
    const auto deepSeek = [] { return TessalDeepSeekConnectionPreset::makeProfile(); };
    const auto other = [] { return server("https://models.example.org/v1"); };
    // The rows give an order: busy, then model selection, then a transfer, then the missing key.
    // For example, a reply and a transfer together with no key show only the model selection.
    const Row rows[] = {
        {"another server needs no key", other, "", false, false, false, false, Blocker::none},
        {"Claude without a key", claude, "", false, false, false, false, Blocker::missingKey},
        {"Claude with white space for a key", claude, " \n\t", false, false, false, false, Blocker::missingKey},
        {"Claude with a key", claude, "sk-ant", false, false, false, false, Blocker::none},
        {"DeepSeek without a key", deepSeek, "", false, false, false, false, Blocker::missingKey},
        {"a transfer before the key", claude, "", false, false, true, false, Blocker::transfer},
        {"a reply before the transfer", claude, "", false, true, true, false, Blocker::modelSelection},
        // A connection operation also closes model management, which is checked first.
        {"a connection operation", other, "", false, false, false, true, Blocker::modelSelection},
        {"busy before everything", claude, "sk-ant", true, true, true, true, Blocker::busy},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        editor->begin(row.profile());
        editor->setApiKey(QString::fromUtf8(row.key));
        // The operation never calls its completion, so the editor stays busy. It is started before
        // the other conditions are set, while the editor can still operate.
        if (row.busy) editor->perform([](auto, auto, auto, auto) {});
        models->host.block(row.reply);
        downloads->active = row.transfer;
        selection().setConnectionOperationInProgress(row.connectionOperation);
        EXPECT_EQ(editor->blocker(), row.expected);
        EXPECT_EQ(editor->canOperate(), row.expected == Blocker::none);
    }
}

TEST_F(ConnectionEditor, AClosingTaskGateIsShownAtOnce) {
    editor->begin(server());
    // Settles the manager's state first, so that the one change counted below belongs to the
    // block.
    models->manager->refresh();
    ASSERT_TRUE(editor->canOperate());
    QSignalSpy changed(editor.get(), &TessalModelConnectionEditor::changed);
    models->host.block(true);
    models->manager->refresh();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(editor->blocker(), Blocker::modelSelection);
}

TEST_F(ConnectionEditor, TheFingerprintFollowsTheKindTheEndpointAndTheKeyOnly) {
    editor->begin(server());
    const auto expected = [](const std::string& kind, const std::string& endpoint, const std::string& key) {
        // The zero bytes keep the parts apart, so that moving a character from the end of one part
        // to the start of the next gives another hash. They are made with a count because a plain
        // literal would end at the zero.
        return crypto::sha256Hex(kind + std::string(1, '\0') + endpoint + std::string(1, '\0') + key);
    };
    EXPECT_EQ(editor->endpointFingerprint(), expected("openAICompatible", "http://127.0.0.1:9/v1", ""));
    struct Row {
        const char* name;
        std::function<void(TessalModelConnectionEditor&)> edit;
        bool changes;
    };
    // Edits pile up from row to row, and each row compares with the fingerprint just before it.
    // Spaces count: the fingerprint takes the endpoint and the key untrimmed.
    const Row rows[] = {
        {"name", [](auto& e) { e.setName(QStringLiteral("Other")); }, false},
        {"model", [](auto& e) { e.setSelectedModel(QStringLiteral("large")); }, false},
        {"settings", [](auto& e) { e.settingsFields()->setTemperature(QStringLiteral("0.5")); }, false},
        {"endpoint, as typed", [](auto& e) { e.setEndpoint(QStringLiteral(" http://127.0.0.1:9/v1")); }, true},
        {"key, as typed", [](auto& e) { e.setApiKey(QStringLiteral("sk-1 ")); }, true},
        {"kind", [](auto& e) { e.setKindIndex(0); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = editor->endpointFingerprint();
        row.edit(*editor);
        EXPECT_EQ(editor->endpointFingerprint() != before, row.changes);
    }
    // The sum of the edits above: kind index 0 is ollama, and the spaces typed around the address
    // and the key are still there.
    EXPECT_EQ(editor->endpointFingerprint(), expected("ollama", " http://127.0.0.1:9/v1", "sk-1 "));
    // The key itself is never part of what the fingerprint shows.
    EXPECT_EQ(editor->endpointFingerprint().find("sk-1"), std::string::npos);
}

// Opening a saved connection loads its key without the reset an edit causes: its feature
// checks stay, a verification goes on; only the user's edits reset.
TEST_F(ConnectionEditor, OpeningASavedConnectionForgetsNothing) {
    struct Row {
        const char* name;
        const char* stored;
        bool failRead;
        const char* typedFirst;  // typed before the stored key arrives
        const char* field;       // what the key field holds afterwards
        const char* error;
    };
    const Row rows[] = {
        {"a stored key", "sk-stored", false, nullptr, "sk-stored", ""},
        {"no key", "", false, nullptr, "", ""},
        {"a failed read", "sk-stored", true, nullptr, "", keyringText},
        {"a key typed before it came", "sk-stored", false, "sk-typed", "sk-typed", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh secrets bring back a read count of 0 and no failing reads, which SetUp alone would
        // not do.
        secrets = std::make_shared<Secrets>();
        SetUp();
        const auto profile = saved(row.stored);
        recordCheck(profile);
        if (row.failRead) secrets->failReadsFrom = 0;
        // Has to listen before the editing begins, or an early signal would be missed.
        QSignalSpy loaded(editor.get(), &TessalModelConnectionEditor::apiKeyLoaded);
        ASSERT_TRUE(editor->beginEditing(QString::fromStdString(profile.id.text())));
        if (row.typedFirst) editor->setApiKey(QString::fromUtf8(row.typedFirst));
        // Until this runs, the stored key cannot have reached the editor, so the key typed above
        // is in the field first.
        drainKeyWorker();
        // The signal is due only when there is a key, its read works and nothing was typed
        // meanwhile. In the other three rows it must stay silent.
        const bool keyArrives = std::string(row.stored).size() > 0 && !row.failRead && !row.typedFirst;
        ASSERT_EQ(loaded.count(), keyArrives ? 1 : 0);
        if (keyArrives) EXPECT_EQ(loaded.first().first().toString().toStdString(), row.field);
        // A connection without a key is no error; only the failed read is.
        EXPECT_EQ(editor->error().value_or(""), row.error);
        // A key typed first is an edit: it resets. The stored key alone does not.
        EXPECT_EQ(hasCheck(profile), row.typedFirst == nullptr);
        if (!row.typedFirst) {
            EXPECT_EQ(editor->endpointFingerprint(),
                      crypto::sha256Hex("openAICompatible" + std::string(1, '\0') + profile.endpoint +
                                        std::string(1, '\0') + (keyArrives ? row.field : "")));
            // The counterpart to the opening: a real edit of the address does forget the check.
            editor->setEndpoint(QStringLiteral("http://127.0.0.1:10/v1"));
            EXPECT_FALSE(hasCheck(profile));
        }
    }
}

TEST_F(ConnectionEditor, ALateResultChangesNothing) {
    struct Row {
        const char* name;
        // The operation to start, as a pointer to the member function, so that one loop can run
        // all three kinds.
        void (TessalModelConnectionEditor::*operation)();
        std::function<void(ConnectionEditor&)> interrupt;
    };
    const Row rows[] = {
        {"discovery, then the address is edited", &TessalModelConnectionEditor::discoverModels,
         [](ConnectionEditor& t) { t.editor->setEndpoint(QStringLiteral("http://127.0.0.1:10/v1")); }},
        {"discovery, then the window closes", &TessalModelConnectionEditor::discoverModels,
         [](ConnectionEditor& t) { t.editor->close(); }},
        {"discovery, then cancelled", &TessalModelConnectionEditor::discoverModels,
         [](ConnectionEditor& t) { t.editor->cancelTask(); }},
        {"a test, then the key is edited", &TessalModelConnectionEditor::test,
         [](ConnectionEditor& t) { t.editor->setApiKey(QStringLiteral("sk-2")); }},
        {"a save, then the window closes", &TessalModelConnectionEditor::save,
         [](ConnectionEditor& t) { t.editor->close(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        configured->listed = {named("alpha"), named("beta")};
        configured->listError = nullptr;
        // Holds the listing here and the probe on the next line, so whichever the operation uses,
        // it cannot finish before the interruption.
        configured->hold();
        configured->probeGate->close();
        auto profile = server();
        profile.selectedModel.clear();
        editor->begin(profile);
        // Discovery starts without a model ID, while a test and a save are given one to work with.
        editor->setSelectedModel(row.operation == &TessalModelConnectionEditor::discoverModels ? QString()
                                                                                               : QStringLiteral("m"));
        QSignalSpy dismissed(editor.get(), &TessalModelConnectionEditor::dismissRequested);
        (editor.get()->*row.operation)();
        ASSERT_TRUE(editor->busy());
        row.interrupt(*this);
        // The editor is free at once, although the provider has not answered yet.
        EXPECT_FALSE(editor->busy());
        configured->release();
        configured->probeGate->open();
        executor->runUntilIdle();
        // The connections model may still be finishing an operation the editor has let go of. The
        // idle runs before and after deliver what is queued, so that a late result really had its
        // chance to do harm.
        runUntil([&] { return !selection().connectionOperationInProgress(); });
        executor->runUntilIdle();
        // Had the late listing been accepted, alpha and beta would be here.
        EXPECT_TRUE(editor->discoveredModels().empty());
        EXPECT_FALSE(editor->testResult());
        EXPECT_FALSE(editor->error()) << *editor->error();
        EXPECT_FALSE(editor->busy());
        // A save that finishes after its window was closed must not ask for it to be closed again.
        EXPECT_EQ(dismissed.count(), 0);
        EXPECT_TRUE(selection().connectionProfiles().empty()) << "a closed editor's save stores nothing";
    }
}

TEST_F(ConnectionEditor, AnOperationCountsOnlyWhileItIsCurrent) {
    editor->begin(server());
    // The completions in the order the operations started, so that the test can answer them in any
    // order and at any time.
    std::vector<TessalModelConnectionEditor::OperationDone> pending;
    const auto start = [&] {
        // Only stores the completion, which keeps the operation open until the test calls it.
        editor->perform([&](auto, auto, auto, TessalModelConnectionEditor::OperationDone done) {
            pending.push_back(std::move(done));
        });
    };
    start();
    ASSERT_TRUE(editor->busy());
    editor->cancelTask();
    start();
    // The first answer belongs to an operation that is gone.
    pending[0](std::make_exception_ptr(ModelProviderError::invalidResponse("first")));
    // The second operation goes on: an answer is matched to its own operation and not just to a
    // busy editor.
    EXPECT_TRUE(editor->busy());
    EXPECT_FALSE(editor->error());
    // A cancellation of the current one ends it without a word.
    pending[1](std::make_exception_ptr(CancellationError()));
    EXPECT_FALSE(editor->busy());
    EXPECT_FALSE(editor->error());
    // Shows that the silence above came from the kind of error: the same call with a provider's
    // error leaves a message.
    start();
    pending[2](std::make_exception_ptr(ModelProviderError::invalidResponse("third")));
    EXPECT_FALSE(editor->busy());
    EXPECT_TRUE(editor->error());
}

TEST_F(ConnectionEditor, AFailedSnapshotShowsItsErrorAndStartsNothing) {
    auto profile = server();
    // White space alone counts as no name, so the snapshot takes the default one while the field
    // is left untouched.
    profile.name = " \n ";
    editor->begin(profile);
    EXPECT_EQ(editor->snapshot().name, "New connection");
    EXPECT_EQ(editor->name().toStdString(), " \n ") << "the form keeps what was typed";
    EXPECT_FALSE(editor->showsCustomizedSettings());
    // Not a whole number, which makes the snapshot fail before any operation can start.
    editor->settingsFields()->setContextTokens(QStringLiteral("8k"));
    bool started = false;
    editor->perform([&](auto, auto, auto, auto) { started = true; });
    EXPECT_FALSE(started);
    EXPECT_FALSE(editor->busy());
    EXPECT_EQ(editor->error().value_or(""), "Context tokens must be a whole number.");
    // The settings open by themselves, so that the field with the error can be seen. They were
    // still closed above.
    EXPECT_TRUE(editor->showsCustomizedSettings());
    // The feature notice falls back to what is known without the snapshot.
    EXPECT_FALSE(editor->featureNotice().value("rows").toList().isEmpty());
}

TEST_F(ConnectionEditor, DiscoveryFillsAnEmptyModelAndThePrecisionFilterPicksWithinIt) {
    // Listed with the 8-bit model first, so that the filled-in model shows the sorting by name.
    // The third entry has neither size nor precision.
    configured->listed = {LocalModel{"coder:7b-q8", 1, "7B", "Q8_0", std::nullopt},
                          LocalModel{"coder:7b-q4", 4'700'000'000, "7B", "Q4_K_M", std::vector<std::string>{"tools"}},
                          LocalModel{"plain", 0, std::nullopt, std::nullopt, std::nullopt}};
    auto profile = server();
    profile.selectedModel.clear();
    editor->begin(profile);
    editor->discoverModels();
    settle();
    // Sorted by name: the first fills the empty model ID.
    EXPECT_EQ(editor->selectedModel().toStdString(), "coder:7b-q4");
    // The weight is given in decimal units: 4,700,000,000 bytes read as 4.7 GB.
    EXPECT_EQ(editor->modelDetails().toStdString(), "7B · Q4_K_M · 4.7 GB weights · Agent tools advertised");
    EXPECT_EQ(editor->precisionOptions(), (QStringList{"All available", "4-bit · Q4_K_M", "8-bit · Q8_0"}));
    // Index 2 is the 8-bit entry. The selected 4-bit model is not within that filter, so the
    // selection moves to the one that is.
    editor->choosePrecision(2);
    EXPECT_EQ(editor->selectedModel().toStdString(), "coder:7b-q8");
    EXPECT_EQ(editor->modelOptions(), QStringList{"coder:7b-q8"});
    editor->choosePrecision(0);
    EXPECT_EQ(editor->selectedModel().toStdString(), "coder:7b-q8") << "a listed model stays";
    editor->setSelectedModel(QStringLiteral("typed"));
    // An ID that is not in the list is still offered, at the top, so that the choice shown agrees
    // with the field.
    EXPECT_EQ(editor->modelOptions().first().toStdString(), "typed");
    EXPECT_EQ(editor->modelIndex(), 0);
    editor->setSelectedModel(QStringLiteral("plain"));
    EXPECT_EQ(editor->modelDetails().toStdString(), "Server does not publish model size or precision.");

    // A typed model the server does not list stays; an empty list says so.
    editor->setSelectedModel(QStringLiteral("typed"));
    // An empty answer is no failure of the request, yet it leaves a message, and the typed model
    // is kept.
    configured->listed = {};
    editor->discoverModels();
    settle();
    EXPECT_EQ(editor->selectedModel().toStdString(), "typed");
    EXPECT_EQ(editor->error().value_or(""), "The server did not list any models. Enter an exact model ID to test it.");
    // Kept from the tables, the message follows a switch of the interface language.
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "tr");
    // These defaults are shared by the whole process, so they are put back at the end, or later
    // tests would run in this language.
    UserDefaults::setStandard(language);
    QSignalSpy told(editor.get(), &TessalModelConnectionEditor::changed);
    TessalLanguageChanges::instance().announce();
    // The expected text is looked up the same way the editor does it, so the translation is not
    // repeated here.
    EXPECT_EQ(editor->error().value_or(""),
              TessalAppText::string("appSettingsNoModelsFromServer",
                                    "The server did not list any models. Enter an exact model ID to test it."));
    // Without this, a missing translation would pass, since the lookup above falls back to the
    // English text.
    EXPECT_NE(editor->error().value_or(""), "The server did not list any models. Enter an exact model ID to test it.");
    EXPECT_GE(told.count(), 1);
    UserDefaults::setStandard(nullptr);
}

// The test's verdict on screen reads in the new language after a switch.
TEST_F(ConnectionEditor, ATestResultFollowsASwitchOfLanguage) {
    auto language = UserDefaults::inMemory();
    // English is set by name, so the result does not depend on the language of the machine.
    language->setString("TessalLanguage", "en");
    UserDefaults::setStandard(language);
    editor->begin(server());
    configured->listed = {named("small")};
    editor->test();
    settle();
    ASSERT_TRUE(editor->testResult());
    const std::string english = *editor->testResult();
    // The first letter is left out so that its case does not matter.
    EXPECT_NE(english.find("esponse received"), std::string::npos) << english;

    QSignalSpy told(editor.get(), &TessalModelConnectionEditor::changed);
    language->setString("TessalLanguage", "tr");
    TessalLanguageChanges::instance().announce();
    ASSERT_TRUE(editor->testResult());
    EXPECT_NE(*editor->testResult(), english);
    // The text for the view has to follow the switch together with the value behind it.
    EXPECT_EQ(editor->testResultText().toStdString(), *editor->testResult());
    EXPECT_GE(told.count(), 1);
    UserDefaults::setStandard(nullptr);
}

TEST_F(ConnectionEditor, EditsResetWhatTheyInvalidateAndNothingElse) {
    auto profile = server();
    profile.settings.temperature = 0.5;
    editor->begin(profile);
    EXPECT_TRUE(editor->showsCustomizedSettings()) << "a profile with a setting opens them";
    configured->listed = {named("small"), named("large")};
    editor->test();
    settle();
    ASSERT_TRUE(editor->testResult());
    editor->discoverModels();
    settle();
    ASSERT_EQ(editor->discoveredModels().size(), 2u);
    // Tested once more so that a list and a result are both there before the edits begin.
    editor->test();
    settle();
    ASSERT_TRUE(editor->testResult());

    // The model ID: the test result goes, the list stays.
    editor->setSelectedModel(QStringLiteral("large"));
    EXPECT_FALSE(editor->testResult());
    EXPECT_EQ(editor->discoveredModels().size(), 2u);
    // A setting: the test result goes.
    editor->test();
    settle();
    ASSERT_TRUE(editor->testResult());
    editor->settingsFields()->setTopP(QStringLiteral("0.9 "));
    EXPECT_FALSE(editor->testResult());
    // A setting changed while an operation runs cancels nothing.
    configured->hold();
    editor->discoverModels();
    ASSERT_TRUE(editor->busy());
    // The running discovery does not depend on this setting, so it may finish. An edit of the
    // address, by contrast, ends it.
    editor->settingsFields()->setTopP(QStringLiteral("0.8"));
    EXPECT_TRUE(editor->busy());
    configured->release();
    settle();
    // The address: the list, the precision, the messages go, and the checks with them.
    recordCheck(editor->profile());
    // Only a slash is added, but the address is compared as typed and so counts as another one.
    editor->setEndpoint(QStringLiteral("http://127.0.0.1:9/v1/"));
    EXPECT_TRUE(editor->discoveredModels().empty());
    EXPECT_FALSE(editor->error());
    EXPECT_FALSE(editor->testResult());
    EXPECT_FALSE(hasCheck(editor->profile()));

    // Anthropic fills only what is empty, once.
    editor->setEndpoint(QString());
    editor->setKindIndex(2);
    EXPECT_EQ(editor->endpoint().toStdString(), "https://api.anthropic.com/v1");
    EXPECT_EQ(editor->selectedModel().toStdString(), "large");
    editor->setKindIndex(1);
    // Now the other way round: the model is empty and the address is set, so only the model is
    // filled.
    editor->setSelectedModel(QString());
    editor->setEndpoint(QStringLiteral("https://claude.example.org/v1"));
    editor->setKindIndex(2);
    EXPECT_EQ(editor->endpoint().toStdString(), "https://claude.example.org/v1");
    EXPECT_EQ(editor->selectedModel().toStdString(), "claude-sonnet-5-5");
}

TEST_F(ConnectionEditor, SaveAndUseClosesOnlyWhenTheConnectionIsInUse) {
    struct Row {
        const char* name;
        bool alreadyActive;
        bool activationFails;
        const char* error;
    };
    const Row rows[] = {
        {"a new connection", false, false, ""},
        {"the active connection", true, false, ""},
        {"activation fails", false, true, keyringText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        secrets = std::make_shared<Secrets>();
        SetUp();
        auto profile = server();
        if (row.alreadyActive) {
            // Empty until the save has answered, then the error's text or an empty string for
            // success. That is why the wait looks at whether there is a value and not at the value
            // itself.
            std::optional<std::string> outcome;
            models->connections->saveConnection(profile, "", {},
                                                [&](std::exception_ptr e) { outcome = e ? errorSentence(e) : ""; });
            runUntil([&] { return outcome.has_value(); });
            bool done = false;
            models->connections->activateConnection(profile.id, [&] { done = true; });
            runUntil([&] { return done; });
            executor->runUntilIdle();
        }
        editor->begin(profile);
        // Earlier reads must be over, because the failing read is counted from here. After 3
        // reads, the save reads the old key as index 3 and passes, and the activation's read has
        // index 4 and throws.
        drainKeyWorker();
        editor->setApiKey(QStringLiteral("sk-new"));
        // The save reads the old key; the activation's read comes after it.
        if (row.activationFails) secrets->failReadsFrom = secrets->reads + 1;
        // Taken before the save, to compare with afterwards.
        const Uuid revision = selection().connectionRevision();
        QSignalSpy dismissed(editor.get(), &TessalModelConnectionEditor::dismissRequested);
        editor->save();
        settle();
        // Reads work again from here, as the check of the stored key below is itself a read.
        secrets->failReadsFrom = -1;
        // When the activation fails, the editor stays open to show the error, although the key has
        // already been saved.
        EXPECT_EQ(dismissed.count(), row.activationFails ? 0 : 1);
        EXPECT_EQ(editor->error().value_or(""), row.error);
        EXPECT_EQ(credentialStore->key(profile.id), "sk-new") << "saved either way";
        EXPECT_EQ(selection().activeConnectionID() == profile.id, !row.activationFails);
        // The ID in use stays the same, so the new revision is the sign that the connection
        // changed beneath it.
        if (row.alreadyActive) EXPECT_NE(selection().connectionRevision(), revision);
        // No text the views read holds the key.
        EXPECT_EQ(editor->error().value_or("").find("sk-new"), std::string::npos);
        EXPECT_EQ(selection().connectionStatus().value_or("").find("sk-new"), std::string::npos);
    }
}

TEST_F(ConnectionEditor, TheThinkingChoiceFollowsWhatTheConnectionOffers) {
    auto profile = TessalDeepSeekConnectionPreset::makeProfile();
    // The profile stores a plain on or off, which the editor shows as the enabled choice.
    profile.settings.thinking = true;
    editor->begin(profile);
    // The default DeepSeek model switches thinking: the stored choice stays.
    EXPECT_EQ(editor->settings().thinking.kind, TessalModelThinkingChoice::Kind::enabled);
    EXPECT_EQ(editor->settingsFields()->thinkingOptions().size(), 3);
    // A model DeepSeek does not describe makes the choice automatic.
    editor->setSelectedModel(QStringLiteral("deepseek-unknown"));
    // The choice is dropped as soon as the model changes, without a save or a test.
    EXPECT_EQ(editor->settings().thinking.kind, TessalModelThinkingChoice::Kind::automatic);
    EXPECT_EQ(editor->settingsFields()->thinkingOptions().size(), 1);
    // The unknown model stands first, before the two that the preset offers.
    EXPECT_EQ(editor->deepSeekModelOptions(), (QStringList{"deepseek-unknown", "deepseek-flash", "deepseek-v4-pro"}));
    // Another server offers no thinking control: a stored level is dropped on opening.
    auto other = server();
    // This time the support is missing from the start, so the level is dropped while the profile
    // is opened and not by an edit.
    other.settings.thinkingLevel = TessalModelThinkingLevel::high;
    editor->begin(other);
    EXPECT_EQ(editor->settings().thinking.kind, TessalModelThinkingChoice::Kind::automatic);
}

}  // namespace
}  // namespace tessal::test
