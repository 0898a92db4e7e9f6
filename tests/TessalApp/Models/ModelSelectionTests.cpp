/*
 * Exercises the model that holds the model list, the selection and the active connection, against
 * fake providers, in-memory collaborators and a settings folder. A typical test prepares the
 * defaults, the connections file or a provider's listing, makes a model, loads or refreshes it,
 * and checks the state, the signals and what was stored. Listings and key reads finish through
 * callbacks, so several tests hold such a reply back and switch connection or start a second
 * refresh meanwhile. Order matters: stored values are written before the model is made or loaded,
 * and signal counters are attached after the first refresh.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <fstream>
#include <functional>

#include "ModelDomain/Connections/ModelConnectionState.h"
#include "TessalApp/Models/ModelTestSupport.h"

namespace tessal::test {
namespace {

// ModelsFixture supplies the shared parts: the builtin and configured fakes, defaults, folder,
// executor and sleeper. They outlive a single model, so tests that make several models in a loop
// must reset what an earlier row changed.
class ModelSelection : public ::testing::Test, protected ModelsFixture {
protected:
    // Tests that need a stored selection write it to defaults before calling this.
    std::unique_ptr<TessalModelSelectionModel> make() {
        auto model = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        model->attach(executor, sleeper);
        return model;
    }
    // Writes the same file that load() reads, so it has to run before load().
    void save(const ModelConnectionState& state) {
        ModelConnectionStore(folder / "model-connections.json").save(state);
    }
    // A configured connection, active and prepared.
    std::unique_ptr<TessalModelSelectionModel> configuredSelection(ModelProviderKind kind, std::string selected) {
        // The profile is registered first, without a client; activate then refers to it by id and
        // brings the client and the selected model. Nothing is written to the connections file
        // here.
        auto model = make();
        const auto active = connectionProfile("Server", kind, selected);
        model->replaceConfiguredProvider(nullptr, {active});
        model->activate({active.id, configured, selected, false});
        return model;
    }
    // Turns the callback into a blocking call. Not for tests that hold the listing: it would wait
    // for a reply that their later release() has to let through.
    TessalModelCatalogRefresh refresh(TessalModelSelectionModel& model) {
        std::optional<TessalModelCatalogRefresh> outcome;
        // The callback writes to a local by reference, so this method must not return before it
        // has run.
        model.refreshCatalog([&](TessalModelCatalogRefresh result) { outcome = result; });
        runUntil([&] { return outcome.has_value(); });
        return *outcome;
    }
    // Keeps the order of models(), which the sorting tests rely on.
    static std::vector<std::string> names(const TessalModelSelectionModel& model) {
        std::vector<std::string> result;
        for (const auto& entry : model.models()) result.push_back(entry.name);
        return result;
    }
};

TEST_F(ModelSelection, NameRule) {
    struct Row {
        std::optional<ModelProviderKind> kind;  // absent: the built-in engine
        std::string wanted;
        std::string installed;
        bool matches;
    };
    // The built-in engine ignores a "library/" prefix and reads a missing tag as latest, so
    // "qwen3" matches "qwen3:latest", but letter case counts. An Ollama connection ignores the
    // prefix as well. An OpenAI-compatible one compares the whole name, so "gpt-5" and
    // "gpt-5:latest" are two models.
    const Row rows[] = {
        {std::nullopt, "library/qwen3:4b", "qwen3:4b", true},
        {std::nullopt, "qwen3", "qwen3:latest", true},
        {std::nullopt, "Qwen3:4b", "qwen3:4b", false},
        {ModelProviderKind::ollama, "library/qwen3:4b", "qwen3:4b", true},
        {ModelProviderKind::openAICompatible, "GPT-5", "gpt-5", false},
        {ModelProviderKind::openAICompatible, "gpt-5", "gpt-5:latest", false},
        {ModelProviderKind::openAICompatible, "gpt-5", "gpt-5", true},
    };
    for (const auto& row : rows) {
        // The selected name "x" plays no part in the comparison; it just fills the profile.
        auto model = row.kind ? configuredSelection(*row.kind, "x") : make();
        EXPECT_EQ(model->modelNamesMatch(row.wanted, row.installed), row.matches)
            << row.wanted << " / " << row.installed;
    }
}

TEST_F(ModelSelection, RefreshDropsCloudEntriesAndSortsNaturally) {
    // Given out of order and in mixed case. Digits compare as numbers, so Model2 comes before
    // model10, and case is ignored, so devstral comes before Model2; byte order would put the
    // capital M first. The cloud entry is dropped although its suffix is in capitals.
    builtin->listed = {named("model10"), named("qwen3:4b"), named("GPT-OSS:120B-CLOUD"), named("Model2"),
                       named("devstral-small-2:24b")};
    auto model = make();
    EXPECT_EQ(refresh(*model).kind, TessalModelCatalogRefresh::Kind::refreshed);
    EXPECT_EQ(names(*model), (std::vector<std::string>{"devstral-small-2:24b", "Model2", "model10", "qwen3:4b"}));
    EXPECT_TRUE(model->isConnected());
    EXPECT_FALSE(model->isRefreshing());
}

TEST_F(ModelSelection, NamesEqualButForCaseKeepTheProvidersOrder) {
    // The three compare as equal without case, so the sort has to be stable to keep this order.
    builtin->listed = {named("Alpha"), named("alpha"), named("ALPHA")};
    auto model = make();
    refresh(*model);
    EXPECT_EQ(names(*model), (std::vector<std::string>{"Alpha", "alpha", "ALPHA"}));
}

TEST_F(ModelSelection, AConfiguredListingWithoutTheSelectedModelGetsAMadeUpEntry) {
    auto model = configuredSelection(ModelProviderKind::openAICompatible, "my-model");
    // The listing lacks the selected "my-model". Alphabetically it would come before
    // "other-cloud-model", so finding it last shows that it is appended and not sorted in.
    configured->listed = {named("other-cloud-model")};
    EXPECT_EQ(refresh(*model).kind, TessalModelCatalogRefresh::Kind::refreshed);
    EXPECT_EQ(names(*model), (std::vector<std::string>{"other-cloud-model", "my-model"}))
        << "no cloud filter for a configured connection";
    // The listing gave no size for this entry, so it stays 0.
    EXPECT_EQ(model->models().back().size, 0);
    EXPECT_TRUE(model->isConnected());
}

TEST_F(ModelSelection, AConfiguredConnectionThatCannotListShowsItsSelectedModel) {
    auto model = configuredSelection(ModelProviderKind::anthropic, "claude");
    // This particular error does not count as a failure here: the refresh still reports refreshed,
    // and the list consists of the selected model alone.
    configured->listError = std::make_exception_ptr(ModelProviderError::modelListUnavailable());
    EXPECT_EQ(refresh(*model).kind, TessalModelCatalogRefresh::Kind::refreshed);
    EXPECT_EQ(names(*model), (std::vector<std::string>{"claude"}));
}

TEST_F(ModelSelection, AutoReplacesAVanishedSelection) {
    struct Row {
        std::vector<std::string> installed;
        std::string expected;
    };
    // The position in the listing does not decide: the winner is second in the first row and last
    // in the second. The third row has no model that Auto may take, as qwen3:4b is a helper and
    // qwen3-coder-next is excluded from Auto, so the vanished name stays selected.
    const Row rows[] = {
        {{"qwen3-coder:30b", "qwen3.8:27b", "qwen3:4b"}, "qwen3.8:27b"},
        {{"qwen3:4b", "qwen3-coder:30b", "devstral-small-2:24b"}, "devstral-small-2:24b"},
        {{"qwen3:4b", "qwen3-coder-next:q4_K_M"}, "gone:1b"},
    };
    for (const auto& row : rows) {
        // Set again for each row, since a replacement is written back to the defaults and would
        // carry over to the next model.
        defaults->setString("selectedLocalModel", "gone:1b");
        auto model = make();
        builtin->listed.clear();
        for (const auto& name : row.installed) builtin->listed.push_back(named(name));
        refresh(*model);
        EXPECT_EQ(model->selectedModel(), row.expected);
        EXPECT_EQ(defaults->stringForKey("selectedLocalModel"), row.expected);
    }
}

TEST_F(ModelSelection, WithAutoOffAVanishedSelectionStays) {
    defaults->setString("selectedLocalModel", "gone:1b");
    // Stored before make(), so the model starts with Auto off.
    defaults->setBool("automaticModelSelection", false);
    auto model = make();
    builtin->listed = {named("qwen3.8:27b")};
    refresh(*model);
    EXPECT_EQ(model->selectedModel(), "gone:1b");
    // The selection is kept although the listing lacks it, so it has to be reported as not
    // available.
    EXPECT_FALSE(model->modelIsAvailable());
}

TEST_F(ModelSelection, ASecondRefreshWhileOneRunsIsSkipped) {
    builtin->listed = {named("qwen3:4b")};
    // Keeps the first listing unfinished, so that the second request arrives while it runs.
    builtin->hold();
    auto model = make();
    std::optional<TessalModelCatalogRefresh> first;
    model->refreshCatalog([&](TessalModelCatalogRefresh result) { first = result; });
    std::optional<TessalModelCatalogRefresh> second;
    model->refreshCatalog([&](TessalModelCatalogRefresh result) { second = result; });
    // Checked without running the executor: the skipped request has to answer before
    // refreshCatalog returns.
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, TessalModelCatalogRefresh::Kind::skipped);
    builtin->release();
    runUntil([&] { return first.has_value(); });
    EXPECT_EQ(first->kind, TessalModelCatalogRefresh::Kind::refreshed);
    // The skipped request must not reach the provider at all.
    EXPECT_EQ(builtin->listCalls, 1);
}

TEST_F(ModelSelection, OnlyAShownRefreshOfAnUnchangedListTellsTheViews) {
    struct Row {
        TessalModelSelectionModel::Progress progress;
        int notifications;  // its start and its end
        bool checkingWhileListing;
    };
    const Row rows[] = {
        {TessalModelSelectionModel::Progress::shown, 2, true},
        {TessalModelSelectionModel::Progress::hidden, 0, false},
    };
    for (const auto& row : rows) {
        builtin->listed = {named("qwen3:4b"), named("devstral-small-2:24b")};
        auto model = make();
        // This first refresh fills the list before the counter is connected. The refresh measured
        // below then finds the same entries, so a notification can come only from its progress.
        refresh(*model);
        int notifications = 0;
        QObject::connect(model.get(), &TessalModelSelectionModel::changed, [&] { ++notifications; });
        builtin->hold();
        std::optional<TessalModelCatalogRefresh> outcome;
        model->refreshCatalog([&](TessalModelCatalogRefresh result) { outcome = result; }, row.progress);
        // Hiding the progress changes what is shown, not the guard against overlapping refreshes.
        EXPECT_TRUE(model->isRefreshing()) << "the guard holds either way";
        EXPECT_EQ(model->showsRefresh(), row.checkingWhileListing);
        EXPECT_EQ(model->connectionLabel() == "Checking connection", row.checkingWhileListing);
        builtin->release();
        runUntil([&] { return outcome.has_value(); });
        EXPECT_EQ(outcome->kind, TessalModelCatalogRefresh::Kind::refreshed);
        EXPECT_EQ(notifications, row.notifications);
        EXPECT_FALSE(model->isRefreshing());
    }
}

// What the window shows at all times is announced on its own signals, only when its value
// changed: a connection check's or an operation's progress leaves them quiet.
TEST_F(ModelSelection, TheAlwaysShownValuesAreAnnouncedOnlyWhenTheyChange) {
    // With qwen3:4b alone Auto has no model to pick, so there is a problem to tell while
    // connected. The row that loses the connection needs this, as it expects the problem to
    // change.
    builtin->listed = {named("qwen3:4b")};
    auto model = make();
    refresh(*model);
    ASSERT_TRUE(model->isConnected());
    // The spies are attached after the first refresh, so its own signals are not counted.
    QSignalSpy changes(model.get(), &TessalModelSelectionModel::changed);
    QSignalSpy label(model.get(), &TessalModelSelectionModel::connectionLabelChanged);
    QSignalSpy connected(model.get(), &TessalModelSelectionModel::connectedChanged);
    QSignalSpy builtinConnection(model.get(), &TessalModelSelectionModel::builtinConnectionChanged);
    QSignalSpy problem(model.get(), &TessalModelSelectionModel::automaticModelProblemChanged);
    // The rows run in order on one model and build on each other: an operation has to begin before
    // it can end, and the last row repeats a value already set and so must emit nothing.
    const struct {
        const char* what;
        std::function<void()> change;
        int changes, label, connected, problem;
    } rows[] = {
        {"an operation begins", [&] { model->setConnectionOperationInProgress(true); }, 1, 0, 0, 0},
        {"its status", [&] { model->setConnectionStatus(TessalShownText("Testing")); }, 1, 0, 0, 0},
        {"its error", [&] { model->setConnectionError(TessalShownText("Refused")); }, 1, 0, 0, 0},
        {"the operation ends", [&] { model->setConnectionOperationInProgress(false); }, 1, 0, 0, 0},
        {"the engine starts", [&] { model->setIsStarting(true); }, 1, 1, 0, 0},
        {"the engine runs", [&] { model->setIsStarting(false); }, 1, 1, 0, 0},
        // Auto's problem is told only once the engine answered.
        {"the connection is lost", [&] { model->setIsConnected(false); }, 1, 1, 1, 1},
        {"it is lost again", [&] { model->setIsConnected(false); }, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        // Cleared before each row, so the counts belong to that row's change alone. The
        // builtinConnection spy is left out on purpose: its total over the whole table has to be
        // zero.
        changes.clear();
        label.clear();
        connected.clear();
        problem.clear();
        row.change();
        EXPECT_EQ(changes.count(), row.changes) << row.what;
        EXPECT_EQ(label.count(), row.label) << row.what;
        EXPECT_EQ(connected.count(), row.connected) << row.what;
        EXPECT_EQ(problem.count(), row.problem) << row.what;
    }
    EXPECT_EQ(builtinConnection.count(), 0);
}

TEST_F(ModelSelection, AHiddenRefreshThatFailsStillTellsTheViews) {
    builtin->listed = {named("qwen3:4b")};
    auto model = make();
    refresh(*model);
    int notifications = 0;
    QObject::connect(model.get(), &TessalModelSelectionModel::changed, [&] { ++notifications; });
    // Set after the first refresh, so the model goes from connected to failed and has a change to
    // tell.
    builtin->listError = std::make_exception_ptr(ModelProviderError::connectionFailed());
    std::optional<TessalModelCatalogRefresh> outcome;
    model->refreshCatalog([&](TessalModelCatalogRefresh result) { outcome = result; },
                          TessalModelSelectionModel::Progress::hidden);
    runUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(outcome->kind, TessalModelCatalogRefresh::Kind::failed);
    // One notification, for the failure; the hidden start adds none.
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(model->isConnected());
}

TEST_F(ModelSelection, AConnectionSwitchDuringTheListingLeavesTheNewListEmpty) {
    builtin->listed = {named("qwen3:4b")};
    builtin->hold();
    auto model = make();
    std::optional<TessalModelCatalogRefresh> outcome;
    model->refreshCatalog([&](TessalModelCatalogRefresh result) { outcome = result; });
    // Switches while the built-in listing is still held, so its late result belongs to a
    // connection that is no longer active.
    model->activate({Uuid::random(), configured, "remote", false});
    builtin->release();
    runUntil([&] { return outcome.has_value(); });
    // The caller still gets its answer, but as skipped, and qwen3:4b must not appear in the new
    // connection's list.
    EXPECT_EQ(outcome->kind, TessalModelCatalogRefresh::Kind::skipped);
    EXPECT_TRUE(model->models().empty());
    EXPECT_FALSE(model->isConnected());
    // The guard has to be lifted for a dropped result too, or later refreshes would be skipped.
    EXPECT_FALSE(model->isRefreshing());
}

TEST_F(ModelSelection, AFailedListingEmptiesTheListAndReportsTheSentence) {
    builtin->listed = {named("qwen3:4b")};
    auto model = make();
    refresh(*model);
    // The first refresh filled the list, so the empty list below shows that the failure cleared
    // it.
    builtin->listError = std::make_exception_ptr(ModelProviderError::connectionFailed());
    const auto outcome = refresh(*model);
    EXPECT_EQ(outcome.kind, TessalModelCatalogRefresh::Kind::failed);
    EXPECT_EQ(outcome.message, ModelProviderError::connectionFailed().message());
    EXPECT_TRUE(model->models().empty());
    EXPECT_FALSE(model->isConnected());
}

TEST_F(ModelSelection, LoadingAMissingFileKeepsTheBuiltinEngine) {
    defaults->setString("selectedLocalModel", "qwen3:4b");
    auto model = make();
    // No connections file was written, which counts as a normal first start: no error is set and
    // saving stays allowed, unlike with a file that exists but cannot be read.
    model->load();
    EXPECT_TRUE(model->isBuiltinConnection());
    EXPECT_EQ(model->selectedModel(), "qwen3:4b");
    EXPECT_FALSE(model->connectionError());
    EXPECT_TRUE(model->modelConnectionsWritable());
}

TEST_F(ModelSelection, AnUnreadableFileRefusesEverySaveAfterwards) {
    struct Row {
        const char* what;
        std::string content;
    };
    // 1 MiB is 1048576 bytes, so 1048577 is the smallest size over the limit. The second row is
    // small enough but fails to parse.
    const Row rows[] = {{"over 1 MiB", std::string(1048577, ' ')}, {"undecodable", "{not json"}};
    for (const auto& row : rows) {
        {
            // The inner scope closes the stream, so the content is on disk before load() reads it.
            // Binary mode keeps the bytes comparable with the check at the end.
            std::ofstream file(folder / "model-connections.json", std::ios::binary | std::ios::trunc);
            file << row.content;
        }
        auto model = make();
        model->load();
        ASSERT_TRUE(model->connectionError()) << row.what;
        // Just the beginning is compared, as further detail may follow this sentence.
        EXPECT_TRUE(model->connectionError()->starts_with(
            "Saved model connections could not be loaded. The original file has been preserved."));
        EXPECT_FALSE(model->modelConnectionsWritable());
        // A try block instead of EXPECT_THROW, so that the message can be compared; reaching
        // ADD_FAILURE means the save was accepted.
        try {
            model->applyBuiltinSettings(ModelSettings{});
            ADD_FAILURE() << row.what;
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.message(),
                      "The saved model connections need recovery before changes can be saved. The "
                      "original file has been preserved.");
        }
        // The refused save must leave the file byte for byte as it was, so that its connections
        // can still be recovered.
        std::ifstream file(folder / "model-connections.json", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), row.content) << row.what;
    }
}

TEST_F(ModelSelection, AnActiveConnectionTakesItsOwnModelEvenWhenTheBuiltinClientCannotBeMade) {
    defaults->setString("selectedLocalModel", "qwen3:4b");
    const auto active = connectionProfile("Server", ModelProviderKind::openAICompatible, "gpt-5");
    ModelSettings builtinSettings;
    builtinSettings.temperature = 0.5;
    // The file names an active connection, so load() has to take the selection from that profile
    // and not from the stored local model.
    save({{active}, active.id, builtinSettings});
    // Set before the model is made and loaded, so that building the built-in client fails.
    builtinBuildError = std::make_exception_ptr(ModelProviderError::invalidSettings("Broken settings."));
    auto model = make();
    model->load();
    ASSERT_TRUE(model->connectionError());
    // A fixed sentence comes first and the message of the underlying error is added after a space.
    EXPECT_EQ(
        *model->connectionError(),
        "The active model connection could not be opened. Edit the connection to check its key. Broken settings.");
    EXPECT_EQ(model->selectedModel(), "gpt-5");
    EXPECT_FALSE(model->automaticModelSelection());
    // The local selection stays stored, although the active connection shows its own model.
    EXPECT_EQ(defaults->stringForKey("selectedLocalModel"), "qwen3:4b");
}

TEST_F(ModelSelection, AssigningTheSameModelStillWritesTheDefault) {
    auto model = make();
    int calls = 0;
    model->selectionChanged = [&] { ++calls; };
    // Removed so that the write is visible: the key can come back only through the assignment
    // below.
    defaults->removeObject("selectedLocalModel");
    model->setSelectedModel(model->selectedModel());
    EXPECT_EQ(defaults->stringForKey("selectedLocalModel"), model->selectedModel());
    // An equal value is stored again but is not reported as a change; the different one below is
    // reported once.
    EXPECT_EQ(calls, 0);
    model->setSelectedModel("qwen3:4b");
    EXPECT_EQ(calls, 1);
}

TEST_F(ModelSelection, ManualChoiceOnAConfiguredConnectionSavesTheProfile) {
    auto model = configuredSelection(ModelProviderKind::openAICompatible, "a");
    configured->listed = {named("a"), named("b")};
    refresh(*model);
    // Removed so that a write would show. On a configured connection the choice belongs to the
    // profile, and the key has to stay absent.
    defaults->removeObject("selectedLocalModel");
    EXPECT_EQ(model->selectInstalledModel("b").name, "b");
    // A separate store reads the file again, so this checks what reached the disk and not what the
    // model holds in memory.
    EXPECT_EQ(ModelConnectionStore(folder / "model-connections.json").load().profiles.front().selectedModel, "b");
    EXPECT_FALSE(defaults->stringForKey("selectedLocalModel"));
    // The name has to match a listed one including its case; "B" is not "b" and throws instead of
    // being selected.
    EXPECT_THROW(model->selectInstalledModel("B"), ModelProviderError);
}

TEST_F(ModelSelection, AKeyReadThatOutlivesASwitchAwayAndBackChangesNothing) {
    const auto active = connectionProfile("Server", ModelProviderKind::openAICompatible, "gpt-5");
    save({{active}, active.id, {}});
    auto model = make();
    model->load();
    std::function<void(TessalKeyReadResult)> pendingReply;
    bool done = false;
    // The reply is kept instead of called, which leaves the key read pending. The second callback
    // keeps answering true, so it is not what stops the late reply.
    model->prepareActiveConnection([&](Uuid, std::function<void(TessalKeyReadResult)> reply) { pendingReply = reply; },
                                   [] { return true; }, [&] { done = true; });
    model->activate({std::nullopt, nullptr, "qwen3:4b", true});
    // Back to the same id: comparing ids alone would take the pending reply for a current one. The
    // switches in between have to make it stale.
    model->activate({active.id, nullptr, "gpt-5", false});
    pendingReply(TessalKeyReadResult(std::string("sk-key")));
    // The completion runs even for a stale reply, so a caller waiting for it is not left hanging.
    // No client is built and no error is shown.
    EXPECT_TRUE(done);
    EXPECT_FALSE(model->configuredInferenceClient());
    EXPECT_FALSE(model->connectionError());
    EXPECT_TRUE(keysUsed.empty());
}

TEST_F(ModelSelection, AKeyringFailureGivesTheCredentialText) {
    const auto active = connectionProfile("Server", ModelProviderKind::openAICompatible, "gpt-5");
    save({{active}, active.id, {}});
    auto model = make();
    model->load();
    bool done = false;
    model->prepareActiveConnection(
        [](Uuid, std::function<void(TessalKeyReadResult)> reply) {
            // The failure travels inside the result and is not thrown. The reply comes at once,
            // within the call, which prepareActiveConnection has to cope with.
            reply(TessalKeyReadResult::failure(std::make_exception_ptr(Error("The keyring is locked."))));
        },
        [] { return true; }, [&] { done = true; });
    // Completion is reported on failure as well; the error text then joins the fixed sentence with
    // the keyring's message.
    EXPECT_TRUE(done);
    EXPECT_FALSE(model->configuredInferenceClient());
    ASSERT_TRUE(model->connectionError());
    EXPECT_EQ(*model->connectionError(),
              "The active model connection could not be opened. Edit the connection to "
              "check its key. The keyring is locked.");
}

TEST_F(ModelSelection, APreparedConnectionUsesTheKeyRead) {
    const auto active = connectionProfile("Server", ModelProviderKind::openAICompatible, "gpt-5");
    save({{active}, active.id, {}});
    auto model = make();
    model->load();
    model->prepareActiveConnection(
        [](Uuid, std::function<void(TessalKeyReadResult)> reply) { reply(TessalKeyReadResult(std::string("sk-1"))); },
        [] { return true; }, [] {});
    EXPECT_EQ(model->configuredInferenceClient(), configured);
    // The key from the reply was used once, for building the client.
    EXPECT_EQ(keysUsed, (std::vector<std::string>{"sk-1"}));
}

TEST_F(ModelSelection, ConnectionTexts) {
    struct Row {
        std::string endpoint;
        bool local;
        std::string location;
    };
    const Row rows[] = {{"http://LOCALHOST:8080/v1", true, "Local server"},
                        {"http://[::1]:8080/v1", true, "Local server"},
                        {"http://192.168.1.2:8080/v1", false, "Remote server"},
                        {"not a url", false, "Remote server"}};
    for (const auto& row : rows) {
        const auto active = connectionProfile("Lab", ModelProviderKind::openAICompatible, "m", row.endpoint);
        auto model = make();
        model->replaceConfiguredProvider(nullptr, {active});
        model->activate({active.id, nullptr, "m", false});
        EXPECT_EQ(model->activeConnectionIsLocal(), row.local) << row.endpoint;
        EXPECT_EQ(model->inferenceLocationLabel(), row.location) << row.endpoint;
        // The label joins the connection's name with its state; with no client and no refresh it
        // reads as offline.
        EXPECT_EQ(model->connectionLabel().toStdString(), "Lab offline");
    }
    auto builtinModel = make();
    EXPECT_EQ(builtinModel->connectionLabel().toStdString(), "On this computer offline");
    // Starting takes the place of the whole label, name included.
    builtinModel->setIsStarting(true);
    EXPECT_EQ(builtinModel->connectionLabel().toStdString(), "Starting local engine");
}

TEST_F(ModelSelection, ThePeriodicRefreshWaitsTenSecondsAfterEachRun) {
    auto model = make();
    int runs = 0;
    // Holds the completion of the current run, so the test decides when that run ends.
    std::function<void()> finish;
    model->startPeriodicRefresh([&](std::function<void()> done) {
        ++runs;
        finish = done;
    });
    // The first run also waits: starting the schedule requests a delay and runs nothing yet.
    ASSERT_EQ(sleeper->delays.size(), 1u);
    EXPECT_EQ(sleeper->delays.back(), std::chrono::seconds(10));
    sleeper->fireNext();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sleeper->pending.empty()) << "the next wait starts only when the run has finished";
    // Ending the run is what asks for the next wait, so a slow run cannot overlap with the one
    // after it.
    finish();
    EXPECT_EQ(sleeper->pending.size(), 1u);
    model->stop();
    // A wait was still pending when stop() was called; trying to fire it must not start another
    // run.
    sleeper->fireNext();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tessal::test
