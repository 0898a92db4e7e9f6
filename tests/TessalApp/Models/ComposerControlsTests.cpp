/*
 * Tests the effort and response speed controls beside the composer, and the two values the
 * composer view reads with them. The fixture builds the controls over a real composer, selection,
 * gate and quit state, with a fake host and fake downloads that tests switch by hand. A change of
 * effort goes straight to the composer, whereas a change of speed may wait for a key from the host
 * and reports its outcome by a signal collected in answers. The views read announced values, which
 * move on a refresh or an input's signal, while the state getters work out the present value.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelDomain/Connections/ModelConnectionState.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalComposerControlsModel.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalModelData/Connections/ModelConnectionStore.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Lets a test allow or forbid changes, hold back a key read and see which profiles were passed on
// for their feature checks.
class FakeHost : public TessalComposerControlsHost {
public:
    // The application's model-selection gate also reads the shared one.
    TessalModelChangesGate* gate = nullptr;
    // A switch of the test's own beside the gate: either one is enough to forbid a change.
    bool mayChange = true;
    std::optional<std::string> taskFilename;
    std::vector<ModelConnectionProfile> retained;
    // The reply of the latest key read, kept until the test calls it. This is what lets a test
    // change something between the request and the key.
    std::function<void(TessalKeyReadResult)> pendingReply;

    bool canManageModelSelection() const override { return mayChange && !(gate && gate->isBlocked()); }
    TessalModelSelectionModel::KeyReader keyReader() override {
        // The connection ID is ignored and nothing is answered here, so a speed request that needs
        // a key stays open until the test replies.
        return [this](Uuid, std::function<void(TessalKeyReadResult)> reply) { pendingReply = std::move(reply); };
    }
    void retainFeatureChecks(const TessalModelFeatureSelection&, const ModelConnectionProfile& updated) override {
        retained.push_back(updated);
    }
    std::optional<std::string> draftTaskFilename() const override { return taskFilename; }
};

class Downloads : public TessalModelDownloads {
public:
    bool transferring = false;
    // Only reports the flag. A test that expects the controls to notice by themselves must also
    // emit activeChanged.
    bool hasActiveTransfer() const override { return transferring; }
};

class ComposerControls : public ::testing::Test {
public:
    void SetUp() override { ensureQtApplication(); }

    // The controls over a saved OpenAI connection (active when `openAI`), else the engine.
    void make(bool openAI) {
        ModelConnectionProfile profile;
        profile.id = Uuid::random();
        profile.name = "OpenAI";
        profile.endpoint = "https://api.openai.com/v1";
        profile.selectedModel = "gpt-5.3-codex";
        // The second value is the active connection. The file is written before the selection
        // below is made and loaded, or the selection would start with the built-in engine.
        if (openAI) ModelConnectionStore(folder / "model-connections.json").save({{profile}, profile.id, {}});
        selection = std::make_unique<TessalModelSelectionModel>(TessalModelSelectionModel::Dependencies{
            UserDefaults::inMemory(), ModelConnectionStore(folder / "model-connections.json"), nullptr, {}});
        selection->load();
        host.gate = &gate;
        // Takes plain pointers to the fixture's members. It is declared after them, so it is
        // destroyed while they still exist.
        controls = std::make_unique<TessalComposerControlsModel>(
            host, TessalComposerControlsModel::Collaborators{executor, &composer, selection.get(), &downloads,
                                                             &features, &gate, &quit});
        // Each speed request adds one entry, true when accepted and false when refused, so the
        // length of the list also shows that none stayed without an answer.
        QObject::connect(controls.get(), &TessalComposerControlsModel::responseSpeedSelected,
                         [this](bool accepted) { answers.push_back(accepted); });
    }
    // Reads the file through a new store, so it sees what was really saved and not what the
    // selection holds in memory. It needs a saved profile, hence make(true).
    std::optional<TessalResponseSpeed> savedSpeed() {
        return ModelConnectionStore(folder / "model-connections.json").load().profiles.front().settings.responseSpeed;
    }

    TemporaryDirectory folder;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TessalComposerModel composer{nullptr};
    Downloads downloads;
    TessalModelFeatureState features;
    TessalModelChangesGate gate;
    TessalQuitState quit;
    FakeHost host;
    std::unique_ptr<TessalModelSelectionModel> selection;
    std::unique_ptr<TessalComposerControlsModel> controls;
    std::vector<bool> answers;
};

TEST_F(ComposerControls, TheEffortChangesOnlyWhileTheSelectionMayChange) {
    make(false);
    EXPECT_TRUE(controls->stepEffort(1));
    EXPECT_EQ(composer.effort(), AgentEffort::deep);
    EXPECT_TRUE(controls->selectEffort("ultra"));
    // The state gives the level as a position as well as by name; ultra stands at 5, and quick,
    // chosen by position below, at 0.
    EXPECT_EQ(controls->effortState()["position"].toDouble(), 5);
    EXPECT_TRUE(controls->selectEffortAt(0));
    EXPECT_EQ(composer.effort(), AgentEffort::quick);
    // An unknown name is refused, and the effort stays as it was.
    EXPECT_FALSE(controls->selectEffort("no such level"));

    host.mayChange = false;
    EXPECT_FALSE(controls->effortState()["canChange"].toBool());
    EXPECT_FALSE(controls->stepEffort(1));
    EXPECT_FALSE(controls->selectEffort("ultra"));
    // The host allows changes again here, so the refusal that follows comes from the transfer
    // alone.
    host.mayChange = true;
    downloads.transferring = true;
    EXPECT_FALSE(controls->selectEffortAt(3));
    EXPECT_EQ(composer.effort(), AgentEffort::quick);
}

// The views' properties are announced once per change of their value, never for a
// refresh that leaves them as they were.
TEST_F(ComposerControls, TheStatesAreAnnouncedOnlyWhenTheyChange) {
    make(false);
    QSignalSpy effortChanges(controls.get(), &TessalComposerControlsModel::effortStateChanged);
    QSignalSpy speedChanges(controls.get(), &TessalComposerControlsModel::responseSpeedStateChanged);
    controls->refresh();
    // A refresh before the first read has no earlier value to differ from, so it announces
    // nothing. The reads that follow give it one.
    EXPECT_EQ(effortChanges.size(), 0) << "nothing was read yet";
    EXPECT_EQ(controls->effort()["effort"].toString(), "auto");
    EXPECT_FALSE(controls->responseSpeed()["standardEnabled"].toBool());
    controls->refresh();
    EXPECT_EQ(effortChanges.size(), 0);
    ASSERT_TRUE(controls->selectEffort("deep"));
    controls->refresh();
    EXPECT_EQ(effortChanges.size(), 1);
    // The effort is no part of the speed state, so choosing another leaves that one silent.
    EXPECT_EQ(speedChanges.size(), 0);
    EXPECT_EQ(controls->effort()["effort"].toString(), "deep");
}

// Each state follows its inputs' own signals: nothing outside calls `refresh`.
TEST_F(ComposerControls, TheStatesFollowTheirInputsSignals) {
    make(true);
    // These first reads give each state a value that later signals can be compared with.
    ASSERT_TRUE(controls->effort()["canChange"].toBool());
    ASSERT_TRUE(controls->responseSpeed()["standardEnabled"].toBool());
    EXPECT_EQ(controls->announcedDraftTaskFilename(), QString());
    QSignalSpy effortChanges(controls.get(), &TessalComposerControlsModel::effortStateChanged);
    QSignalSpy speedChanges(controls.get(), &TessalComposerControlsModel::responseSpeedStateChanged);
    QSignalSpy filenameChanges(controls.get(), &TessalComposerControlsModel::draftTaskFilenameChanged);
    // The flag changes before the signal, because the controls look at it when the signal reaches
    // them.
    const auto transfer = [this](bool on) {
        downloads.transferring = on;
        emit downloads.activeChanged();
    };
    struct Row {
        const char* what;
        std::function<void()> change;
        bool mayChange;
        int effortChanges, speedChanges;
    };
    // The counts add up from row to row. The scheduled task finds the controls already closed, so
    // 2 and 1 stay; when both end, two signals arrive but only the second opens the controls,
    // which adds one to each. The first row changes the effort without touching the speed.
    const Row rows[] = {
        {"another effort", [&] { composer.setEffort(AgentEffort::deep); }, true, 1, 0},
        {"a response runs", [&] { gate.setResponding(true); }, false, 2, 1},
        {"a scheduled task runs too", [&] { gate.setScheduledRunning(true); }, false, 2, 1},
        {"both end", [&] { gate.setResponding(false), gate.setScheduledRunning(false); }, true, 3, 2},
        {"a transfer starts", [&] { transfer(true); }, false, 4, 3},
        {"it ends", [&] { transfer(false); }, true, 5, 4},
    };
    for (const auto& row : rows) {
        row.change();
        EXPECT_EQ(controls->effort()["canChange"].toBool(), row.mayChange) << row.what;
        EXPECT_EQ(controls->responseSpeed()["standardEnabled"].toBool(), row.mayChange) << row.what;
        EXPECT_EQ(effortChanges.size(), row.effortChanges) << row.what;
        EXPECT_EQ(speedChanges.size(), row.speedChanges) << row.what;
    }
    EXPECT_EQ(controls->effort()["effort"].toString(), "deep");
    // The draft's file name follows the draft.
    host.taskFilename = "task-description.txt";
    // The file name comes from the host, not from this text. Setting the draft only gives the
    // signal on which the host is asked again.
    composer.setDraft(std::string(40, 'x'));
    EXPECT_EQ(filenameChanges.size(), 1);
    EXPECT_EQ(controls->announcedDraftTaskFilename(), QStringLiteral("task-description.txt"));
}

TEST_F(ComposerControls, FastIsSavedThroughTheHostsKeyReader) {
    make(true);
    ASSERT_TRUE(controls->canSelectResponseSpeed());
    // Asks for a key first, and the answer stays open until the host's reply is called.
    controls->selectResponseSpeed(QStringLiteral("fast"));
    ASSERT_TRUE(host.pendingReply);
    EXPECT_TRUE(answers.empty()) << "the key is still being read";
    // The selection has no provider factory, so the key changes nothing.
    std::exchange(host.pendingReply, nullptr)(TessalKeyReadResult(std::string("sk-openai")));
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(savedSpeed(), std::nullopt);

    // This overload gets the provider factory directly and answers within the call, with no key
    // read in between. The factory may even return a null provider and the speed is still saved.
    controls->selectResponseSpeed(TessalResponseSpeed::fast,
                                  [](const ModelConnectionProfile&) { return std::shared_ptr<ModelProvider>(); });
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(savedSpeed(), TessalResponseSpeed::fast);
    // Only the accepted request reached the host, and with the updated profile: the refused one
    // before it left no trace here.
    ASSERT_EQ(host.retained.size(), 1u);
    EXPECT_EQ(host.retained.front().settings.responseSpeed, TessalResponseSpeed::fast);
    EXPECT_EQ(controls->responseSpeedState()["effective"].toString(), "fast");
}

TEST_F(ComposerControls, TheSpeedIsRefusedWhileLockedOrQuitting) {
    make(true);
    host.mayChange = false;
    EXPECT_FALSE(controls->canSelectResponseSpeed());
    // A refused request is still answered, so a view that waits for the signal is not left
    // hanging. The unknown name gets the same answer as a known one.
    controls->selectResponseSpeed(QStringLiteral("fast"));
    controls->selectResponseSpeed(QStringLiteral("warp"));
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    host.mayChange = true;
    controls->selectResponseSpeed(QStringLiteral("fast"));
    ASSERT_TRUE(host.pendingReply);
    // The quit begins after the request was let through, so permission has to be checked again
    // when the key arrives.
    quit.beginQuit();
    // The slot is emptied before the reply runs, so the same reply cannot be called twice.
    std::exchange(host.pendingReply, nullptr)(TessalKeyReadResult(std::string("sk-openai")));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(savedSpeed(), std::nullopt);
    EXPECT_TRUE(host.retained.empty());
}

TEST_F(ComposerControls, TheComposerViewReadsTheDraftsFileAndTheConnectionKind) {
    make(false);
    EXPECT_TRUE(controls->announcedBuiltinConnectionActive());
    EXPECT_EQ(controls->announcedDraftTaskFilename(), QString());
    QSignalSpy filenameChanges(controls.get(), &TessalComposerControlsModel::draftTaskFilenameChanged);
    QSignalSpy connectionChanges(controls.get(), &TessalComposerControlsModel::builtinConnectionActiveChanged);
    host.taskFilename = "task-description.txt";
    // This getter asks the host each time, while the announced one keeps its value until a
    // refresh.
    EXPECT_EQ(controls->draftTaskFilename(), QStringLiteral("task-description.txt"));
    EXPECT_EQ(controls->announcedDraftTaskFilename(), QString()) << "until the next refresh";
    controls->refresh();
    // The second refresh finds the same name and must not announce it again.
    controls->refresh();
    EXPECT_EQ(filenameChanges.size(), 1);
    EXPECT_EQ(connectionChanges.size(), 0);
    EXPECT_EQ(controls->announcedDraftTaskFilename(), QStringLiteral("task-description.txt"));
    make(true);
    EXPECT_FALSE(controls->announcedBuiltinConnectionActive());
}

}  // namespace
}  // namespace tessal::test
