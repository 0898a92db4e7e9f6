// Reviewed file operations written ahead in the checkpoint, with the real workspace and
// its journal: runs cut off by SIGKILL at each point, and what the next run settles.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "Development/FileOperations/TessalProjectFileOperations.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/Subprocess.h"
#include "TessalCore/TaskState/TaskStateTestSupport.h"
#include "TessalCore/TaskState/TessalDevelopmentRunControl.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgressSupport.h"
#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"

namespace tessal::test {
namespace {

using D = TessalDevelopmentFileOperationDisposition;

constexpr const char* kCutVariable = "TESSAL_RUN_FILE_OPERATION_CUT";
constexpr const char* kCutFolderVariable = "TESSAL_RUN_FILE_OPERATION_FOLDER";
constexpr const char* kCutChatVariable = "TESSAL_RUN_FILE_OPERATION_CHAT";
constexpr const char* kCutGoal = "Move the sources";

// One run of the agent's side: open the run, prepare the move, write its intent ahead,
// perform it through the workspace and record the result, stopping where `cut` says.
void runMove(DevelopmentWorkspace& workspace, const TessalDevelopmentSessionContext& session, const std::string& cut) {
    auto progress = TessalDevelopmentRunProgress::open(workspace, session, kCutGoal);
    progress.reconcileFileOperations(workspace);
    progress.recordFile("src/a.c", "int a;\n", true);
    auto prepared = workspace.prepareFileOperation(TessalProjectFileOperationRequest::move("src", "dst"));
    const auto call = TessalDevelopmentFileOperationReview::identity(prepared);
    progress.beginFileOperation(prepared, call);
    if (cut == "before-perform") ::raise(SIGKILL);
    if (cut == "moved") {
        workspace.fileOperations().setStepObserver([](std::string_view step) {
            if (step == "moved") ::raise(SIGKILL);
        });
    }
    auto result = workspace.performFileOperation(prepared);
    if (cut == "after-perform") ::raise(SIGKILL);
    progress.reconcileFileOperations(workspace);
    if (cut == "before-apply") ::raise(SIGKILL);
    progress.applyFileOperation(result);
}

TEST(RunFileOperationCutChild, RunsUntilTheCut) {
    const char* cut = std::getenv(kCutVariable);
    if (!cut) GTEST_SKIP() << "started by the RunFileOperations cut tests only";
    const std::filesystem::path folder = std::getenv(kCutFolderVariable);
    StoragePaths::overrideStorageRoot(folder / "storage");
    DevelopmentWorkspace workspace(folder / "project");
    const Uuid chat = *Uuid::parse(std::getenv(kCutChatVariable));
    runMove(workspace, {chat, Uuid::random(), std::nullopt, {}}, cut);
    ::_exit(3);
}

class RunFileOperations : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        write("src/a.c", "int a;\n");
        write("src/b.txt", "b\n");
    }
    TessalDevelopmentSessionContext session() { return {chat, Uuid::random(), std::nullopt, {}}; }

    // Runs the child until `cut`, then opens the next run of the same task.
    TessalDevelopmentRunProgress cutAt(const std::string& cut, std::unique_ptr<DevelopmentWorkspace>& workspace) {
        const auto environment = environmentWith({{kCutVariable, cut},
                                                  {kCutFolderVariable, temp.path().string()},
                                                  {kCutChatVariable, chat.text()},
                                                  {"XDG_DATA_HOME", (temp.path() / "data").string()}});
        SubprocessOptions options;
        options.executable = std::filesystem::read_symlink("/proc/self/exe").string();
        options.arguments = {"--gtest_filter=RunFileOperationCutChild.*"};
        options.environment = environment;
        auto run = Subprocess::run(options);
        EXPECT_EQ(run.exitCode, 128 + SIGKILL) << cut << "\n" << run.output;
        workspace = open();
        return TessalDevelopmentRunProgress::open(*workspace, session(), kCutGoal);
    }
    static DevelopmentToolCall moveCall() {
        return DevelopmentToolCall("move_item", {{"source", "src"}, {"destination", "dst"}});
    }

    Uuid chat = Uuid::random();
};

TEST_F(RunFileOperations, CutBeforePerformStaysPendingAndIsNeverRetried) {
    std::unique_ptr<DevelopmentWorkspace> workspace;
    auto progress = cutAt("before-perform", workspace);
    ASSERT_EQ(progress.state.progress.fileEvidence.intents.size(), 1u);
    const std::string bytes = readFile(progress.store.fileURL(progress.state.id()));
    progress.reconcileFileOperations(*workspace);
    EXPECT_EQ(progress.state.progress.fileEvidence.intents[0].disposition, D::pending);
    EXPECT_EQ(readFile(progress.store.fileURL(progress.state.id())), bytes);  // nothing to save
    EXPECT_FALSE(progress.canRetryFileOperation(moveCall()));
    EXPECT_TRUE(exists("src/a.c"));
}

// The journal still says "started": the outcome is uncertain, so the intent stays pending
// and the operation is never offered again.
TEST_F(RunFileOperations, CutInTheMiddleOfTheMoveStaysPending) {
    std::unique_ptr<DevelopmentWorkspace> workspace;
    auto progress = cutAt("moved", workspace);
    progress.reconcileFileOperations(*workspace);
    const auto& evidence = progress.state.progress.fileEvidence;
    ASSERT_EQ(evidence.intents.size(), 1u);
    EXPECT_EQ(evidence.intents[0].disposition, D::pending);
    EXPECT_TRUE(evidence.operations.empty());
    EXPECT_FALSE(progress.canRetryFileOperation(moveCall()));
    EXPECT_TRUE(exists("dst/a.c"));
}

TEST_F(RunFileOperations, CutAfterPerformIsSettledAsCompleted) {
    std::unique_ptr<DevelopmentWorkspace> workspace;
    auto progress = cutAt("after-perform", workspace);
    progress.reconcileFileOperations(*workspace);
    const auto& evidence = progress.state.progress.fileEvidence;
    ASSERT_EQ(evidence.intents.size(), 1u);
    EXPECT_EQ(evidence.intents[0].disposition, D::completed);
    ASSERT_EQ(evidence.operations.size(), 1u);
    ASSERT_EQ(evidence.files.size(), 1u);
    EXPECT_EQ(evidence.files[0].path, "dst/a.c");
    EXPECT_TRUE(exists("dst/a.c"));
    EXPECT_EQ(progress.state.progress.integrations.back().summary, "Moved src → dst");
    EXPECT_EQ(progress.store.load(progress.state.id()), progress.state);
}

TEST_F(RunFileOperations, CutBeforeApplyIsSettledOnceAndApplyingAgainAddsNothing) {
    std::unique_ptr<DevelopmentWorkspace> workspace;
    auto progress = cutAt("before-apply", workspace);
    progress.reconcileFileOperations(*workspace);  // the cut run settled it already
    const auto& evidence = progress.state.progress.fileEvidence;
    ASSERT_EQ(evidence.intents.size(), 1u);
    EXPECT_EQ(evidence.intents[0].disposition, D::completed);
    ASSERT_EQ(evidence.operations.size(), 1u);
    const auto& record = progress.state.progress.integrations.back();
    EXPECT_EQ(record.status, TessalDevelopmentIntegrationStatus::succeeded);
    EXPECT_EQ(record.summary, "Moved src → dst");
    auto recovery = workspace->fileOperationRecovery(evidence.intents[0].id);
    ASSERT_TRUE(recovery.result);
    const auto settled = progress.state;
    progress.applyFileOperation(*recovery.result);
    EXPECT_EQ(progress.state.progress.fileEvidence.operations, settled.progress.fileEvidence.operations);
    EXPECT_EQ(progress.state.progress.fileEvidence.intents, settled.progress.fileEvidence.intents);
    EXPECT_FALSE(progress.canRetryFileOperation(moveCall()));
}

TEST_F(RunFileOperations, AnUninterruptedRunRecordsEverythingOnce) {
    auto workspace = open();
    runMove(*workspace, session(), "");
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), kCutGoal);
    const auto& evidence = progress.state.progress.fileEvidence;
    ASSERT_EQ(evidence.intents.size(), 1u);
    EXPECT_EQ(evidence.intents[0].disposition, D::completed);
    EXPECT_EQ(evidence.operations.size(), 1u);
    EXPECT_EQ(evidence.files[0].path, "dst/a.c");
}

TEST_F(RunFileOperations, ReconcilingWithoutPendingIntentsAsksNothingAndSavesNothing) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), "Nothing pending");
    progress.store.beforeWrite = [](const std::string&) { throw std::runtime_error("no save expected"); };
    progress.reconcileFileOperations(*workspace);
}

TEST_F(RunFileOperations, NotPerformedMayBeRetriedAndDeclinesAreFinal) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), "Retry and decline");
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("src", "dst"));
    const auto call = TessalDevelopmentFileOperationReview::identity(prepared);
    progress.beginFileOperation(prepared, call);
    write("src/extra.txt", "changed after review\n");
    EXPECT_THROW(workspace->performFileOperation(prepared), Error);
    progress.reconcileFileOperations(*workspace);
    EXPECT_EQ(progress.state.progress.fileEvidence.intents[0].disposition, D::notPerformed);
    EXPECT_EQ(progress.state.progress.integrations.back().summary,
              "The native file operation did not change any item. A fresh review may retry it.");
    EXPECT_TRUE(progress.canRetryFileOperation(call));

    auto second = workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("src", "dst"));
    progress.beginFileOperation(second, call);
    EXPECT_FALSE(progress.canRetryFileOperation(call));
    progress.declineFileOperation(call);
    const auto& intents = progress.state.progress.fileEvidence.intents;
    EXPECT_EQ(intents[0].disposition, D::declined);
    EXPECT_EQ(intents[1].disposition, D::declined);
    EXPECT_FALSE(progress.canRetryFileOperation(call));
    EXPECT_EQ(progress.state.progress.integrations.size(), 1u);
    EXPECT_EQ(progress.state.progress.integrations[0].summary,
              "The user declined this file operation. No item was changed.");
}

TEST_F(RunFileOperations, DeclineKeepsCompletedIntents) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), "Decline after completion");
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::trash("src/b.txt"));
    const auto call = TessalDevelopmentFileOperationReview::identity(prepared);
    progress.state.progress.fileEvidence.intents = {
        intentFor(Uuid::random(), "src/b.txt", std::nullopt, D::completed),
        intentFor(Uuid::random(), "src/b.txt", std::nullopt, D::pending),
    };
    for (auto& intent : progress.state.progress.fileEvidence.intents) {
        intent.identity = {call.name(), TessalDevelopmentRunControl::callKey(call)};
    }
    progress.declineFileOperation(call);
    EXPECT_EQ(progress.state.progress.fileEvidence.intents[0].disposition, D::completed);
    EXPECT_EQ(progress.state.progress.fileEvidence.intents[1].disposition, D::declined);
}

TEST_F(RunFileOperations, BeginRefusesBeyondTheAllowances) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), "Full");
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::trash("src/b.txt"));
    const auto call = TessalDevelopmentFileOperationReview::identity(prepared);
    auto full = progress;
    for (int index = 0; index < 64; ++index)
        full.state.progress.fileEvidence.operations.push_back(trashEvidence("t", index + 1));
    EXPECT_EQ(checkpointFailureOf([&] { full.beginFileOperation(prepared, call); }),
              "The file-operation evidence allowance is exhausted.");
    auto intents = progress;
    for (int index = 0; index < 64; ++index) {
        intents.state.progress.fileEvidence.intents.push_back(
            intentFor(Uuid::random(), "a", std::nullopt, D::declined));
    }
    const auto before = intents.state;
    EXPECT_EQ(stateErrorOf([&] { intents.beginFileOperation(prepared, call); }),
              "The file-operation recovery allowance is exhausted.");
    EXPECT_EQ(intents.state, before);
}

TEST_F(RunFileOperations, PreflightAtTheReserve) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), "Nearly full");
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("src", "dst"));
    const auto call = TessalDevelopmentFileOperationReview::identity(prepared);
    TessalDevelopmentFileOperationIntent intent{prepared.id,
                                                {call.name(), TessalDevelopmentRunControl::callKey(call)},
                                                {prepared.sourcePath(), prepared.destinationPath()},
                                                D::pending};
    auto base = progress.state;
    base.progress.fileEvidence.recordIntent(intent);
    base.lifecycle.updatedAt = at(3e9);  // later than now, so that the trial's time keeps its width
    const Date completedAt = at(2e6);
    const auto unpadded = taskOfEncodedSize(0, base);
    const std::size_t delta = run_progress::preflightedBytes(prepared, intent, unpadded, completedAt) -
                              TessalDevelopmentTaskArchive::encode(unpadded).size();
    for (std::size_t target : {1'997'696u, 1'997'697u}) {
        const auto candidate = taskOfEncodedSize(target - delta, base);
        ASSERT_EQ(run_progress::preflightedBytes(prepared, intent, candidate, completedAt), target);
        const std::string refusal =
            checkpointFailureOf([&] { run_progress::preflight(prepared, intent, candidate, completedAt); });
        EXPECT_EQ(refusal.empty(), target == 1'997'696u) << target;
    }

    // Through the public step: the checkpoint file is unchanged by the refusal.
    progress.state = taskOfEncodedSize(1'999'000, progress.state);
    progress.save();
    const std::string bytes = readFile(progress.store.fileURL(progress.state.id()));
    EXPECT_EQ(checkpointFailureOf([&] { progress.beginFileOperation(prepared, call); }),
              "The file operation would exceed task recovery storage. No item was changed.");
    EXPECT_EQ(readFile(progress.store.fileURL(progress.state.id())), bytes);
}

TEST_F(RunFileOperations, UncertainOutcomeWithoutAPreservedItemChangesNothing) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), "Uncertain");
    // A pending intent the journal never heard of: uncertain, no preserved item.
    const auto call = DevelopmentToolCall("trash_item", {{"path", "src/b.txt"}});
    progress.state.progress.fileEvidence.intents = {intentFor(Uuid::random(), "src/b.txt", std::nullopt, D::pending)};
    progress.state.progress.fileEvidence.intents[0].identity = {call.name(),
                                                                TessalDevelopmentRunControl::callKey(call)};
    progress.save();
    progress.reconcileFileOperations(*workspace);
    EXPECT_EQ(progress.state.progress.fileEvidence.intents[0].disposition, D::pending);
    EXPECT_TRUE(progress.state.progress.integrations.empty());
    EXPECT_FALSE(progress.canRetryFileOperation(call));
}

TEST_F(RunFileOperations, JournalReferencesAreThePendingIntentsOfEveryChat) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(), "Referenced");
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::trash("src/b.txt"));
    progress.beginFileOperation(prepared, TessalDevelopmentFileOperationReview::identity(prepared));
    auto other = TessalDevelopmentRunProgress::open(
        *workspace, TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}}, "Other");
    const auto folder = workspace->taskStateDirectoryURL();
    const std::string project = workspace->rootURL().string();
    EXPECT_EQ(TessalDevelopmentTaskStore::pendingFileOperationIDs(folder, project), std::set<Uuid>{prepared.id});
    writeFile(other.store.fileURL(Uuid::random()), "{not json");
    EXPECT_THROW(TessalDevelopmentTaskStore::pendingFileOperationIDs(folder, project), DecodingError);
}

}  // namespace
}  // namespace tessal::test
