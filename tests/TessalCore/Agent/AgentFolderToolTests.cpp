// create_folder and open_project_folder through a run's dispatch, with real folders in
// a temporary tree: the guards, the approvals answered from another thread, the last
// look for steering, the creation, and moving the conversation to another project.

#include <gtest/gtest.h>

#include "Platform/Task.h"
#include "TessalCore/Agent/AgentFolderTestSupport.h"

namespace tessal::test {
namespace {

using Mode = TessalProjectApprovalMode;

constexpr const char* kActive = ". This is the active project. File paths and commands start here.";
constexpr const char* kCurrent = ". Continue in the current project.";
constexpr const char* kMoveOnce =
    "Move the conversation once, before editing files, running commands or external actions.";

class AgentFolderTools : public FolderRunTest {
protected:
    void SetUp() override {
        FolderRunTest::SetUp();
        outside = std::filesystem::canonical(temp.path()) / "outside";
        site = std::filesystem::canonical(temp.path()) / "site";
        std::filesystem::create_directories(outside);
        std::filesystem::create_directories(site);
        root = workspace->rootURL();
    }

    DevelopmentToolCall createCall(const std::string& path, std::optional<bool> open = std::nullopt) {
        DevelopmentJSONObject arguments{{"path", path}};
        if (open) arguments["open_as_project"] = *open;
        return toolCall("create_folder", std::move(arguments));
    }
    DevelopmentToolCall openCall(const std::string& path) { return toolCall("open_project_folder", {{"path", path}}); }

    std::filesystem::path outside;
    std::filesystem::path site;
    std::filesystem::path root;
};

TEST_F(AgentFolderTools, InsideOrOutsideByModeByAccessByAnswer) {
    struct Row {
        std::string name;
        std::string path;  // relative to the project, or under the outside folder when it starts with "/"
        Mode mode;
        bool access;
        bool answer;
        bool steeringDuringReview;
        // The reply's output, or the refusal's sentence.
        bool ok;
        std::string text;
        std::vector<std::string> events;
        std::size_t questions;
        bool created;
        bool declined;
    };
    const Row rows[] = {
        {"inside: created without a question",
         "build/out",
         Mode::askForApproval,
         true,
         true,
         false,
         true,
         "Created folder at {dest}" + std::string(kCurrent),
         {"toolStarted: Creating folder (create_folder, {dest})",
          "toolFinished: Folder is ready (create_folder, {dest})"},
         0,
         true,
         false},
        {"inside without folder access: still created",
         "build/out",
         Mode::askForApproval,
         false,
         true,
         false,
         true,
         "Created folder at {dest}" + std::string(kCurrent),
         {"toolStarted: Creating folder (create_folder, {dest})",
          "toolFinished: Folder is ready (create_folder, {dest})"},
         0,
         true,
         false},
        {"outside, asked and approved",
         "/made",
         Mode::askForApproval,
         true,
         true,
         false,
         true,
         "Created folder at {dest}" + std::string(kCurrent),
         {"toolStarted: Creating folder (create_folder, {dest})",
          "toolFinished: Folder is ready (create_folder, {dest})"},
         1,
         true,
         false},
        {"outside under approveForMe, declined",
         "/made",
         Mode::approveForMe,
         true,
         false,
         false,
         false,
         "Folder creation was declined. No folder was created.",
         {"toolFinished: Tool could not complete (create_folder, )"},
         1,
         false,
         true},
        {"outside under full access: nobody is asked",
         "/made",
         Mode::fullAccess,
         true,
         true,
         false,
         true,
         "Created folder at {dest}" + std::string(kCurrent),
         {"toolStarted: Creating folder (create_folder, {dest})",
          "toolFinished: Folder is ready (create_folder, {dest})"},
         0,
         true,
         false},
        {"outside without folder access",
         "/made",
         Mode::fullAccess,
         false,
         true,
         false,
         false,
         "Folder creation outside this project is unavailable in this run.",
         {"toolFinished: Tool could not complete (create_folder, )"},
         0,
         false,
         false},
        {"steering during the approval: nothing created",
         "/made",
         Mode::askForApproval,
         true,
         true,
         true,
         false,
         "Not executed: the user supplied new guidance. Reconsider this action using the latest update.",
         {},
         1,
         false,
         false},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(project / "build");
        std::filesystem::remove_all(outside / "made");
        auto steering = std::make_shared<TessalSteeringInbox>();
        reviewer.answer = row.answer;
        reviewer.beforeAnswer = nullptr;
        if (row.steeringDuringReview) {
            reviewer.beforeAnswer = [steering] {
                steering->append(TessalSteeringMessage(Uuid::random(), "Put it in the project instead."));
            };
        }
        const std::size_t askedBefore = reviewer.questions().size();
        start({.approval = row.mode, .folders = row.access, .inbox = steering});

        const bool isOutside = row.path.starts_with("/");
        const std::filesystem::path destination = isOutside ? outside / row.path.substr(1) : root / row.path;
        const std::string argument = isOutside ? destination.string() : row.path;
        auto fill = [&](std::string text) {
            for (auto at = text.find("{dest}"); at != std::string::npos; at = text.find("{dest}"))
                text.replace(at, 6, destination.string());
            return text;
        };
        std::vector<std::string> expectedEvents;
        for (const auto& line : row.events) expectedEvents.push_back(fill(line));
        const std::string expected = row.ok                     ? answered(true, fill(row.text))
                                     : row.steeringDuringReview ? answered(false, row.text)
                                                                : refused(row.text);

        EXPECT_EQ(answer(createCall(argument)), expected);
        EXPECT_EQ(eventLines(), expectedEvents);
        EXPECT_EQ(reviewer.questions().size() - askedBefore, row.questions);
        if (row.questions == 1) {
            EXPECT_EQ(reviewer.approvals().back().command, destination.string());
            EXPECT_EQ(reviewer.approvals().back().action, TessalDevelopmentApprovalAction::createFolder);
        }
        EXPECT_EQ(std::filesystem::is_directory(destination), row.created);
        EXPECT_EQ(run->declinedFolders().contains(destination.string()), row.declined);
        EXPECT_EQ(run->control().madeProgress, row.created);
        if (row.ok) {
            EXPECT_EQ(run->taskState().progress.context.decisions.back(),
                      "Folder available at " + destination.string());
        }
        run.reset();
        agent.reset();
    }
}

TEST_F(AgentFolderTools, AnExistingFolderIsConfirmedWithoutProgress) {
    start();
    const std::string path = (root / "build").string();
    // A creation is progress of its own; a confirmation counts only as a new reply.
    auto version = run->control().progressVersion;
    EXPECT_EQ(answer(createCall("build")), answered(true, "Created folder at " + path + kCurrent));
    EXPECT_EQ(run->control().progressVersion, version + 2);
    version = run->control().progressVersion;
    EXPECT_EQ(answer(createCall("build")), answered(true, "Folder already exists at " + path + kCurrent));
    EXPECT_EQ(run->control().progressVersion, version + 1);
}

TEST_F(AgentFolderTools, RefusalsBeforeAnyQuestion) {
    std::filesystem::create_symlink(outside, project / "linked");
    struct Row {
        std::string name;
        std::string goal;
        DevelopmentMode mode;
        DevelopmentToolCall call;
        std::string sentence;
    };
    const Row rows[] = {
        {"plan mode", "Tidy the project files", DevelopmentMode::plan, createCall("build"),
         "Plan mode is read-only. Folder creation and project switching are unavailable."},
        {"a lookup", "Find the configuration file", DevelopmentMode::agent, createCall("build"),
         "Use read-only tools for this lookup and continue in the current project."},
        {"a move asked as a creation", "Move this chat to the site folder", DevelopmentMode::agent,
         createCall(site.string()), "Use open_project_folder to move the conversation to an existing folder."},
        {"a link inside the project to a folder outside", "Tidy the project files", DevelopmentMode::agent,
         createCall("linked/sub"), "The folder path is unavailable, contains a file, or contains a symbolic link."},
        {"a link opened as the project", "Tidy the project files", DevelopmentMode::agent, openCall("linked"),
         "The folder path is unavailable, contains a file, or contains a symbolic link."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start({.mode = row.mode, .approval = Mode::fullAccess, .goal = row.goal});
        const std::string reply = answer(row.call);
        // Refusals of the workspace are not the agent's, so they carry no prefix of their own.
        const bool workspaceRefusal = row.sentence.starts_with("The folder path");
        EXPECT_EQ(reply, workspaceRefusal
                             ? answered(false, row.sentence + " Do not bypass a refused tool or project boundary.")
                             : refused(row.sentence));
        run.reset();
        agent.reset();
    }
    EXPECT_TRUE(reviewer.questions().empty());
    EXPECT_FALSE(std::filesystem::exists(outside / "sub"));
    EXPECT_FALSE(std::filesystem::exists(root / "build"));
}

TEST_F(AgentFolderTools, RefusedDestinationsAreRememberedForTheRun) {
    reviewer.answer = false;
    start();
    const std::string made = (outside / "made").string();
    EXPECT_EQ(answer(createCall(made)), refused("Folder creation was declined. No folder was created."));
    EXPECT_EQ(answer(createCall(made)),
              refused("This folder destination was declined or unavailable. Continue in the current project."));
    EXPECT_EQ(answer(openCall(site.string())), refused("The user declined the move. Continue in the current project."));
    EXPECT_EQ(answer(openCall(site.string())),
              refused("This folder destination was declined or unavailable. Continue in the current project."));
    const std::string missing = (outside / "missing").string();
    EXPECT_EQ(answer(openCall(missing)),
              refused("The destination folder does not exist. Continue in the current project."));
    std::filesystem::create_directories(missing);
    // Not looked at again, though it exists now.
    EXPECT_EQ(answer(openCall(missing)),
              refused("This folder destination was declined or unavailable. Continue in the current project."));
    EXPECT_EQ(reviewer.questions(), (std::vector<std::string>{made, site.string()}));
    EXPECT_EQ(reviewer.approvals()[1].action, TessalDevelopmentApprovalAction::moveConversation);
    EXPECT_EQ(reviewer.approvals()[1].reason, "Move this conversation to the existing folder.");

    // A new run asks again.
    run.reset();
    agent.reset();
    start();
    EXPECT_EQ(answer(createCall(made)), refused("Folder creation was declined. No folder was created."));
    EXPECT_EQ(reviewer.questions().size(), 3u);
}

TEST_F(AgentFolderTools, OpeningTheProjectItselfNeedsNoQuestion) {
    start();
    const std::string reply = answered(true, "Folder already exists at " + root.string() + kActive);
    EXPECT_EQ(answer(openCall(root.string())), reply);
    EXPECT_EQ(answer(createCall(root.string(), true)), reply);
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"toolFinished: Folder is ready (open_project_folder, " + root.string() + ")",
                                        "toolFinished: Folder is ready (open_project_folder, " + root.string() + ")"}));
    EXPECT_EQ(run->round().back().toolName, "create_folder");
    EXPECT_TRUE(reviewer.questions().empty());
    EXPECT_FALSE(run->movedConversation());
}

TEST_F(AgentFolderTools, NoMoveAfterACommandOrFileEvidence) {
    start();
    DevelopmentRunTestPeer(*run).recordCommand(CommandResult{Uuid::random(), "make", 0, "", false, false, 0, {}});
    EXPECT_EQ(answer(openCall(site.string())), refused(kMoveOnce));
    run.reset();
    agent.reset();

    start({.approval = Mode::fullAccess});
    EXPECT_EQ(answer(toolCall("write_file", {{"path", "notes.md"}, {"content", "notes\n"}})).substr(0, 10),
              "{\"ok\":true");
    EXPECT_EQ(answer(openCall(site.string())), refused(kMoveOnce));
    EXPECT_TRUE(reviewer.questions().empty());
}

TEST_F(AgentFolderTools, ADestinationRemovedDuringTheReviewIsNotOpened) {
    const auto gone = outside / "gone";
    std::filesystem::create_directories(gone);
    reviewer.beforeAnswer = [gone] { std::filesystem::remove(gone); };
    start();
    EXPECT_EQ(answer(openCall(gone.string())),
              refused("The destination folder changed during review. Continue in the current project."));
    EXPECT_TRUE(run->declinedFolders().contains(gone.string()));
    EXPECT_TRUE(opener.opened().empty());
    EXPECT_EQ(eventLines(), std::vector<std::string>{"toolFinished: Tool could not complete (open_project_folder, )"});
}

TEST_F(AgentFolderTools, SteeringDuringTheMoveQuestionKeepsTheProject) {
    auto steering = std::make_shared<TessalSteeringInbox>();
    reviewer.beforeAnswer = [steering] { steering->append(TessalSteeringMessage(Uuid::random(), "Stay here.")); };
    start({.inbox = steering});
    EXPECT_EQ(answer(openCall(site.string())),
              answered(false,
                       "Not executed: the user supplied new guidance. Reconsider this action using the latest "
                       "update."));
    EXPECT_TRUE(events.events().empty());
    EXPECT_TRUE(opener.opened().empty());
    EXPECT_EQ(agent->workspace()->rootURL(), root);
    EXPECT_TRUE(run->declinedFolders().empty());
}

// ---- Moving the conversation.

class AgentConversationMove : public AgentFolderTools {
protected:
    std::string movedReply() const { return answered(true, "Folder already exists at " + site.string() + kActive); }
    TessalDevelopmentTaskStore siteStore(DevelopmentWorkspace& destination) const {
        return TessalDevelopmentTaskStore(destination.taskStateDirectoryURL() / session.conversationID.text(),
                                          destination.rootURL().string());
    }
};

TEST_F(AgentConversationMove, TheTaskContinuesInTheNewFolder) {
    {
        // A change the destination had recorded before: not this run's.
        DevelopmentWorkspace earlier(site);
        earlier.writeFile("earlier.txt", "before\n");
    }
    start();
    const Uuid taskID = run->taskState().id();
    EXPECT_EQ(answer(openCall(site.string())), movedReply());
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"toolStarted: Opening project (open_project_folder, " + site.string() + ")",
                                        "toolFinished: Folder is ready (open_project_folder, " + site.string() + ")"}));
    EXPECT_EQ(reviewer.approvals().at(0).action, TessalDevelopmentApprovalAction::moveConversation);
    EXPECT_EQ(opener.opened(), std::vector<std::filesystem::path>{site});
    EXPECT_EQ(agent->workspace()->rootURL(), site);
    EXPECT_EQ(run->projectWorkspace()->rootURL(), site);
    EXPECT_TRUE(run->movedConversation());
    EXPECT_NE(run->systemText().find(site.string()), std::string::npos);

    // The old project's checkpoint is closed as continued, the new one carries the task on.
    auto old = chatStore().load(taskID);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->lifecycle.status, TessalDevelopmentTaskStatus::completed);
    EXPECT_EQ(old->lifecycle.detail, "Task continued in " + site.string());
    auto moved = siteStore(*run->projectWorkspace()).load(taskID);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->progress.context.decisions.back(), "Project folder opened at " + site.string());
    EXPECT_EQ(*moved, run->taskState());

    // Later tools work in the new root; only their changes are the run's.
    EXPECT_EQ(answer(toolCall("write_file", {{"path", "index.html"}, {"content", "<p>hi</p>\n"}})).substr(0, 10),
              "{\"ok\":true");
    EXPECT_EQ(readFile(site / "index.html"), "<p>hi</p>\n");
    EXPECT_FALSE(std::filesystem::exists(project / "index.html"));
    EXPECT_EQ(run->runChanges(), std::vector<std::string>{"index.html"});

    // Once is enough.
    const auto other = outside / "other";
    std::filesystem::create_directories(other);
    EXPECT_EQ(answer(openCall(other.string())), refused(kMoveOnce));
    EXPECT_EQ(reviewer.questions().size(), 1u);
}

TEST_F(AgentConversationMove, ACreationThatOpensTheFolderMovesUnderTheOpenToolsName) {
    start();
    const auto call = toolCall("create_folder", {{"path", site.string()}, {"open_as_project", true}});
    EXPECT_EQ(answer(call), movedReply());
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"toolStarted: Opening project (open_project_folder, " + site.string() + ")",
                                        "toolFinished: Folder is ready (open_project_folder, " + site.string() + ")"}));
    EXPECT_EQ(run->round().back().toolName, "create_folder");
    EXPECT_EQ(agent->workspace()->rootURL(), site);
}

TEST_F(AgentConversationMove, AnApprovedMoveWithoutFolderAccessFailsInsteadOfClaimingIt) {
    // The access goes away while the user decides; the run is blocked in the question.
    reviewer.beforeAnswer = [this] { DevelopmentRunTestPeer(*run).withdrawFolderAccess(); };
    start();
    EXPECT_EQ(answer(openCall(site.string())), refused("Moving the conversation is unavailable in this run."));
    EXPECT_TRUE(opener.opened().empty());
    EXPECT_EQ(agent->workspace()->rootURL(), root);
    EXPECT_FALSE(run->movedConversation());
}

TEST_F(AgentConversationMove, AFailedHookLeavesEverythingAsItWas) {
    opener.outcome = ThreadedProjectOpener::Outcome::fails;
    start();
    const auto before = run->taskState();
    const auto prompt = run->systemText();
    EXPECT_EQ(answer(openCall(site.string())),
              answered(false,
                       "The conversation could not be moved while another response is running. Do not bypass "
                       "a refused tool or project boundary."));
    EXPECT_EQ(eventLines(),
              (std::vector<std::string>{"toolStarted: Opening project (open_project_folder, " + site.string() + ")",
                                        "toolFinished: Tool could not complete (open_project_folder, )"}));
    EXPECT_EQ(agent->workspace()->rootURL(), root);
    EXPECT_EQ(run->projectWorkspace()->rootURL(), root);
    EXPECT_EQ(run->systemText(), prompt);
    EXPECT_FALSE(run->movedConversation());
    EXPECT_FALSE(run->declinedFolders().contains(site.string()));
    EXPECT_EQ(run->taskState().identity, before.identity);
    EXPECT_EQ(run->taskState().lifecycle.status, before.lifecycle.status);
    DevelopmentWorkspace destination(site);
    EXPECT_FALSE(siteStore(destination).load(before.id()));
    // Later tools still work in the old project.
    answer(toolCall("write_file", {{"path", "kept.txt"}, {"content", "kept\n"}}));
    EXPECT_TRUE(exists("kept.txt"));
}

TEST_F(AgentConversationMove, ANewCheckpointThatCannotBeSavedEndsTheRun) {
    start();
    opener.whileOpening = [this](DevelopmentWorkspace& destination) {
        // A regular file where the new project's checkpoint folder goes.
        std::filesystem::create_directories(destination.taskStateDirectoryURL());
        writeFile(destination.taskStateDirectoryURL() / session.conversationID.text(), "in the way");
    };
    const Uuid taskID = run->taskState().id();
    EXPECT_THROW(dispatch({openCall(site.string())}), TessalDevelopmentCheckpointFailure);
    EXPECT_EQ(eventLines(),
              std::vector<std::string>{"toolStarted: Opening project (open_project_folder, " + site.string() + ")"});
    EXPECT_EQ(run->round().size(), 1u);
    // The application already moved the conversation; the old checkpoint stays open.
    EXPECT_EQ(agent->workspace()->rootURL(), site);
    EXPECT_NE(chatStore().load(taskID)->lifecycle.status, TessalDevelopmentTaskStatus::completed);
}

TEST_F(AgentConversationMove, CancellingWhileTheApplicationMovesStopsTheRun) {
    opener.outcome = ThreadedProjectOpener::Outcome::never;
    provider->script({[this](const TessalDevelopmentInferenceRequest&) {
        return DevelopmentStep(DevelopmentMessage(
            "assistant", "",
            std::vector<DevelopmentToolCall>{toolCall("open_project_folder", {{"path", site.string()}})}));
    }});
    auto runner = makeAgent();
    runner->configureFolderAccess(TessalDevelopmentFolderAccess(reviewer.creationHandler(), opener.handler()));
    auto runParameters = parameters("Tidy the project files");
    runParameters.approveCommand = reviewer.commandHandler();
    std::exception_ptr failure;
    Task running([&] {
        try {
            runner->run(runParameters);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    opener.reached.wait();
    running.cancel();
    running.join();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
    EXPECT_FALSE(runner->isRunning());
    EXPECT_EQ(runner->workspace()->rootURL(), root);
    auto saved = checkpoint();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
}

}  // namespace
}  // namespace tessal::test
