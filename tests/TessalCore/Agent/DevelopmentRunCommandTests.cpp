/*
 * Runs the development agent against a scripted model and sandboxed commands, then checks what the
 * commands left behind. The scripted replies ask for commands, the agent carries them out on a
 * worker task, and its events go to a log. The tool replies are read back from the requests the
 * model recorded. Tests compare these with the result's command list and the saved task
 * checkpoint. The fixture must set the storage root and create a workspace before an agent starts.
 * Two tests run the agent twice in one session to see what a later run remembers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Error.h"
#include "Platform/Sandbox.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentAgent.h"
#include "TessalCore/Agent/DevelopmentRunParameters.h"
#include "TessalCore/Steering/TessalSteeringInbox.h"
#include "TessalCore/TaskState/TessalDevelopmentGitContext.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"
#include "TessalLocalization/TessalProjectApprovalText.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// A model that answers each request with the next scripted reply, then with a plain
// final answer, and keeps every request it was sent.
class CommandScriptModel : public ModelProvider {
public:
    // With `failAtTheEnd`, a request after the script fails instead, which ends the run
    // with the task unfinished.
    explicit CommandScriptModel(std::vector<DevelopmentMessage> replies, bool failAtTheEnd = false)
        : replies_(std::move(replies)), failAtTheEnd_(failAtTheEnd) {}

    std::vector<LocalModel> models() override { return {LocalModel{"scripted-coder"}}; }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        // Records nothing, so a request made this way would not show up in requests or replyTo.
        return {};
    }
    LocalModel developmentModel(const std::string&, bool, AgentEffort) override { return LocalModel{"scripted-coder"}; }
    using ModelProvider::developmentStep;
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>& messages, AgentEffort,
                                    DevelopmentMode) override {
        // The agent's worker calls this while the test thread may be reading the records, so both
        // sides take the lock.
        std::lock_guard lock(mutex_);
        // Stored before a reply is chosen, so a request that ends in the scripted failure is kept
        // too. With a script of two replies, requests one and two receive them, and the third gets
        // "Done." or the exception.
        requests_.push_back(messages);
        if (next_ < replies_.size()) return DevelopmentStep(replies_[next_++]);
        if (failAtTheEnd_) throw std::runtime_error("The model is unavailable.");
        return DevelopmentStep(DevelopmentMessage("assistant", "Done."));
    }

    // The content of the tool message answering `callID` in the latest request that holds one.
    std::optional<std::string> replyTo(const std::string& callID) {
        std::lock_guard lock(mutex_);
        // The newest request is searched first. A tool reply becomes visible here only when the
        // model is asked again after the call, so nullopt also means that the run ended before the
        // call was answered; two cancellation and checkpoint tests build on that.
        for (auto request = requests_.rbegin(); request != requests_.rend(); ++request) {
            for (const auto& message : *request) {
                if (message.role == "tool" && message.toolCallID == callID) return message.content;
            }
        }
        return std::nullopt;
    }
    std::vector<std::vector<DevelopmentMessage>> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    std::vector<DevelopmentMessage> replies_;
    bool failAtTheEnd_ = false;
    // Index of the next scripted reply. It stops at the size of the script, and from then on the
    // ending applies.
    std::size_t next_ = 0;
    std::vector<std::vector<DevelopmentMessage>> requests_;
};

// The id ties a call to its reply in replyTo. The timeout is an argument of its own, so a test can
// repeat a command with another limit and see whether it still counts as the same command.
DevelopmentToolCall commandCall(const std::string& id, const std::string& command, int timeout = 30) {
    return DevelopmentToolCall(
        "run_command", {{"command", DevelopmentJSONValue(command)}, {"timeout_seconds", DevelopmentJSONValue(timeout)}},
        id);
}

// Calls given together form one batch; calls in separate replies are handled with a new model
// request between them.
DevelopmentMessage callsReply(std::vector<DevelopmentToolCall> calls) {
    return DevelopmentMessage("assistant", "", std::move(calls));
}

// Events as they arrive, from the run's thread and the command runner's.
class EventLog {
public:
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    void add(const DevelopmentEvent& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<DevelopmentEvent> all() {
        // Returns a copy made under the lock, so a caller can go through it while further events
        // arrive.
        std::lock_guard lock(mutex_);
        return events_;
    }
    // "kind:message" of the events that concern commands or tool ends, in order.
    std::vector<std::string> commandTrail() {
        std::vector<std::string> trail;
        for (const auto& event : all()) {
            using Kind = DevelopmentEvent::Kind;
            if (event.kind == Kind::commandOutput) {
                // Neighbouring output events become one entry, because the number of pieces in
                // which a process's output arrives is not fixed.
                if (trail.empty() || trail.back() != "output") trail.push_back("output");
                continue;
            }
            // A review request is recognised by its message text, since it shares its kind with
            // other status events, which are left out.
            if (event.kind == Kind::toolStarted || event.kind == Kind::toolFinished ||
                event.kind == Kind::commandStarted || event.kind == Kind::commandFinished ||
                event.message == TessalProjectApprovalText::commandNeedsReview()) {
                auto entry = std::string(toRaw(event.kind)) + ":" + event.message;
                // Only a tool end with a failure gets the bar and the failure text, so one string
                // comparison covers both the message and the cause.
                if (event.kind == Kind::toolFinished && event.failure) entry += "|" + *event.failure;
                trail.push_back(std::move(entry));
            }
        }
        return trail;
    }

private:
    std::mutex mutex_;
    std::vector<DevelopmentEvent> events_;
};

// Gives a test its temporary storage root, an empty project and an event log. Tests that go
// through several rows call freshProject for each row, so that neither files nor events of one row
// reach the next.
class DevelopmentRunCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine that cannot create namespaces skips these tests, while a machine without bwrap
        // fails them, so an incomplete installation does not pass unnoticed.
        auto availability = Sandbox::availability();
        if (availability == Sandbox::Availability::cannotCreateNamespaces) {
            GTEST_SKIP() << "bubblewrap cannot create its namespaces on this machine";
        }
        ASSERT_EQ(availability, Sandbox::Availability::available) << "bubblewrap (bwrap) is not installed";
        storageRoot = temp.path() / "storage";
        std::filesystem::create_directories(storageRoot);
        StoragePaths::overrideStorageRoot(storageRoot);
        freshProject();
    }
    // A new, empty project folder with its own workspace, and no events yet.
    void freshProject() {
        // The counter yields project1, project2 and so on. A folder used twice would still hold
        // old marker files, and onlyTask expects exactly one checkpoint.
        project = temp.path() / ("project" + std::to_string(++projects));
        std::filesystem::create_directories(project);
        workspace = std::make_shared<DevelopmentWorkspace>(project);
        events.clear();
    }
    // The override is static state that would outlive the temporary folder, so it is replaced by
    // an empty path. gtest calls this even when SetUp skipped or failed.
    void TearDown() override { StoragePaths::overrideStorageRoot({}); }

    // One task running on a worker task, as the application runs it.
    struct Outcome {
        // One of result and error is set when the worker ends. No lock guards them, so read them
        // after the join.
        std::optional<DevelopmentResult> result;
        std::exception_ptr error;
    };
    // The worker is declared last and so is destroyed first, before the agent whose raw pointer
    // its lambda holds. Keep that order.
    struct Running {
        std::unique_ptr<DevelopmentAgent> agent;
        std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
        Task worker;
    };
    std::unique_ptr<Running> start(const std::shared_ptr<CommandScriptModel>& model, TessalProjectApprovalMode mode,
                                   DevelopmentRunParameters parameters) {
        auto running = std::make_unique<Running>();
        running->agent = std::make_unique<DevelopmentAgent>(model, workspace);
        running->agent->configureCommandApproval(mode);
        if (session) running->agent->configureSession(*session);
        // A test that brings its own onEvent must pass the events on to the log itself, otherwise
        // commandTrail and countOf have nothing to look at.
        if (!parameters.onEvent) parameters.onEvent = [this](const DevelopmentEvent& event) { events.add(event); };
        if (parameters.goal.empty()) parameters.goal = "Check the project";
        parameters.model = "scripted-coder";
        // The lambda keeps its own copy of the parameters. What the callbacks inside them capture
        // by reference, such as a mutex or a list in the test, must stay alive until the join.
        running->worker = Task([agent = running->agent.get(), outcome = running->outcome, parameters] {
            try {
                outcome->result = agent->run(parameters);
            } catch (...) {
                // Carries the exception to the test thread, where it can be rethrown after the
                // join and checked by type.
                outcome->error = std::current_exception();
            }
        });
        return running;
    }
    Outcome runTask(const std::shared_ptr<CommandScriptModel>& model, TessalProjectApprovalMode mode,
                    DevelopmentRunParameters parameters = {}) {
        // Blocks until the run has ended, so the test thread cannot act in the meantime. Tests
        // that cancel halfway use start instead.
        auto running = start(model, mode, std::move(parameters));
        running->worker.join();
        return *running->outcome;
    }

    // The one task checkpoint of the project, in whichever chat's folder it is.
    std::optional<TessalDevelopmentTaskState> onlyTask() {
        // Gathers the records of the chat folders below the state directory. Any number other than
        // one is reported as a test failure and gives nullopt, so callers check the optional
        // before reading it.
        std::vector<TessalDevelopmentTaskState> records;
        for (const auto& chat : std::filesystem::directory_iterator(workspace->taskStateDirectoryURL())) {
            TessalDevelopmentTaskStore store(chat.path(), workspace->rootURL().string());
            for (auto& record : store.taskRecords()) records.push_back(std::move(record));
        }
        if (records.size() != 1) {
            ADD_FAILURE() << records.size() << " task checkpoints";
            return std::nullopt;
        }
        return records.front();
    }

    // Commands write their markers under relative names, so the files appear in the project
    // folder.
    bool ran(const std::string& marker) { return std::filesystem::exists(project / marker); }

    // Declared first and so destroyed last, after the members that refer to paths inside it.
    TemporaryDirectory temp;
    std::filesystem::path storageRoot;
    std::filesystem::path project;
    std::shared_ptr<DevelopmentWorkspace> workspace;
    EventLog events;
    int projects = 0;
    // Runs with a session continue the chat's unfinished task of the same goal.
    std::optional<TessalDevelopmentSessionContext> session;
};

}  // namespace
}  // namespace tessal::test
// ---- tests
namespace tessal::test {
namespace {

// A command that leaves a marker file, so a row can tell whether the process ran.
std::string markerCommand(const std::string& marker, int exitCode = 0) {
    // Append mode makes the file one byte longer with each run, which is what runsOf counts. The
    // exit code is raised last, so a failing command has already left its marker and its output.
    // The marker name is pasted between quotes and must not contain one.
    return "python3 -c \"open('" + marker + "', 'a').write('x'); print('ran " + marker + "'); raise SystemExit(" +
           std::to_string(exitCode) + ")\"";
}

nlohmann::json parsedReply(const std::optional<std::string>& reply) {
    // A reply that is absent becomes JSON null, which a later is_object check turns into a test
    // failure.
    if (!reply) return nullptr;
    return nlohmann::json::parse(*reply);
}

// The value none marks rows where no review is expected. Should one come anyway, the handler sends
// false, and the check that no request was seen fails.
enum class Answer { yes, no, none };

// unittest discovers files named test*.py by default, so this module gives the check command a
// visible effect too: one letter in unit.txt for each run.
void writeMarkerTest(const std::filesystem::path& project) {
    writeFile(project / "test_marker.py",
              "import unittest\n\nclass T(unittest.TestCase):\n    def test_mark(self):\n"
              "        open('unit.txt', 'a').write('x')\n");
}

// How many times the marker command ran (each run appends one letter).
std::size_t runsOf(const std::filesystem::path& marker) {
    if (!std::filesystem::exists(marker)) return 0;
    return readFile(marker).size();
}

// Mode × policy requirement × the user's answer × steering during the review. The
// command is asked for twice (the second time with another timeout) to show what the
// first call left behind: a decline, an outside-action record, or nothing.
TEST_F(DevelopmentRunCommands, ReviewTable) {
    // A unittest run is the one command here that the policy does not flag (it counts as
    // a check); the python3 -c marker command is flagged.
    const std::string flagged = markerCommand("flagged.txt");
    const std::string unflagged = "python3 -m unittest";
    const auto mayChange = TessalProjectApprovalText::commandMayChangeProjectFiles();
    const auto byDefault = TessalProjectApprovalText::defaultReviewReason();
    const std::string declined = "You declined this command. No command was run.";
    const std::string superseded = "Superseded by your update before the command started.";
    using Mode = TessalProjectApprovalMode;
    using Source = TessalCommandReviewSource;
    using Status = TessalDevelopmentIntegrationStatus;
    struct Row {
        const char* name;
        Mode mode;
        bool isFlagged;
        Answer answer;
        // Puts new guidance in the inbox while the first review is open, so that even a yes comes
        // too late for that command.
        bool steerDuringReview;
        std::optional<std::string> reviewReason;  // absent: no review
        Source source;
        std::optional<std::string> firstFailure;
        std::size_t runs;  // over both calls
        // Absent where no outside-action record may remain: after a decline, and for the unflagged
        // check command.
        std::optional<Status> record;
        std::string secondReplyStart;
    };
    const std::string previously =
        "Previously attempted command (succeeded); it was not run again. Exit 0; timed out: false. ran flagged.txt";
    const std::string again = "This command was already declined during this task. It was not requested or run again.";
    // In the first row c1 runs and leaves a succeeded record, so c2 is answered from the record
    // and the total stays at 1. In the steering row c1 is superseded before it starts and leaves
    // nothing, so c2 is reviewed again and runs: one run as well. The unflagged command keeps no
    // record, so both calls run and the total is 2.
    const std::vector<Row> rows{
        {"ask, flagged, yes", Mode::askForApproval, true, Answer::yes, false, mayChange, Source::classification,
         std::nullopt, 1, Status::succeeded, previously},
        {"ask, flagged, no", Mode::askForApproval, true, Answer::no, false, mayChange, Source::classification, declined,
         0, std::nullopt, again},
        {"ask, unflagged, yes", Mode::askForApproval, false, Answer::yes, false, byDefault, Source::approvalSetting,
         std::nullopt, 2, std::nullopt, "Command: python3 -m unittest\n"},
        {"ask, flagged, steering then yes", Mode::askForApproval, true, Answer::yes, true, mayChange,
         Source::classification, superseded, 1, Status::succeeded, "Command: python3 -c"},
        {"approve for me, unflagged", Mode::approveForMe, false, Answer::none, false, std::nullopt,
         Source::classification, std::nullopt, 2, std::nullopt, "Command: python3 -m unittest\n"},
        {"approve for me, flagged, yes", Mode::approveForMe, true, Answer::yes, false, mayChange,
         Source::classification, std::nullopt, 1, Status::succeeded, previously},
        {"approve for me, flagged, no", Mode::approveForMe, true, Answer::no, false, mayChange, Source::classification,
         declined, 0, std::nullopt, again},
        {"full access, flagged", Mode::fullAccess, true, Answer::none, false, std::nullopt, Source::classification,
         std::nullopt, 1, Status::succeeded, previously},
        {"full access, unflagged", Mode::fullAccess, false, Answer::none, false, std::nullopt, Source::classification,
         std::nullopt, 2, std::nullopt, "Command: python3 -m unittest\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        freshProject();
        writeMarkerTest(project);
        const std::string command = row.isFlagged ? flagged : unflagged;
        const auto marker = project / (row.isFlagged ? "flagged.txt" : "unit.txt");
        // The calls sit in separate replies, so c2 is judged after c1 is settled. Their limits
        // differ, 30 and 60 seconds, which shows that a decline and a record apply to the command
        // whatever its timeout.
        auto model = std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{
            callsReply({commandCall("c1", command)}), callsReply({commandCall("c2", command, 60)})});
        auto inbox = std::make_shared<TessalSteeringInbox>();
        std::mutex seenMutex;
        std::vector<CommandApproval> seen;
        DevelopmentRunParameters parameters;
        parameters.steeringInbox = inbox;
        // This handler uses locals of the current row by reference, which holds because runTask
        // joins the worker before they go away. The detached thread may last longer than the row,
        // so it takes copies of the reply and the answer.
        parameters.approveCommand = [&](const CommandApproval& approval, OneShotReply<bool> reply) {
            bool first;
            {
                std::lock_guard lock(seenMutex);
                seen.push_back(approval);
                first = seen.size() == 1;
            }
            // The guidance has to be in the inbox before the answer is sent; otherwise the command
            // could start first and nothing would supersede it. Steering only the first review
            // lets the second call go through.
            if (row.steerDuringReview && first) inbox->append({Uuid::random(), "Use the other script instead."});
            // Answered later from another thread, as the application does.
            std::thread([reply, yes = row.answer == Answer::yes] { reply(yes); }).detach();
        };
        auto outcome = runTask(model, row.mode, parameters);
        ASSERT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.result);

        auto first = parsedReply(model->replyTo("c1"));
        ASSERT_TRUE(first.is_object());
        EXPECT_EQ(first["ok"], !row.firstFailure.has_value()) << first.dump();
        EXPECT_EQ(runsOf(marker), row.runs);
        {
            std::lock_guard lock(seenMutex);
            if (row.reviewReason) {
                ASSERT_FALSE(seen.empty());
                EXPECT_EQ(seen.front().command, command);
                EXPECT_EQ(seen.front().reason, *row.reviewReason);
                EXPECT_EQ(seen.front().reviewSource, row.source);
                EXPECT_EQ(seen.front().action, TessalDevelopmentApprovalAction::command);
            } else {
                EXPECT_TRUE(seen.empty());
            }
            // A decline is remembered whatever the timeout: no second review.
            if (row.answer == Answer::no) {
                EXPECT_EQ(seen.size(), 1u);
            }
        }
        // The first call's events, in order.
        std::vector<std::string> expected{"toolStarted:Preparing a local command"};
        if (row.reviewReason) expected.push_back("status:Command needs your review");
        if (!row.firstFailure) {
            expected.insert(expected.end(), {"commandStarted:Running a local command", "output",
                                             "commandFinished:Command exited 0", "toolFinished:run_command finished"});
        } else {
            // A command that was declined or superseded goes from the review straight to a failed
            // tool end, with no start, output or end of a command in between.
            expected.push_back("toolFinished:Tool could not complete|" + *row.firstFailure);
        }
        auto trail = events.commandTrail();
        // Only the beginning of the trail is compared, because the second call's events follow.
        // The size check comes first since the slice would otherwise run past the end.
        ASSERT_GE(trail.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(trail.begin(), trail.begin() + static_cast<long>(expected.size())),
                  expected);

        auto second = parsedReply(model->replyTo("c2"));
        ASSERT_TRUE(second.is_object());
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with the given words.
        EXPECT_EQ(second["output"].get<std::string>().rfind(row.secondReplyStart, 0), 0u) << second.dump();

        auto task = onlyTask();
        ASSERT_TRUE(task);
        const auto& integrations = task->progress.integrations;
        if (row.record) {
            // The second call adds no record beside an existing one. In the steering row the
            // single record comes from c2, as c1 did not start.
            ASSERT_EQ(integrations.size(), 1u);
            EXPECT_EQ(integrations.front().status, *row.record);
        } else {
            EXPECT_TRUE(integrations.empty());
        }
        // The result lists commands that ran during this run; a reply taken from a record is not
        // counted.
        EXPECT_EQ(outcome.result->commands.size(), row.runs);
    }
}

std::size_t countOf(const std::vector<DevelopmentEvent>& events, DevelopmentEvent::Kind kind) {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [kind](const auto& event) { return event.kind == kind; }));
}

bool holdsDecision(const TessalDevelopmentTaskState& task, const std::string& decision) {
    const auto& decisions = task.progress.context.decisions;
    // Compares whole texts, so a decision with one more word does not match.
    return std::find(decisions.begin(), decisions.end(), decision) != decisions.end();
}

TEST_F(DevelopmentRunCommands, AFourthCheckInAStageIsRefusedEvenWithFullAccess) {
    // All four calls arrive in one batch, so the budget has to be counted call by call and not
    // once per model request. Full access removes the review but not this limit.
    auto model = std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{
        callsReply({commandCall("u1", "python3 -m unittest"), commandCall("u2", "python3 -m unittest"),
                    commandCall("u3", "python3 -m unittest"), commandCall("u4", "python3 -m unittest")})});
    auto outcome = runTask(model, TessalProjectApprovalMode::fullAccess);
    ASSERT_FALSE(outcome.error);
    for (const char* id : {"u1", "u2", "u3"}) EXPECT_EQ(parsedReply(model->replyTo(id))["ok"], true) << id;
    auto fourth = parsedReply(model->replyTo("u4"));
    EXPECT_EQ(fourth["ok"], false);
    EXPECT_EQ(fourth["output"],
              "The three-attempt build/test budget is exhausted. Report the actual checks and remaining failure.");
    auto all = events.all();
    // The fourth call still gets a tool end, but no command start: three starts stand against four
    // calls.
    EXPECT_EQ(countOf(all, DevelopmentEvent::Kind::commandStarted), 3u);
    // Searching from the end finds the last tool end that carries a failure. Its text is the first
    // sentence of the reply, without the instruction meant for the model.
    auto finished = std::find_if(all.rbegin(), all.rend(), [](const auto& event) {
        return event.kind == DevelopmentEvent::Kind::toolFinished && event.failure;
    });
    ASSERT_NE(finished, all.rend());
    EXPECT_EQ(finished->failure, "The three-attempt build/test budget is exhausted.");
    EXPECT_EQ(outcome.result->commands.size(), 3u);
}

TEST_F(DevelopmentRunCommands, AFlaggedCommandOfAnEarlierRunOfTheTaskIsNotRunAgain) {
    // Both runs use this session and the default goal set by start, which lets the second run
    // continue the first one's task.
    session = TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}};
    // Exit code 3 makes this a command that failed after doing its work: the marker is written, so
    // a repeat would have its effect twice.
    const std::string command = markerCommand("once.txt", 3);
    // The first run ends unfinished after the command.
    auto first = std::make_shared<CommandScriptModel>(
        std::vector<DevelopmentMessage>{callsReply({commandCall("a", command)})}, true);
    // The script has one reply, so the second request throws. By then the command has run, and the
    // task ends as failed, not completed.
    ASSERT_TRUE(runTask(first, TessalProjectApprovalMode::fullAccess).error);
    EXPECT_EQ(parsedReply(first->replyTo("a"))["ok"], false);
    ASSERT_TRUE(onlyTask());
    EXPECT_EQ(onlyTask()->lifecycle.status, TessalDevelopmentTaskStatus::failed);

    auto second = std::make_shared<CommandScriptModel>(
        std::vector<DevelopmentMessage>{callsReply({commandCall("b", command, 90)})});
    auto outcome = runTask(second, TessalProjectApprovalMode::fullAccess);
    ASSERT_FALSE(outcome.error);
    auto reply = parsedReply(second->replyTo("b"));
    // "ok" follows the earlier outcome; the summary is the earlier output's tail.
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(reply["output"],
              "Previously attempted command (failed); it was not run again. Exit 3; timed out: false. ran once.txt\n");
    EXPECT_EQ(runsOf(project / "once.txt"), 1u);
    // The command belongs to the earlier run, so it does not appear among this run's commands.
    EXPECT_TRUE(outcome.result->commands.empty());
}

TEST_F(DevelopmentRunCommands, ResultsOfCommandsThatExit) {
    struct Row {
        std::string command;
        int timeout;
        // The complete JSON text, so the order of the keys and the escaping are checked along with
        // the values.
        std::string reply;
        std::string finished;
        std::optional<std::string> failure;
        std::string decision;
    };
    // In the third row a limit of 5 seconds ends a sleep of 60. The reply then shows exit code 124
    // and a time-out, and the failure text speaks of the time-out and not of the code.
    const std::vector<Row> rows{
        {"python3 -c \"print('fine')\"", 30,
         R"({"ok":true,"output":"Command: python3 -c \"print('fine')\"\nExit code: 0\nTimed out: false\nfine\n","truncated":false})",
         "Command exited 0", std::nullopt, "Command python3 -c \"print('fine')\" exited 0; timed out: false."},
        {"python3 -c \"raise SystemExit(2)\"", 30,
         R"({"ok":false,"output":"Command: python3 -c \"raise SystemExit(2)\"\nExit code: 2\nTimed out: false\n","truncated":false})",
         "Command exited 2", "The command exited with status 2.",
         "Command python3 -c \"raise SystemExit(2)\" exited 2; timed out: false."},
        {"python3 -c \"import time; time.sleep(60)\"", 5,
         R"({"ok":false,"output":"Command: python3 -c \"import time; time.sleep(60)\"\nExit code: 124\nTimed out: true\n","truncated":false})",
         "Command timed out", "The command timed out.",
         "Command python3 -c \"import time; time.sleep(60)\" exited 124; timed out: true."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        freshProject();
        auto model = std::make_shared<CommandScriptModel>(
            std::vector<DevelopmentMessage>{callsReply({commandCall("c", row.command, row.timeout)})});
        auto outcome = runTask(model, TessalProjectApprovalMode::fullAccess);
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(model->replyTo("c"), row.reply);
        auto all = events.all();
        auto finished = std::find_if(all.begin(), all.end(), [](const auto& event) {
            return event.kind == DevelopmentEvent::Kind::commandFinished;
        });
        ASSERT_NE(finished, all.end());
        EXPECT_EQ(finished->message, row.finished);
        // The tool end must be the very next event, with nothing between the command's end and it.
        auto done = std::next(finished);
        ASSERT_NE(done, all.end());
        EXPECT_EQ(done->kind, DevelopmentEvent::Kind::toolFinished);
        EXPECT_EQ(done->failure, row.failure);
        EXPECT_EQ(done->message, row.failure ? "Tool could not complete" : "run_command finished");
        ASSERT_EQ(outcome.result->commands.size(), 1u);
        auto task = onlyTask();
        ASSERT_TRUE(task);
        EXPECT_TRUE(holdsDecision(*task, row.decision));
        ASSERT_EQ(task->progress.integrations.size(), 1u);
        // These commands leave a record whether they succeed or fail; just the status differs, and
        // the time-out counts as failed.
        EXPECT_EQ(task->progress.integrations.front().status, row.failure
                                                                  ? TessalDevelopmentIntegrationStatus::failed
                                                                  : TessalDevelopmentIntegrationStatus::succeeded);
    }
}

TEST_F(DevelopmentRunCommands, LongOutputIsCutInTheReplyButWholeInTheEventAndTheRecordKeepsItsTail) {
    auto model = std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{
        callsReply({commandCall("big", "python3 -c \"import sys; sys.stdout.write('y' * 400000)\"")})});
    auto outcome = runTask(model, TessalProjectApprovalMode::fullAccess);
    ASSERT_FALSE(outcome.error);
    ASSERT_EQ(outcome.result->commands.size(), 1u);
    const auto& kept = outcome.result->commands.front().output;
    // Asks for more than 60000 bytes and not for the full 400000. The checks further down compare
    // with this kept text, whatever its length.
    EXPECT_GT(kept.size(), 60000u);

    auto reply = model->replyTo("big");
    ASSERT_TRUE(reply);
    // The limit of 4000 applies to the whole JSON text, wrapper included, and the shortened reply
    // must still parse.
    EXPECT_LE(reply->size(), 4000u);
    auto parsed = nlohmann::json::parse(*reply);
    EXPECT_EQ(parsed["truncated"], true);
    EXPECT_EQ(parsed["output"].get<std::string>().rfind("Command: python3 -c", 0), 0u);

    std::string streamed;
    std::optional<std::string> finishedContent;
    for (const auto& event : events.all()) {
        // The pieces joined in order have to give the same text as the finished event and the
        // result, so no output may be lost or sent twice.
        if (event.kind == DevelopmentEvent::Kind::commandOutput) streamed += *event.content;
        if (event.kind == DevelopmentEvent::Kind::commandFinished) finishedContent = event.content;
    }
    EXPECT_EQ(finishedContent, kept);
    EXPECT_EQ(streamed, kept);

    auto task = onlyTask();
    ASSERT_TRUE(task);
    ASSERT_EQ(task->progress.integrations.size(), 1u);
    // 800 bytes of output follow the fixed opening of the summary, although the reply to the model
    // was cut in another way and keeps its beginning.
    EXPECT_EQ(task->progress.integrations.front().summary, "Exit 0; timed out: false. " + std::string(800, 'y'));
}

TEST_F(DevelopmentRunCommands, GitInspectionOutsideARepositoryIsNotedAndNotRepeated) {
    auto model = std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{
        callsReply({commandCall("status", "git status")}), callsReply({commandCall("log", "git log")})});
    // No approval handler is given, so a review would end in a decline. That git status runs shows
    // that inspecting a repository needs none in this mode.
    auto outcome = runTask(model, TessalProjectApprovalMode::approveForMe);
    ASSERT_FALSE(outcome.error);
    // The expected texts come from the git context type itself, so this test checks where they
    // appear and not how they are worded.
    TessalDevelopmentGitContext known;
    known.repositoryUnavailable = true;
    const auto guidance = *known.guidance();

    auto status = parsedReply(model->replyTo("status"));
    EXPECT_EQ(status["ok"], false);
    const auto output = status["output"].get<std::string>();
    // The guidance must close the output after an empty line; the 2 stands for the two newlines.
    // Without the size check a shorter output would make the unsigned subtraction wrap around.
    ASSERT_GE(output.size(), guidance.size() + 2);
    EXPECT_EQ(output.substr(output.size() - guidance.size() - 2), "\n\n" + guidance);

    auto log = parsedReply(model->replyTo("log"));
    EXPECT_EQ(log["ok"], false);
    // The second call is answered from what the first one found out: git log gets the skip reason
    // and no process is started for it.
    EXPECT_EQ(log["output"], *known.skipReason("git log"));
    EXPECT_EQ(countOf(events.all(), DevelopmentEvent::Kind::commandStarted), 1u);
    EXPECT_EQ(outcome.result->commands.size(), 1u);

    auto task = onlyTask();
    ASSERT_TRUE(task);
    EXPECT_TRUE(holdsDecision(*task, guidance));
    EXPECT_TRUE(holdsDecision(*task, "Command git status exited 128; timed out: false."));
    // The exit code 128 is kept as a decision only. An inspection leaves no outside-action record,
    // even when it fails.
    EXPECT_TRUE(task->progress.integrations.empty());
}

TEST_F(DevelopmentRunCommands, ACheckpointThatCannotBeWrittenAfterACommandEndsTheRunUnanswered) {
    auto model = std::make_shared<CommandScriptModel>(
        std::vector<DevelopmentMessage>{callsReply({commandCall("c", "python3 -c \"print('out')\"")})});
    DevelopmentRunParameters parameters;
    const auto folder = workspace->taskStateDirectoryURL();
    // Atomic because events can arrive from the run's thread and the command runner's. exchange
    // returns the old value, so the folder is swapped at the first output event and not again,
    // when the path would already hold the file.
    std::atomic<bool> broken{false};
    parameters.onEvent = [&](const DevelopmentEvent& event) {
        events.add(event);
        // While the command runs, a regular file takes the checkpoint folder's place.
        if (event.kind == DevelopmentEvent::Kind::commandOutput && !broken.exchange(true)) {
            std::filesystem::rename(folder, temp.path() / "aside");
            writeFile(folder, "not a folder");
        }
    };
    auto outcome = runTask(model, TessalProjectApprovalMode::fullAccess, parameters);
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const TessalDevelopmentCheckpointFailure& failure) {
        // Only the opening is compared, since the rest depends on the system's error. It warns
        // against repeating actions because the command did run, though its outcome could not be
        // saved.
        EXPECT_EQ(
            failure.message().rfind("Completed actions must not be repeated. Task progress could not be saved: ", 0),
            0u);
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected error: " << other.what();
    }
    auto all = events.all();
    EXPECT_EQ(countOf(all, DevelopmentEvent::Kind::commandStarted), 1u);
    // The start was announced before the folder was swapped. After the failed save neither the
    // command's end nor the tool's end is sent, and the model is not asked again.
    EXPECT_EQ(countOf(all, DevelopmentEvent::Kind::commandFinished), 0u);
    EXPECT_EQ(countOf(all, DevelopmentEvent::Kind::toolFinished), 0u);
    EXPECT_FALSE(model->replyTo("c"));
}

TEST_F(DevelopmentRunCommands, CancellingARunningCommandKillsItAndKeepsItsStartedRecord) {
    // Needed for the second half of the test, where another run has to continue this task.
    session = TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}};
    // Python holds back output to a pipe, so flush=True is needed for "ready" to arrive before the
    // sleep. The file is written three seconds later, which leaves time for the cancellation.
    const std::string command =
        "python3 -c \"import time; print('ready', flush=True); time.sleep(3); open('late.txt', 'w')\"";
    auto model =
        std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{callsReply({commandCall("c", command)})});
    std::atomic<bool> ready{false};
    DevelopmentRunParameters parameters;
    parameters.onEvent = [&](const DevelopmentEvent& event) {
        events.add(event);
        if (event.kind == DevelopmentEvent::Kind::commandOutput && event.content->find("ready") != std::string::npos)
            ready = true;
    };
    auto running = start(model, TessalProjectApprovalMode::fullAccess, parameters);
    // Waits about 30 seconds at most for the command's own output, so that the cancellation meets
    // a process that is really running and not one about to start.
    for (int i = 0; i < 3000 && !ready; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ready);
    running->worker.cancel();
    // The join has to come before the outcome is read, because the worker writes it without a
    // lock.
    running->worker.join();
    ASSERT_TRUE(running->outcome->error);
    EXPECT_THROW(std::rethrow_exception(running->outcome->error), CancellationError);
    EXPECT_FALSE(running->agent->isRunning());
    EXPECT_EQ(countOf(events.all(), DevelopmentEvent::Kind::commandFinished), 0u);
    // The whole process group went with the run: nothing writes after it.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    // The wait of four seconds is longer than the command's sleep of three, so a process that
    // survived would have made the file by now.
    EXPECT_FALSE(std::filesystem::exists(project / "late.txt"));

    auto task = onlyTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
    ASSERT_EQ(task->progress.integrations.size(), 1u);
    // A record still at started means that the command may have done part of its work, so it
    // counts as attempted from then on.
    EXPECT_EQ(task->progress.integrations.front().status, TessalDevelopmentIntegrationStatus::started);

    // The next run of the task does not start it again.
    auto again =
        std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{callsReply({commandCall("d", command)})});
    ASSERT_FALSE(runTask(again, TessalProjectApprovalMode::fullAccess).error);
    auto reply = parsedReply(again->replyTo("d"));
    // The earlier attempt did not reach succeeded, so the reply made from its record is not ok.
    EXPECT_EQ(reply["ok"], false);
    EXPECT_EQ(
        reply["output"].get<std::string>().rfind("Previously attempted command (started); it was not run again. ", 0),
        0u);
}

// A command the runner refuses before starting it (here: not installed) is a failed
// step that leaves no outside-action record, so it is tried afresh once the cause is gone.
TEST_F(DevelopmentRunCommands, ACommandRefusedBeforeItStartsLeavesNoRecord) {
    // The same command comes twice in separate requests. Both must get the full refusal; had the
    // first left a record, the second would read as previously attempted.
    auto model = std::make_shared<CommandScriptModel>(
        std::vector<DevelopmentMessage>{callsReply({commandCall("m1", "tessal-missing-tool --run")}),
                                        callsReply({commandCall("m2", "tessal-missing-tool --run")})});
    auto outcome = runTask(model, TessalProjectApprovalMode::fullAccess);
    ASSERT_FALSE(outcome.error);
    const std::string refusal = "This executable is not installed locally: tessal-missing-tool";
    for (const char* id : {"m1", "m2"}) {
        auto reply = parsedReply(model->replyTo(id));
        EXPECT_EQ(reply["ok"], false) << id;
        // The reply adds a sentence for the model, while the decision saved in the task holds just
        // the refusal.
        EXPECT_EQ(reply["output"], refusal + " Do not bypass a refused tool or project boundary.") << id;
    }
    // The refusal comes before the start is announced, so the log shows no command start for
    // either call.
    EXPECT_EQ(countOf(events.all(), DevelopmentEvent::Kind::commandStarted), 0u);
    auto task = onlyTask();
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->progress.integrations.empty());
    EXPECT_TRUE(holdsDecision(*task, "run_command did not complete: " + refusal));
    EXPECT_TRUE(outcome.result->commands.empty());
}

TEST_F(DevelopmentRunCommands, CancellingDuringTheReviewStopsTheRunAndALaterAnswerChangesNothing) {
    const std::string command = markerCommand("reviewed.txt");
    auto model =
        std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{callsReply({commandCall("c", command)})});
    std::mutex mutex;
    std::optional<OneShotReply<bool>> pending;
    DevelopmentRunParameters parameters;
    parameters.approveCommand = [&](const CommandApproval&, OneShotReply<bool> reply) {
        std::lock_guard lock(mutex);
        // Stores the reply and leaves it unanswered, which keeps the run waiting in the review
        // until it is cancelled.
        pending.emplace(std::move(reply));
    };
    auto running = start(model, TessalProjectApprovalMode::askForApproval, parameters);
    bool asked = false;
    // The lock is taken after the sleep and released at the end of each round, so the handler gets
    // its chance to store the reply.
    for (int i = 0; i < 3000 && !asked; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(mutex);
        asked = pending.has_value();
    }
    ASSERT_TRUE(asked);
    running->worker.cancel();
    running->worker.join();
    EXPECT_THROW(std::rethrow_exception(running->outcome->error), CancellationError);
    {
        std::lock_guard lock(mutex);
        // The token tells whoever shows the question that it was withdrawn, and a yes given
        // afterwards returns false and starts nothing.
        EXPECT_TRUE(pending->withdrawn().stop_requested());
        EXPECT_FALSE((*pending)(true));
    }
    EXPECT_FALSE(std::filesystem::exists(project / "reviewed.txt"));
    // The run ended inside the call, so no later request carried a reply to it.
    EXPECT_FALSE(model->replyTo("c"));
    auto task = onlyTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
    // Unlike a command cancelled while running, this one was not started, so there is nothing that
    // a later run would have to leave alone.
    EXPECT_TRUE(task->progress.integrations.empty());
}

// The application quits while the review waits: it stops the run's quit first and then
// declines, from its own thread, and the decline starts no further model request.
TEST_F(DevelopmentRunCommands, QuittingDuringTheReviewStartsNoFurtherRequest) {
    // The stop and the decline come from another thread, so their timing against the run varies;
    // twenty rounds give an unlucky order more chances to show.
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE(attempt);
        freshProject();
        auto model = std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{
            callsReply({commandCall("c", markerCommand("reviewed.txt"))}), DevelopmentMessage("assistant", "Done.")});
        std::stop_source quit;
        DevelopmentRunParameters parameters;
        parameters.quit = quit.get_token();
        // Copies of a stop_source share one stop state, so the copy in the detached thread stops
        // the same token that the run received, even if the thread lasts longer than this round.
        parameters.approveCommand = [quit](const CommandApproval&, OneShotReply<bool> reply) {
            std::thread([quit, reply]() mutable {
                // The stop has to come before the answer. The other way round, the run could take
                // the decline as an ordinary tool reply and ask the model again.
                quit.request_stop();
                reply(false);
            }).detach();
        };
        auto outcome = runTask(model, TessalProjectApprovalMode::askForApproval, parameters);
        // The quit token ends the run in the same way as a cancelled worker does, although the
        // worker itself was not cancelled.
        EXPECT_THROW(std::rethrow_exception(outcome.error), CancellationError);
        // The one request is the one that asked for the command. A second would have been answered
        // with "Done." and would show up in this count.
        EXPECT_EQ(model->requests().size(), 1u);
        EXPECT_FALSE(ran("reviewed.txt"));
        auto task = onlyTask();
        ASSERT_TRUE(task);
        EXPECT_EQ(task->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
    }
}

bool carriesVerificationNote(const std::vector<DevelopmentMessage>& request) {
    // Only system messages count, so the same words in a tool reply or in the model's answer are
    // not mistaken for the reminder.
    return std::any_of(request.begin(), request.end(), [](const auto& message) {
        return message.role == "system" &&
               message.content.rfind("Verification still lacks a current successful local build or test.", 0) == 0;
    });
}

// A failing check leaves the task unverified and the finish asks for another; the
// passing one after it counts as progress, ends the reminder and lets the task finish verified.
TEST_F(DevelopmentRunCommands, APassingCheckAfterAFailingOneEndsTheReminder) {
    // Fails on the first run and passes on the second. The file seen.txt is written before the
    // assertion, so the failing run leaves it behind and the next one finds it.
    writeFile(project / "test_second.py",
              "import os, unittest\n\nclass T(unittest.TestCase):\n    def test_second_time(self):\n"
              "        first = not os.path.exists('seen.txt')\n        open('seen.txt', 'a').write('x')\n"
              "        self.assertFalse(first)\n");
    // Each check is followed by a final answer. The first answer comes after a failing check and
    // does not end the run, so the model is asked again; the second comes after a passing check
    // and does.
    auto model = std::make_shared<CommandScriptModel>(std::vector<DevelopmentMessage>{
        callsReply({commandCall("u1", "python3 -m unittest")}), DevelopmentMessage("assistant", "Tests pass."),
        callsReply({commandCall("u2", "python3 -m unittest")}), DevelopmentMessage("assistant", "Tests pass now.")});
    auto outcome = runTask(model, TessalProjectApprovalMode::approveForMe);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(parsedReply(model->replyTo("u1"))["ok"], false);
    EXPECT_EQ(parsedReply(model->replyTo("u2"))["ok"], true);
    auto requests = model->requests();
    ASSERT_EQ(requests.size(), 4u);
    // requests[1] follows the failing check and has no reminder yet. requests[2] follows the
    // answer given too early and carries it. requests[3] follows the passing check, and the
    // reminder is gone from the conversation, not just left unrepeated.
    EXPECT_FALSE(carriesVerificationNote(requests[1]));
    EXPECT_TRUE(carriesVerificationNote(requests[2]));
    EXPECT_FALSE(carriesVerificationNote(requests[3]));
    EXPECT_TRUE(outcome.result->isComplete);
    auto task = onlyTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->lifecycle.status, TessalDevelopmentTaskStatus::completed);
    // Both checks stay in the task in the order they ran, so the earlier failure is not replaced
    // by the later success.
    ASSERT_EQ(task->progress.checks.size(), 2u);
    EXPECT_EQ(task->progress.checks[0].result.exitCode, 1);
    EXPECT_EQ(task->progress.checks[1].result.exitCode, 0);
}

}  // namespace
}  // namespace tessal::test
