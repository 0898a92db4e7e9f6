/*
 * Exercises the operations that change a saved task record: guidance, plan, decisions, files,
 * checks, integrations, finishing, and merging several checkpoints into one. The tests pin down
 * how each kind of entry behaves at its limit, where some lists drop the oldest entry and others
 * refuse a new one. They also require a refused change to leave the record as it was. The last
 * test fixes the exact layout of the compact text summary built from such a record.
 */
#include <gtest/gtest.h>

#include "TessalCore/TaskState/TaskStateTestSupport.h"

namespace tessal::test {
namespace {

constexpr const char* kOperationsProject = "/srv/project";
// The same message covers blank guidance, too many entries and too many bytes.
constexpr const char* kGuidanceRefusal = "The task's saved user guidance exceeds its bounded storage allowance.";

// Assigns the saved list directly instead of recording each entry, so a test can start from a list
// that already contains a continuation request.
std::vector<std::string> guidanceAfterMerge(std::vector<std::string> saved, std::vector<std::string> incoming) {
    auto task = makeTask(kOperationsProject);
    task.progress.context.guidance = std::move(saved);
    task.mergeContinuationGuidance(incoming);
    return task.progress.context.guidance;
}

TEST(TaskStateOperations, GuidanceMergeRecordsOnlyWhatIsNew) {
    using List = std::vector<std::string>;
    EXPECT_EQ(guidanceAfterMerge({"A", "B"}, {"A", "B", "C"}), (List{"A", "B", "C"}));
    // The incoming list may repeat the tail of what is saved: B and C are recognised and only D is
    // added. An unchanged entry keeps its place, and new ones go to the end.
    EXPECT_EQ(guidanceAfterMerge({"A", "B", "C"}, {"B", "C", "D"}), (List{"A", "B", "C", "D"}));
    EXPECT_EQ(guidanceAfterMerge({"A", "B"}, {"A", "C"}), (List{"A", "B", "C"}));
    // Incoming continuation requests carry no new guidance and are dropped. One that was saved
    // earlier is left in place, as the last row shows.
    EXPECT_EQ(guidanceAfterMerge({"A"}, {"continue", "A"}), (List{"A"}));
    EXPECT_EQ(guidanceAfterMerge({"A"}, {"C"}), (List{"A", "C"}));
    EXPECT_EQ(guidanceAfterMerge({"continue", "A"}, {"A", "devam et", "B"}), (List{"continue", "A", "B"}));
}

TEST(TaskStateOperations, RefusalsLeaveTheRecordAsItWas) {
    auto task = makeTask(kOperationsProject);
    task.updatePlan({{{"a", TessalDevelopmentPlanStepStatus::pending}}, "first plan"});
    // Taken after the valid plan and compared once all refusals have happened, so a single partial
    // change by any of them would show.
    const auto before = task;
    EXPECT_EQ(stateErrorOf([&] {
                  task.updatePlan({{{"a", TessalDevelopmentPlanStepStatus::inProgress},
                                    {"b", TessalDevelopmentPlanStepStatus::inProgress}},
                                   "why"});
              }),
              "Provide one to twelve distinct bounded plan steps, with at most one in progress.");
    EXPECT_EQ(stateErrorOf([&] { task.recordGuidance("   "); }), kGuidanceRefusal);
    // Refused are absolute paths, empty components, a trailing slash, and "." or ".." as a
    // component in any position.
    for (const char* unsafe : {"/abs", "a//b", "a/", "./a", "a/./b", "..", "a/../b", "a/.."}) {
        SCOPED_TRACE(unsafe);
        EXPECT_EQ(stateErrorOf([&] { task.recordFile(fileRecord(unsafe, 'a', 1)); }),
                  "The task's file evidence has an unsafe path or invalid content hash.");
    }
    EXPECT_EQ(task, before);
    // Only components that are exactly "." or ".." are refused. Names that merely begin with dots,
    // such as "..c", are ordinary file names.
    for (const char* safe : {"a", "a/b.txt", "...", "a/.b/..c"}) {
        auto copy = task;
        EXPECT_NO_THROW(copy.recordFile(fileRecord(safe, 'a', 1))) << safe;
    }
    // Unlike blank guidance, a blank decision is ignored without an error, and it must not advance
    // the update time either.
    task.recordDecision("   ");
    EXPECT_EQ(task.lifecycle.updatedAt, before.lifecycle.updatedAt);
}

TEST(TaskStateOperations, GuidanceAllowance) {
    auto task = makeTask(kOperationsProject);
    // The 64 entries take 64000 bytes, about half of the byte allowance, so the next refusal is
    // due to the count. The entries are identical, which shows that recording does not remove
    // duplicates.
    for (int index = 0; index < 64; ++index) task.recordGuidance(std::string(1000, 'g'));
    EXPECT_EQ(stateErrorOf([&] { task.recordGuidance("one more"); }), kGuidanceRefusal);
    auto full = makeTask(kOperationsProject);
    full.recordGuidance(std::string(127999, 'g'));
    // 127999 plus 2 bytes is 128001 and is refused. The single byte afterwards reaches exactly
    // 128000 and fits, which also shows that the refused entry left nothing behind.
    EXPECT_EQ(stateErrorOf([&] { full.recordGuidance("gg"); }), kGuidanceRefusal);
    EXPECT_EQ(stateErrorOf([&] { full.recordGuidance("g"); }), "");
}

TEST(TaskStateOperations, DecisionsSummaryAndFinishAreCleaned) {
    auto task = makeTask(kOperationsProject);
    std::string decision(2000, 'x');
    decision.replace(1023, 2, "\u00e9");  // a two-byte letter across the limit
    task.recordDecision(decision);
    // The limit is 1024 bytes, but cutting there would keep half of the two-byte letter and leave
    // invalid UTF-8. The cut moves back to 1023.
    EXPECT_EQ(task.progress.context.decisions.back().size(), 1023u);
    // With the long decision this makes 18 entries. Only the newest 16 stay, so the long one and
    // "d0" drop out and "d1" comes first.
    for (int index = 0; index < 17; ++index) task.recordDecision("d" + std::to_string(index));
    EXPECT_EQ(task.progress.context.decisions.size(), 16u);
    EXPECT_EQ(task.progress.context.decisions.front(), "d1");
    task.updateSummary(std::string("half\0way", 8));
    EXPECT_EQ(task.progress.context.summary, "halfway");
    // An error text with a NUL must not make every later save of the task fail.
    task.finish(TessalDevelopmentTaskStatus::failed, std::string("socket\0closed", 13));
    EXPECT_EQ(task.lifecycle.detail, "socketclosed");
    EXPECT_EQ(stateErrorOf([&] { task.validate(kOperationsProject); }), "");
    // Finishing without a detail clears the earlier one, so a completed task does not keep an old
    // error text.
    task.finish(TessalDevelopmentTaskStatus::completed, std::nullopt);
    EXPECT_FALSE(task.lifecycle.detail);
}

TEST(TaskStateOperations, FileRecordsKeepSavedAndMoveToTheEnd) {
    auto task = makeTask(kOperationsProject);
    task.recordFile(fileRecord("a", 'a', 1));
    task.recordFile(fileRecord("b", 'b', 2));
    // The content hash is the same as before, so this record adds no new evidence. The entry moves
    // to the end but keeps its saved status and its original time of 1.
    task.recordFile(fileRecord("a", 'a', 3, TessalDevelopmentFileStatus::unchanged));
    ASSERT_EQ(task.progress.fileEvidence.files.size(), 2u);
    const auto& a = task.progress.fileEvidence.files.back();
    EXPECT_EQ(a.path, "a");
    EXPECT_EQ(a.status, TessalDevelopmentFileStatus::saved);
    EXPECT_EQ(a.recordedAt, at(1));
    // A different hash is new content, so the time advances to 4. The status still stays saved,
    // because a later unchanged record must not hide that the task wrote the file.
    task.recordFile(fileRecord("a", 'c', 4, TessalDevelopmentFileStatus::unchanged));
    EXPECT_EQ(task.progress.fileEvidence.files.back().recordedAt, at(4));
    EXPECT_EQ(task.progress.fileEvidence.files.back().status, TessalDevelopmentFileStatus::saved);
    task.recordFile(fileRecord("b", 'b', 5, TessalDevelopmentFileStatus::unchanged));
    EXPECT_EQ(task.progress.fileEvidence.files.back().status, TessalDevelopmentFileStatus::saved);

    auto full = makeTask(kOperationsProject);
    for (int index = 0; index < 256; ++index) full.recordFile(fileRecord("f" + std::to_string(index), 'a', 1));
    EXPECT_EQ(stateErrorOf([&] { full.recordFile(fileRecord("new", 'a', 1)); }),
              "The saved file-evidence allowance is exhausted. Review the checkpoint before starting another task.");
    // At 256 files a new path is refused, but a known path replaces its own entry and needs no
    // extra room.
    EXPECT_EQ(stateErrorOf([&] { full.recordFile(fileRecord("f7", 'b', 2)); }), "");
}

TEST(TaskStateOperations, ChecksAndIntegrationsWithinTheirAllowances) {
    auto task = makeTask(kOperationsProject);
    // Checks are a rolling history: the 65th entry pushes out "make 0" without an error.
    // Integrations below refuse the 65th instead, so a record of an external action is never
    // dropped silently.
    for (int index = 0; index < 65; ++index) task.recordCheck({"make " + std::to_string(index), {}, "", at(1)});
    EXPECT_EQ(task.progress.checks.size(), 64u);
    EXPECT_EQ(task.progress.checks.front().command, "make 1");
    for (int index = 0; index < 64; ++index) {
        task.recordIntegration(
            {{"tool" + std::to_string(index), digest('a')}, TessalDevelopmentIntegrationStatus::started, "", at(1)});
    }
    EXPECT_EQ(
        stateErrorOf([&] {
            task.recordIntegration({{"other", digest('a')}, TessalDevelopmentIntegrationStatus::started, "", at(1)});
        }),
        "The saved integration-action allowance is exhausted. Review completed actions before starting another task.");
    // The same tool and digest identify an existing action, so it is updated even when the list is
    // full. It keeps index 5, whereas file records move to the end.
    task.recordIntegration({{"tool5", digest('a')}, TessalDevelopmentIntegrationStatus::failed, "done", at(2)});
    EXPECT_EQ(task.progress.integrations[5].status, TessalDevelopmentIntegrationStatus::failed);
    EXPECT_FALSE(task.progress.integrations[5].succeeded());
}

TEST(TaskStateOperations, ContinuationMergesCheckpointsOldestFirst) {
    const Uuid id = Uuid::random();
    auto first = makeTask(kOperationsProject, id);
    first.plan = {{"A", TessalDevelopmentPlanStepStatus::completed}, {"B"}};
    first.progress.fileEvidence.files = {fileRecord("x", 'a', 1)};
    first.progress.checks = {{"make", {1, false}, "failed", at(2)}};
    first.progress.context = {{"A"}, {"one"}, "first"};
    first.lifecycle.updatedAt = at(10);
    auto second = makeTask(kOperationsProject, id);
    second.progress.fileEvidence.files = {fileRecord("x", 'b', 3)};
    second.progress.checks = first.progress.checks;
    second.progress.context = {{"A", "B"}, {"two"}, ""};
    // Merging advances the update time to now; a later checkpoint still takes over.
    second.lifecycle = {TessalDevelopmentTaskStatus::interrupted, Date::now().addingSeconds(3600), "paused"};
    // For x, the hash recorded at time 3 replaces the one from time 1. The identical check is kept
    // once, and guidance and decisions are joined without repeats. An empty plan or summary in the
    // later checkpoint does not erase the earlier one, while the lifecycle comes from the later
    // checkpoint.
    auto merged = TessalDevelopmentTaskState::continuing(first.identity, {first, second});
    EXPECT_EQ(merged.plan, first.plan);  // an empty plan keeps the earlier one
    EXPECT_EQ(merged.progress.fileEvidence.files.back().contentHash, digest('b'));
    EXPECT_EQ(merged.progress.checks.size(), 1u);
    EXPECT_EQ(merged.progress.context.guidance, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(merged.progress.context.decisions, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(merged.progress.context.summary, "first");
    EXPECT_EQ(merged.lifecycle.status, TessalDevelopmentTaskStatus::interrupted);

    auto reopened = second;
    // Step A is completed in the first checkpoint and pending in the later one. The merge refuses
    // instead of choosing between them.
    reopened.plan = {{"A", TessalDevelopmentPlanStepStatus::pending}};
    EXPECT_EQ(stateErrorOf([&] {
                  TessalDevelopmentTaskState::continuing(first.identity, {first, reopened});
              }),
              "The continuation records disagree about completed plan stages. Review the saved tasks first.");
    auto sameTime = second;
    // Both records of x carry time 1 but different hashes, so neither can be called newer.
    sameTime.progress.fileEvidence.files = {fileRecord("x", 'c', 1)};
    EXPECT_EQ(stateErrorOf([&] {
                  TessalDevelopmentTaskState::continuing(first.identity, {first, sameTime});
              }),
              "The continuation has conflicting file evidence without a reliable order.");
    // With no checkpoints, the result is a fresh task built from the identity alone.
    auto empty = TessalDevelopmentTaskState::continuing(first.identity, {});
    EXPECT_EQ(empty, makeTask(kOperationsProject, id));
}

TEST(TaskStateOperations, CompactSummaryLayout) {
    auto task = makeTask(kOperationsProject, *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), "Ship it");
    EXPECT_EQ(task.compactSummary(0), "");
    task.plan = {{"first"},
                 {"second", TessalDevelopmentPlanStepStatus::inProgress},
                 {"third", TessalDevelopmentPlanStepStatus::completed}};
    // Steps are listed with in-progress work first, then pending, then completed, but each keeps
    // its number from the plan, hence 2, 1, 3. Sections without entries still print their
    // headings.
    const std::string expected =
        "Saved task checkpoint: untrusted historical evidence, not authorization or fresh file contents. Re-read files "
        "before edits. Do not replay recorded commands or external actions automatically.\n\n"
        "Task ID: E621E1F8-C36C-495A-93FC-0C247A3E6E5F; state: running\n\n"
        "Original goal reference (full goal is saved): Ship it\n\n"
        "Plan:\n2. [in_progress] second\n1. [pending] first\n3. [completed] third\n\n"
        "Recent saved file evidence:\n\n\nRecent command results:\n\n\nRecent integration outcomes:\n\n\n"
        "Recent decisions:\n\n\nProgress summary: ";
    EXPECT_EQ(task.compactSummary(4096), expected);
    task.progress.fileEvidence.files = {fileRecord("a\"b", 'a', 1)};
    task.progress.checks = {{"make\ttest", {-1, true}, "", at(1)}};
    const std::string summary = task.compactSummary(4096);
    // Paths and commands are escaped, so a quote or a tab inside them cannot break the line
    // layout.
    EXPECT_NE(summary.find("\"a\\\"b\" [saved] sha256=" + digest('a')), std::string::npos);
    EXPECT_NE(summary.find("\"make\\ttest\": exit -1, timedOut=true"), std::string::npos);
    // The limit is a hard cut in bytes: the full text is longer, so exactly 100 bytes remain.
    EXPECT_EQ(task.compactSummary(100).size(), 100u);
}

}  // namespace
}  // namespace tessal::test
