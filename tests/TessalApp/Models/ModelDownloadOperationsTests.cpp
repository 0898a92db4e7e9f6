/*
 * Runs downloads and imports through the manager of a whole application model, with a scripted
 * engine where a pull has to stream. A request passes its guards, becomes the active transfer, and
 * ends as ready, paused or failed once `settle` has let the task finish. Download refusals show in
 * the workspace banner, import refusals in the error of the connections section. Checks placed
 * before `settle` see the state at the moment of the request, those after it the outcome.
 */
#include <gtest/gtest.h>

#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace tessal::test {
namespace {

class DownloadOperations : public ::testing::Test, public ModelsFixture {
public:
    // Builds a new model from the fixture's current settings, so `builtinClient` must be set
    // beforehand, while changes to the selection belong after it. It reports the engine as
    // connected, which a test of a stopped engine has to undo. Table tests call it for each row so
    // that no state carries over.
    void make() {
        model = makeAppModel();
        selection().setIsConnected(true);
    }
    // Looked up on each call, since a reference kept from an earlier `make` would point into a
    // destroyed model.
    TessalModelSelectionModel& selection() { return *model->models()->selection(); }
    TessalModelDownloads& transfers() { return *model->models()->downloads(); }
    std::string status() const { return model->statusMessage().value_or(""); }
    std::string banner() const { return model->workspaceError() ? model->workspaceError()->message : ""; }
    std::string sectionError() { return selection().connectionError().value_or(""); }
    std::string sectionStatus() { return selection().connectionStatus().value_or(""); }
    void useConfiguredConnection() {
        ModelConnectionProfile profile;
        profile.id = Uuid::random();
        profile.name = "Lab";
        profile.endpoint = "https://api.example.com/v1";
        profile.selectedModel = "gpt-5";
        // The profile has to be known before its id can be activated. No provider is supplied, as
        // these tests stop at the guard.
        selection().replaceConfiguredProvider(nullptr, {profile});
        selection().activate({profile.id, configured, "gpt-5", false});
    }
    void settle() {
        // Keeps its own handle on the task while waiting, then drains the executor for work the
        // task left behind, such as status updates. With no task it only drains.
        if (const auto task = transfers().task()) runUntil([&] { return task->isDone(); });
        executor->runUntilIdle();
    }

    std::unique_ptr<ModelsAppModel> model;
};

// Rows fail several guards at once to fix the order: remote connection, running task, active
// transfer, stopped engine. The first row breaks all four and must name the remote connection; the
// "transfer" row also has the engine stopped and must name the transfer.
TEST_F(DownloadOperations, AGuardRefusesADownloadInItsOrder) {
    struct Row {
        const char* name;
        bool remote, generating, transferActive, connected;
        const char* tag;
        const char* banner;
    };
    const Row rows[] = {
        {"remote connection", true, true, true, false, "qwen3:8b",
         "Select On this computer before downloading local model weights."},
        {"busy before transfer", false, true, true, true, "qwen3:8b",
         "Finish or stop the current task before downloading a model."},
        {"transfer", false, false, true, false, "qwen3:8b", "Pause the active download before starting another model."},
        {"engine stopped", false, false, false, false, "qwen3:8b",
         "Start the local engine before downloading a model."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        make();
        // A marker: finding it unchanged shows that a refusal goes to the banner and leaves the
        // status line alone.
        model->setStatusMessage("before");
        if (row.remote) useConfiguredConnection();
        if (row.generating)
            model->foregroundRun()->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
        // This switch only makes the model look busy. It creates no entry in `active()`, so the
        // last check still proves that the refused download did not start.
        downloads->active = row.transferActive;
        selection().setIsConnected(row.connected);
        model->models()->manager()->downloadModel(row.tag);
        EXPECT_EQ(banner(), row.banner);
        EXPECT_EQ(status(), "before");
        EXPECT_FALSE(transfers().active().has_value());
    }
}

TEST_F(DownloadOperations, AnInvalidTagShowsTheValidationSentence) {
    make();
    model->models()->manager()->downloadModel("  ");
    // Only the presence of a sentence is checked, so its wording can change freely.
    EXPECT_FALSE(banner().empty());
    EXPECT_FALSE(transfers().active().has_value());
}

TEST_F(DownloadOperations, ATrimmedTagIsPulledAndReported) {
    OllamaScriptedEngine engine;
    ASSERT_TRUE(engine.start());
    // One JSON object per line, as the engine streams its progress: a step without sizes, then 40
    // of 100 bytes, then the success that ends the pull.
    engine.stream("/api/pull", {R"({"status":"pulling manifest"})"
                                "\n",
                                R"({"status":"pulling abc","digest":"sha256:abc","total":100,"completed":40})"
                                "\n",
                                R"({"status":"success"})"
                                "\n"});
    // Lists the pulled model as installed when the models are asked for.
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3:8b","size":5}]})");
    builtinClient = std::make_shared<OllamaClient>(engine.baseURL());
    make();
    transfers().cancel();
    model->models()->manager()->downloadModel(" qwen3:8b\n");
    // Read before `settle`, so the download is announced as soon as it is accepted.
    EXPECT_EQ(status(), "Downloading qwen3:8b · Pause in Manage Models to run a task.");
    ASSERT_TRUE(transfers().active().has_value());
    EXPECT_EQ(transfers().active()->tag, "qwen3:8b");
    settle();
    EXPECT_EQ(status(), "qwen3:8b is ready on this computer.");
    EXPECT_EQ(banner(), "");
    const auto bodies = engine.bodies("/api/pull");
    ASSERT_EQ(bodies.size(), 1u);
    // The quotes are part of the search: a tag sent with its space or line break would not match.
    EXPECT_NE(bodies[0].find(R"("qwen3:8b")"), std::string::npos);
}

// The error arrives inside the stream, after progress was made. The tag then stays in the paused
// set until a new download takes it out, and pausing that one puts it back.
TEST_F(DownloadOperations, APullFailingMidStreamStaysPausedAndResumesWithANewAttempt) {
    OllamaScriptedEngine engine;
    ASSERT_TRUE(engine.start());
    engine.stream("/api/pull", {R"({"status":"pulling abc","digest":"sha256:abc","total":100,"completed":40})"
                                "\n",
                                R"({"error":"connection reset"})"
                                "\n"});
    engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
    builtinClient = std::make_shared<OllamaClient>(engine.baseURL());
    make();
    model->models()->manager()->downloadModel("qwen3:8b");
    // Kept to show that resuming makes a new transfer, so late results of the first attempt can be
    // told from the second by id.
    const Uuid first = transfers().active()->id;
    settle();
    EXPECT_EQ(banner(), "Could not read the local Ollama response. connection reset");
    EXPECT_TRUE(transfers().pausedTags().contains("qwen3:8b"));
    model->models()->manager()->downloadModel("qwen3:8b");
    ASSERT_TRUE(transfers().active().has_value()) << banner();
    EXPECT_NE(transfers().active()->id, first);
    EXPECT_FALSE(transfers().pausedTags().contains("qwen3:8b"));
    model->models()->manager()->cancelDownload();
    EXPECT_EQ(status(), "Download paused. You can resume it at any time.");
    EXPECT_TRUE(transfers().pausedTags().contains("qwen3:8b"));
    // Lets the cancelled task end while the scripted engine, a local of this test, still exists.
    settle();
}

TEST_F(DownloadOperations, CancelWithNothingActiveSaysNothing) {
    make();
    model->setStatusMessage("before");
    model->models()->manager()->cancelDownload();
    EXPECT_EQ(status(), "before");
}

// Has no library tag, which makes it a file import; setting `ollamaTag` turns the same variant
// into a pull.
ModelSourceVariant fileVariant() {
    ModelSourceVariant variant;
    variant.id = "https://example.com/m.gguf";
    variant.name = "m.gguf";
    variant.downloadURL = "https://example.com/m.gguf";
    return variant;
}

// Names are compared after trimming, with "library/" and ":latest" taken as implied: "
// library/m:latest " clashes with "m:latest", and "m" with "library/m:latest". The message repeats
// the trimmed name as it was typed, not its full form. A null `error` accepts any sentence.
TEST_F(DownloadOperations, AnImportIsRefusedInItsOrder) {
    struct Row {
        const char* name;
        bool generating, transferActive;
        const char* localName;
        std::vector<std::string> installed;
        const char* error;
    };
    const char* busy = "Select On this computer and finish the current task or download before importing a model.";
    const Row rows[] = {
        {"busy", true, false, "m", {}, busy},
        {"transfer", false, true, "m", {}, busy},
        {"invalid name", false, false, " ", {}, nullptr},
        {"library prefix",
         false,
         false,
         " library/m:latest ",
         {"m:latest"},
         "A model named library/m:latest is already installed. Choose another local name."},
        {"implicit latest",
         false,
         false,
         "m",
         {"library/m:latest"},
         "A model named m is already installed. Choose another local name."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The fake engine outlives each model, so the names of the previous row have to be removed
        // here.
        builtin->listed.clear();
        for (const auto& name : row.installed) builtin->listed.push_back(named(name));
        make();
        if (!row.installed.empty()) {
            bool done = false;
            // The installed names reach the model only through a refresh, and without it the clash
            // would go unnoticed. It runs before the row is made busy.
            model->refreshModels(true, [&] { done = true; });
            runUntil([&] { return done; });
        }
        if (row.generating)
            model->foregroundRun()->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
        downloads->active = row.transferActive;
        model->models()->manager()->importModelVariant({fileVariant(), row.localName});
        if (row.error)
            EXPECT_EQ(sectionError(), row.error);
        else
            EXPECT_FALSE(sectionError().empty());
        EXPECT_FALSE(transfers().active().has_value());
    }
}

TEST_F(DownloadOperations, ALibraryTagVariantBecomesAPull) {
    make();
    selection().setConnectionError("old");
    selection().setConnectionStatus("old");
    // With the engine stopped the download is refused at once, which shows the handover without
    // any transfer. The old section texts are cleared even so.
    selection().setIsConnected(false);
    ModelSourceVariant variant = fileVariant();
    variant.ollamaTag = "qwen3:8b";
    model->models()->manager()->importModelVariant({variant, "ignored"});
    EXPECT_EQ(sectionError(), "");
    EXPECT_EQ(sectionStatus(), "");
    // The download's own refusal, in the banner.
    EXPECT_EQ(banner(), "Start the local engine before downloading a model.");
}

// The import becomes active under its trimmed name before the engine is started, so the failure
// surfaces only in `settle`. Unlike a pull that breaks mid-stream, it leaves no paused tag to
// resume, and the section keeps its last status beside the error.
TEST_F(DownloadOperations, AnEngineThatCannotStartFailsTheImport) {
    make();
    selection().setIsConnected(false);
    runtimeError = std::make_exception_ptr(ModelProviderError::invalidResponse("engine did not start"));
    model->models()->manager()->importModelVariant({fileVariant(), " m "});
    EXPECT_EQ(sectionStatus(), "Downloading m.gguf…");
    ASSERT_TRUE(transfers().active().has_value());
    EXPECT_EQ(transfers().active()->tag, "m");
    EXPECT_EQ(transfers().active()->kind, TessalModelTransferKind::ggufImport);
    settle();
    EXPECT_EQ(runtimeStarts, 1);
    EXPECT_FALSE(sectionError().empty());
    EXPECT_EQ(sectionStatus(), "Downloading m.gguf…");
    EXPECT_TRUE(transfers().pausedTags().empty());
}

// The port comes from the client while "localhost" becomes 127.0.0.1. Without a client the default
// port 11434 is used.
TEST_F(DownloadOperations, ImportsGoToTheEngineOfTheInjectedClient) {
    builtinClient = std::make_shared<OllamaClient>("http://localhost:40123");
    make();
    EXPECT_EQ(model->models()->manager()->builtinEngineEndpoint(), "http://127.0.0.1:40123");
    builtinClient = nullptr;
    make();
    EXPECT_EQ(model->models()->manager()->builtinEngineEndpoint(), "http://127.0.0.1:11434");
}

}  // namespace
}  // namespace tessal::test
