/*
 * Sends tool calls through `MCPConnectionsModel::execute` to the Python test server. A test
 * connects a profile, takes a snapshot for a composer mode and calls a tool by its generated name.
 * The call runs on a worker thread while the test thread pumps the executor and answers the review
 * in a callback. The outcome holds a result or an error sentence, and the server's log of calls
 * shows whether the tool really ran.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Error.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/MCPTestServer.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal::test {
namespace {

// An empty string means that nothing was thrown, so comparing with a sentence also fails when the
// work succeeds.
std::string errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return errorSentence(std::current_exception());
    }
    return "";
}

class MCPToolSessions : public ::testing::Test, public MCPModelFixture {
public:
    void SetUp() override { model = makeModel(); }

    // Uses EXPECT because ASSERT works only in functions that return void; a failed connection is
    // recorded and the test goes on.
    MCPConnectionProfile connected(MCPPermission permission = MCPPermission::askForWrites,
                                   std::vector<std::string> extra = {}) {
        auto profile = integrationServerProfile(calls, std::move(extra), permission);
        EXPECT_TRUE(save(*model, profile));
        connect(*model, profile);
        EXPECT_TRUE(model->isConnected(profile.id));
        return profile;
    }

    using Outcome = ToolCallOutcome;
    // Without `duringReview` nobody answers a review, so leave it out only for calls that must not
    // ask. The lambda may capture by reference because `runOnWorker` joins the thread before it
    // returns. The stop source is shared by the calls of one test and stays stopped after a
    // request.
    Outcome run(const MCPToolSession& session, const std::string& name, std::function<void()> duringReview = {},
                MCPConnectionsModel::CallContext context = {}) {
        return runOnWorker(
            *model,
            [&] {
                return MCPConnectionsModel::execute(
                    DevelopmentToolCall(name, DevelopmentJSONObject{{"id", "7"}, {"value", "blue"}}), session,
                    QPointer<MCPConnectionsModel>(model.get()), executor, context, stop.get_token());
            },
            std::move(duringReview));
    }

    std::string nameOf(const MCPConnectionProfile& profile, std::size_t index) {
        return MCPToolSession::generatedName(profile.id, index);
    }

    std::unique_ptr<MCPConnectionsModel> model;
    std::stop_source stop;
};

TEST_F(MCPToolSessions, ModeAndPermissionChooseTheOfferedTools) {
    // The order of saving matters: the comparison below covers the order of the offered tools,
    // which is by connection and then by index.
    const auto asking = connected(MCPPermission::askForWrites);
    const auto readOnly = connected(MCPPermission::readOnly);
    struct Case {
        ComposerMode mode;
        std::vector<std::string> offered;
    };
    // Index 1 (update_record) and 2 (send_message, whose name sends) may change the
    // service; 0 and 3 are read-only.
    for (const Case& c : std::vector<Case>{
             {ComposerMode::agent,
              {nameOf(asking, 0), nameOf(asking, 1), nameOf(asking, 2), nameOf(asking, 3), nameOf(readOnly, 0),
               nameOf(readOnly, 3)}},
             {ComposerMode::plan, {nameOf(asking, 0), nameOf(asking, 3), nameOf(readOnly, 0), nameOf(readOnly, 3)}},
             {ComposerMode::chat, {nameOf(asking, 0), nameOf(asking, 3), nameOf(readOnly, 0), nameOf(readOnly, 3)}},
         }) {
        std::vector<std::string> offered;
        for (const auto& tool : model->snapshot(c.mode).tools) offered.push_back(tool.name);
        EXPECT_EQ(offered, c.offered) << static_cast<int>(c.mode);
    }
    const auto session = model->snapshot(ComposerMode::agent);
    ASSERT_FALSE(session.tools.empty());
    EXPECT_EQ(session.tools.front().description, "Records / read_record: Reads one record.");
    EXPECT_TRUE(session.tools.front().isReadOnly);
    // The name is `mcp_`, twelve digits of the id, an underscore and the index: 4 + 12 + 1 + 1 =
    // 18.
    EXPECT_EQ(nameOf(asking, 0).size(), 18u);
}

TEST_F(MCPToolSessions, SixtyFourToolsAreAcceptedAndSixtyFiveRefused) {
    const auto profile = connected(MCPPermission::readOnly, {"--extra", "62"});  // 2 + 62 read-only
    EXPECT_EQ(model->snapshot(ComposerMode::plan).tools.size(), 64u);
    // Agent mode on an asking connection also offers the two write tools.
    auto asking = profile;
    // The copy keeps its id, so saving replaces the profile, and connecting again opens it under
    // the new permission.
    asking.permission = MCPPermission::askForWrites;
    ASSERT_TRUE(save(*model, asking));
    connect(*model, asking);
    EXPECT_EQ(model->snapshot(ComposerMode::plan).tools.size(), 64u);
    // Agent mode adds the two write tools, 64 + 2 = 66, and the snapshot throws; it does not cut
    // the list down to 64.
    EXPECT_EQ(errorOf([&] { model->snapshot(ComposerMode::agent); }),
              "The development tool request could not be used. More than 64 MCP tools are connected. Disconnect "
              "unused servers before starting a task.");
}

TEST_F(MCPToolSessions, TwoConnectionsWhoseIdsShareTwelveDigitsAreRefused) {
    auto first = integrationServerProfile(calls);
    auto second = integrationServerProfile(calls);
    // The first 14 characters are eight digits, a dash, four digits and a dash, so exactly the
    // twelve digits used in tool names are shared. Tool 0 of both connections would then have the
    // same name, and a call could reach the wrong service.
    second.id = *Uuid::parse(first.id.text().substr(0, 14) + "4AAA-8AAA-AAAAAAAAAAAA");
    ASSERT_NE(first.id, second.id);
    ASSERT_TRUE(save(*model, first));
    ASSERT_TRUE(save(*model, second));
    ASSERT_EQ(model->profiles().size(), 2u);
    connect(*model, first);
    connect(*model, second);
    // Both connections work on their own; the clash matters only when a snapshot puts their tools
    // side by side.
    ASSERT_TRUE(model->isConnected(first.id) && model->isConnected(second.id));
    EXPECT_EQ(errorOf([&] { model->snapshot(ComposerMode::plan); }),
              "The development tool request could not be used. The MCP connection changed. Reconnect it and start "
              "a new task.");
}

TEST_F(MCPToolSessions, AReadOnlyToolRunsWithoutReview) {
    const auto profile = connected();
    const auto outcome = run(model->snapshot(ComposerMode::agent), nameOf(profile, 0));
    ASSERT_TRUE(outcome.result) << outcome.error;
    EXPECT_EQ(outcome.result->text, R"(read_record done: {"id": "7", "value": "blue"})");
    EXPECT_FALSE(outcome.result->isError);
    EXPECT_EQ(serverCalls(calls).size(), 1u);
}

TEST_F(MCPToolSessions, DeclineCallsNothingAndAllowCallsOnce) {
    const auto profile = connected();
    const auto session = model->snapshot(ComposerMode::agent);
    // The callback runs on the test thread, between steps of the executor, so it may use the model
    // directly while the worker waits.
    auto declined = run(session, nameOf(profile, 1), [&] {
        EXPECT_EQ(model->pendingReview()->connectionName, "Records");
        EXPECT_EQ(model->pendingReview()->toolName, "update_record");
        EXPECT_EQ(model->pendingReview()->arguments, "{\n  \"id\": \"7\",\n  \"value\": \"blue\"\n}");
        model->respondToReview(false);
    });
    ASSERT_TRUE(declined.result) << declined.error;
    // A declined call is a result marked as an error and not an exception, so the caller gets a
    // text to go on with.
    EXPECT_EQ(declined.result->text, MCPConnectionsModel::declinedText());
    EXPECT_TRUE(declined.result->isError);
    EXPECT_TRUE(serverCalls(calls).empty());

    // The tool the server labels read-only although its name sends is reviewed too.
    auto allowed = run(session, nameOf(profile, 2), [&] {
        EXPECT_EQ(model->pendingReview()->toolName, "send_message");
        model->respondToReviewID(true, QString::fromStdString(model->pendingReview()->id.text()));
    });
    ASSERT_TRUE(allowed.result) << allowed.error;
    // The declined call left no line in the log, so this one belongs to the allowed call.
    EXPECT_EQ(serverCalls(calls).size(), 1u);
}

TEST_F(MCPToolSessions, AStalePressDoesNothing) {
    const auto profile = connected();
    const auto outcome = run(model->snapshot(ComposerMode::agent), nameOf(profile, 1), [&] {
        // A random id stands for a button that belongs to a review no longer shown. It must
        // neither allow nor close the pending one.
        model->respondToReviewID(true, QString::fromStdString(Uuid::random().text()));
        EXPECT_TRUE(model->pendingReview());
        // The pending review still needs its real answer, or the worker would go on waiting.
        model->respondToReview(false);
    });
    EXPECT_EQ(outcome.result->text, MCPConnectionsModel::declinedText());
}

TEST_F(MCPToolSessions, ADisconnectAfterAllowingFailsTheCall) {
    const auto profile = connected();
    const auto outcome = run(model->snapshot(ComposerMode::agent), nameOf(profile, 1), [&] {
        // Both steps happen in one callback. The empty log shows that the answer alone is not
        // enough: the connection has to be there when the call is about to be sent.
        model->respondToReview(true);
        model->disconnect(profile.id);
    });
    EXPECT_EQ(outcome.error, "The development tool request could not be used. This MCP connection was disconnected.");
    EXPECT_TRUE(serverCalls(calls).empty());
}

TEST_F(MCPToolSessions, ASessionIsStaleAfterReconnectingOrSaving) {
    const auto profile = connected();
    const auto session = model->snapshot(ComposerMode::agent);
    // The profile is the same, and so are the generated names. The session is stale only because
    // it was taken from the earlier connection.
    connect(*model, profile);
    EXPECT_EQ(run(session, nameOf(profile, 0)).error,
              "The development tool request could not be used. The MCP connection changed. Reconnect it and start "
              "a new task.");
    // A fresh session with a name it never offered is refused with the same sentence.
    EXPECT_EQ(run(model->snapshot(ComposerMode::agent), "mcp_000000000000_0").error,
              "The development tool request could not be used. The MCP connection changed. Reconnect it and start "
              "a new task.");
}

TEST_F(MCPToolSessions, AWriteToolOfAReadOnlyConnectionIsRefused) {
    const auto profile = connected(MCPPermission::readOnly);
    MCPToolSession session = model->snapshot(ComposerMode::agent);
    // A hand-made binding: no snapshot offers it, so the refusal is the last guard.
    auto binding = session.bindings.begin()->second;
    // Index 1 is `update_record`, a write tool. Only the tool is swapped, so the rest of the
    // binding still fits the live connection and the permission check alone can refuse it.
    binding.tool = model->tools().at(profile.id)[1];
    session.bindings["write"] = binding;
    EXPECT_EQ(run(session, "write").error,
              "The development tool request could not be used. This connection permits read-only tools.");
}

TEST_F(MCPToolSessions, CancellingTheRunWithdrawsTheReview) {
    const auto profile = connected();
    const auto outcome = run(model->snapshot(ComposerMode::agent), nameOf(profile, 1), [&] { stop.request_stop(); });
    EXPECT_EQ(outcome.error, "The operation was cancelled.");
    // The worker may return with its error before the model has dropped the review, so the
    // executor is pumped until it is gone.
    executor->runUntil([&] { return !model->pendingReview(); });
    EXPECT_TRUE(serverCalls(calls).empty());
}

TEST_F(MCPToolSessions, ANewerReviewDeclinesTheOlder) {
    auto first = std::make_shared<OneShotGate<bool>>();
    auto second = std::make_shared<OneShotGate<bool>>();
    model->review(MCPActionReview{Uuid::random(), "A", "a", "{}", std::nullopt}, OneShotReply<bool>(first));
    model->review(MCPActionReview{Uuid::random(), "B", "b", "{}", std::nullopt}, OneShotReply<bool>(second));
    // The second review has already answered this gate with false, so the wait returns at once and
    // no worker is left behind by a replaced review.
    EXPECT_FALSE(first->wait({}));
    EXPECT_EQ(model->pendingReview()->connectionName, "B");
    model->respondToReview(true);
    EXPECT_TRUE(second->wait({}));
}

TEST_F(MCPToolSessions, AScheduledRunIsDeclinedWithoutAReview) {
    const auto profile = connected();
    // The `true` in the context marks a scheduled run, where nobody is there to answer. The
    // callback fails the test if a review appears at all, and the caller gets the same text as
    // after a decline by hand.
    const auto outcome =
        run(model->snapshot(ComposerMode::agent), nameOf(profile, 1), [] { FAIL(); }, {std::nullopt, true});
    EXPECT_EQ(outcome.result->text, MCPConnectionsModel::declinedText());
    EXPECT_TRUE(serverCalls(calls).empty());
}

}  // namespace
}  // namespace tessal::test
