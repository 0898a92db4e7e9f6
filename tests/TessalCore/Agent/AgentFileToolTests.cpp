// One batch of tool calls at a time through a development run's dispatch, with a real
// workspace and a real task checkpoint: the reply each call gets, the events, the file
// evidence and the run's change accounting.

#include <gtest/gtest.h>

#include <stop_token>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "Platform/Json.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentRunTestPeer.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"

namespace tessal::test {
namespace {

// Drives a run's stages by hand and sends it batches of tool calls, with real files underneath.
// Starting a run sets it up, composes its messages, opens its rounds and clears the events; after
// that each dispatch returns the tool messages of one batch. The tests compare those replies with
// the events, the file evidence, the change counters and the checkpoint on disk. They also cover
// what ends a batch early, such as cancellation, a failed save or a full evidence list, and what
// the end of a round keeps. A test peer reaches the parts of the run that have no public setter.
const std::string kGoal = "Tidy the project files";

// The run's stages are driven by hand: set-up, then one batch per `dispatch`.
class AgentToolDispatch : public AgentRunTest {
protected:
    // The three stage calls depend on each other and keep this order. The goal is passed for the
    // task and again as the run's text, and the mode and inbox must be set before the run is built
    // from the parameters.
    void start(DevelopmentMode mode = DevelopmentMode::agent, std::shared_ptr<TessalSteeringInbox> inbox = nullptr) {
        agent = makeAgent();
        auto runParameters = parameters(kGoal);
        runParameters.mode = mode;
        runParameters.steeringInbox = std::move(inbox);
        run.reset(new DevelopmentRun(*agent, {.sessionContext = session, .workspace = workspace}, runParameters, kGoal,
                                     kGoal));
        run->setUp();
        run->composeBaseMessages();
        run->openRounds();
        // Set-up sends events of its own. Dropping them here lets the tests compare the event list
        // with exactly what their calls caused.
        events.clear();
    }

    // The tool messages the batch produced, in order.
    std::vector<DevelopmentMessage> dispatch(const std::vector<DevelopmentToolCall>& calls) {
        return run->dispatch(calls);
    }

    // "kind: message" of every event since the last clear.
    std::vector<std::string> eventLines() const {
        std::vector<std::string> lines;
        for (const auto& event : events.events())
            lines.push_back(std::string(toRaw(event.kind)) + ": " + event.message);
        return lines;
    }

    // Answers the status of the first entry for the path, or none when the run has no evidence
    // about it. Paths are compared as plain strings.
    std::optional<TessalDevelopmentFileStatus> evidence(const std::string& path) const {
        for (const auto& file : run->taskState().progress.fileEvidence.files) {
            if (file.path == path) return file.status;
        }
        return std::nullopt;
    }

    std::unique_ptr<DevelopmentAgent> agent;
    std::unique_ptr<DevelopmentRun> run;
};

// The default id suits a batch of one. Batches with several calls pass their own ids, so that each
// reply can be matched to its call.
DevelopmentToolCall call(std::string name, DevelopmentJSONObject arguments, std::string id = "c") {
    return DevelopmentToolCall(std::move(name), std::move(arguments), std::move(id));
}

// Uses the same formatter as the run, so the expectations fix the success flag and the text
// without spelling out the JSON around them.
std::string reply(bool ok, const std::string& output) { return DevelopmentToolReply::toolResponse(ok, output, 4000); }

// Tool errors get this closing sentence added. Answers such as a declined command or a skipped
// call do not, and are compared through the plain form instead.
std::string failed(const std::string& description) {
    return reply(false, description + " Do not bypass a refused tool or project boundary.");
}

// Every row runs in a task of its own and judges its last call by the reply, the events, the
// evidence and the change counters together. Calls before the last one only prepare the ground,
// such as the full read that an edit requires.
TEST_F(AgentToolDispatch, FileToolTable) {
    const std::string cafe = "caf\xC3\xA9";             // precomposed é
    const std::string cafeDecomposed = "cafe\xCC\x81";  // e + combining acute
    struct Row {
        std::string name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<DevelopmentToolCall> calls;  // the last one is judged
        std::string reply;
        std::vector<std::string> events;  // of the last call
        std::string evidencePath;
        // None also where a file was read, or where an edit was refused or changed nothing: only a
        // write that was saved or already matched leaves evidence.
        std::optional<TessalDevelopmentFileStatus> evidence;
        // Counts changes written to disk, so a new text file gives 1 even though it needs no
        // check.
        std::int64_t changeVersion;
        // Whether the change has to be verified, which depends on the extension: x.PY sets it,
        // while Makefile and src/new.txt raise the version and leave it unset.
        bool mark;
    };
    // Sizes in the replies are bytes, not letters. The text for src/new.txt has six characters but
    // é takes two bytes in UTF-8, so it reports 7. After its edit, w.c holds a line of 7 bytes and
    // one of 8, which gives 15. The big file has 2500 bytes, of which the first 2000 are shown
    // before the note about the excerpt.
    const std::vector<Row> rows = {
        {"already matching write",
         {{"a.txt", "same\n"}},
         {call("write_file", {{"path", "a.txt"}, {"content", "same\n"}})},
         reply(true, "Already matches a.txt; no file was rewritten. Continue remaining work."),
         {"toolStarted: Writing a.txt", "toolFinished: write_file finished"},
         "a.txt",
         TessalDevelopmentFileStatus::unchanged,
         0,
         false},
        {"new file",
         {},
         {call("write_file", {{"path", "src/new.txt"}, {"content", "h\xC3\xA9llo\n"}})},
         reply(true, "Saved src/new.txt (7 bytes). The complete diff is available in Changes."),
         {"toolStarted: Writing src/new.txt", "fileChanged: Changed src/new.txt", "toolFinished: write_file finished"},
         "src/new.txt",
         TessalDevelopmentFileStatus::saved,
         1,
         false},
        {"upper-case source extension",
         {},
         {call("write_file", {{"path", "x.PY"}, {"content", "print(1)\n"}})},
         reply(true, "Saved x.PY (9 bytes). The complete diff is available in Changes."),
         {"toolStarted: Writing x.PY", "fileChanged: Changed x.PY", "toolFinished: write_file finished"},
         "x.PY",
         TessalDevelopmentFileStatus::saved,
         1,
         true},
        {"no extension",
         {},
         {call("write_file", {{"path", "Makefile"}, {"content", "all:\n"}})},
         reply(true, "Saved Makefile (5 bytes). The complete diff is available in Changes."),
         {"toolStarted: Writing Makefile", "fileChanged: Changed Makefile", "toolFinished: write_file finished"},
         "Makefile",
         TessalDevelopmentFileStatus::saved,
         1,
         false},
        {"edit of the whole file's bytes",
         {{"w.c", "int a;\nint b;\n"}},
         {call("read_file", {{"path", "w.c"}}, "r"),
          call("edit_file", {{"path", "w.c"}, {"old_text", "int b;"}, {"new_text", "long b;"}})},
         reply(true, "Edited w.c (15 bytes). The complete diff is available in Changes."),
         {"toolStarted: Editing w.c", "fileChanged: Edited w.c", "toolFinished: edit_file finished"},
         "w.c",
         TessalDevelopmentFileStatus::saved,
         1,
         true},
        {"NFC-equal edit",
         {{"name.txt", cafe + "\n"}},
         {call("read_file", {{"path", "name.txt"}}, "r"),
          call("edit_file", {{"path", "name.txt"}, {"old_text", cafe}, {"new_text", cafeDecomposed}})},
         reply(true, "The replacement is unchanged; no file was modified. Continue remaining work."),
         {"toolStarted: Editing name.txt", "toolFinished: edit_file finished"},
         "name.txt",
         std::nullopt,
         0,
         false},
        {"text that matches twice",
         {{"twice.c", "x;\nx;\n"}},
         {call("read_file", {{"path", "twice.c"}}, "r"),
          call("edit_file", {{"path", "twice.c"}, {"old_text", "x;"}, {"new_text", "y;"}})},
         failed("The old text must match exactly once. Include more surrounding source lines."),
         {"toolStarted: Editing twice.c", "toolFinished: Tool could not complete"},
         "twice.c",
         std::nullopt,
         0,
         false},
        {"a file over 2000 bytes is read as an excerpt",
         {{"big.txt", std::string(2500, 'b')}},
         {call("read_file", {{"path", "big.txt"}})},
         reply(true, std::string(2000, 'b') + "\n[Excerpt truncated. Read the full file before replacing it.]"),
         {"toolStarted: Reading big.txt", "toolFinished: read_file finished"},
         "big.txt",
         std::nullopt,
         0,
         false},
        {"listing",
         {{"a.txt", "abc"}, {"b/c.md", ""}},
         {call("list_files", {})},
         reply(true, "a.txt (3 bytes)\nb/c.md (0 bytes)"),
         {"toolStarted: Listing project files", "toolFinished: list_files finished"},
         "a.txt",
         std::nullopt,
         0,
         false},
        {"search without matches",
         {{"a.txt", "abc"}},
         {call("search", {{"query", "zzz"}})},
         reply(true, "No matches in the bounded project search."),
         {"toolStarted: Searching the project", "toolFinished: search finished"},
         "a.txt",
         std::nullopt,
         0,
         false},
        // No approval handler: a command that needs review is declined, and nothing runs.
        {"a command without an approval handler",
         {},
         {call("run_command", {{"command", "make"}})},
         reply(false, "The user declined this command. Do not bypass the decision with another launcher or wrapper."),
         {"toolStarted: Preparing a local command", "status: Command needs your review",
          "toolFinished: Tool could not complete"},
         "Makefile",
         std::nullopt,
         0,
         false},
        {"a workspace refusal",
         {{"kept.txt", "old\n"}},
         {call("write_file", {{"path", "kept.txt"}, {"content", "new\n"}})},
         failed("Read the complete current file before editing. It may have changed since the previous read: kept.txt"),
         {"toolStarted: Writing kept.txt", "toolFinished: Tool could not complete"},
         "kept.txt",
         std::nullopt,
         0,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& [path, content] : row.files) write(path, content);
        // A new session gives each row an empty checkpoint, so the evidence and the change version
        // start from nothing.
        session = TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}};
        start();
        std::vector<DevelopmentMessage> replies = dispatch(row.calls);
        ASSERT_EQ(replies.size(), row.calls.size());
        EXPECT_EQ(replies.back().content, row.reply);
        EXPECT_EQ(replies.back().toolName, row.calls.back().name());
        EXPECT_EQ(replies.back().toolCallID, row.calls.back().id);
        std::vector<std::string> lines = eventLines();
        // A batch with a preparing read also emits that read's events, and only the last call is
        // judged. The edit of w.c produces two events for the read and three of its own, and the
        // last three are compared. Taking the smaller count keeps the start from falling before
        // the list; a list that is too short then fails on its length.
        const std::size_t tail = std::min(lines.size(), row.events.size());
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(tail), lines.end()), row.events);
        EXPECT_EQ(evidence(row.evidencePath), row.evidence);
        EXPECT_EQ(run->verificationState().changeVersion, row.changeVersion);
        EXPECT_EQ(run->verificationState().unverifiedChanges, row.mark);
        // What the run holds is what is on disk.
        EXPECT_EQ(checkpoint(), run->taskState());
        // The project folder is shared by all rows, and the listing row expects exactly its own
        // two files, so whatever a row put there has to go.
        for (const auto& [path, content] : row.files) std::filesystem::remove(project / path);
        for (const auto& call : row.calls) {
            // Also removes files that the call itself created, such as Makefile. For a path that
            // was already removed above, this does nothing.
            if (call.name() == "write_file")
                std::filesystem::remove(project / *call.arguments().at("path").stringValue());
        }
    }
    // A name whose only dot is its first character has no extension (hidden names never
    // reach the mark, as the workspace refuses them).
    EXPECT_FALSE(DevelopmentAgent::requiresVerification("src/.py"));
    // The text after the last dot decides, and upper case counts as lower case, so "a.b.PY" is
    // treated as Python source.
    EXPECT_TRUE(DevelopmentAgent::requiresVerification("src/a.b.PY"));
}

TEST_F(AgentToolDispatch, PlanModeOnlyReads) {
    write("a.txt", "abc");
    start(DevelopmentMode::plan);
    // One batch mixes an allowed read with three refused calls, which shows that a refusal does
    // not stop the calls around it. The third call breaks two rules at once, a path outside the
    // project and a write in Plan mode, and its reply tells which is checked first.
    const auto replies = dispatch({call("read_file", {{"path", "a.txt"}}, "1"),
                                   call("write_file", {{"path", "a.txt"}, {"content", "x"}}, "2"),
                                   call("write_file", {{"path", "/abs"}, {"content", "x"}}, "3"),
                                   call("run_command", {{"command", "make"}}, "4")});
    const std::string planMode =
        "The development tool request could not be used. Plan mode is read-only. Editing "
        "files and executing commands are unavailable.";
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0].content, reply(true, "abc"));
    EXPECT_EQ(replies[1].content, failed(planMode));
    // Decoding comes first.
    EXPECT_EQ(replies[2].content, failed("The development tool request could not be used. Paths must stay inside the "
                                         "selected project and exclude secrets."));
    EXPECT_EQ(replies[3].content, failed(planMode));
    // Refused calls have a finish but no start: they are turned away before any work is announced.
    EXPECT_EQ(eventLines(), (std::vector<std::string>{"toolStarted: Reading a.txt", "toolFinished: read_file finished",
                                                      "toolFinished: Tool could not complete",
                                                      "toolFinished: Tool could not complete",
                                                      "toolFinished: Tool could not complete"}));
    EXPECT_EQ(read("a.txt"), "abc");
}

// A tool that Plan mode left out answers its owner's sentence for Plan mode, where it has
// one; and a tool without one, as any tool that is not there.
TEST_F(AgentToolDispatch, PlanModeSaysWhyItLeftAToolOut) {
    DevelopmentExternalTool deploy("deploy", "Deploys the site.", {}, false);
    // Set for one tool and left empty for the other, so the two replies below differ only by this
    // sentence.
    deploy.planModeRefusal = "Plan mode can look at the site but cannot deploy it.";
    const DevelopmentExternalTool publish("publish", "Publishes a post.", {}, false);
    agent = makeAgent();
    auto runParameters = parameters(kGoal);
    runParameters.mode = DevelopmentMode::plan;
    runParameters.externalTools = {deploy, publish};
    // Built directly because start() takes no external tools. The stages that follow are the same
    // and keep the same order.
    run.reset(
        new DevelopmentRun(*agent, {.sessionContext = session, .workspace = workspace}, runParameters, kGoal, kGoal));
    run->setUp();
    run->composeBaseMessages();
    run->openRounds();
    const auto replies = dispatch({call("deploy", {}, "1"), call("publish", {}, "2")});
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].content, failed("The development tool request could not be used. Plan mode can look at the "
                                         "site but cannot deploy it."));
    EXPECT_EQ(replies[1].content,
              failed("The development tool request could not be used. This tool is not available."));
}

// Two failing reads come before a listing that works. The listing's reply shows that the batch
// went on, and the overlong path shows which of the places that keep the error shorten it.
TEST_F(AgentToolDispatch, FailuresAreReportedAndTheBatchGoesOn) {
    // Three components of 200 letters: the description has 627 characters.
    const std::string longPath = std::string(200, 'p') + "/" + std::string(200, 'q') + "/" + std::string(200, 'r');
    start();
    const auto replies = dispatch({call("read_file", {{"path", longPath}}, "1"),
                                   call("read_file", {{"path", "missing.txt"}}, "2"), call("list_files", {}, "3")});
    ASSERT_EQ(replies.size(), 3u);
    const std::string longDescription = "The file does not exist: " + longPath;
    EXPECT_EQ(replies[0].content, failed(longDescription));
    // The model gets the description whole, with the closing sentence after it.
    EXPECT_EQ(json::parse(replies[0].content).at("output").get<std::string>(),
              longDescription + " Do not bypass a refused tool or project boundary.");
    EXPECT_EQ(replies[1].content, failed("The file does not exist: missing.txt"));
    // The project is empty here, so the listing succeeds with an empty output. That is not a
    // failure and leaves no decision.
    EXPECT_EQ(replies[2].content, reply(true, ""));

    const auto recorded = events.events();
    std::vector<std::string> failures;
    for (const auto& event : recorded) {
        if (event.failure) failures.push_back(*event.failure);
    }
    EXPECT_EQ(failures,
              (std::vector<std::string>{longDescription.substr(0, 500), "The file does not exist: missing.txt"}));
    const auto decisions = checkpoint()->progress.context.decisions;
    ASSERT_EQ(decisions.size(), 2u);
    // The limit applies to the description alone. The words naming the tool come on top, so the
    // stored decision is longer than 500 characters.
    EXPECT_EQ(decisions[0], "read_file did not complete: " + longDescription.substr(0, 500));
    EXPECT_EQ(decisions[1], "read_file did not complete: The file does not exist: missing.txt");
}

// The write reaches the disk and then its history can't be saved, so the call is reported as
// failed although the file has changed. The change accounting must follow the disk and not the
// reply.
TEST_F(AgentToolDispatch, AChangeWrittenWithoutItsHistoryStillCounts) {
    start();
    std::filesystem::remove_all(workspace->journalURL());
    // Leaves a folder with something in it where the journal belongs, so the history can't be put
    // there. It is done after start, when the workspace has already been opened.
    std::filesystem::create_directories(workspace->journalURL() / "blocker");
    const auto replies = dispatch({call("write_file", {{"path", "src/tool.py"}, {"content", "print(2)\n"}})});
    ASSERT_EQ(replies.size(), 1u);
    // The message goes on with a reason from the system, so only its fixed opening is compared.
    const std::string output = json::parse(replies[0].content).at("output").get<std::string>();
    EXPECT_TRUE(output.starts_with("The file was written, but its change history could not be saved: ")) << output;
    EXPECT_EQ(read("src/tool.py"), "print(2)\n");
    // A later finish must not count an earlier check as covering this change.
    EXPECT_EQ(run->verificationState().changeVersion, 1);
    EXPECT_TRUE(run->verificationState().unverifiedChanges);
    // The evidence and the counter part ways here: the change is counted, but no saved status is
    // claimed for the file, and no event says that it changed.
    EXPECT_EQ(evidence("src/tool.py"), std::nullopt);
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"toolStarted: Writing src/tool.py", "toolFinished: Tool could not complete"}));
}

TEST_F(AgentToolDispatch, CancellationDuringACallStopsTheRun) {
    start();
    std::stop_source stop;
    // The user stops the run as soon as the write is announced.
    auto recordAndStop = events.handler();
    // The stop is requested in the middle of the dispatch, after the start of the write was
    // announced and before the file is touched. The next check of the token has to catch it.
    DevelopmentRunTestPeer(*run).setEventHandler([&](const DevelopmentEvent& event) {
        recordAndStop(event);
        if (event.kind == DevelopmentEvent::Kind::toolStarted) stop.request_stop();
    });
    bool cancelled = false;
    task::withStopToken(stop.get_token(), [&] {
        try {
            dispatch({call("write_file", {{"path", "w.txt"}, {"content", "x"}})});
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(exists("w.txt"));
    // The round holds the assistant message and no tool reply, so the call that was cancelled is
    // left unanswered.
    EXPECT_EQ(run->round().size(), 1u);
    EXPECT_EQ(eventLines(), std::vector<std::string>{"toolStarted: Writing w.txt"});
}

// The same stop as for a write, raised at the start of a listing. The first listing still
// completes, and the second is never announced because the check before each call ends the run.
TEST_F(AgentToolDispatch, ListingHasNoCancellationCheckOfItsOwn) {
    start();
    std::stop_source stop;
    auto record = events.handler();
    DevelopmentRunTestPeer(*run).setEventHandler([&](const DevelopmentEvent& event) {
        record(event);
        if (event.kind == DevelopmentEvent::Kind::toolStarted) stop.request_stop();
    });
    bool cancelled = false;
    task::withStopToken(stop.get_token(), [&] {
        try {
            // Two identical calls are needed: with a single one, the listing would be answered and
            // there would be no later call whose check could notice the stop.
            dispatch({call("list_files", {}, "1"), call("list_files", {}, "2")});
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // The listing is answered; the next call's check stops the run.
    EXPECT_TRUE(cancelled);
    // The assistant message and the first listing's reply. The second call adds neither a reply
    // nor an event.
    EXPECT_EQ(run->round().size(), 2u);
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"toolStarted: Listing project files", "toolFinished: list_files finished"}));
}

TEST_F(AgentToolDispatch, CheckpointFailuresEndTheRun) {
    start();
    // A regular file where the task's checkpoint folder goes.
    const auto folder = run->progress().store.directoryURL();
    // The folder is replaced after start has saved into it, so the set-up succeeds and the first
    // save that fails is the one belonging to the write.
    std::filesystem::remove_all(folder);
    writeFile(folder, "not a folder");
    // The file is written first and the checkpoint saved after it. The failure therefore comes too
    // late to undo the write, and it ends the run instead of being handed to the model as a tool
    // error.
    EXPECT_THROW(dispatch({call("write_file", {{"path", "w.txt"}, {"content", "x"}})}),
                 TessalDevelopmentCheckpointFailure);
    // The file stays written; the call gets no reply.
    EXPECT_EQ(read("w.txt"), "x");
    EXPECT_EQ(run->round().size(), 1u);
    EXPECT_EQ(eventLines(), std::vector<std::string>{"toolStarted: Writing w.txt"});
}

// The limit is on different paths and not on writes. A full list still accepts a path that it
// already holds, while a new one is stopped before its file is created.
TEST_F(AgentToolDispatch, TheFileEvidenceAllowanceEndsTheRunBeforeAnyWrite) {
    write("kept.txt", "k");
    start();
    // A reference into the run's own task, so the entries added below are what the next dispatch
    // sees.
    auto& files = DevelopmentRunTestPeer(*run).task().progress.fileEvidence.files;
    // These 255 entries and the one for kept.txt fill the list to 256. No files exist for the 255;
    // the limit looks only at the entries.
    for (int index = 0; index < 255; ++index) {
        files.push_back({"f" + std::to_string(index) + ".txt", TessalDevelopmentFileProgress::hash("x"),
                         TessalDevelopmentFileStatus::saved, Date::now()});
    }
    files.push_back(
        {"kept.txt", TessalDevelopmentFileProgress::hash("k"), TessalDevelopmentFileStatus::saved, Date::now()});
    // Saves the entries too, so that memory and checkpoint agree before the first dispatch.
    DevelopmentRunTestPeer(*run).saveProgress();
    // A path already in the evidence proceeds.
    auto replies = dispatch({call("write_file", {{"path", "kept.txt"}, {"content", "k"}})});
    EXPECT_EQ(replies.at(0).content,
              reply(true, "Already matches kept.txt; no file was rewritten. Continue remaining work."));
    // The 257th path ends the run.
    try {
        dispatch({call("write_file", {{"path", "new.txt"}, {"content", "n"}})});
        ADD_FAILURE() << "the write was answered";
    } catch (const TessalDevelopmentCheckpointFailure& failure) {
        EXPECT_EQ(failure.detail(), "The saved file-evidence allowance is exhausted.");
    }
    // The allowance is checked before the write. Otherwise a file would exist that the task has no
    // evidence of.
    EXPECT_FALSE(exists("new.txt"));
}

// Some batches are answered as a whole or in part by rules about the batch, before the tools are
// looked at. Such answers must not count as outcomes of the tools, or the run would take them for
// repeated attempts without progress.
TEST_F(AgentToolDispatch, BatchRulesAnswerWithoutTheRunControl) {
    const std::string alone = "Call a move, rename or Trash tool alone, then inspect the resulting file layout.";
    const std::string planFirst =
        "Not executed: save the plan first, then reconsider this action using the saved stages.";
    const std::string steering =
        "Not executed: the user supplied new guidance. Reconsider this action using the latest update.";
    struct Row {
        std::string name;
        std::vector<DevelopmentToolCall> calls;
        bool steeringFirst;
        // One reply for each call, in the order of the calls, including the calls that were never
        // executed.
        std::vector<std::string> replies;
        std::vector<std::string> events;
    };
    // The first row refuses the harmless read as well, because a move may not share its batch. In
    // the second, guidance that is already waiting skips both calls without an event. In the
    // third, the plan has no steps and fails, and the write behind it is still held back, since no
    // plan was saved.
    const std::vector<Row> rows = {
        {"move with read",
         {call("move_item", {}, "1"), call("read_file", {{"path", "a.txt"}}, "2")},
         false,
         {reply(false, alone), reply(false, alone)},
         {"toolFinished: Tool could not complete", "toolFinished: Tool could not complete"}},
        {"steering before the first call",
         {call("read_file", {{"path", "a.txt"}}, "1"), call("list_files", {}, "2")},
         true,
         {reply(false, steering), reply(false, steering)},
         {}},
        {"plan first",
         {call("update_plan", {}, "1"), call("write_file", {{"path", "a.txt"}, {"content", "x"}}, "2")},
         false,
         {failed("The development tool request could not be used. Provide one to twelve distinct plan steps with "
                 "pending, in_progress, or completed status; at most one may be in progress."),
          reply(false, planFirst)},
         {"toolFinished: Tool could not complete"}},
    };
    write("a.txt", "abc");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session = TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}};
        auto inbox = std::make_shared<TessalSteeringInbox>();
        if (row.steeringFirst) inbox->append(TessalSteeringMessage(Uuid::random(), "Use the other file"));
        start(DevelopmentMode::agent, inbox);
        // A copy taken before the batch, so that the comparison below finds changes made by this
        // dispatch and not by the set-up.
        const auto before = run->control();
        const auto replies = dispatch(row.calls);
        std::vector<std::string> contents;
        for (const auto& message : replies) contents.push_back(message.content);
        EXPECT_EQ(contents, row.replies);
        EXPECT_EQ(eventLines(), row.events);
        if (row.name != "plan first") {
            // Outcome keys, repeated tools and the progress version together show whether the run
            // control observed anything. All three must be untouched when the batch rules gave the
            // answers.
            EXPECT_EQ(run->control().outcomeKeys, before.outcomeKeys);
            EXPECT_EQ(run->control().repeatedTools, before.repeatedTools);
            EXPECT_EQ(run->control().progressVersion, before.progressVersion);
        } else {
            // Only the failed plan call was observed.
            EXPECT_EQ(run->control().repeatedTools, std::vector<std::string>{"update_plan"});
        }
        EXPECT_EQ(run->pendingGuidance().size(), row.steeringFirst ? 1u : 0u);
        // No row may reach the file: the write in the third row would have left "x" here.
        EXPECT_EQ(read("a.txt"), "abc");
    }
}

TEST_F(AgentToolDispatch, ExternalNamesMatchOnlyToolsThisRunOffered) {
    const DevelopmentExternalTool deploy("deploy", "Deploys the site.", {}, false);
    const DevelopmentExternalTool lookup("lookup", "Looks a word up.", {}, true);
    // The same two tools are given to both kinds of run. The last argument of each tool marks
    // whether it only reads, and this decides what Plan mode offers.
    for (DevelopmentMode mode : {DevelopmentMode::agent, DevelopmentMode::plan}) {
        SCOPED_TRACE(toRaw(mode));
        session = TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}};
        agent = makeAgent();
        auto runParameters = parameters(kGoal);
        runParameters.mode = mode;
        runParameters.externalTools = {deploy, lookup};
        run.reset(new DevelopmentRun(*agent, {.sessionContext = session, .workspace = workspace}, runParameters, kGoal,
                                     kGoal));
        // Set-up alone settles which tools are offered, so the later stages are not needed for
        // these lookups.
        run->setUp();
        // Plan mode did not offer the tool that changes things, so its name is no external tool.
        EXPECT_EQ(run->offeredExternalTool("deploy") != nullptr, mode == DevelopmentMode::agent);
        EXPECT_NE(run->offeredExternalTool("lookup"), nullptr);
        // A tool of the run itself is not found under the external ones, even in the mode where it
        // can be called.
        EXPECT_EQ(run->offeredExternalTool("move_item"), nullptr);
    }
}

// Measures a real round and then sets the budget to its exact size, or to one byte less. An exact
// fit is kept as it is, and a single byte too many has the round compacted.
TEST_F(AgentToolDispatch, RoundEndKeepsARoundThatFitsTheWorkingBudget) {
    write("a.txt", "abc");
    for (std::size_t over : {0u, 1u}) {
        SCOPED_TRACE(over);
        session = TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}};
        start();
        dispatch({call("read_file", {{"path", "a.txt"}})});
        // The budget covers the messages that come before the round as well as the round itself,
        // so both are measured together, as text bytes.
        std::vector<DevelopmentMessage> measured = run->checkpointBase();
        measured.insert(measured.end(), run->round().begin(), run->round().end());
        const std::size_t bytes = TessalDevelopmentImageContext::textMessageBytes(measured);
        // The first number is the one under test: with 0 over it equals the measured size, with 1
        // over it falls one byte short. The second is twice the size in both passes and is never
        // reached.
        DevelopmentRunTestPeer(*run).setMessageBudget(TessalDevelopmentMessageBudget(bytes - over, bytes * 2));
        // A copy, because the comparison needs the messages as they were before the round was
        // closed.
        const auto round = run->round();
        const std::size_t before = run->exchangeHistory().size();
        EXPECT_FALSE(run->endRound());
        ASSERT_EQ(run->exchangeHistory().size(), before + 1);
        const auto expected =
            over == 0 ? round : TessalDevelopmentExchangeCompactor::compact(DevelopmentExchange(round)).messages;
        EXPECT_EQ(run->exchangeHistory().back().messages, expected);
        // Makes sure that compacting does alter this round. If it did not, both passes would
        // expect the same messages and the test would prove nothing.
        EXPECT_NE(round, TessalDevelopmentExchangeCompactor::compact(DevelopmentExchange(round)).messages);
    }
}

}  // namespace
}  // namespace tessal::test
