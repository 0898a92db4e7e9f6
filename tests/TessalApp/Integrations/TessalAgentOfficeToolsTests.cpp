/*
 * Checks which Office tool calls stop for a user's review and what each answer leads to. The
 * fixture wires a model, navigation state and stop token into one integrations object, and
 * replaces the process runner with a counter, so no Office program starts. Each test sends a tool
 * name through run(), which checks the pending review's contents before the test's own callback
 * answers it or cancels.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Platform/Error.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Integrations/MCPTestServer.h"
#include "TessalApp/Integrations/TessalAgentOfficeTools.h"
#include "TessalCore/Office/TessalOfficeRuntime.h"
#include "TessalCore/Office/TessalOfficeTools.h"

namespace tessal::test {
namespace {

class AgentOfficeTools : public ::testing::Test, public MCPModelFixture {
public:
    void SetUp() override {
        model = makeModel();
        writeFile(folder / "report.docx", "not really a document");
        tools = std::make_shared<TessalOfficeTools>(
            folder.path(), TessalOfficeRuntime(TessalOfficeConfiguration{}, [this](const TessalOfficeProcessRequest&) {
                ++runs;
                return CommandResult{};
            }));
        integrations.mcpConnections = model.get();
        integrations.executor = executor;
        integrations.navigation = &navigation;
        integrations.cancel = stop.get_token();
    }

    // Every call sends the same two arguments whatever the tool. They go in as path, format but
    // the review must show them as format, path. Without a callback, nothing here answers a review
    // that appears.
    ToolCallOutcome run(const std::string& name, std::function<void()> duringReview = {}) {
        return runOnWorker(
            *model,
            [&] {
                return TessalAgentOfficeTools::execute(
                    DevelopmentToolCall(name, DevelopmentJSONObject{{"path", "report.docx"}, {"format", "pdf"}}),
                    *tools, integrations);
            },
            [&, duringReview] {
                EXPECT_EQ(model->pendingReview()->connectionName, "Office processing");
                EXPECT_EQ(model->pendingReview()->toolName, name);
                EXPECT_EQ(model->pendingReview()->arguments,
                          "{\n  \"format\": \"pdf\",\n  \"path\": \"report.docx\"\n}");
                // A local step says what it does, not that it may change a connected service.
                EXPECT_EQ(model->pendingReview()->description.rfind("This step processes a file of the project on "
                                                                    "this computer",
                                                                    0),
                          0u);
                if (duringReview) duringReview();
            });
    }

    std::unique_ptr<MCPConnectionsModel> model;
    std::shared_ptr<TessalOfficeTools> tools;
    TessalAppNavigationState navigation;
    TessalAgentIntegrations integrations;
    std::stop_source stop;
    std::atomic<int> runs = 0;
};

TEST_F(AgentOfficeTools, StatusRunsWithoutAReview) {
    const auto outcome = run("office_status", [] { FAIL() << "no review expected"; });
    ASSERT_TRUE(outcome.result) << outcome.error;
    EXPECT_NE(outcome.result->text, TessalAgentOfficeTools::declinedText());
}

TEST_F(AgentOfficeTools, WritingCallsWaitForTheReview) {
    for (const std::string name : {"office_convert", "office_render", "office_recalculate"}) {
        // Set again for each tool, so that the false expected after the declined call shows that
        // this call closed the scheduled tasks view.
        navigation.setShowScheduledTasks(true);
        const auto declined = run(name, [&] { model->respondToReview(false); });
        ASSERT_TRUE(declined.result) << declined.error;
        EXPECT_EQ(declined.result->text, TessalAgentOfficeTools::declinedText());
        EXPECT_TRUE(declined.result->isError);
        EXPECT_FALSE(navigation.showScheduledTasks());
        const auto allowed = run(name, [&] { model->respondToReview(true); });
        ASSERT_TRUE(allowed.result) << allowed.error;
        EXPECT_NE(allowed.result->text, TessalAgentOfficeTools::declinedText());
    }
    // The allowed calls above may have raised the count, so the cancelled call is compared with
    // this snapshot and not with zero.
    const int before = runs;
    // A requested stop can't be withdrawn, so this comes after the calls that need a live token.
    EXPECT_EQ(run("office_convert", [&] { stop.request_stop(); }).error, "The operation was cancelled.");
    EXPECT_EQ(runs, before);
    // The token is already stopped here, yet the unknown name must be reported as unavailable, not
    // as cancelled.
    EXPECT_EQ(run("office_unknown").error,
              "The development tool request could not be used. This Office operation is unavailable.");
}

}  // namespace
}  // namespace tessal::test
