/*
 * Checks the Standard or Fast response speed choice of the composer controls through a whole
 * application model, from the request to the saved connections file. The usual path is
 * selectResponseSpeed, then a key read through a reader the test supplies, then an accepted or
 * refused answer that the fixture collects in `answers`. A fixture reader either replies inside
 * the call or holds its reply, so a test can change the selection between the question and the
 * answer. Results are judged on the bytes on disk, the connection revision, the keys used and the
 * connection error. The last two tests read the state maps made for the view and the lock on the
 * effort while a download runs.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ModelDomain/Connections/ModelConnectionState.h"
#include "TessalApp/Models/ModelTestSupport.h"

namespace tessal::test {
namespace {

// Each call makes a random id, so two profiles from here are different connections even with the
// same model. A `speed` of nullopt leaves the setting absent, which is not the same stored state
// as an explicit standard.
ModelConnectionProfile openAIProfile(std::string model, std::optional<TessalResponseSpeed> speed = std::nullopt) {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "OpenAI";
    profile.endpoint = "https://api.openai.com/v1";
    profile.selectedModel = std::move(model);
    profile.settings.responseSpeed = speed;
    return profile;
}

// Binary mode keeps the bytes as they are, so two results can be compared for an untouched file. A
// file that cannot be opened gives an empty string, not an error.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class ResponseSpeed : public ::testing::Test, public ModelsFixture {
public:
    std::filesystem::path connectionsFile() const { return folder / "model-connections.json"; }
    // The application model over a saved state whose active connection is `active`.
    void makeWith(const ModelConnectionProfile& active) {
        // The connections must be on disk before the model is built over them. The active id is
        // the id of the one profile in the list.
        ModelConnectionStore(connectionsFile()).save({{active}, active.id, {}});
        // The new model is built before the assignment destroys the old one. References taken from
        // the earlier model, such as the one selection() returns, end here and have to be fetched
        // again.
        model = makeAppModel();
        // Answers are added to whatever `answers` already holds, and a second makeWith does not
        // empty it. Tests that build more than one model clear the list themselves.
        QObject::connect(model->models()->composerControls(), &TessalComposerControlsModel::responseSpeedSelected,
                         [this](bool accepted) { answers.push_back(accepted); });
    }
    // A key reader that keeps the reply until the test gives it.
    AppModel::KeyReader heldReader() {
        return [this](Uuid id, std::function<void(TessalKeyReadResult)> reply) {
            readIDs.push_back(id);
            // One reply is kept: a second read through a held reader replaces the first.
            pendingReply = std::move(reply);
        };
    }
    AppModel::KeyReader answeringReader(TessalKeyReadResult result) {
        return [this, result](Uuid id, std::function<void(TessalKeyReadResult)> reply) {
            readIDs.push_back(id);
            // The reply runs inside the reader call, before it returns, so a test can check the
            // outcome right after selectResponseSpeed without running the executor.
            reply(result);
        };
    }
    TessalModelSelectionModel& selection() { return *model->models()->selection(); }
    // Loads the file through a new store, so this is what was written and not what the running
    // model holds in memory. The file must have at least one profile, because front() on an empty
    // list is undefined.
    std::optional<TessalResponseSpeed> savedSpeed() {
        return ModelConnectionStore(connectionsFile()).load().profiles.front().settings.responseSpeed;
    }

    std::unique_ptr<ModelsAppModel> model;
    std::vector<bool> answers;
    std::vector<Uuid> readIDs;
    std::function<void(TessalKeyReadResult)> pendingReply;
};

TEST_F(ResponseSpeed, FastIsSavedInstalledAndKeepsTheFeatureChecks) {
    const auto active = openAIProfile("gpt-5.3-codex");
    makeWith(active);
    ASSERT_TRUE(model->models()->composerControls()->canSelectResponseSpeed());
    // Taken before the choice, as installing the changed connection must give a new revision. The
    // check recorded below is tied to this old one.
    const Uuid revision = selection().connectionRevision();
    const TessalModelFeatureSelection before{active, active.selectedModel, revision};
    // A verified tool check for the profile without a speed. Changing the speed alters both the
    // profile and the revision, so this record would no longer match the active selection unless
    // it is carried over.
    model->models()->features()->record(TessalNativeToolVerification::verified, before);

    model->models()->composerControls()->selectResponseSpeed(
        TessalResponseSpeed::fast, nullptr, answeringReader(TessalKeyReadResult(std::string("sk-openai"))));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(readIDs, std::vector<Uuid>{active.id});
    EXPECT_EQ(keysUsed, std::vector<std::string>{"sk-openai"});
    EXPECT_EQ(savedSpeed(), TessalResponseSpeed::fast);
    // The installed client is the fixture's `configured` one, which shows that the choice replaced
    // the client in use as well as the saved setting.
    EXPECT_EQ(selection().configuredInferenceClient(), configured);
    EXPECT_NE(selection().connectionRevision(), revision);
    ASSERT_TRUE(selection().activeConnectionProfile());
    EXPECT_EQ(selection().activeConnectionProfile()->settings.responseSpeed, TessalResponseSpeed::fast);
    EXPECT_FALSE(selection().connectionError());
    // The expected selection is built by hand: the same id and model, the speed now fast, and the
    // revision read after the install. A check still filed under the old profile or revision does
    // not equal it.
    auto after = active;
    after.settings.responseSpeed = TessalResponseSpeed::fast;
    const TessalModelFeatureSelection carried{after, after.selectedModel, selection().connectionRevision()};
    const auto& checks = model->models()->features()->toolChecks();
    EXPECT_TRUE(std::any_of(checks.begin(), checks.end(), [&](const auto& check) {
        return check.selection == carried && check.result == TessalNativeToolVerification::verified;
    }));
}

// Each row ends with nothing saved or installed: the file keeps its bytes.
TEST_F(ResponseSpeed, RefusalsAndFailuresSaveNothing) {
    struct Row {
        const char* what;
        ModelConnectionProfile active;
        TessalResponseSpeed wanted;
        std::optional<TessalKeyReadResult> key;  // absent: the reader must not be asked
        bool accepted;
        std::optional<std::string> error;
    };
    // The first three rows are decided without a key: two ask for the speed already in effect and
    // are accepted, and one asks gpt-5 for fast and is refused. The last two reach the key read
    // and fail there. Of all five, the locked keyring is the one that leaves an error to show; a
    // dismissed unlock is a plain refusal.
    const Row rows[] = {
        {"already stored", openAIProfile("gpt-5.3-codex", TessalResponseSpeed::fast), TessalResponseSpeed::fast,
         std::nullopt, true, std::nullopt},
        {"standard when absent", openAIProfile("gpt-5"), TessalResponseSpeed::standard, std::nullopt, true,
         std::nullopt},
        {"fast not supported", openAIProfile("gpt-5"), TessalResponseSpeed::fast, std::nullopt, false, std::nullopt},
        {"keyring locked", openAIProfile("gpt-5.3-codex"), TessalResponseSpeed::fast,
         TessalKeyReadResult::failure(std::make_exception_ptr(Error("The keyring is locked."))), false,
         "The keyring is locked."},
        {"unlock dismissed", openAIProfile("gpt-5.3-codex"), TessalResponseSpeed::fast, TessalKeyReadResult(), false,
         std::nullopt},
    };
    for (const auto& row : rows) {
        answers.clear();
        readIDs.clear();
        makeWith(row.active);
        // Read after makeWith, since that call writes the file itself. The later comparison then
        // covers the choice alone.
        const std::string saved = fileText(connectionsFile());
        const auto revision = selection().connectionRevision();
        // Rows without a key still get a working reader, so a wrong read shows up as an id in
        // readIDs and not as a crash on an empty function.
        model->models()->composerControls()->selectResponseSpeed(
            row.wanted, nullptr, row.key ? answeringReader(*row.key) : answeringReader(TessalKeyReadResult()));
        EXPECT_EQ(answers, std::vector<bool>{row.accepted}) << row.what;
        EXPECT_EQ(readIDs.size(), row.key ? 1u : 0u) << row.what;
        EXPECT_EQ(fileText(connectionsFile()), saved) << row.what;
        EXPECT_EQ(selection().connectionRevision(), revision) << row.what;
        EXPECT_EQ(selection().connectionError(), row.error) << row.what;
        EXPECT_TRUE(keysUsed.empty()) << row.what;
    }
}

TEST_F(ResponseSpeed, ConnectionsThatNeedRecoveryAreNotRewritten) {
    {
        // The inner block closes the stream, and so flushes the text, before the model is built
        // and reads the file.
        std::ofstream file(connectionsFile(), std::ios::binary);
        file << "{not json";
    }
    model = makeAppModel();
    QObject::connect(model->models()->composerControls(), &TessalComposerControlsModel::responseSpeedSelected,
                     [this](bool accepted) { answers.push_back(accepted); });
    ASSERT_FALSE(selection().modelConnectionsWritable());
    const auto active = openAIProfile("gpt-5.3-codex");
    // The connection is put in place in memory, because the unreadable file provides none. The
    // choice is then stopped by the file's state and not by a missing connection.
    selection().replaceConfiguredProvider(nullptr, {active});
    selection().activate({active.id, configured, active.selectedModel, false});

    model->models()->composerControls()->selectResponseSpeed(
        TessalResponseSpeed::fast, nullptr, answeringReader(TessalKeyReadResult(std::string("sk-openai"))));
    EXPECT_EQ(answers, std::vector<bool>{false});
    ASSERT_TRUE(selection().connectionError());
    EXPECT_EQ(*selection().connectionError(),
              "The saved model connections need recovery before changes can be "
              "saved. The original file has been preserved.");
    EXPECT_EQ(fileText(connectionsFile()), "{not json");
    // The active profile in memory stays without a speed too, so the running state does not get
    // ahead of a file that could not be written.
    EXPECT_FALSE(selection().activeConnectionProfile()->settings.responseSpeed);
}

TEST_F(ResponseSpeed, OnlyTheOpenAIConnectionOffersTheChoice) {
    auto other = openAIProfile("gpt-5.3-codex");
    other.endpoint = "https://api.example.com/v1";
    makeWith(other);
    EXPECT_FALSE(model->models()->composerControls()->canSelectResponseSpeed());
    // Even standard is refused on another endpoint, although it is the speed in effect there. The
    // held reader never replies in this test, so the refusal in `answers` cannot depend on a key.
    model->models()->composerControls()->selectResponseSpeed(TessalResponseSpeed::standard, nullptr, heldReader());
    EXPECT_EQ(answers, std::vector<bool>{false});

    answers.clear();
    makeWith(openAIProfile("gpt-5.3-codex"));
    // The same profile is selectable before and after; a running download alone shuts the choice,
    // and ending it opens the choice again.
    downloads->active = true;
    EXPECT_FALSE(model->models()->composerControls()->canSelectResponseSpeed());
    downloads->active = false;
    EXPECT_TRUE(model->models()->composerControls()->canSelectResponseSpeed());
}

TEST_F(ResponseSpeed, ASwitchDuringTheKeyReadSavesNothing) {
    struct Row {
        const char* what;
        std::function<void(ResponseSpeed&)> during;
    };
    // Each row disturbs the selection while the key is still being read. The second one puts back
    // the same profiles and the same client, so comparing profiles alone would not notice that
    // anything happened.
    const Row rows[] = {
        {"another connection",
         [](ResponseSpeed& test) {
             test.selection().activate({std::nullopt, nullptr, "qwen3:4b", true});
         }},
        {"the same connection replaced",
         [](ResponseSpeed& test) {
             test.selection().replaceConfiguredProvider(test.configured, test.selection().connectionProfiles());
         }},
        {"a later choice",
         [](ResponseSpeed& test) {
             test.model->models()->composerControls()->selectResponseSpeed(TessalResponseSpeed::standard, nullptr,
                                                                           test.heldReader());
         }},
        {"the shut-down", [](ResponseSpeed& test) { test.model->shutdownAsync([] {}); }},
    };
    for (const auto& row : rows) {
        answers.clear();
        makeWith(openAIProfile("gpt-5.3-codex"));
        const std::string saved = fileText(connectionsFile());
        model->models()->composerControls()->selectResponseSpeed(TessalResponseSpeed::fast, nullptr, heldReader());
        ASSERT_TRUE(pendingReply) << row.what;
        // Taken out of the member first, because the later choice is given a held reader as well
        // and could store its own reply there. The test must answer the first read.
        auto reply = std::move(pendingReply);
        row.during(*this);
        reply(TessalKeyReadResult(std::string("sk-openai")));
        ASSERT_FALSE(answers.empty()) << row.what;
        // The last answer is the one checked, since a row's own action may add answers before the
        // late key arrives.
        EXPECT_FALSE(answers.back()) << row.what;
        EXPECT_EQ(fileText(connectionsFile()), saved) << row.what;
        EXPECT_TRUE(keysUsed.empty()) << row.what;
        EXPECT_FALSE(selection().connectionError()) << row.what;
        // Finishes work the row left queued, such as that of the shut-down, before the next
        // makeWith replaces the model.
        executor->runUntilIdle();
    }
}

TEST_F(ResponseSpeed, AGivenBuilderSkipsTheKeyAndItsFailureIsShown) {
    makeWith(openAIProfile("gpt-5.3-codex"));
    // With a builder given, the client comes from it and no key is read: the held reader leaves
    // pendingReply empty. The message of the builder's exception becomes the connection error, and
    // the speed is not saved.
    model->models()->composerControls()->selectResponseSpeed(
        TessalResponseSpeed::fast,
        [](const ModelConnectionProfile&) -> std::shared_ptr<ModelProvider> {
            throw ModelProviderError::invalidSettings("Broken settings.");
        },
        heldReader());
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(pendingReply);
    EXPECT_EQ(selection().connectionError(), std::optional<std::string>("Broken settings."));
    EXPECT_FALSE(savedSpeed());

    model->models()->composerControls()->selectResponseSpeed(
        TessalResponseSpeed::fast, [this](const ModelConnectionProfile& profile) -> std::shared_ptr<ModelProvider> {
            // The builder receives the profile with the new speed already set, before that speed
            // is known to be saved.
            EXPECT_EQ(profile.settings.responseSpeed, TessalResponseSpeed::fast);
            return configured;
        });
    // Both answers are in the list, the failed try and then this one. The success also clears the
    // error the first try left.
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(savedSpeed(), TessalResponseSpeed::fast);
    EXPECT_FALSE(selection().connectionError());
}

// What the popover's Standard / Fast choice shows for each connection, model and stored
// speed: which options are enabled, which is in effect, and the caption.
TEST_F(ResponseSpeed, TheChoiceShowsTheSpeedInEffect) {
    struct Row {
        const char* name;
        ModelConnectionProfile profile;
        bool standardEnabled, fastEnabled;
        const char* effective;
        const char* caption;
    };
    const char* fastCaption = "Faster OpenAI responses at higher API rates. Effort stays the same.";
    const char* unavailable = "Fast is available with supported OpenAI models.";
    // Fast is stored here on an endpoint that does not offer it. The stored value stays in the
    // profile, but the choice shows standard in effect and both options disabled.
    auto other = openAIProfile("gpt-5.3-codex", TessalResponseSpeed::fast);
    other.endpoint = "https://api.example.com/v1";
    const Row rows[] = {
        {"fast tier, nothing stored", openAIProfile("gpt-5.3-codex"), true, true, "standard", fastCaption},
        {"fast tier, fast stored", openAIProfile("gpt-5.3-codex", TessalResponseSpeed::fast), true, true, "fast",
         fastCaption},
        {"no fast tier, fast stored", openAIProfile("gpt-5", TessalResponseSpeed::fast), true, false, "standard",
         unavailable},
        {"another server", other, false, false, "standard", unavailable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        makeWith(row.profile);
        const auto state = model->models()->composerControls()->responseSpeedState();
        EXPECT_EQ(state["standardEnabled"].toBool(), row.standardEnabled);
        EXPECT_EQ(state["fastEnabled"].toBool(), row.fastEnabled);
        EXPECT_EQ(state["effective"].toString().toStdString(), row.effective);
        EXPECT_EQ(state["caption"].toString().toStdString(), row.caption);
    }
    // A model change changes the key the view resets its failure on.
    makeWith(openAIProfile("gpt-5.3-codex"));
    // The key is compared and not read, so the test holds for whatever form it has. What matters
    // is that moving from gpt-5.3-codex to gpt-5 changes it.
    const auto before = model->models()->composerControls()->responseSpeedState()["selectionKey"];
    selection().setSelectedModel("gpt-5");
    EXPECT_NE(model->models()->composerControls()->responseSpeedState()["selectionKey"], before);
}

TEST_F(ResponseSpeed, TheEffortCannotChangeWhileTheSelectionIsLocked) {
    makeWith(openAIProfile("gpt-5.3-codex"));
    ASSERT_TRUE(model->models()->composerControls()->effortState()["canChange"].toBool());
    EXPECT_TRUE(model->models()->composerControls()->stepEffort(1));
    EXPECT_EQ(model->models()->composerControls()->effortState()["title"].toString(), "High");
    EXPECT_TRUE(model->models()->composerControls()->selectEffort("ultra"));
    EXPECT_EQ(model->models()->composerControls()->effortState()["position"].toDouble(), 5);
    // Goes from a point on the control to a position and from there to an effort, the two steps a
    // click needs. The point at 228 with sizes 34 and 5 must land on balanced.
    EXPECT_TRUE(model->models()->composerControls()->selectEffortAt(
        model->models()->composerControls()->effortPositionAt(228, 34, 5)));
    EXPECT_EQ(model->composer()->effort(), AgentEffort::balanced);
    EXPECT_TRUE(model->models()->composerControls()->selectEffort("auto"));
    const auto state = model->models()->composerControls()->effortState();
    EXPECT_EQ(state["title"].toString(), "Auto");
    EXPECT_EQ(state["position"].toDouble(), 1);
    EXPECT_EQ(state["summary"].toString(), "Model: gpt-5.3-codex. Effort: Auto. Speed: Standard.");
    EXPECT_EQ(state["toolTip"].toString(),
              "Model: gpt-5.3-codex. Effort: Auto. Speed: Standard.\nChoose the effort for each task automatically.");
    // The lock has to hold in the action as well as in the state: canChange turns false,
    // stepEffort reports false, and the effort stays on automatic as it was chosen above.
    downloads->active = true;
    EXPECT_FALSE(model->models()->composerControls()->effortState()["canChange"].toBool());
    EXPECT_FALSE(model->models()->composerControls()->stepEffort(1));
    EXPECT_EQ(model->composer()->effort(), AgentEffort::automatic);
}

}  // namespace
}  // namespace tessal::test
