/*
 * Pins how the verification state counts file changes and decides whether a check is still owed.
 * The first test derives an opening state from a task's file evidence, the second drives one state
 * through edits, checks and a completed stage, and the third feeds it file operations and a
 * resumed task. The last two are sequences: each expectation rests on the calls before it, so a
 * call inserted in the middle shifts the later versions and attempts.
 */
#include <gtest/gtest.h>

#include "TessalCore/TaskState/TaskStateTestSupport.h"
#include "TessalCore/TaskState/TessalDevelopmentVerificationState.h"

namespace tessal::test {
namespace {

constexpr const char* kVerificationProject = "/v/project";

TEST(VerificationState, OpeningValuesFollowTheSourceEvidence) {
    auto task = makeTask(kVerificationProject);
    auto fresh = TessalDevelopmentVerificationState::opening(task);
    EXPECT_EQ(fresh.changeVersion, 0);
    EXPECT_TRUE(fresh.checkOutstanding);
    EXPECT_FALSE(fresh.unverifiedChanges);
    // Two changed records open at version 1, not 2, and the upper-case .RS still counts as code.
    task.progress.fileEvidence.files = {fileRecord("README.md", 'a', 1), fileRecord("src/Main.RS", 'b', 1)};
    auto withCode = TessalDevelopmentVerificationState::opening(task);
    EXPECT_EQ(withCode.changeVersion, 1);
    EXPECT_TRUE(withCode.unverifiedChanges);
    // Being listed in the evidence is not enough: a record with status unchanged leaves the
    // version at 0.
    task.progress.fileEvidence.files = {fileRecord("src/main.rs", 'b', 1, TessalDevelopmentFileStatus::unchanged)};
    EXPECT_EQ(TessalDevelopmentVerificationState::opening(task).changeVersion, 0);
    // The file list still holds just the unchanged record, so this version comes from the move
    // alone.
    task.progress.fileEvidence.operations = {moveEvidence("old.go", "new.go", 2)};
    EXPECT_EQ(TessalDevelopmentVerificationState::opening(task).changeVersion, 1);
}

TEST(VerificationState, ChecksEditsAndStages) {
    TessalDevelopmentVerificationState state;
    state.recordFileChange("notes.txt");
    EXPECT_EQ(state.changeVersion, 1);
    EXPECT_FALSE(state.unverifiedChanges);
    state.recordFileChange("main.c");
    EXPECT_TRUE(state.unverifiedChanges);
    state.requestReminder();
    ASSERT_TRUE(state.beginCheck());
    EXPECT_TRUE(state.recordCheck(true));
    EXPECT_FALSE(state.verificationReminderPending);
    EXPECT_TRUE(state.isVerified());
    EXPECT_FALSE(state.recordCheck(true));  // nothing new to verify
    state.recordFileChange("main.c");
    EXPECT_FALSE(state.isVerified());
    ASSERT_TRUE(state.beginCheck());
    EXPECT_FALSE(state.recordCheck(false));
    // A failed check drops the verified version to 0, although an earlier check had passed.
    EXPECT_EQ(state.verifiedChangeVersion, 0);
    EXPECT_TRUE(state.checkOutstanding);
    // Third attempt after the passed and the failed one; neither a pass nor a new edit gives an
    // attempt back.
    ASSERT_TRUE(state.beginCheck());
    EXPECT_FALSE(state.beginCheck());  // the three-attempt budget
    state.recordCompletedStage();
    EXPECT_EQ(state.verificationAttempts, 0);
    EXPECT_FALSE(state.unverifiedChanges);
    EXPECT_TRUE(state.beginCheck());
}

TEST(VerificationState, FileOperationsAndResumes) {
    TessalDevelopmentVerificationState state;
    state.beginCheck();
    state.recordCheck(true);
    TessalProjectFileOperationResult docs{
        Uuid::random(), TessalProjectFileOperationKind::move, {{"a", "b"}, {"a/x.md"}, true}, {}};
    // A move counts by the paths it touched: a/x.md leaves the earlier pass standing, a/x.py below
    // undoes it.
    EXPECT_FALSE(state.recordFileOperation(docs));
    EXPECT_TRUE(state.isVerified());
    TessalProjectFileOperationResult code{
        Uuid::random(), TessalProjectFileOperationKind::move, {{"a", "b"}, {"a/x.py"}, true}, {}};
    EXPECT_TRUE(state.recordFileOperation(code));
    EXPECT_FALSE(state.isVerified());
    EXPECT_TRUE(state.unverifiedChanges);

    TessalDevelopmentVerificationState resumed;
    auto restored = makeTask(kVerificationProject);
    resumed.unverifiedChanges = true;
    resumed.recordResume(restored);
    // Code this run edited before the switch still needs its check.
    EXPECT_TRUE(resumed.unverifiedChanges);
    EXPECT_EQ(resumed.changeVersion, 0);
    // The same resumed state takes its version from the restored evidence, so one code file lifts
    // it from 0 to 1.
    restored.progress.fileEvidence.files = {fileRecord("App.swift", 'a', 1)};
    resumed.recordResume(restored);
    EXPECT_EQ(resumed.changeVersion, 1);
    EXPECT_TRUE(resumed.checkOutstanding);
    EXPECT_TRUE(resumed.unverifiedChanges);
}

}  // namespace
}  // namespace tessal::test
