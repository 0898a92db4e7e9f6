/*
 * Checks how a task's file evidence stays consistent as operations are recorded, with no file
 * system involved. record stores an operation and brings the file list up to date: records older
 * than a move follow it, records older than a Trash action go, and newer ones stay. recordIntent
 * keeps one entry per id, whose disposition may change only in certain ways. The times passed to
 * the helpers therefore decide the results, and refusals are read through stateErrorOf.
 */
#include <gtest/gtest.h>

#include "TessalCore/TaskState/TaskStateTestSupport.h"

namespace tessal::test {
namespace {

using D = TessalDevelopmentFileOperationDisposition;

// Keeps the order of the list, so the comparisons also pin its sorting by path.
std::vector<std::string> evidencePaths(const TessalDevelopmentTaskFileEvidence& evidence) {
    std::vector<std::string> paths;
    for (const auto& file : evidence.files) paths.push_back(file.path);
    return paths;
}

TEST(FileEvidence, IntentTransitions) {
    struct Case {
        D from;
        D to;
        bool accepted;
    };
    // Pending may turn into any other state, and repeating a state is accepted. Completed does not
    // go back to pending or over to declined; notPerformed may still become declined, but not the
    // reverse.
    const Case cases[] = {
        {D::pending, D::pending, true},           {D::pending, D::completed, true},
        {D::pending, D::notPerformed, true},      {D::pending, D::declined, true},
        {D::completed, D::pending, false},        {D::completed, D::completed, true},
        {D::completed, D::declined, false},       {D::notPerformed, D::declined, true},
        {D::notPerformed, D::notPerformed, true}, {D::notPerformed, D::completed, false},
        {D::declined, D::notPerformed, false},    {D::declined, D::declined, true},
    };
    for (const auto& c : cases) {
        TessalDevelopmentTaskFileEvidence evidence;
        const Uuid id = Uuid::random();
        evidence.recordIntent(intentFor(id, "a", "b", c.from));
        const auto before = evidence;
        const std::string error = stateErrorOf([&] { evidence.recordIntent(intentFor(id, "a", "b", c.to)); });
        EXPECT_EQ(error.empty(), c.accepted) << toRaw(c.from) << " -> " << toRaw(c.to);
        if (!c.accepted) {
            EXPECT_EQ(error, "The file operation has conflicting saved recovery metadata.");
            EXPECT_EQ(evidence, before);
        }
    }
}

TEST(FileEvidence, IntentWithOtherPathsOrIdentityConflicts) {
    TessalDevelopmentTaskFileEvidence evidence;
    const Uuid id = Uuid::random();
    evidence.recordIntent(intentFor(id, "a", "b", D::pending));
    const std::string conflict = "The file operation has conflicting saved recovery metadata.";
    // Completed is a state that pending may reach, so the conflict comes from the changed
    // destination, the changed identity or the missing destination.
    EXPECT_EQ(stateErrorOf([&] { evidence.recordIntent(intentFor(id, "a", "c", D::completed)); }), conflict);
    EXPECT_EQ(stateErrorOf([&] { evidence.recordIntent(intentFor(id, "a", "b", D::completed, 'f')); }), conflict);
    EXPECT_EQ(stateErrorOf([&] { evidence.recordIntent(intentFor(id, "a", std::nullopt, D::completed)); }), conflict);
}

TEST(FileEvidence, AllowancesOfIntentsAndOperations) {
    TessalDevelopmentTaskFileEvidence evidence;
    std::vector<Uuid> ids;
    for (int index = 0; index < 64; ++index) {
        ids.push_back(Uuid::random());
        evidence.recordIntent(intentFor(ids.back(), "a", "b", D::pending));
        evidence.record(trashEvidence("t" + std::to_string(index), index + 1, ids.back()));
    }
    EXPECT_EQ(stateErrorOf([&] { evidence.recordIntent(intentFor(Uuid::random(), "a", "b", D::pending)); }),
              "The file-operation recovery allowance is exhausted.");
    // At the full 64, an entry that already exists can still be updated; the allowance limits new
    // ids.
    EXPECT_EQ(stateErrorOf([&] { evidence.recordIntent(intentFor(ids[3], "a", "b", D::completed)); }), "");
    EXPECT_EQ(stateErrorOf([&] { evidence.record(trashEvidence("z", 500)); }),
              "The file-operation evidence allowance is exhausted.");
    // Entry 3 was recorded as t3 at time 3 + 1 = 4, so this is an exact repeat and adds nothing.
    // At 4.5 the same id contradicts the stored record and is refused.
    EXPECT_EQ(stateErrorOf([&] { evidence.record(trashEvidence("t3", 4, ids[3])); }), "");
    EXPECT_EQ(stateErrorOf([&] { evidence.record(trashEvidence("t3", 4.5, ids[3])); }),
              "The saved file operation has conflicting outcomes.");
    EXPECT_EQ(evidence.operations.size(), 64u);
}

TEST(FileEvidence, MovesCarryOlderRecordsAndLeaveNewerOnes) {
    TessalDevelopmentTaskFileEvidence evidence;
    // With the move at time 2, docs/a.txt from time 1 is carried along and docs/c.txt from time 3
    // stays; docs2 merely begins with the same letters.
    evidence.files = {fileRecord("docs/a.txt", 'a', 1), fileRecord("docs2/b.txt", 'b', 1),
                      fileRecord("docs/c.txt", 'c', 3)};
    evidence.record(moveEvidence("docs", "archive/docs", 2));
    EXPECT_EQ(evidencePaths(evidence), (std::vector<std::string>{"archive/docs/a.txt", "docs/c.txt", "docs2/b.txt"}));
    EXPECT_EQ(evidence.files[0].recordedAt, at(2));
    auto again = evidence;
    again.reconcile();
    EXPECT_EQ(again, evidence);
}

TEST(FileEvidence, ChainedMovesInEitherRecordingOrder) {
    for (bool reversed : {false, true}) {
        TessalDevelopmentTaskFileEvidence evidence;
        evidence.files = {fileRecord("a", 'a', 0)};
        auto first = moveEvidence("a", "b", 1);
        auto second = moveEvidence("b", "c", 2);
        // In the reversed order the move from b to c arrives while the record is still at a. It
        // has to be kept and applied once the earlier move from a to b is known.
        evidence.record(reversed ? second : first);
        evidence.record(reversed ? first : second);
        ASSERT_EQ(evidence.files.size(), 1u) << reversed;
        EXPECT_EQ(evidence.files[0].path, "c") << reversed;
        EXPECT_EQ(evidence.files[0].recordedAt, at(2));
        // Operations are held in order of time, not of arrival.
        EXPECT_EQ(evidence.operations[0].recordedAt, at(1));
    }
}

TEST(FileEvidence, LetterCaseOnCaseInsensitiveVolumes) {
    TessalDevelopmentTaskFileEvidence complete;
    complete.files = {fileRecord("Docs/a.txt", 'a', 0)};
    complete.record(moveEvidence("docs", "archive", 1, false));
    EXPECT_EQ(evidencePaths(complete), std::vector<std::string>{"archive/a.txt"});

    TessalDevelopmentTaskFileEvidence legacy;
    legacy.files = {fileRecord("Docs/a.txt", 'a', 0)};
    auto evidence = moveEvidence("docs", "archive", 1, false);
    // With a legacy impact the same move matches letter case exactly, so docs does not cover
    // Docs/a.txt and the record stays.
    evidence.impact = TessalDevelopmentFileOperationImpact::legacy({"docs", "archive"});
    legacy.record(evidence);
    EXPECT_EQ(evidencePaths(legacy), std::vector<std::string>{"Docs/a.txt"});
}

TEST(FileEvidence, TrashDropsRecordsInside) {
    TessalDevelopmentTaskFileEvidence evidence;
    // build/new.o was recorded at time 5, after the Trash action at 1, so it survives although its
    // path lies inside build.
    evidence.files = {fileRecord("build/x.o", 'a', 0), fileRecord("build/y/z.o", 'b', 0),
                      fileRecord("builder.c", 'c', 0), fileRecord("build/new.o", 'd', 5)};
    evidence.record(trashEvidence("build", 1));
    EXPECT_EQ(evidencePaths(evidence), (std::vector<std::string>{"build/new.o", "builder.c"}));
}

TEST(FileEvidence, TwoOperationsAtOneInstantAreRefused) {
    TessalDevelopmentTaskFileEvidence evidence;
    evidence.record(moveEvidence("a", "b", 1));
    const auto before = evidence;
    // The paths have nothing in common, yet equal times are refused, since no order can be derived
    // from them.
    EXPECT_EQ(stateErrorOf([&] { evidence.record(moveEvidence("x", "y", 1)); }),
              "File operations disagree without a reliable execution order.");
    EXPECT_EQ(evidence, before);
}

TEST(FileEvidence, MovedRecordMergesWithTheRecordAtItsDestination) {
    TessalDevelopmentTaskFileEvidence older;
    // The move at 1 is later than b's record at 0.5, so the file arriving from a replaces it.
    older.files = {fileRecord("a", 'a', 0), fileRecord("b", 'b', 0.5, TessalDevelopmentFileStatus::unchanged)};
    older.record(moveEvidence("a", "b", 1));
    ASSERT_EQ(older.files.size(), 1u);
    EXPECT_EQ(older.files[0].contentHash, digest('a'));
    EXPECT_EQ(older.files[0].status, TessalDevelopmentFileStatus::saved);

    TessalDevelopmentTaskFileEvidence newer;
    // Here b was recorded at 5, after the move, and its content wins over the one carried in.
    newer.files = {fileRecord("a", 'a', 0), fileRecord("b", 'b', 5, TessalDevelopmentFileStatus::unchanged)};
    newer.record(moveEvidence("a", "b", 1));
    ASSERT_EQ(newer.files.size(), 1u);
    EXPECT_EQ(newer.files[0].contentHash, digest('b'));

    TessalDevelopmentTaskFileEvidence conflicting;
    // b's time equals the move's, so neither content is the later one and the differing hashes
    // cannot be settled.
    conflicting.files = {fileRecord("a", 'a', 0), fileRecord("b", 'b', 1)};
    EXPECT_EQ(stateErrorOf([&] { conflicting.record(moveEvidence("a", "b", 1)); }),
              "The moved file has conflicting saved content evidence.");
}

}  // namespace
}  // namespace tessal::test
