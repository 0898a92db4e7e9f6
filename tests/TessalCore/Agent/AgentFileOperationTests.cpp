// Reviewed moves, renames and Trash operations through a run's dispatch, with the real
// workspace and its journal, the real checkpoint and a private Trash: what the model is
// answered, what the user sees and is asked, what the checkpoint keeps and what moved.

#include <gtest/gtest.h>

#include "Development/FileOperations/TessalProjectFileOperations.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/AgentFolderTestSupport.h"
#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"

namespace tessal::test {
namespace {

using Disposition = TessalDevelopmentFileOperationDisposition;
using Mode = TessalProjectApprovalMode;

// Sends move, rename and Trash calls through a run and compares the model's reply, the events, the
// review questions, the saved task and the project folder after each. A call passes the mode and
// access checks, then earlier declines and earlier outcomes, then the review, and is recorded as a
// pending intent before anything moves. Afterwards the intent is reconciled with the operation's
// journal, and only then is the model answered. The later tests break this chain at chosen steps
// or restart the run in the middle of it. Tests that loop over rows take a new session for each,
// since a task's record outlives its run.
constexpr const char* kWorkModeSentence = "Move, rename and Trash actions are available only in interactive Work mode.";
constexpr const char* kSkipped =
    "Not executed: the user supplied new guidance. Reconsider this action using the latest update.";

class AgentFileOperations : public FolderRunTest {
protected:
    // The files are written before the workspace is opened over the project. The workspace is held
    // as a shared pointer, so the unique one that opening returns is released into it.
    void SetUp() override {
        FolderRunTest::SetUp();
        write("src/main.c", "int main(void) { return 0; }\n");
        write("notes.md", "notes\n");
        write("docs/readme.md", "readme\n");
        workspace = std::shared_ptr<DevelopmentWorkspace>(open().release());
    }

    const TessalDevelopmentTaskState& task() const { return run->taskState(); }
    std::vector<TessalDevelopmentFileOperationIntent> intents() const { return task().progress.fileEvidence.intents; }
    // Answers the first record with this tool name, or none. The tests here make at most one
    // recorded operation for each task, so the first is the one meant.
    std::optional<TessalDevelopmentIntegrationProgress> integration(const std::string& toolName) const {
        for (const auto& record : task().progress.integrations) {
            if (record.identity.toolName == toolName) return record;
        }
        return std::nullopt;
    }

    // Declared in the derived fixture, so the temporary folder of the base already exists when
    // this is built, and it is in place before SetUp runs.
    PrivateTrash trash{temp.path() / "data"};
};

DevelopmentToolCall moveCall(const std::string& source, const std::string& destination, std::string id = "call-1") {
    return toolCall("move_item", {{"source", source}, {"destination", destination}}, std::move(id));
}
DevelopmentToolCall renameCall(const std::string& path, const std::string& name, std::string id = "call-1") {
    return toolCall("rename_item", {{"path", path}, {"new_name", name}}, std::move(id));
}
DevelopmentToolCall trashCall(const std::string& path, std::string id = "call-1") {
    return toolCall("trash_item", {{"path", path}}, std::move(id));
}

// Each row is one call against one combination of run mode, approval mode, reviewer's answer and
// steering. The expectations cover every place where the outcome shows, so a reply that is right
// while the record is wrong still fails.
TEST_F(AgentFileOperations, ToolByModeByAnswerBySteering) {
    struct Row {
        std::string name;
        DevelopmentToolCall call;
        Mode mode;
        // What the reviewer would say if asked. Rows that expect no question set it to true, and
        // there it has no effect.
        bool answer;
        bool steeringDuringReview;
        bool access;
        DevelopmentMode runMode;
        std::string reply;
        // Each line is the event's kind and message, then the tool and path in brackets. Refusals
        // show an empty path. A finished move or rename names the new path, while Trash names the
        // old one.
        std::vector<std::string> events;
        std::size_t questions;
        // None where the operation was never begun: refused by mode or access, declined, or
        // overtaken by steering.
        std::optional<Disposition> intent;
        // A decline leaves a failed record here although no intent exists. That record is what
        // lets a later run of the same task answer without asking again.
        std::optional<std::pair<TessalDevelopmentIntegrationStatus, std::string>> record;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        // Rises only when a file that needs checking was touched: moving src/main.c gives 1, while
        // renaming notes.md gives 0 although the file did change its name.
        std::int64_t changeVersion;
        // A decline is remembered under two keys, one for the call as written and one for the
        // operation it comes to, so the declined row expects 2.
        std::size_t declinedKeys;
    };
    const std::string trashSummary = "Moved notes.md to Trash. Restore it using the file manager’s Trash if needed.";
    const Row rows[] = {
        {"a code file moved after approval: the change needs a check",
         moveCall("src/main.c", "docs/main.c"),
         Mode::askForApproval,
         true,
         false,
         true,
         DevelopmentMode::agent,
         answered(true, "Moved src/main.c → docs/main.c"),
         {"toolStarted: Applying file operation (move_item, src/main.c)",
          "fileChanged: File operation completed (move_item, docs/main.c)",
          "toolFinished: File operation completed (move_item, docs/main.c)"},
         1,
         Disposition::completed,
         std::make_pair(TessalDevelopmentIntegrationStatus::succeeded, "Moved src/main.c → docs/main.c"),
         {"docs/main.c"},
         {"src/main.c"},
         1,
         0},
        {"a Markdown file renamed under approveForMe: asked all the same, nothing to verify",
         renameCall("notes.md", "todo.md"),
         Mode::approveForMe,
         true,
         false,
         true,
         DevelopmentMode::agent,
         answered(true, "Renamed notes.md → todo.md"),
         {"toolStarted: Applying file operation (rename_item, notes.md)",
          "fileChanged: File operation completed (rename_item, todo.md)",
          "toolFinished: File operation completed (rename_item, todo.md)"},
         1,
         Disposition::completed,
         std::make_pair(TessalDevelopmentIntegrationStatus::succeeded, "Renamed notes.md → todo.md"),
         {"todo.md"},
         {"notes.md"},
         0,
         0},
        {"Trash under full access: nobody is asked",
         trashCall("notes.md"),
         Mode::fullAccess,
         true,
         false,
         true,
         DevelopmentMode::agent,
         answered(true, trashSummary),
         {"toolStarted: Applying file operation (trash_item, notes.md)",
          "fileChanged: File operation completed (trash_item, notes.md)",
          "toolFinished: File operation completed (trash_item, notes.md)"},
         0,
         Disposition::completed,
         std::make_pair(TessalDevelopmentIntegrationStatus::succeeded, trashSummary),
         {},
         {"notes.md"},
         0,
         0},
        {"declined: both keys remembered, nothing changed",
         renameCall("notes.md", "todo.md"),
         Mode::askForApproval,
         false,
         false,
         true,
         DevelopmentMode::agent,
         refused("The file operation was declined. No item was changed."),
         {"toolFinished: Tool could not complete (rename_item, )"},
         1,
         std::nullopt,
         std::make_pair(TessalDevelopmentIntegrationStatus::failed,
                        "The user declined this file operation. No item was changed."),
         {"notes.md"},
         {"todo.md"},
         0,
         2},
        {"steering during the review: approved but not run",
         moveCall("src/main.c", "docs/main.c"),
         Mode::askForApproval,
         true,
         true,
         true,
         DevelopmentMode::agent,
         answered(false, kSkipped),
         {},
         1,
         std::nullopt,
         std::nullopt,
         {"src/main.c"},
         {"docs/main.c"},
         0,
         0},
        {"plan mode",
         trashCall("notes.md"),
         Mode::fullAccess,
         true,
         false,
         true,
         DevelopmentMode::plan,
         refused(kWorkModeSentence),
         {"toolFinished: Tool could not complete (trash_item, )"},
         0,
         std::nullopt,
         std::nullopt,
         {"notes.md"},
         {},
         0,
         0},
        {"no file-operation access",
         trashCall("notes.md"),
         Mode::fullAccess,
         true,
         false,
         false,
         DevelopmentMode::agent,
         refused(kWorkModeSentence),
         {"toolFinished: Tool could not complete (trash_item, )"},
         0,
         std::nullopt,
         std::nullopt,
         {"notes.md"},
         {},
         0,
         0},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh project and chat for every row.
        std::filesystem::remove_all(project / "docs");
        std::filesystem::remove_all(project / "src");
        std::filesystem::remove(project / "todo.md");
        write("src/main.c", "int main(void) { return 0; }\n");
        write("notes.md", "notes\n");
        write("docs/readme.md", "readme\n");
        // New identifiers give the row a task of its own. With the old ones, a repeated operation
        // such as the rename of notes.md would be answered from the earlier row's record.
        session = {Uuid::random(), Uuid::random(), std::nullopt, {}};
        auto steering = std::make_shared<TessalSteeringInbox>();
        if (row.steeringDuringReview) {
            // The guidance arrives while the question is open and just before it is approved. The
            // approval alone must not be enough: the inbox has to be looked at again before the
            // operation starts.
            reviewer.beforeAnswer = [steering] {
                steering->append(TessalSteeringMessage(Uuid::random(), "Leave the files where they are."));
            };
        } else {
            reviewer.beforeAnswer = nullptr;
        }
        reviewer.answer = row.answer;
        // The reviewer keeps its questions across the rows, so only the difference belongs to this
        // one.
        const std::size_t askedBefore = reviewer.questions().size();
        start({.mode = row.runMode, .approval = row.mode, .fileOperations = row.access, .inbox = steering});
        const auto messages = dispatch({row.call});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].content, row.reply);
        EXPECT_EQ(messages[0].toolName, row.call.name());
        EXPECT_EQ(messages[0].toolCallID, row.call.id);
        EXPECT_EQ(eventLines(), row.events);
        EXPECT_EQ(reviewer.questions().size() - askedBefore, row.questions);

        const auto saved = savedTask();
        ASSERT_TRUE(saved);
        // The whole state is compared, so a change made in memory and not saved shows up here
        // whichever field it is in.
        EXPECT_EQ(*saved, task());
        if (row.intent) {
            ASSERT_EQ(intents().size(), 1u);
            EXPECT_EQ(intents()[0].disposition, *row.intent);
        } else {
            EXPECT_TRUE(intents().empty());
        }
        // A rename is a move within one folder and is recorded under move_item. Looking for
        // rename_item would find nothing, even after a rename that succeeded.
        const auto identityName = row.call.name() == "trash_item" ? "trash_item" : "move_item";
        auto record = integration(identityName);
        if (row.record) {
            ASSERT_TRUE(record);
            EXPECT_EQ(record->status, row.record->first);
            EXPECT_EQ(record->summary, row.record->second);
        } else {
            EXPECT_FALSE(record);
        }
        for (const auto& path : row.present) EXPECT_TRUE(exists(path)) << path;
        for (const auto& path : row.absent) EXPECT_FALSE(exists(path)) << path;
        EXPECT_EQ(run->verificationState().changeVersion, row.changeVersion);
        EXPECT_EQ(run->verificationState().unverifiedChanges, row.changeVersion > 0);
        EXPECT_EQ(run->declinedCalls().size(), row.declinedKeys);
        // Guidance that stopped the operation is kept for the model's next round, not used up by
        // the skipped call.
        EXPECT_EQ(run->pendingGuidance().size(), row.steeringDuringReview ? 1u : 0u);
        if (row.intent == Disposition::completed) {
            // The move counts as progress even when it touched no code.
            EXPECT_TRUE(run->control().madeProgress);
        }
        run.reset();
        agent.reset();
    }
}

// Checks the layout of a freedesktop.org Trash: the item lies under files, and a .trashinfo file
// of the same name under info keeps its original absolute path, which a file manager needs to put
// it back.
TEST_F(AgentFileOperations, TrashRecordsWhereTheItemCameFrom) {
    start({.approval = Mode::fullAccess});
    EXPECT_EQ(answer(trashCall("notes.md")),
              answered(true, "Moved notes.md to Trash. Restore it using the file manager’s Trash if needed."));
    EXPECT_EQ(readFile(trash.files() / "notes.md"), "notes\n");
    const std::string info = readFile(trash.info() / "notes.md.trashinfo");
    EXPECT_NE(info.find("Path=" + (project / "notes.md").string()), std::string::npos) << info;
}

// One operation is asked for in three forms and by three runs. Within a run the declined keys
// answer. In a later run of the same task the saved record does, and a different task starts
// clean.
TEST_F(AgentFileOperations, ADeclineIsNotAskedAgainForARepeatOrARespelling) {
    reviewer.answer = false;
    start();
    const std::string declined = refused("The file operation was declined. No item was changed.");
    EXPECT_EQ(answer(moveCall("notes.md", "todo.md", "first")), declined);
    // The same change asked as a rename: prepared, then refused under its canonical key.
    EXPECT_EQ(answer(renameCall("notes.md", "todo.md", "second")),
              refused("This file operation was declined. Renaming or changing path spelling does not retry it."));
    // The very same call: refused before anything is prepared.
    EXPECT_EQ(answer(moveCall("notes.md", "todo.md", "third")),
              refused("This file operation was declined. It was not requested again."));
    // Three calls came in but only the first reached the reviewer; the other two were stopped by
    // the remembered keys.
    EXPECT_EQ(reviewer.questions().size(), 1u);
    EXPECT_TRUE(exists("notes.md"));
    // Every refusal is noted in the task's decisions, including the two that were never put to the
    // user.
    EXPECT_EQ(task().progress.context.decisions.size(), 3u);
    EXPECT_TRUE(task().progress.context.decisions[1].starts_with("rename_item did not complete: "));

    // The next run of the same task starts with no declined keys, but the task's record
    // of the decline answers the same operation.
    run.reset();
    agent.reset();
    start();
    // The decline was given to a move and is met again here as a rename. The record still matches,
    // because both come to the same source and destination.
    EXPECT_EQ(answer(renameCall("notes.md", "todo.md")),
              answered(false,
                       "Previously attempted (failed); no file operation was replayed. The user declined this "
                       "file operation. No item was changed. Inspect the current files before choosing another "
                       "action."));
    EXPECT_EQ(reviewer.questions().size(), 1u);
    // Another task asks again.
    run.reset();
    agent.reset();
    session = {Uuid::random(), Uuid::random(), std::nullopt, {}};
    start();
    EXPECT_EQ(answer(moveCall("notes.md", "todo.md")), declined);
    EXPECT_EQ(reviewer.questions().size(), 2u);
}

// A repeat of a finished operation gets the earlier outcome as its answer, even though the files
// have changed since and the same move could be attempted again.
TEST_F(AgentFileOperations, ASucceededOperationIsAnsweredWithoutAReplay) {
    start({.approval = Mode::fullAccess});
    EXPECT_EQ(answer(moveCall("notes.md", "docs/notes.md")), answered(true, "Moved notes.md → docs/notes.md"));
    // Puts a new file at the old source. Without it, a replay would fail for want of a source, and
    // the test couldn't tell a failed replay from none.
    write("notes.md", "new notes\n");
    events.clear();
    // A copy of the state taken before the repeat. The comparison below shows that answering from
    // the record adds no intent, decision or other entry.
    const auto before = task();
    EXPECT_EQ(answer(moveCall("notes.md", "docs/notes.md", "again")),
              answered(true,
                       "Previously attempted (succeeded); no file operation was replayed. Moved notes.md → "
                       "docs/notes.md Inspect the current files before choosing another action."));
    EXPECT_TRUE(events.events().empty());
    EXPECT_EQ(task(), before);
    // The two contents differ on purpose: a second move would have carried "new notes" over the
    // copy in docs.
    EXPECT_EQ(readFile(project / "notes.md"), "new notes\n");
    EXPECT_EQ(readFile(project / "docs/notes.md"), "notes\n");
}

TEST_F(AgentFileOperations, TheSixtyFifthOperationOfATaskEndsTheRunBeforeAnythingMoves) {
    const std::string goal = "Tidy the project files";
    // The saved task has the same goal as the run started below, which therefore continues it and
    // inherits its 64 finished operations. Indexes 0 to 63 fill the allowance exactly, so the next
    // operation is one too many.
    saveUnfinishedTask(goal, [](TessalDevelopmentTaskState& task) {
        for (int index = 0; index < 64; ++index) {
            const std::string name = "old" + std::to_string(index) + ".md";
            task.progress.fileEvidence.operations.push_back(
                {Uuid::random(), TessalProjectFileOperationKind::rename,
                 TessalDevelopmentFileOperationImpact::legacy({name, "new" + std::to_string(index) + ".md"}),
                 Date::now()});
        }
    });
    start({.approval = Mode::fullAccess, .goal = goal});
    try {
        // The allowance is checked when the intent is about to be recorded, so it ends the run
        // with an exception and not with a refusal the model could answer.
        dispatch({trashCall("notes.md")});
        ADD_FAILURE() << "the run went on";
    } catch (const TessalDevelopmentCheckpointFailure& failure) {
        EXPECT_EQ(failure.detail(), "The file-operation evidence allowance is exhausted.");
    }
    // The start was already announced when the limit was met. No change or finish follows it,
    // which shows that the run stopped between the two.
    EXPECT_EQ(eventLines(), std::vector<std::string>{"toolStarted: Applying file operation (trash_item, notes.md)"});
    EXPECT_TRUE(exists("notes.md"));
    // The single message is the assistant's own with the call in it; the call has no tool reply.
    EXPECT_EQ(run->round().size(), 1u);
}

// 14.102 in full: whatever the operation did, the checkpoint is reconciled before anything
// is reported, and an unsaved recovery state ends the run.
TEST_F(AgentFileOperations, PerformByReconcile) {
    // How the operation itself ends: it completes, finds that its files changed after the review,
    // or is stopped by the user.
    enum class Perform { ok, fails, cancelled };
    // How the recording of the outcome ends: it is saved, the checkpoint file is unusable, or the
    // journal can't be read back.
    enum class Reconcile { ok, checkpointFailure, otherError };
    struct Row {
        std::string name;
        Perform perform;
        Reconcile reconcile;
        // The model's reply; none: the run ends.
        std::optional<std::string> reply;
        // What ends the run: "cancelled", or a checkpoint failure's detail.
        std::string ending;
        // Stays pending wherever the outcome could not be recorded, even when the file did move. A
        // pending intent is what tells the next run that there is something to settle.
        Disposition intent;
        TessalDevelopmentIntegrationStatus status;
        bool moved;
    };
    const std::string changed = "The files or destination changed after review. No item was changed.";
    const std::string unsaved = "The file operation ended, but its recovery state could not be saved: ";
    // The rows are paired by what wins. A cancellation is reported as one whether or not the save
    // worked, while an operation that failed and could not be recorded reports the recovery
    // failure, not its own.
    const Row rows[] = {
        {"both succeed", Perform::ok, Reconcile::ok, answered(true, "Moved notes.md → docs/notes.md"), "",
         Disposition::completed, TessalDevelopmentIntegrationStatus::succeeded, true},
        {"the operation fails, the reconcile records it", Perform::fails, Reconcile::ok,
         answered(false, changed + " Do not bypass a refused tool or project boundary."), "", Disposition::notPerformed,
         TessalDevelopmentIntegrationStatus::failed, false},
        {"cancelled during the operation: reconciled, then stopped", Perform::cancelled, Reconcile::ok, std::nullopt,
         "cancelled", Disposition::notPerformed, TessalDevelopmentIntegrationStatus::failed, false},
        {"done, but the checkpoint cannot take it: the run ends, the intent stays pending", Perform::ok,
         Reconcile::checkpointFailure, std::nullopt, "checkpoint", Disposition::pending,
         TessalDevelopmentIntegrationStatus::started, true},
        {"both fail: only the recovery failure is left", Perform::fails, Reconcile::checkpointFailure, std::nullopt,
         unsaved, Disposition::pending, TessalDevelopmentIntegrationStatus::started, false},
        {"cancelled and unsaved: a cancellation all the same", Perform::cancelled, Reconcile::checkpointFailure,
         std::nullopt, "cancelled", Disposition::pending, TessalDevelopmentIntegrationStatus::started, false},
        {"the operation fails and its record cannot be read back", Perform::fails, Reconcile::otherError, std::nullopt,
         unsaved, Disposition::pending, TessalDevelopmentIntegrationStatus::started, false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(project / "docs");
        write("notes.md", "notes\n");
        write("docs/readme.md", "readme\n");
        session = {Uuid::random(), Uuid::random(), std::nullopt, {}};
        workspace = std::shared_ptr<DevelopmentWorkspace>(open().release());
        start({.approval = Mode::fullAccess});
        // Both paths are taken before the operation, because the observer needs them in the middle
        // of it, when it spoils the files they lead to.
        const auto checkpointFile = chatStore().fileURL(run->taskState().id());
        const auto journalFolder = workspace->fileOperations().journal().directoryURL();
        std::stop_source stop;
        // Faults are planted from inside the operation. Rows that must fail or be cancelled act at
        // "started", before the file has moved. Rows that must succeed act at "finished", when the
        // move is done and only its record is still open.
        workspace->fileOperations().setStepObserver([&](std::string_view step) {
            const bool failing = row.perform != Perform::ok;
            if (step != (failing ? "started" : "finished")) return;
            // The content no longer matches what was reviewed, so the operation refuses to go on
            // and the edited file stays at its old path.
            if (row.perform == Perform::fails) writeFile(project / "notes.md", "changed meanwhile\n");
            if (row.perform == Perform::cancelled) stop.request_stop();
            // Spoils the saved task between the intent and its outcome. The intent was saved
            // before this step, so it is the reconcile that fails and not the beginning.
            if (row.reconcile == Reconcile::checkpointFailure) writeFile(checkpointFile, "not a checkpoint");
            // An entry that is no valid operation makes reading the journal fail, which reaches
            // the reconcile as an error other than a checkpoint failure.
            if (row.reconcile == Reconcile::otherError) writeFile(journalFolder / "not-an-operation.json", "{}");
        });

        // Stays empty when the dispatch throws. Comparing it with the row's reply therefore also
        // checks that a run that ended gave no answer.
        std::optional<std::string> reply;
        std::string ending;
        task::withStopToken(stop.get_token(), [&] {
            try {
                reply = answer(moveCall("notes.md", "docs/notes.md"));
            } catch (const CancellationError&) {
                ending = "cancelled";
            } catch (const TessalDevelopmentCheckpointFailure& failure) {
                // The recovery message goes on with details that vary, so it is cut to its fixed
                // opening. Any other checkpoint failure becomes the plain word "checkpoint", as in
                // the row where the move itself succeeded.
                ending = failure.detail().starts_with(unsaved) ? unsaved : "checkpoint";
            }
        });
        EXPECT_EQ(reply, row.reply);
        EXPECT_EQ(ending, row.ending);
        // Read from the run's memory and not from disk, since some rows have overwritten the
        // checkpoint file.
        ASSERT_EQ(intents().size(), 1u);
        EXPECT_EQ(intents()[0].disposition, row.intent);
        auto record = integration("move_item");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->status, row.status);
        EXPECT_EQ(exists("docs/notes.md"), row.moved);
        if (row.reply) {
            // Reported only after the reconcile, and saved with it.
            EXPECT_EQ(*savedTask(), task());
        }
        // The observer refers to this pass's row, stop source and paths, which end with the pass,
        // so it is taken off before they do.
        workspace->fileOperations().setStepObserver({});
        // Only one row creates this file. Removing a path that does not exist is no error, so the
        // other rows pass through here unharmed.
        std::filesystem::remove(journalFolder / "not-an-operation.json");
        run.reset();
        agent.reset();
    }
}

// Builds by hand the state that a sudden stop leaves: the file has moved, the journal knows it,
// and the checkpoint still says pending. Starting a run on the same goal must settle it without
// moving anything again.
TEST_F(AgentFileOperations, AnIntentLeftPendingByAStopIsSettledByTheNextRun) {
    const std::string goal = "Tidy the project files";
    {
        // The application stopped after the operation, before its outcome was recorded.
        auto progress = TessalDevelopmentRunProgress::open(*workspace, session, goal);
        auto prepared =
            workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("notes.md", "docs/notes.md"));
        // The order is that of a real run: the intent is recorded first and the operation
        // performed second. The step that would reconcile the two is left out.
        progress.beginFileOperation(prepared, TessalDevelopmentFileOperationReview::identity(prepared));
        workspace->performFileOperation(prepared);
        // An interrupted task is one that the next run with this goal may continue. The check
        // below confirms that the intent was still open when it was saved.
        progress.state.lifecycle.status = TessalDevelopmentTaskStatus::interrupted;
        progress.save();
        ASSERT_EQ(progress.state.progress.fileEvidence.intents[0].disposition, Disposition::pending);
    }
    start({.goal = goal});
    ASSERT_EQ(intents().size(), 1u);
    EXPECT_EQ(intents()[0].disposition, Disposition::completed);
    EXPECT_EQ(integration("move_item")->status, TessalDevelopmentIntegrationStatus::succeeded);
    // Looks at the disk as well as at the run: a settlement kept only in memory would be lost with
    // the next stop.
    EXPECT_EQ(savedTask()->progress.fileEvidence.intents[0].disposition, Disposition::completed);
}

}  // namespace
}  // namespace tessal::test
