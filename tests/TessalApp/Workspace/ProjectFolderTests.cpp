/*
 * Follows a project folder from the question to the open workspace, and the separate route by
 * which a running response adopts a folder, using real folders in a temporary directory. An answer
 * must carry the ID of the latest chooser request; if accepted, it marks the workspace as loading
 * at once, and the tests run the executor until the load and the starter files are done. Adoption
 * is matched against the selected chat and the running response's generation. Waits use runUntil
 * for a condition, then usually runUntilIdle, so that late results have had their chance to do
 * harm before the checks.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUrl>
#include <cerrno>
#include <fstream>

#include "Development/Guidance/TessalProjectSetup.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

class ProjectFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        StoragePaths::overrideStorageRoot(folder / "storage");
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
    }
    void TearDown() override {
        // The write hook outlives the fixture, so it is cleared here even when a test stopped at a
        // failed assertion; otherwise the next test's setup files would go through it.
        TessalProjectSetup::setWriteCallForTesting(nullptr);
        // The model must outlive its queued work, so it is destroyed only after the executor has
        // been drained.
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }

    // Makes a folder holding one file, so an entry count above 1 means that starter files were
    // added. The canonical path is returned because tests compare it for equality with the
    // workspace's own paths.
    std::filesystem::path project(const std::string& name) {
        const auto path = folder / name;
        std::filesystem::create_directories(path);
        std::ofstream(path / "notes.md") << "hello";
        return std::filesystem::canonical(path);
    }
    // Asks for a folder and answers with `chosen`, as the window does.
    void choose(const std::filesystem::path& chosen) {
        // The spy catches the request's first argument, which has to be handed back with the
        // answer for it to be accepted.
        QSignalSpy asked(model->workspace()->projects(), &TessalProjectsModel::folderChooserRequested);
        model->workspace()->projects()->chooseWorkspace();
        ASSERT_EQ(asked.count(), 1);
        model->workspace()->projects()->answerFolderChooser(asked.front().front().toString(),
                                                            QUrl::fromLocalFile(QString::fromStdString(chosen)));
    }
    void waitUntilLoaded() {
        // The loading flag can drop while other work is still queued, so the executor is drained
        // as well before the caller checks anything.
        executor->runUntil([this] { return !model->workspace()->state()->isLoadingWorkspace(); });
        executor->runUntilIdle();
    }
    // Counts direct children only; files inside subfolders do not add to it.
    static std::size_t entries(const std::filesystem::path& path) {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path), {}));
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(ProjectFolders, AChosenFolderGetsItsStarterFilesAndOpens) {
    const auto demo = project("demo");
    choose(demo);
    // Nothing has run on the executor yet, so the loading state and the status text must be set by
    // the answer itself.
    EXPECT_TRUE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_EQ(model->statusMessage(), std::optional<std::string>("Opening project…"));
    waitUntilLoaded();
    EXPECT_EQ(model->workspace()->state()->workspaceURL(), demo);
    ASSERT_TRUE(model->workspace()->state()->developmentWorkspace);
    EXPECT_GT(entries(demo), 1u) << "starter files";
    EXPECT_FALSE(model->workspaceError());

    // The same folder again: no new chat, no reload.
    const auto loaded = model->workspace()->state()->developmentWorkspace;
    choose(demo);
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    // Compares the shared pointers, so a reload of the same folder into a new object would fail
    // here.
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace, loaded);
}

TEST_F(ProjectFolders, StaleAndCancelledAnswersChangeNothing) {
    const auto demo = project("demo");
    QSignalSpy asked(model->workspace()->projects(), &TessalProjectsModel::folderChooserRequested);
    model->workspace()->projects()->chooseWorkspace();
    // The second question replaces the first, so only the ID in asked.at(1) is still open.
    model->workspace()->projects()->chooseWorkspace();
    ASSERT_EQ(asked.count(), 2);
    model->workspace()->projects()->answerFolderChooser(asked.at(0).front().toString(),
                                                        QUrl::fromLocalFile(QString::fromStdString(demo)));
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace()) << "an earlier question";
    // An empty URL is how a cancelled chooser answers, and it uses up the request: the same ID
    // with a real folder is ignored below.
    model->workspace()->projects()->answerFolderChooser(asked.at(1).front().toString(), QUrl());
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace()) << "cancelled";
    model->workspace()->projects()->answerFolderChooser(asked.at(1).front().toString(),
                                                        QUrl::fromLocalFile(QString::fromStdString(demo)));
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace()) << "answered once already";
}

TEST_F(ProjectFolders, TheFirstOfTwoRacingChoicesGetsStarterFilesButNoLoad) {
    const auto first = project("first");
    const auto second = project("second");
    choose(first);
    choose(second);
    waitUntilLoaded();
    // waitUntilLoaded covers only the load of the second folder. The first folder's setup is
    // separate work, so its files are waited for on their own: the count has to rise above the 1
    // of notes.md.
    executor->runUntil([&] { return entries(first) > 1; });
    executor->runUntilIdle();
    // Checked after the first folder's setup has ended, so a late finish that switched the
    // workspace back would show.
    EXPECT_EQ(model->workspace()->state()->workspaceURL(), second);
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace->rootURL(), second);
}

TEST_F(ProjectFolders, ASetupFailureIsReportedAndTheProjectOpensAnyway) {
    const auto demo = project("demo");
    // Behaves like a failing POSIX write, returning -1 with errno set, so setup fails without a
    // broken disk.
    TessalProjectSetup::setWriteCallForTesting([](int, const void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    });
    choose(demo);
    waitUntilLoaded();
    ASSERT_TRUE(model->workspaceError());
    const std::string prefix = "Project added, but some setup files could not be created: demo: ";
    // Only the fixed beginning is compared, because the reason for the failure follows it. A
    // message shorter than the prefix makes the comparison fail; substr does not throw from
    // position 0.
    EXPECT_EQ(model->workspaceError()->message.substr(0, prefix.size()), prefix);
    EXPECT_EQ(model->workspace()->state()->workspaceURL(), demo);
    ASSERT_TRUE(model->workspace()->state()->developmentWorkspace);

    // A later setup that succeeds clears that banner, and only that one.
    TessalProjectSetup::setWriteCallForTesting(nullptr);
    model->workspace()->initializeAddedProjectFolders({project("other")});
    executor->runUntil([this] { return !model->workspaceError(); });
    // This error does not come from a setup, so the successful setup that follows must leave it on
    // screen.
    model->setErrorMessage(std::string("Another problem"));
    model->workspace()->initializeAddedProjectFolders({project("third")});
    executor->runUntil([this] { return !model->workspace()->state()->projectSetupError.has_value(); });
    executor->runUntilIdle();
    EXPECT_EQ(model->workspaceErrorMessage(), "Another problem");
}

TEST_F(ProjectFolders, TheApprovalModeWaitsWhileAWorkspaceLoads) {
    using Mode = TessalProjectApprovalModeSetting::Mode;
    ASSERT_TRUE(model->workspace()->canChangeProjectApprovalMode());
    EXPECT_TRUE(model->workspace()->inspector()->canChangeProjectApprovalMode());
    model->workspace()->projects()->selectProjectApprovalMode(Mode::fullAccess);
    EXPECT_EQ(model->interactions()->projectApprovalMode(), Mode::fullAccess);
    // The inspector gives the mode as text, while interactions() holds the enum value; both are
    // checked so that they cannot drift apart.
    EXPECT_EQ(model->workspace()->inspector()->projectApprovalMode(), "fullAccess");
    // Starts a load without the chooser. The executor is not run afterwards, so the workspace
    // stays in its loading state for the rest of the test.
    model->workspace()->prepareWorkspaceSelection(project("demo"), std::nullopt);
    ASSERT_TRUE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_FALSE(model->workspace()->canChangeProjectApprovalMode());
    EXPECT_FALSE(model->workspace()->inspector()->canChangeProjectApprovalMode());
    // The request is dropped while loading: both readers below still give fullAccess.
    model->workspace()->projects()->selectProjectApprovalMode(Mode::askForApproval);
    EXPECT_EQ(model->interactions()->projectApprovalMode(), Mode::fullAccess);
    EXPECT_EQ(model->workspace()->inspector()->projectApprovalMode(), "fullAccess");
}

TEST_F(ProjectFolders, ThePreviewShowsTheLatestFile) {
    const auto demo = project("demo");
    std::ofstream(demo / "second.md") << "second file";
    choose(demo);
    waitUntilLoaded();
    model->workspace()->projects()->openProjectFile(std::string("notes.md"));
    EXPECT_EQ(model->workspace()->inspector()->projectFilePreview, "Loading…");
    // Asked for before the first read has been run, so two reads compete and the later request
    // must win.
    model->workspace()->projects()->openProjectFile(std::string("second.md"));
    executor->runUntil([this] { return model->workspace()->inspector()->projectFilePreview != "Loading…"; });
    // Gives the read of notes.md time to finish too; if its late result could replace the preview,
    // the checks below would fail.
    executor->runUntilIdle();
    EXPECT_EQ(model->workspace()->inspector()->selectedProjectFilePath, std::optional<std::string>("second.md"));
    // Searches for the text instead of comparing the entire preview, which may hold more than the
    // file's content.
    EXPECT_NE(model->workspace()->inspector()->projectFilePreview.find("second file"), std::string::npos);
    model->workspace()->projects()->openProjectFile(std::string("missing.md"));
    executor->runUntil([this] { return model->workspace()->inspector()->projectFilePreview != "Loading…"; });
    // A failed read must not leave the previous file's text under the new selection.
    EXPECT_EQ(model->workspace()->inspector()->projectFilePreview.find("second file"), std::string::npos)
        << "the read error";
}

// Adoption of a folder the agent opened.

class ProjectAdoption : public ProjectFolders {
protected:
    // The base set-up has to come first because it creates the model. The response is then started
    // in agent mode with no workspace set, and its identity is kept for adopt() to present; tests
    // change that identity to play a stale caller.
    void SetUp() override {
        ProjectFolders::SetUp();
        model->composer()->setMode(ComposerMode::agent);
        model->composer()->setDraft("Make a project");
        const auto submission = model->sending()->prepareConversationSubmission();
        ASSERT_TRUE(submission);
        const auto started = model->sending()->beginConversationResponse(*submission);
        ASSERT_TRUE(started);
        identity = started->identity;
    }
    // Adopts `root` for the running response; the error it fails with, if any.
    std::optional<std::string> adopt(const std::filesystem::path& root) {
        auto gate = std::make_shared<OneShotGate<std::monostate>>();
        model->workspace()->adoptCreatedProject(std::make_shared<DevelopmentWorkspace>(root), identity.generationID,
                                                identity.conversationID, OneShotReply<std::monostate>(gate));
        // The gate is resolved before wait() is called, so wait() returns or throws at once
        // instead of blocking the thread that runs the executor.
        executor->runUntil([&gate] { return gate->isResolved(); });
        executor->runUntilIdle();
        try {
            gate->wait({});
            return std::nullopt;
        } catch (const CancellationError&) {
            // Cancellation is caught ahead of the general handler so that a refused adoption reads
            // "cancelled", apart from failures that carry their own sentence. No value means
            // success.
            return std::string("cancelled");
        } catch (...) {
            return errorSentence(std::current_exception());
        }
    }
    TessalResponseIdentity identity;
};

TEST_F(ProjectAdoption, TheSelectedChatMovesToTheFolderAndALoadInFlightEnds) {
    const auto created = project("created");
    // This load is left unfinished on purpose; adoption has to end it and take its status text
    // away, not wait for it or be overwritten by it.
    model->workspace()->prepareWorkspaceSelection(project("loading"), std::nullopt);
    ASSERT_TRUE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_EQ(adopt(created), std::nullopt);
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_NE(model->statusMessage(), std::optional<std::string>("Opening project…"));
    EXPECT_EQ(model->workspace()->state()->workspaceURL(), created);
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace->rootURL(), created);
    const auto* chat = model->selectedConversation();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->workspacePath, std::optional<std::string>(created.string()));
    EXPECT_EQ(chat->projectPath, std::optional<std::string>(created.string()));
    EXPECT_TRUE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::project(created.string())));
    // The map is keyed by the path as text, the same string that the chat and the sidebar item
    // store.
    EXPECT_TRUE(model->workspace()->state()->developmentWorkspaces.contains(created.string()));
    EXPECT_TRUE(model->workspace()->inspector()->selectedChangePath == std::nullopt) << "no recorded changes";
}

TEST_F(ProjectAdoption, AnotherChatsResponseOrAStaleGenerationIsRefused) {
    const auto created = project("created");
    // The identity is still right here; only the selection differs, so the refusal comes from that
    // alone.
    model->setSelectedChatID(std::nullopt);
    EXPECT_EQ(adopt(created), std::optional<std::string>("cancelled")) << "the chat is not on screen";
    // The chat is selected again so that the random generation ID is the only mismatch in the
    // second attempt.
    model->setSelectedChatID(identity.conversationID);
    identity.generationID = Uuid::random();
    EXPECT_EQ(adopt(created), std::optional<std::string>("cancelled"));
    EXPECT_NE(model->workspace()->state()->workspaceURL(), created);
}

TEST_F(ProjectAdoption, AFolderThatMayNotBeAProjectIsRefusedBeforeRegistration) {
    // The workspace was made while the folder was allowed; now the application's storage
    // lies inside it, so it may not become a project, whatever the workspace says.
    const auto created = project("created");
    auto workspace = std::make_shared<DevelopmentWorkspace>(created);
    StoragePaths::overrideStorageRoot(created / "storage");
    // adopt() is not used because it would build the workspace itself, after the storage root has
    // moved; here the workspace must already exist.
    auto gate = std::make_shared<OneShotGate<std::monostate>>();
    model->workspace()->adoptCreatedProject(workspace, identity.generationID, identity.conversationID,
                                            OneShotReply<std::monostate>(gate));
    executor->runUntilIdle();
    // Stops the test before wait() if no reply came, since an unresolved gate could block it.
    ASSERT_TRUE(gate->isResolved());
    EXPECT_THROW(gate->wait({}), Error);
    // A refusal after registration would have left the project in the sidebar, so this checks the
    // order as well as the outcome.
    EXPECT_FALSE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::project(created.string())));
    EXPECT_NE(model->selectedConversation()->workspacePath, std::optional<std::string>(created.string()));
}

TEST_F(ProjectAdoption, AScheduledRunRefusesIt) {
    const auto created = project("created");
    auto* running = model->schedules()->runs()->runningState();
    // The response's identity still matches and its chat is selected, so the scheduled run is the
    // only reason left to refuse.
    running->setRunning(true);
    EXPECT_EQ(adopt(created), std::optional<std::string>("cancelled"));
    running->setRunning(false);
    EXPECT_NE(model->workspace()->state()->workspaceURL(), created);
}

}  // namespace
}  // namespace tessal::test
