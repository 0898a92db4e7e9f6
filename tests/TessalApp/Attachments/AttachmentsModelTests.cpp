/*
 * Runs the attachments model against real collaborators and one fake host, with a manual executor
 * that a test must pump before queued import work can finish. Results land in the shared composer
 * attachment state (drafts, gates, import flag) and in the composer's status and error lines,
 * which is where the tests look. Gates can be asked of the model directly or read from the state,
 * where they show the last announced value. Imports, choosers and captures are tied to the draft
 * or token they began with, so several tests reset or swap it midway and expect the late result to
 * be ignored.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/ImageCodec.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalAttachmentsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Connections/ModelConnectionStore.h"
#include "support/TestSupport.h"

// The attachments model over a stand-in of the application: a chat whose mode may stop
// fitting, a quit and a scheduled run that close the gates, and the composer's lines.

namespace tessal::test {
namespace {

// Flipping `modeFits` emits no signal. A test that changes it must then call `refreshGates` or
// trigger a collaborator the model listens to, or the announced gates keep their old value.
class FakeAttachmentsHost : public TessalAttachmentsHost {
public:
    bool modeFits = true;
    // Kept beside the host for convenience, but the model receives it as a separate collaborator
    // pointer.
    TessalScheduledRunState scheduledRun;

    bool isChatModeCompatible(ComposerMode) const override { return modeFits; }
};

// The composer's lines as the model leaves them, and how often the error line was cleared.
struct ComposerLines {
    TessalStatusLines lines;
    int errorClears = 0;

    // The lambda captures `this`, so the object has to stay where it was built. The sender is a
    // member, so the connection ends together with the counter it writes.
    ComposerLines() {
        QObject::connect(&lines, &TessalStatusLines::errorChanged, [this] {
            // Counts each change signal that leaves no error, including one sent when there was no
            // error before.
            if (!lines.error()) ++errorClears;
        });
    }
    std::optional<std::string> status() const { return lines.status(); }
    // Reduced to the message so that tests can compare it with a plain string.
    std::optional<std::string> error() const {
        return lines.error() ? std::optional(lines.error()->message) : std::nullopt;
    }
};

// `bytes` sets only the length of the context text; the summary stays at one included file, none
// skipped, not limited. The random id keeps folders apart although they share one name.
TessalFolderAttachment contextFolder(std::size_t bytes) {
    return {Uuid::random(), "f", std::string(bytes, 'c'), {1, 0, false}};
}

// The model holds raw pointers to most of these members, so their lifetime and the order of setup
// and teardown matter.
class AttachmentsModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        selection = std::make_unique<TessalModelSelectionModel>(TessalModelSelectionModel::Dependencies{
            UserDefaults::inMemory(), ModelConnectionStore(folder / "model-connections.json"), nullptr, {}});
        composer.setMode(ComposerMode::chat);
        // The second quit state has already begun quitting before any model sees it, so a test
        // closes the quit gate by building a model over it.
        quitting.beginQuit();
        build(&quitState);
    }
    // The model over the given quit state (a quit is for good, so a quitting model is one of its own).
    void build(TessalQuitState* quit) {
        // The old model goes first, so two models are never attached to the same state and
        // composer at once.
        model.reset();
        model = std::make_unique<TessalAttachmentsModel>(
            host,
            TessalAttachmentsModel::Collaborators{executor, &state, &composer, run, &computerWork, selection.get(),
                                                  &composerLines.lines, quit, nullptr, &host.scheduledRun});
    }
    // Ends a reply that a test left running, then drains the executor while the members that
    // queued work refers to still exist.
    void TearDown() override {
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }
    // Feeds a ready-made result through the real import path and returns once the import flag has
    // dropped. The loader ignores its stop token, so the result arrives even if a stop was
    // requested.
    void load(TessalComposerAttachments result) {
        model->loadComposerAttachments([result](std::stop_token) { return result; });
        executor->runUntil([this] { return !state.isImporting(); });
    }

    TemporaryDirectory folder;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TessalComposerAttachmentState state;
    TessalComposerModel composer{nullptr};
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalAgentToolsModel computerWork;
    std::unique_ptr<TessalModelSelectionModel> selection;
    // Also owns the scheduled run the model points to, so it must outlive the model.
    FakeAttachmentsHost host;
    ComposerLines composerLines;
    TessalQuitState quitState;
    TessalQuitState quitting;
    // Declared last so that it is destroyed first, before the collaborators it points to.
    std::unique_ptr<TessalAttachmentsModel> model;
};

TEST_F(AttachmentsModel, TheGatesCloseForEachOfTheirInputsAndAreAnnouncedOnlyOnAChange) {
    // Building the model in the fixture announced nothing to this spy, so the first refresh
    // accounts for the single signal expected below.
    QSignalSpy gates(&state, &TessalComposerAttachmentState::gatesChanged);
    model->refreshGates();
    EXPECT_TRUE(state.canAttachFolders());
    EXPECT_TRUE(state.canAttachScreenshots());
    EXPECT_FALSE(state.screenshotAnalysisHint().isEmpty());
    EXPECT_EQ(gates.count(), 1);
    model->refreshGates();
    EXPECT_EQ(gates.count(), 1) << "nothing changed";

    // Each entry closes one input with true and reopens it with false. Every input is open again
    // before the next is tried, so a closed gate can be put down to that entry alone.
    for (auto close : std::vector<std::function<void(bool)>>{
             [this](bool on) { host.modeFits = !on; },
             [this](bool on) { build(on ? &quitting : &quitState); },
             [this](bool on) { host.scheduledRun.setRunning(on); },
             [this](bool on) { state.setFoldersLoading(on); },
             [this](bool on) {
                 if (on)
                     run->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
                 else
                     run->complete(run->activeResponse()->generationID);
             },
         }) {
        close(true);
        // The model's own answer changes at once, before any refresh; the announced value is
        // checked after the refresh because the host's answer has no signal of its own.
        EXPECT_FALSE(model->canAttachFolders());
        EXPECT_FALSE(model->canAttachScreenshots());
        model->refreshGates();
        EXPECT_FALSE(state.canAttachFolders());
        close(false);
        EXPECT_TRUE(model->canAttachFolders());
        model->refreshGates();
        EXPECT_TRUE(state.canAttachFolders());
    }
}

// The announced gates follow their collaborators' own signals; nothing outside calls
// `refreshGates`.
TEST_F(AttachmentsModel, TheAnnouncedGatesFollowTheirCollaboratorsSignals) {
    QSignalSpy gates(&state, &TessalComposerAttachmentState::gatesChanged);
    // Inactive work closes nothing, yet setting it makes the model announce the open gates. That
    // gives the rows a baseline of one signal.
    computerWork.setComputerWorkActive(false);
    ASSERT_TRUE(state.canAttachFolders()) << "announced at the first change of an input";
    ASSERT_EQ(gates.count(), 1);
    struct Row {
        const char* what;
        std::function<void()> input;
        bool open;
    };
    const Row rows[] = {
        {"computer work starts", [&] { computerWork.setComputerWorkActive(true); }, false},
        {"it ends", [&] { computerWork.setComputerWorkActive(false); }, true},
        {"a folder import runs", [&] { state.setFoldersLoading(true); }, false},
        {"it ends", [&] { state.setFoldersLoading(false); }, true},
        {"the composer goes to Agent", [&] { composer.setMode(ComposerMode::agent); }, true},
    };
    for (const auto& row : rows) {
        // Read before the input so the row can tell a real flip, which owes one signal, from an
        // unchanged gate, which owes none.
        const bool was = state.canAttachFolders();
        const int before = gates.count();
        row.input();
        EXPECT_EQ(state.canAttachFolders(), row.open) << row.what;
        EXPECT_EQ(state.canAttachScreenshots(), row.open) << row.what;
        EXPECT_EQ(gates.count(), before + (was != row.open ? 1 : 0)) << row.what;
    }
    // One baseline signal plus four flips. The switch to Agent leaves the gates open and adds
    // nothing.
    EXPECT_EQ(gates.count(), 5);
}

// The run, the quit and the selected chat (whose mode lock the host answers) are followed
// by the model itself too.
TEST_F(AttachmentsModel, TheAnnouncedGatesFollowTheRunTheQuitAndTheSelectedChat) {
    TessalChatList chats;
    TessalQuitState quit;
    // Unlike the fixture's `build`, this model gets a chat list, without which it could not follow
    // the selection.
    model = std::make_unique<TessalAttachmentsModel>(
        host, TessalAttachmentsModel::Collaborators{executor, &state, &composer, run, &computerWork, selection.get(),
                                                    &composerLines.lines, &quit, &chats, &host.scheduledRun});
    model->refreshGates();
    ASSERT_TRUE(state.canAttachFolders());
    struct Row {
        const char* what;
        std::function<void()> input;
        bool open;
    };
    const Row rows[] = {
        {"a reply runs",
         [&] {
             run->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
         },
         false},
        {"it ends", [&] { run->complete(run->activeResponse()->generationID); }, true},
        {"a chat of the other side selected",
         [&] {
             // The host's answer has to change before the selection does, because the selection
             // signal is what makes the model ask the host again. The check follows without
             // pumping the executor.
             host.modeFits = false;
             chats.setSelectedID(Uuid::random());
         },
         false},
        {"no chat selected",
         [&] {
             host.modeFits = true;
             chats.setSelectedID(std::nullopt);
         },
         true},
        {"the chats changed",
         [&] {
             host.modeFits = false;
             // Announces a change of the list while the selection stays empty, so the model must
             // listen to more than the selected id.
             chats.announce();
         },
         false},
        {"the quit",
         [&] {
             host.modeFits = true;
             quit.beginQuit();
         },
         false},
    };
    for (const auto& row : rows) {
        row.input();
        EXPECT_EQ(state.canAttachFolders(), row.open) << row.what;
        EXPECT_EQ(state.canAttachScreenshots(), row.open) << row.what;
    }
    // Drains queued work while the local chat list and quit state are still alive.
    executor->runUntilIdle();
}

TEST_F(AttachmentsModel, AnImportMergesInOneSliceAndARefusalClearsTheReadyLine) {
    load({{}, {contextFolder(10)}});
    ASSERT_EQ(state.folderAttachmentDraft().folders.size(), 1u);
    EXPECT_EQ(composerLines.status(), "Folder ready to analyze");
    EXPECT_EQ(composerLines.errorClears, 1);
    // One folder is held and four arrive, which makes five against a limit of four. The batch is
    // refused whole: the draft keeps its one folder instead of filling up with three more.
    load({{}, {contextFolder(10), contextFolder(10), contextFolder(10), contextFolder(10)}});
    EXPECT_EQ(state.folderAttachmentDraft().folders.size(), 1u);
    EXPECT_EQ(composerLines.error(), "Attach up to four folders at a time.");
    EXPECT_FALSE(composerLines.status());

    // Again one held plus four asked for. The path need not exist, since the refusal comes before
    // anything is read.
    model->importFolderAttachments(std::vector<std::filesystem::path>(4, folder / "a"));
    EXPECT_FALSE(state.isImporting()) << "refused before any work starts";
}

TEST_F(AttachmentsModel, AnImportEndingAfterAResetOrAQuitIsDropped) {
    model->loadComposerAttachments([](std::stop_token) { return TessalComposerAttachments{{}, {contextFolder(10)}}; });
    // The import is still queued here because nothing has pumped the executor, so the reset
    // overtakes it.
    state.resetFolderAttachmentDraft();
    executor->runUntilIdle();
    EXPECT_TRUE(state.folderAttachmentDraft().folders.empty());
    EXPECT_FALSE(composerLines.status());

    model->loadComposerAttachments([](std::stop_token) { return TessalComposerAttachments{{}, {contextFolder(10)}}; });
    quitState.beginQuit();
    // The import flag still has to drop after a quit; only the result is discarded.
    executor->runUntil([this] { return !state.isImporting(); });
    EXPECT_TRUE(state.folderAttachmentDraft().folders.empty());
}

TEST_F(AttachmentsModel, TheChoosersAnswerOnlyForTheDraftTheyWereAskedFor) {
    std::string title;
    std::function<void(std::vector<std::string>)> answer;
    // The fake chooser stores the reply instead of calling it, which lets the test answer after
    // the draft has changed.
    model->setPorts({[&](const std::string& asked, std::function<void(std::vector<std::string>)> reply) {
                         title = asked;
                         answer = std::move(reply);
                     },
                     {},
                     nullptr});
    model->chooseFolderAttachment();
    EXPECT_EQ(title, "Attach a folder…");
    ASSERT_TRUE(answer);
    // Replaces the draft between question and answer, so the folder chosen below must not start an
    // import.
    state.resetFolderAttachmentDraft();
    answer({(folder / "x").string()});
    EXPECT_FALSE(state.isImporting());

    QSignalSpy asked(model.get(), &TessalAttachmentsModel::screenshotImagesChooserRequested);
    model->chooseScreenshotImages();
    ASSERT_EQ(asked.count(), 1);
    // The request carries the image draft's token as text, and the answer has to bring the same
    // token back.
    EXPECT_EQ(asked.at(0).at(0).toString().toStdString(), state.screenshotDraft().imageDraftToken.text());
    // A random token matches no draft, so the answer is ignored although the gate is open.
    model->answerScreenshotImagesChooser(QString::fromStdString(Uuid::random().text()), {"/tmp/a.png"});
    EXPECT_FALSE(state.isImporting());
    quitState.beginQuit();
    model->chooseScreenshotImages();
    EXPECT_EQ(asked.count(), 1) << "a closed gate asks nothing";
}

TEST_F(AttachmentsModel, PasteCaptureAndRemovalGoThroughTheImageDraft) {
    // No clipboard port is set yet, which the model reports like a clipboard without an image.
    model->pasteScreenshotImage();
    EXPECT_EQ(composerLines.error(), "The clipboard does not contain an image. Copy an image, then try again.");
    // Two by two pixels at three bytes each need the 12 bytes given.
    const std::string png = ImageCodec::encodePng({2, 2, std::vector<std::uint8_t>(12, 200)});
    model->setPorts({{}, [png] { return std::optional<std::string>(png); }, nullptr});
    model->pasteScreenshotImage();
    executor->runUntil([this] { return !state.isImporting(); });
    ASSERT_EQ(state.screenshotDraft().images.size(), 1u);
    EXPECT_EQ(state.screenshotDraft().images[0].name, "Pasted screenshot");

    // Even the current image draft token is not accepted while the picker is closed.
    model->completeScreenshotCapture(png, "Display 1", state.screenshotDraft().imageDraftToken);
    EXPECT_FALSE(state.isImporting()) << "the picker is not open";
    model->openScreenshotPicker();
    EXPECT_TRUE(state.showScreenshotPicker());
    // The caller owns the returned picker, so the pointer deletes it at the end of the test.
    std::unique_ptr<QObject> picker(model->makeScreenshotPicker());
    EXPECT_NE(picker, nullptr);
    // A capture is matched by the capture token, read here after the picker has opened, and not by
    // the draft token used above.
    model->completeScreenshotCapture(png, "Display 1", state.screenshotCaptureToken);
    executor->runUntil([this] { return !state.isImporting(); });
    ASSERT_EQ(state.screenshotDraft().images.size(), 2u);

    // Images keep their order of arrival: the pasted one is first, so removing it leaves the
    // capture.
    model->removeScreenshot(QString::fromStdString(state.screenshotDraft().images[0].id.text()));
    ASSERT_EQ(state.screenshotDraft().images.size(), 1u);
    EXPECT_EQ(state.screenshotDraft().images[0].name, "Display 1");
    load({{}, {contextFolder(10)}});
    model->removeFolderAttachment(QString::fromStdString(state.folderAttachmentDraft().folders[0].id.text()));
    EXPECT_TRUE(state.folderAttachmentDraft().folders.empty());
}

TEST_F(AttachmentsModel, DropsAreRefusedByCountPlaceAndGate) {
    EXPECT_FALSE(model->acceptComposerDrop(std::vector<std::filesystem::path>{}, {}));
    // Nine paths are too many for one drop.
    EXPECT_FALSE(model->acceptComposerDrop(std::vector<std::filesystem::path>(9, folder / "a.png"), {}));
    EXPECT_FALSE(model->acceptComposerDrop(std::vector<std::filesystem::path>{"relative.png"}, {}));
    // A web URL is refused whatever its host, since a drop has to name a local file.
    EXPECT_FALSE(model->acceptComposerDrop({QUrl("https://127.0.0.1/a.png")}, {}));
    host.modeFits = false;
    EXPECT_FALSE(model->acceptComposerDrop(std::vector<std::filesystem::path>{folder / "a.png"}, {}));
    // The gate must be open again, or the accepted drop below would be refused for the wrong
    // reason.
    host.modeFits = true;
    const std::string png = ImageCodec::encodePng({1, 1, {1, 2, 3}});
    // Image bytes alone are enough: the empty path list was refused earlier only because no image
    // came with it.
    ASSERT_TRUE(model->acceptComposerDrop(std::vector<std::filesystem::path>{}, {png}));
    executor->runUntil([this] { return !state.isImporting(); });
    ASSERT_EQ(state.screenshotDraft().images.size(), 1u);
    EXPECT_EQ(state.screenshotDraft().images[0].name, "Dropped image");
}

}  // namespace
}  // namespace tessal::test
