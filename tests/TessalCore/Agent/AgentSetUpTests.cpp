// What a development run fixes before its first round: refused tool names, the tools
// offered, the restored task's request, the effort, the model choice and the opening
// messages.

#include <gtest/gtest.h>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"

namespace tessal::test {
namespace {

// Checks the decisions made around the start of a run by looking at the first request the provider
// receives, the model request that precedes it, and the checkpoint. Most tests script a single
// "Done." reply, so the run ends after one round and the request at index 0 shows the complete
// opening state. The failure tests instead look at how far the run got: a refused tool name leaves
// no checkpoint, while a failed model choice leaves a task marked as failed. The helpers build
// connected tools and read the tool names and system text back out of a request.
DevelopmentExternalTool connectedTool(const std::string& name, bool isReadOnly) {
    return DevelopmentExternalTool(name, "A connected tool.",
                                   DevelopmentJSONObject{{"type", DevelopmentJSONValue::string("object")}}, isReadOnly);
}

// The names keep the order of the request, so comparing the result with a list also checks the
// order in which tools are offered.
std::vector<std::string> offeredToolNames(const TessalDevelopmentInferenceRequest& request) {
    std::vector<std::string> names;
    for (const auto& tool : request.configuration.externalTools) names.push_back(tool.name);
    return names;
}

bool systemTextMentions(const TessalDevelopmentInferenceRequest& request, const std::string& text) {
    // Looks at the first message alone, which is where the system text sits. The request must hold
    // at least one message, since front() on an empty list is undefined.
    return request.messages.front().content.find(text) != std::string::npos;
}

class AgentSetUp : public AgentRunTest {};

TEST_F(AgentSetUp, ConnectedToolsMayNotTakeANativeName) {
    const char* reserved[] = {"parallel_tasks",      "move_item",   "rename_item", "trash_item",  "create_folder",
                              "open_project_folder", "list_files",  "read_file",   "search",      "write_file",
                              "edit_file",           "run_command", "update_plan", "resume_task", "request_user_input"};
    for (const char* name : reserved) {
        SCOPED_TRACE(name);
        // A new response id for each name keeps the attempts apart within one session.
        session.responseID = Uuid::random();
        auto agent = makeAgent();
        auto run = parameters("Fix the parser");
        run.mode = DevelopmentMode::plan;
        // The acceptable tool comes first, so the check has to look beyond the first entry. Both
        // tools are read-only, so plan mode would not have filtered out the reserved one.
        run.externalTools = {connectedTool("web_search", true), connectedTool(name, true)};
        // The helper yields an empty value when nothing is thrown, otherwise a pair with the error
        // kind first and the message second.
        auto failure = agentFailureOf([&] { agent->run(run); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->second, "A connected tool uses a reserved native tool name.");
        EXPECT_FALSE(agent->isRunning());
        // The refusal comes before a task is saved, so a rejected run leaves nothing behind to
        // resume.
        EXPECT_FALSE(checkpoint());
    }
    EXPECT_TRUE(provider->requests().empty());
}

TEST_F(AgentSetUp, OfferedToolsByModeAndAccess) {
    // The callback declines whatever it is asked. The scripted reply contains no tool calls, so
    // what counts here is whether access is configured, not what it answers.
    TessalDevelopmentFileOperationAccess access([](const CommandApproval&, OneShotReply<bool> reply) { reply(false); });
    std::vector<std::string> fileOperations;
    // Taken from the definitions instead of being typed out, so a new file operation does not
    // break the expected list.
    for (const auto& tool : TessalDevelopmentFileOperationTools::definitions()) fileOperations.push_back(tool.name);
    const std::string connected = "Connected MCP tools are also available.";

    struct Row {
        std::string name;
        DevelopmentMode mode;
        bool hasFileOperationAccess;
        std::vector<DevelopmentExternalTool> tools;
        std::vector<std::string> offered;
        bool connectedParagraph;
    };
    // Connected tools come first, in the order given, followed by the file operations in the order
    // of their definitions.
    std::vector<std::string> withOperations{"web_search", "office_write"};
    withOperations.insert(withOperations.end(), fileOperations.begin(), fileOperations.end());
    // The plan rows have file access too, yet expect no file operations: the mode outweighs the
    // access. In the last row the filter removes the one connected tool, so the paragraph about
    // connected tools has to disappear as well.
    const Row rows[] = {
        {"agent mode with file-operation access",
         DevelopmentMode::agent,
         true,
         {connectedTool("web_search", true), connectedTool("office_write", false)},
         withOperations,
         true},
        {"agent mode without access",
         DevelopmentMode::agent,
         false,
         {connectedTool("office_write", false)},
         {"office_write"},
         true},
        {"plan mode keeps read-only tools",
         DevelopmentMode::plan,
         true,
         {connectedTool("web_search", true), connectedTool("office_write", false)},
         {"web_search"},
         true},
        {"plan mode with only a write tool",
         DevelopmentMode::plan,
         true,
         {connectedTool("office_write", false)},
         {},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session.responseID = Uuid::random();
        provider = std::make_shared<ScriptedDevelopmentProvider>();
        provider->script({ScriptedDevelopmentProvider::reply("Done.")});
        auto agent = makeAgent();
        if (row.hasFileOperationAccess) agent->configureFileOperationAccess(access);
        auto run = parameters("Fix the parser");
        run.mode = row.mode;
        run.externalTools = row.tools;
        agent->run(run);
        auto request = provider->requests().at(0);
        EXPECT_EQ(offeredToolNames(request), row.offered);
        EXPECT_EQ(request.configuration.mode, row.mode);
        EXPECT_EQ(systemTextMentions(request, connected), row.connectedParagraph);
        EXPECT_EQ(systemTextMentions(request, "PLAN MODE:"), row.mode == DevelopmentMode::plan);
        EXPECT_TRUE(systemTextMentions(request, "This run cannot delegate work."));
        EXPECT_EQ(events.lines().at(1), row.mode == DevelopmentMode::plan
                                            ? "status: Considering the next planning step | Step 1 of 20"
                                            : "status: Considering the next step | Step 1 of 20");
        // Without this the next row would still find the lines of this one at index 1.
        events.clear();
    }
}

TEST_F(AgentSetUp, ARestoredTaskFramesTheRequestAndResolvesEffortFromItsGoal) {
    auto saved = saveUnfinishedTask("Refactor the parser module", [](TessalDevelopmentTaskState& task) {
        task.recordGuidance("Keep the public API");
    });
    // Must exist before the run starts, because its text is expected as the second message, right
    // after the system text.
    write("AGENTS.md", "Run make check before finishing.\n");
    provider->script({ScriptedDevelopmentProvider::reply("Done.")});
    auto agent = makeAgent();

    DevelopmentResult result = agent->run(parameters("continue", AgentEffort::automatic));

    EXPECT_EQ(result.finalMessage, "Done.");
    // "refactor" in the original goal asks for deep work; the bare "continue" says nothing.
    EXPECT_EQ(provider->modelRequests.at(0).effort, AgentEffort::deep);
    EXPECT_EQ(events.lines().at(0),
              "status: Working in project with coder · deep | Up to 30 tool rounds per work "
              "cycle; up to 3 build or test attempts per stage.");
    auto request = provider->requests().at(0);
    EXPECT_EQ(request.configuration.effort, AgentEffort::deep);
    ASSERT_GE(request.messages.size(), 4u);
    EXPECT_EQ(request.messages[0].role, "system");
    EXPECT_TRUE(request.messages[1].content.starts_with("Repository guidance from AGENTS.md"));
    // The original goal and the new request are joined in one message, so a bare "continue" still
    // tells the model what the work is.
    EXPECT_EQ(request.messages[2],
              DevelopmentMessage("user",
                                 "Resume this original user task:\nRefactor the parser module\n\nCurrent user "
                                 "request:\ncontinue"));
    // The saved guidance comes back as the first user exchanges.
    EXPECT_EQ(request.messages.back(), DevelopmentMessage("user", "continue"));
    // Saved guidance comes before the current request, which stays the last message the model
    // reads.
    EXPECT_EQ(request.messages[request.messages.size() - 2], DevelopmentMessage("user", "Keep the public API"));
    // Looked up by the id of the saved task, which shows that the run finished that task instead
    // of opening a second one.
    EXPECT_EQ(checkpoint(saved.id())->lifecycle.status, TessalDevelopmentTaskStatus::completed);
}

TEST_F(AgentSetUp, AttachedImagesKeepTheUsersModel) {
    // The explicit length covers the 8 bytes of the PNG signature plus the two filler bytes, 10 in
    // total.
    TessalImageAttachment image(Uuid::random(), "layout.png", "image/png", std::string("\x89PNG\r\n\x1a\nxx", 10));
    session.guidance.images = {image};
    // The name the scripted provider answers with when asked for a model. It differs from the
    // "coder" of the run parameters, so the test can tell the requested model from the one used.
    provider->chosenModel = "vision-coder";
    provider->script({ScriptedDevelopmentProvider::reply("Done.")});
    auto agent = makeAgent();
    auto run = parameters("Match the layout");
    run.automaticModelSelection = true;

    DevelopmentResult result = agent->run(run);

    EXPECT_EQ(result.model, "vision-coder");
    ASSERT_EQ(provider->modelRequests.size(), 1u);
    // The run asked for automatic selection, but the attached image turns it off before the
    // provider is asked. The provider receives "coder" as the wanted model, and its answer is what
    // the request and the result then carry.
    EXPECT_FALSE(provider->modelRequests[0].automaticModelSelection);
    EXPECT_EQ(provider->modelRequests[0].model, "coder");
    auto request = provider->requests().at(0);
    EXPECT_EQ(request.model, "vision-coder");
    EXPECT_TRUE(systemTextMentions(request, "Attached images are user-supplied visual reference data."));
    const DevelopmentMessage& user = request.messages.back();
    ASSERT_TRUE(user.images);
    EXPECT_EQ(*user.images, std::vector<TessalImageAttachment>{image});
    // The list is appended after the user's own text, numbered from 1 in the order of the
    // attachments.
    EXPECT_TRUE(user.content.ends_with("\n\nAttached visual references (ordered as supplied):\nImage 1: layout.png"));
}

TEST_F(AgentSetUp, AProviderThatCannotChooseAModelFailsTheTask) {
    provider->onDevelopmentModel = [] { throw ModelProviderError::invalidModel(); };
    auto agent = makeAgent();
    // The provider's own exception type reaches the caller and is not wrapped in an agent error.
    EXPECT_THROW(agent->run(parameters("Fix the parser")), ModelProviderError);
    EXPECT_FALSE(agent->isRunning());
    // The task was saved before the model was chosen, so the failure has a checkpoint to be
    // written to.
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::failed);
    EXPECT_EQ(checkpoint()->lifecycle.detail, ModelProviderError::invalidModel().message());
}

TEST_F(AgentSetUp, TheProvidersMessageBudgetBoundsTheTranscript) {
    // Saved guidance is never compacted away, so 30,000 bytes of it fit only a larger budget.
    const std::string guidance(30000, 'g');
    struct Row {
        std::string name;
        bool budgeted;
        bool finishes;
    };
    // Both rows use the same guidance and goal and differ in the provider alone, so the outcome
    // depends on the budget it reports.
    const Row rows[] = {{"standard budget", false, false}, {"the provider's own budget", true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session = {Uuid::random(), Uuid::random(), std::nullopt, {}};
        saveUnfinishedTask("Fix the parser", [&](TessalDevelopmentTaskState& task) { task.recordGuidance(guidance); });
        // Both branches convert to the base pointer, which works because the budgeted provider
        // derives from the scripted one.
        provider = row.budgeted ? std::make_shared<BudgetedDevelopmentProvider>()
                                : std::make_shared<ScriptedDevelopmentProvider>();
        provider->script({ScriptedDevelopmentProvider::reply("Done.")});
        auto agent = makeAgent();
        if (row.finishes) {
            EXPECT_EQ(agent->run(parameters("Fix the parser")).finalMessage, "Done.");
        } else {
            auto failure = agentFailureOf([&] { agent->run(parameters("Fix the parser")); });
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->first, DevelopmentAgentError::Kind::contextBudget);
            // The transcript is measured before it is sent, so the queued "Done." is never asked
            // for.
            EXPECT_TRUE(provider->requests().empty());
        }
    }
}

}  // namespace
}  // namespace tessal::test
