// The run progress with real stores under a private storage root.

#include <gtest/gtest.h>

#include <functional>

#include "Development/WorkspaceTestSupport.h"
#include "TessalCore/TaskState/TaskStateTestSupport.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskFork.h"

namespace tessal::test {
namespace {

class RunProgress : public WorkspaceTest {
protected:
    TessalDevelopmentTaskStore chatStore(DevelopmentWorkspace& workspace, const Uuid& chat) {
        return TessalDevelopmentTaskStore(workspace.taskStateDirectoryURL() / chat.text(),
                                          workspace.rootURL().string());
    }
    // Saves an unfinished task of `goal` in the chat, updated at `updatedAt` seconds.
    TessalDevelopmentTaskState savedTask(DevelopmentWorkspace& workspace, const Uuid& chat, const std::string& goal,
                                         double updatedAt) {
        auto task = makeTask(workspace.rootURL().string(), Uuid::random(), goal);
        task.lifecycle.status = TessalDevelopmentTaskStatus::interrupted;
        task.lifecycle.updatedAt = at(updatedAt);
        chatStore(workspace, chat).save(task);
        return task;
    }
    TessalDevelopmentSessionContext session(const Uuid& chat) { return {chat, Uuid::random(), std::nullopt, {}}; }
};

TEST_F(RunProgress, OpeningTable) {
    auto workspace = open();
    enum class Expect { continues, fresh, fails };
    struct Row {
        std::string name;
        std::vector<std::pair<std::string, double>> unfinished;  // goals and update times
        std::string goal;
        Expect expect;
        int taskIndex;   // the task continued, or the previous task (-1: none)
        bool goalAdded;  // the goal was appended to the continued task's guidance
    };
    const Row rows[] = {
        {"same goal", {{"Fix it", 5}, {"Other", 9}}, "Fix it", Expect::continues, 0, false},
        {"one named goal", {{"Other", 5}, {"Other", 7}}, "Fix it", Expect::fresh, 1, false},
        {"no named goal", {{"go on", 5}, {"continue", 3}}, "Fix it", Expect::fresh, 0, false},
        {"two named goals", {{"A", 5}, {"B", 7}}, "Fix it", Expect::fresh, -1, false},
        {"phrase, two named goals", {{"A", 5}, {"B", 7}}, "continue", Expect::fails, -1, false},
        {"phrase, one named goal", {{"A", 5}, {"A", 7}, {"go on", 9}}, "Continue.", Expect::continues, 1, true},
        {"phrase, task of this phrase", {{"continue", 5}}, "continue", Expect::continues, 0, false},
        {"phrase, another phrase", {{"go on", 5}}, "continue", Expect::fresh, 0, false},
    };
    for (const auto& row : rows) {
        const Uuid chat = Uuid::random();
        std::vector<TessalDevelopmentTaskState> saved;
        for (const auto& [goal, time] : row.unfinished) saved.push_back(savedTask(*workspace, chat, goal, time));
        const auto context = session(chat);
        if (row.expect == Expect::fails) {
            EXPECT_EQ(agentErrorOf([&] { TessalDevelopmentRunProgress::open(*workspace, context, row.goal); }),
                      "This chat has more than one unfinished task. Name the original task you want to continue.")
                << row.name;
            EXPECT_FALSE(chatStore(*workspace, chat).load(context.responseID)) << row.name;
            continue;
        }
        auto progress = TessalDevelopmentRunProgress::open(*workspace, context, row.goal);
        auto onDisk = chatStore(*workspace, chat).load(progress.state.id());
        ASSERT_TRUE(onDisk) << row.name;
        EXPECT_EQ(*onDisk, progress.state) << row.name;
        EXPECT_EQ(progress.state.lifecycle.status, TessalDevelopmentTaskStatus::running) << row.name;
        if (row.expect == Expect::continues) {
            const auto& original = saved[row.taskIndex];
            EXPECT_EQ(progress.state.id(), original.id()) << row.name;
            EXPECT_EQ(progress.restoredTaskID, original.id()) << row.name;
            EXPECT_FALSE(progress.previousTask) << row.name;
            std::vector<std::string> guidance;
            if (row.goalAdded) guidance.push_back(row.goal);
            EXPECT_EQ(progress.state.progress.context.guidance, guidance) << row.name;
        } else {
            EXPECT_EQ(progress.state.id(), context.responseID) << row.name;
            EXPECT_EQ(progress.state.identity.originalGoal, row.goal) << row.name;
            EXPECT_FALSE(progress.restoredTaskID) << row.name;
            EXPECT_EQ(progress.previousTask.has_value(), row.taskIndex >= 0) << row.name;
            if (progress.previousTask) {
                EXPECT_EQ(progress.previousTask->id(), saved[row.taskIndex].id()) << row.name;
            }
        }
    }
}

TEST_F(RunProgress, WithoutSessionAlwaysNewAndNamedByItsTask) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, std::nullopt, "continue");
    EXPECT_EQ(progress.store.directoryURL().filename().string(), progress.state.id().text());
    EXPECT_EQ(progress.baseMessages({}).size(), 0u);
}

TEST_F(RunProgress, HandedOverContinuation) {
    auto workspace = open();
    const Uuid newChat = Uuid::random();
    auto earlier = savedTask(*workspace, newChat, "Fix it", 5);
    TessalDevelopmentSessionContext context{
        newChat, Uuid::random(), TessalDevelopmentContinuationContext{"Fix it", {earlier.id()}, {"use tabs"}}, {}};
    auto progress = TessalDevelopmentRunProgress::open(*workspace, context, "devam et");
    EXPECT_EQ(progress.state.id(), earlier.id());
    EXPECT_EQ(progress.restoredTaskID, earlier.id());
    EXPECT_EQ(progress.state.progress.context.guidance, (std::vector<std::string>{"use tabs", "devam et"}));
}

TEST_F(RunProgress, ResumingThePreviousTask) {
    auto workspace = open();
    const Uuid chat = Uuid::random();
    auto earlier = savedTask(*workspace, chat, "Port the parser", 5);
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(chat), "Write the docs");
    auto messages = progress.baseMessages({DevelopmentMessage("user", "hi")});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(
        messages.back().content.find("Earlier unfinished task (reference only; use resume_task if the current request "
                                     "continues it):\nPort the parser"),
        std::string::npos);
    const Uuid newTask = progress.state.id();
    progress.resumePreviousTask();
    EXPECT_EQ(progress.state.id(), earlier.id());
    EXPECT_EQ(progress.state.progress.context.guidance, std::vector<std::string>{"Write the docs"});
    auto left = chatStore(*workspace, chat).load(newTask);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->lifecycle.status, TessalDevelopmentTaskStatus::completed);
    EXPECT_EQ(left->lifecycle.detail, "Continued the earlier saved task; no actions were replayed.");
    progress.resumePreviousTask();  // a second call does nothing
    EXPECT_EQ(progress.state.id(), earlier.id());

    auto lonely = TessalDevelopmentRunProgress::open(*workspace, session(Uuid::random()), "Alone");
    EXPECT_EQ(agentErrorOf([&] { lonely.resumePreviousTask(); }),
              "This chat has no earlier unfinished task to restore.");
}

TEST_F(RunProgress, MovingToAnotherProject) {
    auto workspace = open();
    std::filesystem::create_directories(temp.path() / "second");
    DevelopmentWorkspace destination(temp.path() / "second");
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(Uuid::random()), "Start over there");
    progress.state.updatePlan({{{"Set up"}}, std::nullopt});
    progress.state.recordGuidance("keep it small");
    auto moved = progress.moved(destination, std::nullopt);
    EXPECT_EQ(moved.state.id(), progress.state.id());
    EXPECT_EQ(moved.state.identity.projectPath, destination.rootURL().string());
    EXPECT_EQ(moved.state.plan, progress.state.plan);
    EXPECT_EQ(moved.state.progress.context.guidance, std::vector<std::string>{"keep it small"});
    EXPECT_EQ(moved.state.progress.context.decisions,
              std::vector<std::string>{"Project folder opened at " + destination.rootURL().string()});
    EXPECT_EQ(moved.store.directoryURL().filename().string(), progress.state.id().text());
    moved.save();
    EXPECT_EQ(agentErrorOf([&] { progress.moved(destination, std::nullopt); }),
              "The destination already has this saved task. Continue it in its own chat.");
    progress.recordFile("a.txt", "text", true);
    EXPECT_FALSE(progress.canMoveToProject());
    EXPECT_EQ(agentErrorOf([&] { progress.moved(destination, std::nullopt); }),
              "Move to the destination project before editing or executing actions.");
}

TEST_F(RunProgress, RecordingsAndTheirSummaries) {
    auto workspace = open();
    write("a.txt", "hello");
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(Uuid::random()), "Record things");
    EXPECT_TRUE(progress.fileEvidenceMatches(*workspace));
    progress.recordFile("a.txt", "hello", false);
    EXPECT_TRUE(progress.fileEvidenceMatches(*workspace));
    write("a.txt", "changed");
    EXPECT_FALSE(progress.fileEvidenceMatches(*workspace));
    CommandResult result;
    result.command = "make test";
    result.exitCode = 2;
    result.output = std::string(4200, 'o') + std::string("\0", 1) + std::string(799, 'e');
    progress.recordCheck(result);
    EXPECT_EQ(progress.state.progress.checks.back().summary, std::string(799, 'e'));
    EXPECT_EQ(progress.verificationChecks(), (std::vector<DevelopmentVerification>{{"make test", 2, false}}));
    DevelopmentToolCall call("mcp_tool", {{"b", 1}, {"a", "x"}});
    EXPECT_FALSE(progress.previousIntegration(call));
    progress.recordIntegrationStart(call);
    EXPECT_FALSE(progress.previousIntegration(DevelopmentToolCall("mcp_tool", {{"a", "x"}, {"b", 1}}))->succeeded());
    progress.recordIntegration(call, DevelopmentExternalResult(std::string(1500, 'r'), true));
    ASSERT_EQ(progress.state.progress.integrations.size(), 1u);
    EXPECT_EQ(progress.state.progress.integrations[0].status, TessalDevelopmentIntegrationStatus::failed);
    EXPECT_EQ(progress.state.progress.integrations[0].summary.size(), 1024u);
    EXPECT_EQ(progress.store.load(progress.state.id()), progress.state);
}

// Every recording works on a copy: a failed save leaves `state` and the file as they were.
TEST_F(RunProgress, AFailedSaveChangesNothing) {
    auto workspace = open();
    auto progress = TessalDevelopmentRunProgress::open(*workspace, session(Uuid::random()), "Fail to save");
    const DevelopmentToolCall call("mcp_tool", {{"a", 1}});
    CommandResult check;
    check.command = "make";
    const std::vector<std::pair<std::string, std::function<void()>>> recordings = {
        {"recordFile", [&] { progress.recordFile("a.txt", "x", true); }},
        {"recordCheck", [&] { progress.recordCheck(check); }},
        {"recordIntegrationStart", [&] { progress.recordIntegrationStart(call); }},
        {"recordIntegration", [&] { progress.recordIntegration(call, DevelopmentExternalResult("ok", false)); }},
        {"declineFileOperation",
         [&] {
             progress.declineFileOperation(DevelopmentToolCall("trash_item", {{"path", "a"}}));
         }},
    };
    for (std::size_t failing = 1; failing <= 3; ++failing) {
        for (const auto& [name, record] : recordings) {
            std::size_t calls = 0;
            progress.store.beforeWrite = [&](const std::string&) {
                if (++calls == failing) throw std::runtime_error("disk full");
            };
            for (std::size_t attempt = 1; attempt <= failing; ++attempt) {
                const auto before = progress.state;
                const std::string bytes = readFile(progress.store.fileURL(progress.state.id()));
                const std::string detail = checkpointFailureOf(record);
                if (attempt == failing) {
                    EXPECT_EQ(detail, "disk full") << name;
                    EXPECT_EQ(progress.state, before) << name;
                    EXPECT_EQ(readFile(progress.store.fileURL(progress.state.id())), bytes) << name;
                } else {
                    EXPECT_EQ(detail, "") << name;
                }
            }
        }
    }
    progress.store.beforeWrite = nullptr;
    EXPECT_EQ(progress.store.load(progress.state.id()), progress.state);
}

TEST_F(RunProgress, ForkAndUndo) {
    auto workspace = open();
    const Uuid oldChat = Uuid::random();
    auto earlier = savedTask(*workspace, oldChat, "Fix it", 5);
    TessalDevelopmentSessionContext source{
        oldChat, Uuid::random(), TessalDevelopmentContinuationContext{"Fix it", {earlier.id()}, {"more"}}, {}};
    TessalDevelopmentSessionContext destination{Uuid::random(), Uuid::random(), std::nullopt, {}};
    EXPECT_EQ(agentErrorOf([&] { TessalDevelopmentTaskFork::prepare(*workspace, source, source); }),
              "Choose a different chat and verified task history for the fork.");
    auto fork = TessalDevelopmentTaskFork::prepare(*workspace, source, destination);
    ASSERT_TRUE(fork);
    EXPECT_EQ(fork->state.id(), destination.responseID);
    EXPECT_EQ(fork->state.lifecycle.status, TessalDevelopmentTaskStatus::interrupted);
    EXPECT_EQ(fork->state.lifecycle.detail,
              "Forked by the user. Verify current files before continuing; do not replay actions.");
    EXPECT_EQ(fork->state.progress.context.guidance, std::vector<std::string>{"more"});
    EXPECT_FALSE(fork->store.load(destination.responseID));
    fork->save();
    EXPECT_EQ(fork->store.load(destination.responseID), fork->state);
    EXPECT_EQ(agentErrorOf([&] { fork->save(); }), "The new chat already has a task checkpoint; it was preserved.");
    fork->removeCreatedCheckpoint();
    EXPECT_FALSE(fork->store.load(destination.responseID));
    fork->removeCreatedCheckpoint();  // nothing left to remove

    // A checkpoint written between prepare and save is kept, and undo refuses to touch it.
    auto again = TessalDevelopmentTaskFork::prepare(*workspace, source, destination);
    auto intruder = again->state;
    intruder.recordDecision("written by someone else");
    again->store.save(intruder);
    const std::string bytes = readFile(again->store.fileURL(intruder.id()));
    EXPECT_EQ(agentErrorOf([&] { again->save(); }), "The new chat already has a task checkpoint; it was preserved.");
    EXPECT_EQ(stateErrorOf([&] { again->removeCreatedCheckpoint(); }),
              "The forked checkpoint changed; it was preserved for review.");
    EXPECT_EQ(readFile(again->store.fileURL(intruder.id())), bytes);

    // One that appears after the existence test, just before the write, is kept as well.
    auto raced =
        TessalDevelopmentTaskFork::prepare(*workspace, source, {Uuid::random(), Uuid::random(), std::nullopt, {}});
    ASSERT_TRUE(raced);
    raced->store.beforeWrite = [&](const std::string&) {
        writeFile(raced->store.fileURL(raced->state.id()), "written meanwhile");
    };
    EXPECT_EQ(agentErrorOf([&] { raced->save(); }), "The new chat already has a task checkpoint; it was preserved.");
    EXPECT_EQ(readFile(raced->store.fileURL(raced->state.id())), "written meanwhile");

    TessalDevelopmentSessionContext empty{
        Uuid::random(), Uuid::random(), TessalDevelopmentContinuationContext{"Fix it", {Uuid::random()}, {}}, {}};
    EXPECT_FALSE(TessalDevelopmentTaskFork::prepare(*workspace, empty, destination));
}

TEST_F(RunProgress, ForkOfACompletedTaskStaysCompleted) {
    auto workspace = open();
    const Uuid oldChat = Uuid::random();
    auto done = makeTask(workspace->rootURL().string(), Uuid::random(), "Fix it");
    done.finish(TessalDevelopmentTaskStatus::completed, "All green.");
    chatStore(*workspace, oldChat).save(done);
    TessalDevelopmentSessionContext source{
        oldChat, Uuid::random(), TessalDevelopmentContinuationContext{"Fix it", {done.id()}, {}}, {}};
    auto fork =
        TessalDevelopmentTaskFork::prepare(*workspace, source, {Uuid::random(), Uuid::random(), std::nullopt, {}});
    ASSERT_TRUE(fork);
    EXPECT_EQ(fork->state.lifecycle.status, TessalDevelopmentTaskStatus::completed);
    EXPECT_EQ(fork->state.lifecycle.detail, "All green.");
}

}  // namespace
}  // namespace tessal::test
